// Where exported elements and their values came from: the streams that hold
// a value source, cover lists, the attachment of noted sources, cover trails
// and frame sources to provenance entries, and, over the corpus, that every
// attached value names its stream and offset.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "rvt/ifc/element_tags.hpp"
#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using namespace rvt::ifc;
using namespace rvt::ifc::element_provenance;
using entities::Element;
using entities::IfcEntity;
using entities::PropertyValue;
using rvt::SourcePart;
using rvt::ValueSource;

// Every source gets the same offset and kind, even one without a stream, so the tests differ only
// in name, streams and trail.
ValueSource source(std::string name, std::optional<std::string> stream, std::vector<std::uint32_t> partitions = {},
                   std::vector<SourcePart> trail = {}) {
    ValueSource s;
    s.field = std::move(name);
    s.stream = std::move(stream);
    s.held_at = 100;
    s.partitions = std::move(partitions);
    s.trail = std::move(trail);
    s.kind = 1;
    return s;
}

TEST(ElementProvenance, StreamsThatHoldASource) {
    // A source can be held in a stream in three ways: as its own stream, here 9, through a trail
    // record, here 40, or through a listed partition number, here 3 or 12.
    const auto listed = source("v", "Partitions/9", {3, 12}, {{"Partitions/40", 8, 1}});
    // Listed partitions are matched by number, so +3 and 003 both count as 3. A minus sign,
    // missing digits, a different case of the prefix and 4294967296, one past the 32-bit range, do
    // not match.
    const std::pair<std::string_view, bool> cases[] = {
        {"Partitions/9", true},  {"Partitions/40", true},  {"Partitions/3", true},        {"Partitions/+3", true},
        {"Partitions/003", true}, {"Partitions/-3", false}, {"Partitions/", false},        {"Partitions/+", false},
        {"Partitions/4294967296", false}, {"partitions/3", false}, {"Partitions/5", false}, {"Global/Latest", false},
    };
    for (const auto& [stream, held] : cases) EXPECT_EQ(held_in(listed, stream), held) << stream;
    EXPECT_FALSE(held_in(source("v", std::nullopt), "Partitions/9"));
}

TEST(ElementProvenance, NamedCovers) {
    // Entries that are not numbers are skipped without ending the list. Spaces and a leading plus
    // are accepted, 4294967295 is the largest id that fits, and order and duplicates are kept.
    const std::pair<std::string_view, std::vector<std::uint32_t>> cases[] = {
        {"12, 34,x,,56", {12, 34, 56}},
        {"+3,-4,4294967296, 4294967295 ,3", {3, 4294967295u, 3}},
        {"", {}},
        {"+, -", {}},
    };
    for (const auto& [text, ids] : cases) EXPECT_EQ(named_covers(text), ids) << text;
}

Element tagged(std::string tag, std::vector<entities::Property> props) {
    Element e;
    e.class_name = "IFCWALL";
    e.tag = std::move(tag);
    e.property_set = entities::PropertySet{"RvtElementRecordGeometry", std::move(props)};
    return e;
}

// Gives an entry a place, meaning a stream and an offset. Frame sources and cover trails are built
// from these two values.
Entry located(std::string stream, std::uint64_t offset) {
    Entry e;
    e.stream = std::move(stream);
    e.offset = offset;
    e.kind = kFirstPrologue;
    return e;
}

std::vector<std::string> names_of(const Entry& e) {
    std::vector<std::string> out;
    for (const auto& a : e.value_sources) out.push_back(a.source.field);
    return out;
}

TEST(ElementProvenance, AttachesTheSourcesAnElementsPropertiesName) {
    partition_fixture::FileSpec spec;
    auto file = partition_fixture::open_file(spec);
    // The holder for noted sources has to exist before the notes below are added.
    file.value_sources().emplace();
    file.note_value_source(1, source("native_wall", "Partitions/9"));
    file.note_value_source(1, source("roof_slope_edges", "Partitions/9"));  // not named by the wall's properties
    file.note_value_source(4, source("sketch_list", "Partitions/2"));
    file.note_value_source(4, source("sketch_lines", "Partitions/7"));
    file.note_value_source(4, source("roof_fascia_depth", "Partitions/7"));

    Table t;
    // Covers 12 and 56 lie in another stream than wall 1, and cover 34 lies in the same one. Entry
    // 7 is in the table but has no stream or offset.
    t.entries = {{1, located("Partitions/9", 10)}, {2, located("Partitions/9", 20)}, {3, located("Partitions/9", 30)},
                 {4, located("Partitions/2", 40)}, {12, located("Partitions/3", 120)}, {34, located("Partitions/9", 340)},
                 {56, located("Partitions/3", 560)}, {7, Entry{}}};
    IfcModel model;
    // The list contains a word and an empty item, so the cover trail should hold just 12, 34 and
    // 56.
    model.entities.push_back(IfcEntity{tagged("1", {{"BodyHeightSource", PropertyValue::Text("wall_top_cut_at_covering_floor")},
                                                    {"TopCoverElementIds", PropertyValue::Text("12, 34,x,,56")}})});
    model.entities.push_back(IfcEntity{tagged("2", {{"BodySource", PropertyValue::Text("partition_element_record_bbox")}})});
    model.entities.push_back(IfcEntity{tagged("3", {{"BodySource", PropertyValue::Text("partition_element_record_bbox")},
                                                    {"ProfileResolved", PropertyValue::Boolean(true)},
                                                    {"ProfileSource", PropertyValue::Text("elsewhere")}})});
    model.entities.push_back(IfcEntity{tagged("4", {{"BodySource", PropertyValue::Text("partition_roof_slope")}})});
    // The minus sign must not be lost in reading the tag, or this element's frame would be looked
    // up under id 7.
    model.entities.push_back(IfcEntity{tagged("-7", {{"BodySource", PropertyValue::Text("partition_element_record_bbox")}})});
    // A cover without a place in the table gives no cover trail.
    model.entities.push_back(IfcEntity{tagged("7", {{"BodyHeightSource", PropertyValue::Text("wall_top_cut_at_covering_floor")},
                                                    {"TopCoverElementId", PropertyValue::Integer(99)}})});
    attach_value_sources(model, file, t);

    const Entry& wall = t.entries.at(1);
    // The cover trail comes before the noted source. The other source noted for id 1,
    // roof_slope_edges, is missing because the wall's properties do not call for it.
    ASSERT_EQ(names_of(wall), (std::vector<std::string>{"wall_top_covers", "native_wall"}));
    const auto& covers = wall.value_sources[0];
    EXPECT_EQ(covers.source.kind, 4u);
    ASSERT_EQ(covers.source.trail.size(), 3u);
    // Each part of the trail takes its stream and offset from the cover's own table entry,
    // followed by the cover's id: 34 is at offset 340 in Partitions/9.
    EXPECT_EQ(covers.source.trail[1], (SourcePart{"Partitions/9", 340, 34}));
    EXPECT_FALSE(covers.outside_stream);  // one cover lies in the wall's own stream
    EXPECT_FALSE(wall.value_sources[1].outside_stream);

    ASSERT_EQ(names_of(t.entries.at(2)), std::vector<std::string>{"selected_frame"});
    // No source was noted for element 2. Its frame source is made from its table entry, hence
    // offset 20 and not the 100 that noted sources carry.
    const auto& frame = t.entries.at(2).value_sources[0].source;
    EXPECT_EQ(frame.kind, 0u);
    EXPECT_EQ(frame.stream, "Partitions/9");
    EXPECT_EQ(frame.held_at, 20u);
    // The body source is the same as for element 2, but the properties on the resolved profile
    // change the name of the frame source.
    EXPECT_EQ(names_of(t.entries.at(3)), std::vector<std::string>{"selected_frame_box"});

    const Entry& roof = t.entries.at(4);
    EXPECT_EQ(names_of(roof), (std::vector<std::string>{"sketch_list", "sketch_lines", "roof_fascia_depth", "selected_frame"}));
    // The roof lies in Partitions/2, and both sketch_lines and roof_fascia_depth were noted in
    // Partitions/7. Only the second is marked as outside.
    EXPECT_FALSE(roof.value_sources[1].outside_stream);  // read with the roof's own sketch list
    EXPECT_TRUE(roof.value_sources[2].outside_stream);
    EXPECT_TRUE(t.entries.at(7).value_sources.empty());

    // The first number is the total, here elements 2 and 4. The second counts values marked
    // outside_stream, so it is 0 here and 1 for the fascia depth below.
    EXPECT_EQ(t.source_counts.at("selected_frame"), (ValueSourceCount{2, 0, 0}));
    EXPECT_EQ(t.source_counts.at("roof_fascia_depth"), (ValueSourceCount{1, 1, 0}));
    // Counts cover attached values only, so a source that was noted but not used leaves no entry.
    EXPECT_FALSE(t.source_counts.contains("roof_slope_edges"));
}

// With value sources asked for, on every Revit file of the corpus, every
// value attached to an exported element names where it was read: a stream
// and an offset, or a trail of records that each do; and every element
// whose body names its source has such a value.
TEST(ElementProvenance, CorpusValuesTraceToTheirBytes) {
    const std::filesystem::path dir = std::filesystem::path(SKELVANE_CORPUS_DIR) / "rvt";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& f : std::filesystem::directory_iterator(dir)) files.push_back(f.path());
    // Directory order is unspecified, so sorting makes every run visit the files in the same
    // order.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
        // The ASSERT checks in this loop end the whole test at the first file that cannot be
        // opened or exported, while the EXPECT checks let the remaining files run.
        ASSERT_TRUE(file);
        ExportOptions o;
        o.value_sources = true;
        auto run = run_export_with_limits(*file, o, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        ASSERT_TRUE(run->diagnostics.element_provenance);
        const Table& t = *run->diagnostics.element_provenance;
        std::uint64_t attached = 0;
        for (const auto& [id, entry] : t.entries) {
            for (const auto& a : entry.value_sources) {
                ++attached;
                const auto& s = a.source;
                // A value either has its own stream and offset or is put together from other
                // records, like the wall top covers. In the second case an empty trail does not
                // count, which has to be tested because all_of is true for an empty range.
                const bool own = s.stream && s.held_at;
                const bool trail = !s.trail.empty() && std::ranges::all_of(s.trail, [](const SourcePart& p) { return !p.stream.empty(); });
                EXPECT_TRUE(own || trail) << id << " " << s.field;
            }
        }
        // And every exported element that names the source of its body has
        // at least one value attached that says where it was read.
        std::uint64_t bodies = 0;
        for (const auto& entity : run->model.entities) {
            const Element* el = entity.as<Element>();
            if (!el || !el->tag || !el->property_set) continue;
            const auto id = rvt::ifc::tag_element_id(*el->tag);
            const auto body = std::ranges::find(el->property_set->properties, "BodySource", &entities::Property::name);
            // Elements without a BodySource or without a usable id are passed over, since there is
            // nothing to look up for them.
            if (!id || body == el->property_set->properties.end()) continue;
            ++bodies;
            const auto e = t.entries.find(*id);
            EXPECT_TRUE(e != t.entries.end() && !e->second.value_sources.empty())
                << *id << " " << el->class_name << " " << body->value.text;
        }
        // A file may have no element that names its body source, and then it is allowed to have no
        // attached values.
        if (bodies > 0) { EXPECT_GT(attached, 0u); }
        // The totals by name must add up to the values found on the entries, so a value that is
        // attached but not counted, or counted but not attached, shows up here.
        std::uint64_t counted = 0;
        for (const auto& [n, c] : t.source_counts) counted += c.total;
        EXPECT_EQ(counted, attached);
    }
}

}  // namespace
