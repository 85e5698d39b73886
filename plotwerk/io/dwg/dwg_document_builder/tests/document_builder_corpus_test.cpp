// Every DWG drawing of the shared corpus builds a document: its layers,
// blocks, layouts and entities by kind are printed, every entity has an
// owner that exists, every block record lists its entities in the file's
// order, and two builds give the same document; written back at its own
// version, the drawing reads again with the same entities and objects by
// kind, less the object kinds the writer says it leaves out.

#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dwg/tests/dwg_build_fixture.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {
namespace {

class DwgBuilderCorpus : public ::testing::TestWithParam<const char*> {};

std::string summary(const CadDocument& doc, const DwgBuildOutcome& outcome) {
    std::string out = fmt::format("layers={} blocks={} entities={} objects={} records={} failed={} diagnostics={}\n",
                                  doc.layers.size(), doc.block_records.size(), doc.entities.size(), doc.objects.size(),
                                  outcome.records, outcome.failed, outcome.diagnostics.size());
    std::vector<std::string> layers;
    for (const Layer& l : doc.layers)
        layers.push_back(l.name + (l.off ? " (off)" : "") + (l.frozen ? " (frozen)" : ""));
    out += fmt::format("  layers: {}\n", fmt::join(layers, ", "));
    std::vector<std::string> blocks;
    for (const BlockRecord& b : doc.block_records)
        blocks.push_back(fmt::format("{} ({})", b.name, b.entity_handles.size()));
    out += fmt::format("  blocks: {}\n", fmt::join(blocks, ", "));
    std::vector<std::string> layouts;
    for (const auto& [h, o] : doc.objects)
        if (const Layout* l = o.get_if<Layout>()) layouts.push_back(l->name);
    out += fmt::format("  layouts: {}\n", fmt::join(layouts, ", "));
    std::map<std::string, std::size_t> kinds;
    for (const SharedEntity& e : doc.entities) {
        if (const UnknownEntity* u = e->get_if<UnknownEntity>())
            ++kinds[fmt::format("kept:{}", u->dxf_name)];
        else
            ++kinds[std::string(e->entity_type())];
    }
    std::vector<std::string> counts;
    for (const auto& [k, n] : kinds) counts.push_back(fmt::format("{} {}", k, n));
    out += fmt::format("  entities: {}\n", fmt::join(counts, ", "));
    std::map<std::string, std::size_t> objects;
    // Objects kept as read show as "kept:", those with decoded groups as
    // "groups:".
    for (const auto& [h, o] : doc.objects) {
        const UnsupportedObject* u = o.get_if<UnsupportedObject>();
        ++objects[fmt::format("{}{}", u ? (u->pairs ? "groups:" : "kept:") : "", o.dxf_name())];
    }
    std::vector<std::string> object_counts;
    for (const auto& [k, n] : objects) object_counts.push_back(fmt::format("{} {}", k.empty() ? "?" : k, n));
    out += fmt::format("  objects: {}\n", fmt::join(object_counts, ", "));
    for (const ReadDiagnostic& d : outcome.diagnostics) out += fmt::format("  {}: {}\n", d.code, d.message);
    return out;
}

// Takes out the cached records of an entity and of the parts it holds
// (polyface vertices and faces, attributes), in order.
std::vector<RawRecord> take_raw_records(EntityType& e) {
    std::vector<RawRecord> out;
    auto take = [&out](EntityCommon& c) { out.push_back(std::exchange(c.raw_record, nullptr)); };
    take(e.common_mut());
    if (PolyfaceMesh* p = e.get_if_mut<PolyfaceMesh>()) {
        for (PolyfaceVertex& v : p->vertices) take(v.common);
        for (PolyfaceFace& f : p->faces) take(f.common);
    }
    if (Insert* i = e.get_if_mut<Insert>())
        for (AttributeEntity& a : i->attributes) take(a.common);
    return out;
}

// Equal values, the cached records compared by their bytes.
bool same_entity(const EntityType& a, const EntityType& b) {
    EntityType x = a, y = b;
    const std::vector<RawRecord> rx = take_raw_records(x), ry = take_raw_records(y);
    if (rx.size() != ry.size()) return false;
    for (std::size_t i = 0; i < rx.size(); ++i)
        if (!rx[i] != !ry[i] || (rx[i] && *rx[i] != *ry[i])) return false;
    return x == y;
}

// What a block header record of the file says of its block's order: its
// own list of the block's entities (R2004 on), or the chain of next-entity
// links from its first entity to its last (R13 to R2000).
std::vector<Handle> file_order(const DwgObjectReader& reader, Handle block) {
    const auto offset = reader.offset_of(block);
    if (!offset) return {};
    auto record = reader.read_record_at(*offset);
    if (!record || record->type_code != type_code::kBlockHeader) return {};
    (void)read_common_non_entity_data(reader, record->reader, type_code::kBlockHeader);
    const auto header = object_reader::tables::read_record<object_reader::tables::BlockHeaderData>(
        record->reader, reader.dwg_version());
    if (reader.dwg_version() >= DwgVersion::AC18) return header.owned_entities;
    std::vector<Handle> chain;
    HandleSet seen;
    for (std::optional<Handle> h = header.first_entity; h && !h->is_null() && header.last_entity;) {
        const auto at = reader.offset_of(*h);
        if (!seen.insert(*h).second || !at) break;
        auto entity = reader.read_record_at(*at);
        if (!entity || !type_code::is_entity_code(static_cast<std::int16_t>(entity->type_code))) break;
        const EntityCommonData common = read_common_entity_data(reader, entity->reader, entity->type_code);
        chain.push_back(*h);
        if (*h == *header.last_entity) break;
        h = common.next_entity.value_or(Handle(h->value + 1));
    }
    return chain;
}

TEST_P(DwgBuilderCorpus, BuildsTheDrawing) {
    auto file = corpus_test::corpus_file(GetParam());
    if (!file) GTEST_SKIP() << "corpus not present";
    auto built = testing::build_dwg_file(file);
    ASSERT_TRUE(built) << built.error().to_string();
    const CadDocument& doc = built->document;
    std::cout << GetParam() << ": " << summary(doc, built->outcome);

    EXPECT_EQ(built->outcome.failed, 0u);
    EXPECT_GT(doc.entities.size(), 0u);
    // Every class-backed or data object of a kind whose decoded values make
    // groups carries them.
    for (const auto& [h, o] : doc.objects)
        if (const UnsupportedObject* u = o.get_if<UnsupportedObject>())
            for (std::string_view kind : {"SUN", "SUNSTUDY", "LIGHTLIST", "ACDBDETAILVIEWSTYLE", "ACDBSECTIONVIEWSTYLE",
                                          "SECTION_MANAGER", "SECTION_SETTINGS", "GRADIENT_BACKGROUND",
                                          "GROUND_PLANE_BACKGROUND", "IMAGE_BACKGROUND", "SKYLIGHT_BACKGROUND",
                                          "SOLID_BACKGROUND", "RAPIDRTRENDERENVIRONMENT", "IDBUFFER", "INDEX",
                                          "LAYER_INDEX", "TABLEGEOMETRY", "BREAKDATA", "RENDERSETTINGS",
                                          "MENTALRAYRENDERSETTINGS", "RAPIDRTRENDERSETTINGS", "RENDERENVIRONMENT",
                                          "RENDERENTRY", "RENDERGLOBAL", "ACDBVIEWREP", "ACDBPOINTCLOUDDEF",
                                          "ACDBPOINTCLOUDCOLORMAP", "DATALINK", "CONTEXTDATAMANAGER", "VBA_PROJECT",
                                          "LSDEFINITION"})
                if (u->type_name == kind) {
                    EXPECT_TRUE(u->pairs) << kind << " " << h.to_string();
                }
    // Class-backed objects and DGN line styles hold their value and its
    // groups.
    for (const auto& [h, o] : doc.objects) {
        if (const ClassObject* c = o.get_if<ClassObject>()) {
            EXPECT_TRUE(c->value.allocated()) << c->data.class_name << " " << h.to_string();
            EXPECT_FALSE(c->data.pairs.empty()) << c->data.class_name << " " << h.to_string();
        }
        if (const DgnLineStyleObject* d = o.get_if<DgnLineStyleObject>()) {
            EXPECT_TRUE(d->value.has_value()) << h.to_string();
            EXPECT_FALSE(d->data.pairs.empty()) << h.to_string();
        }
    }
    EXPECT_NE(doc.block_records.get("*Model_Space"), nullptr);
    // The DXF that wrote this drawing shows each of its layers on.
    if (std::string_view(GetParam()) == "moulding-package-ac1015.dwg") {
        for (const Layer& l : doc.layers) EXPECT_FALSE(l.off) << l.name;
    }

    // Every entity's owner exists; each block record lists exactly the
    // entities it owns, in the order of the file.
    HandleSet records;
    for (const BlockRecord& b : doc.block_records) records.insert(b.handle);
    HandleHashMap<std::vector<Handle>> owned;
    for (const SharedEntity& e : doc.entities) {
        const Handle owner = e->common().owner_handle;
        const bool exists = records.contains(owner) || doc.entity_index.contains(owner) || doc.objects.contains(owner);
        EXPECT_TRUE(exists) << e->entity_type() << " " << e->handle().to_string() << " owner " << owner.to_string();
        if (records.contains(owner) && !is_block_marker(*e)) owned[owner].push_back(e->handle());
    }
    const bool chained = doc.version <= DxfVersion::AC1015;
    CadDocument header_only;
    auto opened = testing::open_dwg_file(file, header_only);
    ASSERT_TRUE(opened) << opened.error().to_string();
    for (const BlockRecord& b : doc.block_records) {
        const std::vector<Handle>& mine = owned[b.handle];
        const std::vector<Handle> in_file = file_order(opened->reader, b.handle);
        if (!chained) {
            // R2004 on: the order of the block record's own list, then any
            // entities it does not name in the entity-list order.
            HandleSet members(mine.begin(), mine.end()), placed;
            std::vector<Handle> expected;
            for (const Handle h : in_file)
                if (members.contains(h) && placed.insert(h).second) expected.push_back(h);
            for (const Handle h : mine)
                if (placed.insert(h).second) expected.push_back(h);
            EXPECT_EQ(b.entity_handles, expected) << b.name;
            continue;
        }
        // R13 to R2000: the same entities, the chain from the block
        // header's first entity first, in chain order.
        std::vector<Handle> sorted_list = b.entity_handles, sorted_mine = mine;
        std::sort(sorted_list.begin(), sorted_list.end());
        std::sort(sorted_mine.begin(), sorted_mine.end());
        EXPECT_EQ(sorted_list, sorted_mine) << b.name;
        ASSERT_LE(in_file.size(), b.entity_handles.size()) << b.name;
        EXPECT_TRUE(std::equal(in_file.begin(), in_file.end(), b.entity_handles.begin())) << b.name;
    }

    // A second build gives the same document.
    auto again = testing::build_dwg_file(file);
    ASSERT_TRUE(again);
    const CadDocument& doc2 = again->document;
    ASSERT_EQ(doc2.entities.size(), doc.entities.size());
    for (std::size_t i = 0; i < doc.entities.size(); ++i) EXPECT_TRUE(same_entity(*doc.entities[i], *doc2.entities[i])) << i;
    EXPECT_TRUE(doc.objects == doc2.objects);
    for (std::size_t i = 0; i < doc.block_records.size(); ++i)
        EXPECT_TRUE(doc.block_records.at(i) == doc2.block_records.at(i));
    EXPECT_EQ(doc.layers.keys(), doc2.layers.keys());
    EXPECT_EQ(doc.header.handle_seed, doc2.header.handle_seed);
    EXPECT_EQ(built->outcome.diagnostics, again->outcome.diagnostics);
}

using Kinds = std::map<std::string, std::size_t>;

CadDocument read_dwg(std::vector<std::byte> bytes) {
    auto doc = dwg_reader::DwgReader::from_bytes(std::move(bytes), {}).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    return doc ? std::move(*doc) : CadDocument{};
}

Kinds entity_kinds(const CadDocument& doc) {
    Kinds k;
    for (const auto& e : doc.entities) {
        const auto* unknown = e->get_if<UnknownEntity>();
        ++k[unknown ? unknown->dxf_name : std::string(e->entity_type())];
    }
    return k;
}

// Less the kinds the writer reports leaving out.
Kinds object_kinds(const CadDocument& doc, const std::vector<dwg_writer::LeftOutKind>& left_out = {}) {
    Kinds k;
    for (const auto& [h, o] : doc.objects) ++k[std::string(o.dxf_name())];
    for (const dwg_writer::LeftOutKind& kind : left_out)
        if (!kind.entity) k.erase(kind.kind);
    return k;
}

TEST_P(DwgBuilderCorpus, WritesBackWithTheSameKinds) {
    const auto file = corpus_test::corpus_file(GetParam());
    if (!file) GTEST_SKIP() << "corpus not present";
    const CadDocument doc = read_dwg(*file);
    const auto written = dwg_writer::write_to_vec(doc);
    ASSERT_TRUE(written) << written.error().to_string();
    const CadDocument back = read_dwg(*written);
    EXPECT_EQ(back.version, doc.version);
    EXPECT_EQ(entity_kinds(back), entity_kinds(doc));
    // Less what the writer names as left out (an AC1015 file, its
    // multileader and table styles with their dictionaries).
    const auto left_out = dwg_writer::left_out_kinds(doc);
    EXPECT_EQ(object_kinds(back, left_out), object_kinds(doc, left_out));
}

// Files the authoring application wrote read strictly: the pipe system's
// three block properties tables each end in the value after the rows and
// three flags.
TEST(DwgReaderCorpus, PipeSystemReadsStrictly) {
    const auto file = corpus_test::corpus_file("pipe-system-ac1032.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    const CadDocument doc = read_dwg(*file);
    std::size_t tables = 0;
    for (const auto& [h, o] : doc.objects)
        if (const DynamicBlockObject* d = o.get_if<DynamicBlockObject>())
            if (const auto* t = std::get_if<BlockPropertiesTable>(&d->value.get().payload)) {
                ++tables;
                ASSERT_GE(t->fields.size(), 4u);
                std::vector<std::int32_t> last;
                for (auto f = t->fields.end() - 4; f != t->fields.end(); ++f) last.push_back(f->code);
                EXPECT_EQ(last, (std::vector<std::int32_t>{93, 290, 291, 292})) << h.to_string();
            }
    EXPECT_EQ(tables, 3u);
}

// A read for another format keeps none of what only a DWG written back
// reuses: the pipe system's architectural records keep no raw copy and no
// copy of themselves as read, and the drawing is the same.
TEST(DwgReaderCorpus, ALeanReadKeepsNoRecordsForWritingBack) {
    const auto file = corpus_test::corpus_file("pipe-system-ac1032.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    const CadDocument full = read_dwg(*file);
    dwg_reader::DwgReadOptions lean;
    lean.entity_records = false;
    auto read = dwg_reader::DwgReader::from_bytes(*file, lean).read();
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_FALSE(full.raw_records.empty());
    EXPECT_FALSE(full.loaded_objects.empty());
    EXPECT_TRUE(read->raw_records.empty());
    EXPECT_TRUE(read->loaded_objects.empty());
    EXPECT_EQ(entity_kinds(*read), entity_kinds(full));
    EXPECT_EQ(object_kinds(*read), object_kinds(full));
}

// The moulding package's one OLE frame is a static picture of frame
// version 2, as the DXF the authoring application wrote for it says
// (70 2, 71 3).
TEST(DwgReaderCorpus, OleFrameTypeAndVersion) {
    const auto file = corpus_test::corpus_file("moulding-package-ac1015.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    const CadDocument doc = read_dwg(*file);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> frames;
    for (const SharedEntity& e : doc.entities)
        if (const Ole2Frame* f = e->get_if<Ole2Frame>()) frames.emplace_back(f->version, f->object_type);
    EXPECT_EQ(frames, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 3}}));
}

// The moulding package's cell style map holds its borders as the DXF the
// authoring application wrote for it does: 93 0 in every grid format, the
// borders its table style's rows show.
TEST(DwgReaderCorpus, CellStyleMapBordersAsTheDxf) {
    const auto file = corpus_test::corpus_file("moulding-package-ac1015.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    const CadDocument doc = read_dwg(*file);
    std::vector<std::string> invisibility;
    for (const auto& [h, o] : doc.objects) {
        const DataObject* d = o.get_if<DataObject>();
        if (!d || d->data.class_name != "CELLSTYLEMAP") continue;
        bool grid = false;
        for (const auto& [code, value] : d->data.pairs) {
            if (code == 1) grid = value == "GRIDFORMAT_BEGIN";
            if (code == 93 && grid) invisibility.push_back(value);
        }
    }
    EXPECT_EQ(invisibility, std::vector<std::string>(18, "0"));
    for (const auto& [h, o] : doc.objects)
        if (const TableStyle* t = o.get_if<TableStyle>()) {
            for (const RowCellStyle* row : {&t->data_row, &t->title_row, &t->header_row}) EXPECT_FALSE(row->top.hidden);
        }
}

INSTANTIATE_TEST_SUITE_P(Files, DwgBuilderCorpus, corpus_test::kDwgFiles, corpus_test::file_test_name);

}  // namespace
}  // namespace plotwerk::io::dwg
