#pragma once
// The drawing builder: turns a validated exchange document into a
// CadDocument (version AC1032) and a summary of what it wrote.
//
// `build` is the one entry used by the command line; the other functions are
// the steps and rules that its parts share (entity conversion, bounds, the
// colour rule, attribute placement and the text rules).
//
// ("export" is a C++ keyword, hence the trailing underscore.)

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/exchange.hpp"
#include "skelvane_dwg/exchange_store.hpp"

namespace skelvane_dwg::export_ {

// What a build wrote, and the reasons the reader left records out.
struct Summary {
    std::vector<std::pair<std::string, std::uint64_t>> skipped;
    std::uint64_t entities = 0;
    std::uint64_t blocks = 0;
    std::uint64_t layers = 0;
    // "wrote {} entities, {} blocks, {} layers" and, with skipped records,
    // "; skipped {}: {}" listing each count and reason: by count, the most
    // first, then by text, "other" last.
    std::string text() const;
};

// The final drawing names that entity conversion needs, indexed by the
// positions the exchange reader stored in the records.
struct Names {
    // Interned once here: every entity takes its layer and line type from
    // these without looking the text up again.
    std::vector<plotwerk::InternedName> layers;
    std::vector<plotwerk::InternedName> linetypes;
    std::vector<std::string> dimension_styles;
    std::vector<std::string> blocks;
    // Text style key (ASCII upper-cased) to the style's exchange name.
    absl::flat_hash_map<std::string, std::string> text_styles;

    // The style mapped to the key, or "Standard".
    std::string_view text_style(std::string_view key) const;
};

// Per-build state of the image conversion.
struct Images {
    std::optional<plotwerk::Handle> dictionary;
    absl::flat_hash_map<std::string, plotwerk::Handle> definitions;
    absl::flat_hash_set<std::string> entry_names;  // upper-cased
};

class MadeAhead;  // export_ahead.hpp

// An axis-aligned box in world coordinates; empty until the first point.
struct Box {
    bool present = false;
    plotwerk::Vector3 min{};
    plotwerk::Vector3 max{};
    // A NaN coordinate loses against the other number. Inline: every point
    // of every record of model space comes here.
    void merge(plotwerk::Vector3 p) noexcept {
        if (!present) {
            present = true;
            min = max = p;
            return;
        }
        grow(min.x, max.x, p.x);
        grow(min.y, max.y, p.y);
        grow(min.z, max.z, p.z);
    }

private:
    // A value strictly inside keeps a bound as it is; any other goes
    // through fmin and fmax, so signed zeros and NaNs come out as they do.
    static void grow(double& low, double& high, double v) noexcept {
        if (!(low < v)) low = std::fmin(low, v);
        if (!(v < high)) high = std::fmax(high, v);
    }
};

struct Built {
    plotwerk::CadDocument document;
    Summary summary;
};

// Builds the drawing; the first failure ends the build with its message.
std::expected<Built, std::string> build(exchange::Document document);

// Moves the parts of every dimension of `list` into a new block "*D{n}"
// appended to `lifted`, and points the dimension at it (block index
// `exchange_blocks` plus its position in `lifted`).
void lift_dimension_pictures(std::span<exchange::Entity> list, std::size_t exchange_blocks,
                             std::vector<exchange::Block>& lifted);

// The drawing builder fed while the exchange document is read (see
// exchange::read_file): `begin` makes the tables and fills the blocks, `add`
// converts each record of model space as it arrives, and `finish` adds the
// layouts and frames the drawing. The result is the one `build` gives for
// the whole document; the first failure stops the work and `finish` gives
// it. `finish` alone builds a document read whole.
//
// A builder that lends lets go of the entities of model space and of its
// dimensions' pictures of the plain kinds (points, lines, circles, arcs,
// ellipses, light polylines, texts, hatches, rays, construction lines,
// inserts, dimensions) once they are listed with their handles, and keeps
// their exchange records in byte form instead: the DXF or DWG writer asks
// for them again through model_space_source, so that a large drawing is
// never held whole.
class Builder final : public exchange::ModelSpace {
public:
    Builder();
    explicit Builder(bool lend);
    ~Builder() override;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void begin(exchange::Document& doc, exchange::Pictures pictures) override;
    void add(exchange::Entity&& entity) override;
    std::expected<Built, std::string> finish(exchange::Document doc);
    // The entities let go of, made again in the order the writer asks for
    // them, for one write of the finished document; the builder must
    // outlive the write.
    plotwerk::io::dxf::writer::ModelSpaceSource model_space_source(plotwerk::CadDocument& doc);

private:
    std::expected<void, std::string> start(exchange::Document& doc, exchange::Pictures pictures);
    // The records of the lent entities (among others that stay held) and
    // the number lent.
    struct Lent {
        exchange::RecordStore records;
        std::uint64_t count = 0;
    };
    // Converts and adds one record, or, when `lent` is given and the record
    // is of a lent kind, lends its entity, counting it in `lent`: the entity
    // is made only when the writer asks for it. The record is kept in
    // `lent`'s records unless `kept` says they hold it already.
    std::expected<void, std::string> add_record(exchange::Entity&& entity, bool in_block, Lent* lent, bool kept = false);
    // Gives a lent record's entity the handle and the place in model space
    // that adding it would, and notes the handles its writing takes (an
    // insert's, `insert` being the record's when it is one).
    std::expected<void, std::string> list_lent(const exchange::Insert* insert);
    // The record handle of the block of an exchange index, or null.
    plotwerk::Handle insert_block(std::size_t block);
    // The next lent entity of model space or of the pictures, made again.
    std::expected<plotwerk::EntityType, std::string> remake(Lent& lent, bool in_block);

    Built built_{plotwerk::CadDocument(), Summary{}};
    Names names_;
    Images images_;
    std::vector<Box> block_boxes_;
    Box model_box_;
    // The blocks that draw model space's dimensions, in their order.
    std::size_t next_picture_ = 0;
    std::size_t pictures_end_ = 0;
    std::optional<std::string> error_;
    bool begun_ = false;
    bool lend_ = false;
    Lent lent_;
    Lent picture_lent_;
    std::uint64_t extra_handles_ = 0;
    std::uint64_t next_handle_ = 0;
    // The lent inserts of each block record.
    plotwerk::HandleHashMap<std::vector<plotwerk::Handle>> inserts_;
    // Found once for every lent entity: the position of model space's
    // record among the block records, and the record handle of each block
    // (by its exchange index; null until found).
    std::size_t model_record_ = SIZE_MAX;
    std::vector<plotwerk::Handle> block_handles_;
    // The lent entities of model space and of the pictures, made on
    // helper threads while the writer asks for them. Last: they stop before
    // the lists they take from go.
    std::unique_ptr<MadeAhead> model_ahead_;
    std::unique_ptr<MadeAhead> pictures_ahead_;
};

// A packed exchange colour (red lowest byte, then green, blue, index).
plotwerk::Color cad_color(std::uint32_t packed) noexcept;

struct FieldPlacement {
    plotwerk::Vector3 first;   // insertion point
    plotwerk::Vector3 second;  // alignment point (the field's position)
    exchange::Align align = exchange::Align::Left;
};
FieldPlacement field_placement(const exchange::Field& field);

// Converts one record and adds what it produces to the drawing: to the
// named layout when one is given, else to model space (the builder moves
// block content afterwards).
std::expected<void, std::string> add_entity(plotwerk::CadDocument& doc, const Names& names, Images& images,
                                            exchange::Entity entity, bool in_block,
                                            std::optional<std::string_view> layout);
// The entities add_entity adds for one record, with their shared properties
// set, and the adding of them.
std::expected<std::vector<plotwerk::EntityType>, std::string> make_entities(plotwerk::CadDocument& doc,
                                                                           const Names& names, Images& images,
                                                                           exchange::Entity entity, bool in_block);
// The entity of a record that converts to one without the drawing (any
// kind but meshes and images, which give nothing here), with its shared
// properties set, as make_entities makes it.
std::optional<plotwerk::EntityType> make_one_entity(const Names& names, exchange::Entity entity, bool in_block);
std::expected<void, std::string> add_made(plotwerk::CadDocument& doc, std::vector<plotwerk::EntityType> made,
                                          std::optional<std::string_view> layout);

// Grows `box` by the points of one record; `blocks` holds the boxes of the
// blocks finished so far, indexed by block position.
void entity_bounds(const exchange::Shape& shape, std::span<const Box> blocks, Box& box);

// ---- Text rules ---------------------------------------------------------------

inline constexpr double kDegrees = 0.017453292519943295;  // pi / 180

// Every "%" tripled when the text holds "%%"; otherwise unchanged.
std::string percent_rule(std::string_view text);
// Height times the sum of the character advances (1.0 wide, 0.6 other).
double advance_width(std::string_view text, double height) noexcept;

}  // namespace skelvane_dwg::export_
