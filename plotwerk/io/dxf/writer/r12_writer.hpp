#pragma once
// The R12 (AC1009) text DXF writer: a short fixed HEADER, the eight R12
// symbol tables, BLOCKS (with one anonymous block per hatch) and ENTITIES,
// without handles, classes or objects. Kinds R12 lacks are written as the
// pieces of their flattening, at most eight levels deep; kinds without a
// rule leave no trace. Only the encoder can fail.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/document.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/io/dxf/writer/stream_writer.hpp"

namespace plotwerk::io::dxf::writer::r12 {

// Drawing names to names R12 accepts (at most 31 of A-Z, a-z, 0-9, "$",
// "-", "_"), kept unique ignoring ASCII case.
class NameMap {
public:
    // The output name of the drawing name, registering it on first sight.
    std::string add(std::string_view name);
    // The registered output name, or nothing.
    const std::string* get(std::string_view name) const;
    // The R12-safe form of a name alone.
    static std::string sanitize(std::string_view name);

    // An anonymous block name: "*" and the rest sanitized, numbers kept,
    // and made unique like any other name.
    std::string add_anonymous(std::string_view name);
    bool is_used(std::string_view output) const;
    void mark_used(std::string_view output);

private:
    std::string add_prefixed(std::string_view name, std::string_view rest, std::string_view prefix);

    absl::flat_hash_map<std::string, std::string> mapped_;
    absl::flat_hash_set<std::string> used_;
};

bool is_model_space(std::string_view name) noexcept;
bool is_paper_space(std::string_view name) noexcept;
bool is_pseudo_linetype(std::string_view name) noexcept;

class R12Writer {
public:
    R12Writer(DxfStreamWriter& encoder, const CadDocument& document) : w(encoder), document(document) {}

    StickyWriter w;
    const CadDocument& document;
    NameMap layers, linetypes, styles, blocks, dimstyles;
    HandleHashMap<std::string> hatch_blocks;
    double infinite_length = 1000000.0;

    // ---- common groups and heads ----
    std::string layer(std::string_view name) const;
    std::string style(std::string_view name) const;
    void common(const EntityCommon& c, bool in_paper_space);
    void normal(Vector3 n);
    void seqend(std::string_view layer_name, bool in_paper_space);
    void block_start(std::string_view name, std::int16_t flags, Vector3 base);
    void table_start(std::string_view name, std::size_t records);

    // ---- tables ----
    void write_vport_table();
    void write_ltype_table();
    void write_layer_table();
    void write_style_table();
    void write_appid_table();
    void write_dimstyle_table();

    // ---- entities ----
    DxfResult<void> write_entity(const EntityType& entity, bool in_paper_space, std::uint32_t depth);
    DxfResult<void> write_exploded(const EntityType& entity, bool in_paper_space, std::uint32_t depth);
    void write_insert(const Insert& insert, bool in_paper_space);
    void write_attrib(const AttributeEntity& attribute, bool in_paper_space);
    void write_attribute(std::string_view kind, const AttributeFields& a, const std::string* prompt,
                         bool in_paper_space);
    void write_attribute_text(const AttributeFields& a);
    bool write_dimension(const Dimension& dimension, bool in_paper_space);
    void polyline_start(const EntityCommon& c, bool in_paper_space, std::int16_t flags, double elevation);
    void vertex_start(std::string_view layer_name, bool in_paper_space, Vector3 location);
    void write_point_polyline(const EntityCommon& c, bool in_paper_space, std::vector<Vector3> points, bool closed,
                              Vector3 normal);
};

// Writes the whole drawing as R12 text DXF through the encoder.
// `cuts`, when given, takes the lists cut to what the groups that count
// them hold, in the file's order.
DxfResult<void> write_r12(DxfStreamWriter& encoder, const CadDocument& document, std::vector<ListCut>* cuts = nullptr);

}  // namespace plotwerk::io::dxf::writer::r12
