// A block is an external reference only when its record says so. A path
// left in a record that is none (the leftover text of an anonymous hatch
// block, the path a bound reference keeps) changes nothing: every road
// brings each block back with its flags, its path and its entities, and the
// entity count is of what a DXF file holds.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Pair = dxf::writer::testing::Pair;
using Pairs = std::vector<Pair>;
using Kinds = std::vector<std::string>;
using object_links::via_dwg;

struct Drawing {
    CadDocument doc;
    Handle polyline;  // the bound reference's one entity
};

Handle add_block(CadDocument& doc, BlockRecord b) {
    for (Handle* h : {&b.handle, &b.block_entity_handle, &b.block_end_handle}) *h = doc.allocate_handle().value();
    Block begin = Block::make(b.name);
    begin.common.handle = b.block_entity_handle;
    begin.common.owner_handle = b.handle;
    const Handle h = b.handle;
    doc.block_records.add(std::move(b)).value();
    (void)doc.add_loaded_entity(begin).value();
    return h;
}

// Four blocks that hold a path, each inserted in model space: an anonymous
// hatch block whose path field holds leftover text (two lines), a bound
// reference that keeps its path (a polyline, which a sort table and a
// group name), a reference and an overlay.
Drawing drawing() {
    Drawing d{CadDocument::make()};
    CadDocument& doc = d.doc;
    doc.version = DxfVersion::AC1018;
    doc.classes.add_or_update(DxfClass::make("SORTENTSTABLE", "AcDbSortentsTable"));
    BlockRecord hatch = BlockRecord::make("*X3");
    hatch.anonymous = true;
    hatch.xref_path = "*CAN_DO_IT_TOO";
    const Handle hatch_block = add_block(doc, hatch);
    BlockRecord sheet = BlockRecord::make("sheet layout");
    sheet.xref_path = "C:\\sheets\\sheet layout.dwg";
    const Handle sheet_block = add_block(doc, sheet);
    BlockRecord xref = BlockRecord::make("XR");
    xref.is_xref = true;
    xref.xref_path = "xr.dwg";
    add_block(doc, xref);
    BlockRecord overlay = BlockRecord::make("OV");
    overlay.is_xref = overlay.is_overlay = true;
    overlay.xref_path = "ov.dwg";
    add_block(doc, overlay);

    for (const double y : {0.0, 1.0}) {
        Line line = Line::between({0, y, 0}, {4, y, 0});
        line.common.owner_handle = hatch_block;
        doc.add_entity(line).value();
    }
    LwPolyline frame = LwPolyline::from_points({{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    frame.flags = 1;
    frame.common.owner_handle = sheet_block;
    d.polyline = doc.add_entity(frame).value();
    for (const char* name : {"*X3", "sheet layout", "XR", "OV"}) doc.add_entity(Insert::make(name, {0, 0, 0})).value();

    SortEntitiesTable order = SortEntitiesTable::make();
    order.block_handle = sheet_block;
    order.add_entry(d.polyline, doc.allocate_handle().value());
    testing::add_test_object(doc, "ORDER", order);
    Group group;
    group.name = "FRAMES";
    group.entities = {d.polyline};
    testing::add_test_object(doc, "FRAMES", group);
    return d;
}

// A name as the drawing holds it: an anonymous block keeps only its
// letter through DWG, which numbers it again ("*X3" comes back as "*X0").
bool same_block(std::string_view held, std::string_view name) {
    return name.starts_with("*") ? held.starts_with(name.substr(0, 2)) : held == name;
}

template <typename Map>
auto find_block(const Map& blocks, std::string_view name) {
    auto it = blocks.begin();
    while (it != blocks.end() && !same_block(it->first, name)) ++it;
    return it;
}

struct Expected {
    std::string name;
    std::int32_t flags;
    std::string path;
    Kinds kinds;  // of the entities between BLOCK and ENDBLK
};

const std::vector<Expected> kBlocks = {
    {"*X3", 1, "*CAN_DO_IT_TOO", {"LINE", "LINE"}},
    {"sheet layout", 0, "C:\\sheets\\sheet layout.dwg", {"LWPOLYLINE"}},
    {"XR", 4, "xr.dwg", {}},
    {"OV", 12, "ov.dwg", {}},
};
// The entities a DXF file of the drawing holds: three in the blocks, the
// four inserts in model space.
constexpr std::uint64_t kWritten = 7;

std::vector<std::uint8_t> write_dxf(const CadDocument& doc, bool binary,
                                    std::uint8_t version = dxf::writer::DxfWriter::kDrawingVersion) {
    auto bytes = dxf::writer::DxfWriter{doc, version, binary}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

CadDocument read_dxf(const std::vector<std::uint8_t>& bytes) {
    return testing::read_dxf_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string trimmed(std::string_view v) { return std::string(support::text::trim(v)); }

// A BLOCK record of the file: its groups up to its first entity, and the
// kinds of the records between it and its ENDBLK.
struct WrittenBlock {
    Pairs groups;
    Kinds kinds;
};

std::map<std::string, WrittenBlock> blocks_of(const Pairs& pairs) {
    std::map<std::string, WrittenBlock> out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first != 0 || trimmed(pairs[i].second) != "BLOCK") continue;
        WrittenBlock b;
        std::size_t j = i + 1;
        for (; j < pairs.size() && pairs[j].first != 0; ++j) b.groups.emplace_back(pairs[j].first, trimmed(pairs[j].second));
        for (; j < pairs.size() && trimmed(pairs[j].second) != "ENDBLK"; ++j)
            if (pairs[j].first == 0) b.kinds.push_back(trimmed(pairs[j].second));
        std::string name;
        for (const auto& [code, value] : b.groups)
            if (code == 2) name = value;
        out.emplace(name, std::move(b));
    }
    return out;
}

std::optional<std::string> group(const WrittenBlock& b, int code) {
    for (const auto& [c, v] : b.groups)
        if (c == code) return v;
    return std::nullopt;
}

// The entity records at the top of ENTITIES and of the block bodies: a
// polyline's vertices and an insert's attributes, up to their SEQEND, are
// part of their owner.
std::uint64_t entity_records(const Pairs& pairs) {
    std::uint64_t n = 0;
    std::string section, sub;
    bool in_block = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string value = trimmed(pairs[i].second);
        if (pairs[i].first != 0) continue;
        if (value == "SECTION" || value == "ENDSEC" || value == "EOF") {
            section = value == "SECTION" && i + 1 < pairs.size() ? trimmed(pairs[i + 1].second) : "";
            continue;
        }
        if (value == "BLOCK" || value == "ENDBLK") {
            in_block = value == "BLOCK";
            sub.clear();
            continue;
        }
        if (section != "ENTITIES" && !(section == "BLOCKS" && in_block)) continue;
        if (!sub.empty() && (value == sub || value == "SEQEND")) {
            if (value == "SEQEND") sub.clear();
            continue;
        }
        sub = value == "POLYLINE" ? "VERTEX" : value == "INSERT" ? "ATTRIB" : "";
        ++n;
    }
    return n;
}

// Each block of a full DXF file as the record says, and the count.
void expect_dxf(const std::vector<std::uint8_t>& bytes) {
    const Pairs pairs = dxf::writer::testing::read_pairs(bytes);
    const auto written = blocks_of(pairs);
    for (const Expected& e : kBlocks) {
        SCOPED_TRACE(e.name);
        auto it = find_block(written, e.name);
        ASSERT_NE(it, written.end());
        EXPECT_EQ(group(it->second, 70), std::to_string(e.flags));
        EXPECT_EQ(group(it->second, 1), e.path);
        EXPECT_EQ(it->second.kinds, e.kinds);
    }
    EXPECT_EQ(entity_records(pairs), kWritten);
    EXPECT_EQ(dxf::writer::testing::check_dxf(pairs), std::vector<std::string>{});
}

// The records as a reader files them.
void expect_records(const CadDocument& doc) {
    for (const Expected& e : kBlocks) {
        SCOPED_TRACE(e.name);
        const BlockRecord* b = nullptr;
        for (const BlockRecord& r : doc.block_records)
            if (same_block(r.name, e.name)) b = &r;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->anonymous, (e.flags & 1) != 0);
        EXPECT_EQ(b->is_xref, (e.flags & 4) != 0);
        EXPECT_EQ(b->is_overlay, (e.flags & 8) != 0);
        EXPECT_EQ(b->xref_path, e.path);
        Kinds kinds;
        for (Handle h : b->entity_handles)
            if (const EntityType* entity = doc.get_entity(h)) kinds.emplace_back(entity->entity_type());
        EXPECT_EQ(kinds, e.kinds);
    }
    const auto census = dxf::writer::entity_census(doc);
    EXPECT_EQ(census.written, kWritten);
    EXPECT_TRUE(census.left_out_by_owner.empty());
}

// DWG -> DXF and DXF -> DWG -> DXF, text and binary: flags, path,
// entities and count as the records say; the sort table and the group
// still name the bound reference's polyline.
TEST(BlockReferences, OnlyTheRecordsFlagMakesAReference) {
    const Drawing d = drawing();
    const CadDocument dwg = via_dwg(d.doc);
    expect_records(dwg);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::vector<std::uint8_t> first = write_dxf(dwg, binary);
        expect_dxf(first);
        const Pairs pairs = dxf::writer::testing::read_pairs(first);
        const std::string polyline = fmt::format("{:X}", d.polyline.value);
        EXPECT_EQ(std::ranges::count(pairs, Pair{331, polyline}), 1);
        EXPECT_EQ(std::ranges::count(pairs, Pair{340, polyline}), 1);
        const CadDocument dxf = read_dxf(first);
        expect_records(dxf);
        const CadDocument again = via_dwg(dxf);
        expect_records(again);
        expect_dxf(write_dxf(again, binary));
    }
}

// R12: a reference is a BLOCK with flag 4 (an overlay 12) and its path and
// no entities, so that the inserts of it name a block of the file; the
// other blocks keep their entities and carry no path. An R12 DWG keeps
// the same.
TEST(BlockReferences, R12WritesReferencesAsBlocksOfTheirPath) {
    const CadDocument dwg = via_dwg(drawing().doc);
    const Pairs pairs = dxf::writer::testing::read_pairs(write_dxf(dwg, false, static_cast<std::uint8_t>(DxfVersion::AC1009)));
    const auto written = blocks_of(pairs);
    const struct {
        std::string name;
        std::string flags;
        std::optional<std::string> path;
        Kinds kinds;
    } cases[] = {
        {"*X3", "1", std::nullopt, {"LINE", "LINE"}},
        {"sheet_layout", "0", std::nullopt, {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
        {"XR", "4", "xr.dwg", {}},
        {"OV", "12", "ov.dwg", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto it = find_block(written, c.name);
        ASSERT_NE(it, written.end());
        EXPECT_EQ(group(it->second, 70), c.flags);
        EXPECT_EQ(group(it->second, 1), c.path);
        EXPECT_EQ(it->second.kinds, c.kinds);
    }
    // The section's name, then the inserts' block names.
    std::vector<std::string> inserted = dxf::writer::testing::values_in(pairs, "ENTITIES", 2);
    for (std::string& v : inserted) v = trimmed(v);
    ASSERT_EQ(inserted.size(), 5u);
    inserted.erase(inserted.begin());
    EXPECT_TRUE(same_block(inserted[0], "*X3")) << inserted[0];
    EXPECT_EQ(std::vector<std::string>(inserted.begin() + 1, inserted.end()),
              (std::vector<std::string>{"sheet_layout", "XR", "OV"}));

    CadDocument r12 = dwg;
    r12.version = DxfVersion::AC1009;
    const CadDocument back = via_dwg(r12);
    for (const auto& [name, flags, path] : {std::tuple{"XR", 4, "xr.dwg"}, {"OV", 12, "ov.dwg"}}) {
        SCOPED_TRACE(name);
        const BlockRecord* b = back.block_records.get(name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->is_xref);
        EXPECT_EQ(b->is_overlay, (flags & 8) != 0);
        EXPECT_EQ(b->xref_path, path);
    }
    const BlockRecord* hatch = nullptr;
    for (const BlockRecord& b : back.block_records)
        if (same_block(b.name, "*X3")) hatch = &b;
    ASSERT_NE(hatch, nullptr);
    EXPECT_FALSE(hatch->is_xref);
    EXPECT_EQ(hatch->entity_handles.size(), 2u);
}

// The loaded state is the record's: DWG keeps it from R2000 on, DXF has no
// group for it (a record read from DXF is not loaded), R14 has no bit.
TEST(BlockReferences, TheLoadedStateIsTheRecords) {
    Drawing d = drawing();
    d.doc.block_records.get_mut("XR")->is_loaded = true;
    const auto loaded = [](const CadDocument& doc) {
        std::vector<std::string> out;
        for (const BlockRecord& b : doc.block_records)
            if (b.is_loaded) out.push_back(b.name);
        return out;
    };
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        d.doc.version = v;
        const CadDocument once = via_dwg(d.doc);
        EXPECT_EQ(loaded(once), std::vector<std::string>{"XR"});
        EXPECT_EQ(loaded(via_dwg(once)), std::vector<std::string>{"XR"});
    }
    d.doc.version = DxfVersion::AC1014;
    EXPECT_EQ(loaded(via_dwg(d.doc)), std::vector<std::string>{});
    d.doc.version = DxfVersion::AC1018;
    EXPECT_EQ(loaded(read_dxf(write_dxf(via_dwg(d.doc), false))), std::vector<std::string>{});
}

// A reference whose record lists entities (a DXF file may put them inside
// its BLOCK): no DXF file holds them, nothing written names them, and they
// are left out of the count, by their block.
TEST(BlockReferences, AReferencesEntitiesAreLeftOutAndNamedByNothing) {
    Drawing d = drawing();
    CadDocument& doc = d.doc;
    BlockRecord* sheet = doc.block_records.get_mut("sheet layout");
    sheet->is_xref = true;
    const Handle block = sheet->handle;
    const auto census = dxf::writer::entity_census(doc);
    EXPECT_EQ(census.written, kWritten - 1);
    EXPECT_EQ(census.left_out_by_owner, (std::vector<std::pair<Handle, std::uint64_t>>{{block, 1}}));
    EXPECT_TRUE(census.left_out.contains(d.polyline));
    for (const bool binary : {false, true}) {
        const Pairs pairs = dxf::writer::testing::read_pairs(write_dxf(doc, binary));
        const auto written = blocks_of(pairs);
        ASSERT_TRUE(written.contains("sheet layout"));
        EXPECT_EQ(written.at("sheet layout").kinds, Kinds{});
        EXPECT_EQ(entity_records(pairs), kWritten - 1);
        for (const int code : {331, 340})
            EXPECT_EQ(std::ranges::count(pairs, Pair{code, fmt::format("{:X}", d.polyline.value)}), 0);
        EXPECT_EQ(dxf::writer::testing::check_dxf(pairs), std::vector<std::string>{});
    }
    // The drawing given is left as it was.
    EXPECT_EQ(doc.block_records.get("sheet layout")->entity_handles.size(), 1u);
    // A DWG file holds the reference's block empty too, and says so.
    std::vector<std::string> lines;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(doc))
        lines.push_back(dwg_writer::left_out_kind_line(k));
    EXPECT_EQ(lines, std::vector<std::string>{"left out 1 LWPOLYLINE entity of the external reference \"sheet layout\": a DWG file holds a reference's block empty"});
    const CadDocument back = via_dwg(doc);
    EXPECT_EQ(back.block_records.get("sheet layout")->entity_handles.size(), 0u);
    for (const auto& [h, o] : back.objects)
        if (const Group* g = o.get_if<Group>()) {
            for (const Handle member : g->entities) EXPECT_TRUE(back.entity_index.contains(member)) << g->name;
        }
}

}  // namespace
}  // namespace plotwerk::io::dwg
