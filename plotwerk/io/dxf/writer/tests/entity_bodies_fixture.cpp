/*
 * Turns a drawing into DXF bytes, reads those bytes as group pairs and narrows the pairs down to
 * one ENTITIES record, so that a test can compare groups as plain vectors. body_of runs the whole
 * chain on a new drawing: add, write, record, then body. A write that fails is reported through
 * EXPECT and gives an empty list, so the calling test goes on and its later comparisons see no
 * groups.
 */
#include "entity_bodies_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer::entity_bodies {

using testing::add;
using testing::check_dxf;
using testing::Pair;
using testing::read_pairs;

// Removes leading spaces only. In a string of nothing but spaces the search gives npos, and
// erase(0, npos) empties it.
std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

DxfResult<std::vector<std::uint8_t>> write_bytes(const CadDocument& doc, DxfVersion v, bool binary) {
    return DxfWriter{doc, static_cast<std::uint8_t>(v), binary}.write_to_vec();
}

// The file's pairs with integer values trimmed; the file must pass the checker.
Pairs write(const CadDocument& doc, DxfVersion v, bool binary) {
    auto bytes = write_bytes(doc, v, binary);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    if (!bytes) return {};
    Pairs pairs = read_pairs(*bytes);
    EXPECT_EQ(check_dxf(pairs), std::vector<std::string>{});
    for (Pair& p : pairs) p.second = trimmed(p.second);
    return pairs;
}

// The groups of the nth ENTITIES record of the type, after group 0.
Pairs record(const Pairs& pairs, std::string_view type, int nth) {
    bool inside = false;
    int seen = -1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Set again at each SECTION, so a record of the same type in another section, such as
        // BLOCKS, is not counted.
        if (pairs[i] == Pair{0, "SECTION"}) inside = i + 1 < pairs.size() && pairs[i + 1].second == "ENTITIES";
        // The order of the tests does the counting: ++seen runs only for a matching record inside
        // ENTITIES. With nth 1 the first match raises seen to 0 and is skipped, the second raises
        // it to 1 and is taken.
        if (!inside || pairs[i] != Pair{0, std::string(type)} || ++seen != nth) continue;
        Pairs out;
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) out.push_back(pairs[j]);
        return out;
    }
    return {};
}

// The groups after the common data's layer group.
Pairs body(const Pairs& r) {
    auto it = std::find_if(r.begin(), r.end(), [](const Pair& p) { return p.first == 8; });
    return it == r.end() ? Pairs{} : Pairs(it + 1, r.end());
}

std::vector<int> codes(const Pairs& r) {
    std::vector<int> out;
    for (const Pair& p : r) out.push_back(p.first);
    return out;
}

std::vector<std::string> values(const Pairs& r, int code) {
    std::vector<std::string> out;
    for (const Pair& p : r)
        if (p.first == code) out.push_back(p.second);
    return out;
}

bool has(const Pairs& r, Pair p) { return std::find(r.begin(), r.end(), p) != r.end(); }

// The body of the one entity written alone into a new drawing.
Pairs body_of(EntityType e, DxfVersion v, std::string_view type) {
    CadDocument doc;
    // Must come before the move on the next line, since it asks e for its type name.
    std::string name(type.empty() ? std::string_view(e.entity_type()) : type);
    add(doc, std::move(e));
    return body(record(write(doc, v), name));
}

DxfResult<CadDocument> read_back(const std::vector<std::uint8_t>& bytes) {
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(bytes)));
    if (!reader) return std::unexpected(reader.error());
    return std::move(*reader).read();
}

BoundaryPath polyline_path(std::uint32_t flags, std::vector<BulgeVertex> vertices) {
    BoundaryPath p;
    p.flags = flags | 2;
    p.edges.push_back(PolylineEdge{std::move(vertices), true});
    return p;
}

}  // namespace plotwerk::io::dxf::writer::entity_bodies
