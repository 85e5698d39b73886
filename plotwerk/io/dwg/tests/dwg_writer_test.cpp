// Whole DWG files written from a drawing and read back through the
// container reader, the header, classes and handles readers and the record
// reader: the same tables, blocks, entities and layouts by kind.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include <fmt/format.h>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg {
namespace {

// Carries only the version under test and no state of its own, so each instantiated case builds
// its own drawing and file.
class DwgFileReadBack : public ::testing::TestWithParam<DxfVersion> {};

// Gives the record counts a written file must show, keyed by DWG type code. Table counts come from
// the document, while the entity counts are fixed numbers that match what writer_fixture draws, so
// a change to the entities there needs the same change here.
std::map<std::uint16_t, int> kinds_written(const CadDocument& doc) {
    std::map<std::uint16_t, int> out;
    out[51] = static_cast<int>(doc.layers.size());
    out[57] = static_cast<int>(doc.line_types.size());
    out[49] = static_cast<int>(doc.block_records.size());
    // Each block record is expected to bring one record of type 4 and one of type 5, so both
    // counts follow the block record count. A document with three block records would expect three
    // of each.
    out[4] = out[5] = out[49];
    out[19] = 2;
    out[17] = out[18] = out[27] = 1;
    return out;
}

// Works inward from the container: file header first, then the header, classes and handles
// sections, and last every record the handle map points at. Each stage supplies what the next one
// needs, so the steps whose result is used later are ASSERTs and stop the case at the first
// failure.
TEST_P(DwgFileReadBack, SectionsAndRecordsReadBack) {
    const DxfVersion v = GetParam();
    const testing::WriterFixture f = testing::writer_fixture(v);
    const auto bytes = dwg_writer::write_to_vec(f.doc);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    // The reader takes shared ownership of its input, so it gets a copy and *bytes stays available
    // for the R2000 record lookup further down.
    auto shared = std::make_shared<const std::vector<std::byte>>(*bytes);
    DwgContainerReader reader(shared, false);
    // Must come before any section is fetched, since get_section_buffer needs the info returned
    // here to locate the section.
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->version_text, dxf_version_name(v));

    auto header_bytes = reader.get_section_buffer("AcDb:Header", *info);
    ASSERT_TRUE(header_bytes) << header_bytes.error().to_string();
    auto header = dwg_stream_readers::header_reader::read_header_with_encoding(*header_bytes, v, info->maintenance_version,
                                                                                std::nullopt);
    ASSERT_TRUE(header) << header.error().to_string();
    // These handles are compared with the source document, so the check covers the header's
    // references surviving the trip and not just the section being parseable.
    EXPECT_EQ(header->layers_control, f.doc.layers.handle());
    EXPECT_EQ(header->model_space_block_record, f.doc.block_records.get("*Model_Space")->handle);
    EXPECT_EQ(header->named_objects_dictionary, f.doc.header.named_objects_dictionary);

    auto classes_bytes = reader.get_section_buffer("AcDb:Classes", *info);
    ASSERT_TRUE(classes_bytes);
    EXPECT_TRUE(dwg_stream_readers::classes_reader::read_classes_with_encoding(*classes_bytes, v,
                                                                               info->maintenance_version, std::nullopt));

    auto handles_bytes = reader.get_section_buffer("AcDb:Handles", *info);
    ASSERT_TRUE(handles_bytes) << handles_bytes.error().to_string();
    const auto locations = dwg_stream_readers::handle_reader::read_handles(*handles_bytes);
    // The seed is the next free handle, so it has to lie strictly above every handle in the map.
    // With a largest handle of 0x50 the seed must be at least 0x51.
    for (const auto& [h, at] : locations) EXPECT_LT(h.value, header->handle_seed.value);

    // R13 to R2000 locations are file offsets; the paged layouts give them
    // within the objects section.
    std::vector<std::byte> objects = *bytes;
    // The choice of buffer decides what an offset counts from. For AC1015 it stays the whole file,
    // and from AC1018 on it becomes the extracted objects section; with the wrong base, every
    // lookup below would land on unrelated bytes.
    if (v >= DxfVersion::AC1018) {
        auto section = reader.get_section_buffer("AcDb:AcDbObjects", *info);
        ASSERT_TRUE(section) << section.error().to_string();
        objects = *section;
    }
    DwgObjectReader::HandleOffsets offsets;
    // The record reader wants unsigned offsets, so the signed or narrower locations of the handle
    // map are converted one by one.
    for (const auto& [h, at] : locations) offsets.emplace(h, static_cast<std::uint64_t>(at));
    const DwgObjectReader records = DwgObjectReader::create(objects, v, offsets).value();
    std::map<std::uint16_t, int> kinds;
    // Reads each mapped record instead of a sample, so one bad offset fails the test and the
    // message names the handle it belongs to.
    for (const auto& [h, at] : locations) {
        auto rec = records.read_record_at(static_cast<std::uint64_t>(at));
        ASSERT_TRUE(rec) << h.to_string() << ": " << rec.error().to_string();
        ++kinds[rec->type_code];
    }
    // Only the listed types are compared, so further kinds of record may be present without
    // failing. A listed type that never turned up is created by operator[] with count 0 and then
    // fails against its expected number.
    for (const auto& [type, count] : kinds_written(f.doc)) EXPECT_EQ(kinds[type], count) << "type " << type;
    EXPECT_GE(kinds[82] + kinds[f.doc.classes.get_by_name("LAYOUT") ? f.doc.classes.get_by_name("LAYOUT")->class_number : 82],
              2);
}

// The version name becomes the suffix of the test name, and GoogleTest accepts only unique
// suffixes of letters, digits and underscores there. AC1015 qualifies, whereas the text "Unknown
// version" would not because of its space.
INSTANTIATE_TEST_SUITE_P(Versions, DwgFileReadBack,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
                                           DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

// Compares whole error texts, so any change to the wording of a refusal in the writer has to be
// made here too.
TEST(DwgWriter, Refusals) {
    CadDocument unknown;
    unknown.version = DxfVersion::Unknown;
    EXPECT_EQ(dwg_writer::write_to_vec(unknown).error().to_string(), "Unsupported CAD version: \"Unknown version\"");

    CadDocument named;
    named.version = DxfVersion::AC1015;
    Line line = Line::make();
    // The name is what triggers the refusal: a plain colour index has room in every version, a
    // named colour only from R2004.
    line.common.rare_fields_mut().color_name = "RAL$1000";
    const Handle h = named.add_entity(line).value();
    EXPECT_EQ(dwg_writer::write_to_vec(named).error().to_string(),
              "Not implemented: Named color on entity " + h.to_string() + " requires DWG R2004 or later");
    // The same document with only its version changed now writes, which shows that the colour name
    // was the sole obstacle.
    named.version = DxfVersion::AC1018;
    EXPECT_TRUE(dwg_writer::write_to_vec(named));

    // Architectural records are refused, entities before objects.
    CadDocument arch;
    arch.version = DxfVersion::AC1032;
    ArchObject wall_style;
    wall_style.data.class_name = "AECDBWALLSTYLE";
    // The handle comes from the document itself and is used both as the object's own handle and as
    // its key in the store, since the expected message quotes it.
    const Handle style = arch.allocate_handle().value();
    wall_style.handle = style;
    arch.objects.insert_or_assign(style, ObjectType(wall_style));
    EXPECT_EQ(dwg_writer::write_to_vec(arch).error().to_string(),
              "Not implemented: Cannot encode Arch object AECDBWALLSTYLE at handle " + style.to_string() +
                  " as DWG AC1032: compatible raw DWG data is required");
    // The refused wall style stays in the document. That the next error names the wall and not the
    // style is what proves entities are checked before objects.
    ExtendedEntity wall;
    wall.data.variant = ExtendedEntityData::Variant::Named;
    wall.data.class_name = "AEC_WALL";
    const Handle w = arch.add_entity(wall).value();
    EXPECT_EQ(dwg_writer::write_to_vec(arch).error().to_string(),
              "Not implemented: Cannot encode Arch entity AEC_WALL at handle " + w.to_string() +
                  " as DWG AC1032: compatible raw DWG data is required");

    // A header value no DWG field holds refuses nothing: it is written as
    // the nearest one the field holds, and said.
    CadDocument measured;
    // One step past what the field holds: 2 is lowered to 1, and the write still succeeds.
    measured.header.measurement = 2;
    NotificationCollection notes;
    ASSERT_TRUE(dwg_writer::write_to_vec(measured, nullptr, &notes));
    // Exactly one note is expected, so the default header values must all fit their fields without
    // being reported.
    ASSERT_EQ(notes.notifications().size(), 1u);
    EXPECT_EQ(notes.notifications()[0].message,
              "header $MEASUREMENT: the value 2 is written as 1, as much as its DWG field holds");
}

// A custom entity or object goes into the file only as the record it was
// read with: from a file of the target's version, or of any version (255),
// and never into an R12 file.
TEST(DwgWriter, CustomRecordsNeedACompatibleRecord) {
    // The records keep their version as a plain byte, so the enum is cast to compare with it and
    // to sit beside the value 255.
    constexpr auto at = [](DxfVersion v) { return static_cast<std::uint8_t>(v); };
    struct Case {
        std::optional<std::uint8_t> record;  // the version it was read with
        DxfVersion target;
        bool passes;
    };
    // The same version passes and AC1018 into AC1024 does not. The two AC1009 rows fail for the
    // target alone: neither the 255 mark nor an equal version helps there. The last row has no
    // record at all.
    const Case cases[] = {
        {at(DxfVersion::AC1018), DxfVersion::AC1018, true},  {at(DxfVersion::AC1018), DxfVersion::AC1024, false},
        {255, DxfVersion::AC1015, true},                     {255, DxfVersion::AC1032, true},
        {255, DxfVersion::AC1009, false},                    {at(DxfVersion::AC1009), DxfVersion::AC1009, false},
        {std::nullopt, DxfVersion::AC1032, false},
    };
    // Every case runs once as an entity and once as an object, because the two are stored
    // differently but must follow the same rule and differ only in the wording of the error.
    for (const Case& c : cases)
        for (const bool entity : {true, false}) {
            // A case without a record is shown as 0 in the trace; that is only a label and is
            // never stored in the document.
            SCOPED_TRACE(fmt::format("{} record {} into {}", entity ? "entity" : "object", c.record.value_or(0),
                                     dxf_version_name(c.target)));
            CadDocument doc;
            doc.version = c.target;
            Handle h;
            if (entity) {
                UnknownEntity u = UnknownEntity::make("ACME_WIDGET");
                // The comma joins both assignments under the one condition, so the raw bytes and
                // the version they belong to are set together or not at all.
                if (c.record) u.raw_record = std::vector<std::uint8_t>{1, 2, 3}, u.dwg_version = *c.record;
                h = doc.add_entity(u).value();
            } else {
                UnsupportedObject o;
                o.handle = h = doc.allocate_handle().value();
                o.type_name = "ACME_DATA";
                // Groups read from DXF are no record.
                o.pairs.emplace();
                if (c.record) o.raw_record = std::vector<std::uint8_t>{1, 2, 3}, o.source_version = *c.record;
                doc.objects.insert_or_assign(h, ObjectType(o));
            }
            // Passing cases stop at the validator, so they show that the record is accepted as
            // compatible, and say nothing about the three filler bytes making a usable file.
            if (c.passes) {
                EXPECT_TRUE(dwg_writer::validate_unknown_records(doc));
                continue;
            }
            // Refused cases go through the full write instead, which shows that write_to_vec hands
            // on the validator's refusal. The same text is expected for AC1009, so this check
            // answers before any other objection to that target.
            const auto refused = dwg_writer::write_to_vec(doc);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().to_string(),
                      fmt::format("Not implemented: Cannot encode custom {} {} at handle {} as DWG {}: compatible raw "
                                  "DWG data is required",
                                  entity ? "entity" : "object", entity ? "ACME_WIDGET" : "ACME_DATA", h.to_string(),
                                  dxf_version_name(c.target)));
        }
}

// A Block Properties Table field goes into the record by the value kind
// its group code calls for.
TEST(DwgWriter, BlockPropertiesTableFields) {
    using Value = BlockPropertiesTableValue;
    // One field for each accepted pairing of value and code, with two for integers. These must
    // pass together before a refusal below can be blamed on the added field.
    const std::vector<BlockPropertiesTableField> good = {
        {Value(std::int64_t{7}), 90}, {Value(std::int64_t{2}), 179}, {Value(true), 290}, {Value(0.5), 140},
        {Value(std::string("Size")), 300}, {Value(Handle(0x2A)), 340}};
    // The extra field is appended to the good ones, so it is the only possible cause when a case
    // fails.
    struct Case {
        std::string_view name;
        std::optional<BlockPropertiesTableField> extra;
        bool passes;
    };
    // Several rows sit close to an accepted pairing. An integer passes under 179 but not under
    // 180, code 90 takes the integer 7 but not the real 1.5, and a handle passes under 340 but not
    // under 330.
    const Case cases[] = {
        {"codes in their ranges", std::nullopt, true},
        {"text under code 1", BlockPropertiesTableField{Value(std::string("x")), 1}, false},
        {"binary under code 310", BlockPropertiesTableField{Value(std::vector<std::uint8_t>{1}), 310}, false},
        {"a real under code 90", BlockPropertiesTableField{Value(1.5), 90}, false},
        {"an integer under code 180", BlockPropertiesTableField{Value(std::int64_t{1}), 180}, false},
        {"a handle under code 330", BlockPropertiesTableField{Value(Handle(1)), 330}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        CadDocument doc;
        doc.version = DxfVersion::AC1032;
        DynamicBlockObject d;
        d.handle = doc.allocate_handle().value();
        d.data.class_name = "BLOCKPROPERTIESTABLE";
        BlockPropertiesTable table;
        table.fields = good;
        if (c.extra) table.fields.push_back(*c.extra);
        d.value.mut() = DynamicBlockData{DynamicBlockKind::PropertiesTable, std::move(table)};
        doc.objects.insert_or_assign(d.handle, ObjectType(d));
        // The object has no raw record, yet the good table passes: a properties table is judged by
        // its fields, not by the record it was read with.
        const auto r = dwg_writer::validate_unknown_records(doc);
        if (c.passes) {
            EXPECT_TRUE(r) << r.error().to_string();
            continue;
        }
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), "Not implemented: Cannot encode Block Properties Table at handle " +
                                             d.handle.to_string() +
                                             " as DWG: a field uses an unsupported value type");
    }
}

// Of several offending objects the one of the lowest handle is reported,
// whatever the order of the store; entities are looked at first.
TEST(DwgWriter, TheLowestOffendingObjectIsReported) {
    CadDocument doc;
    doc.version = DxfVersion::AC1032;
    // Stores a custom object without a raw record under a handle picked by hand, which is enough
    // to have the document refused.
    auto custom = [&](std::uint64_t handle, std::string name) {
        UnsupportedObject o;
        o.handle = Handle(handle);
        o.type_name = std::move(name);
        doc.objects.insert_or_assign(o.handle, ObjectType(o));
    };
    // The objects go in as 0x90, 0x70, 0x80, so neither the first nor the last one inserted is the
    // lowest and insertion order cannot give the expected answer by chance.
    custom(0x90, "ACME_LATER");
    DynamicBlockObject table;
    table.handle = Handle(0x70);
    table.value.mut() = DynamicBlockData{DynamicBlockKind::PropertiesTable,
                                         BlockPropertiesTable{{}, {{BlockPropertiesTableValue(1.0), 1}}}};
    doc.objects.insert_or_assign(table.handle, ObjectType(table));
    custom(0x80, "ACME_FIRST");
    EXPECT_EQ(dwg_writer::write_to_vec(doc).error().to_string(),
              "Not implemented: Cannot encode Block Properties Table at handle 0x70 as DWG: a field uses an unsupported "
              "value type");
    // With 0x70 gone the lowest is 0x80, which was stored after 0x90. This also shows that custom
    // objects and properties tables compete in one ordering by handle.
    doc.objects.erase(table.handle);
    EXPECT_EQ(dwg_writer::write_to_vec(doc).error().to_string(),
              "Not implemented: Cannot encode custom object ACME_FIRST at handle 0x80 as DWG AC1032: compatible raw DWG "
              "data is required");
    // The objects above got their handles by hand, so the seed is moved past them before the
    // document hands out one for the entity. The entity is then reported although the objects 0x80
    // and 0x90 are still there.
    doc.header.handle_seed = Handle(0x100);
    const Handle widget = doc.add_entity(UnknownEntity::make("ACME_WIDGET")).value();
    EXPECT_EQ(dwg_writer::write_to_vec(doc).error().to_string(),
              "Not implemented: Cannot encode custom entity ACME_WIDGET at handle " + widget.to_string() +
                  " as DWG AC1032: compatible raw DWG data is required");
}

// A failed write leaves no file; a good one replaces the target whole.
TEST(DwgWriter, WritesThroughAPartialFile) {
    // The process id in the name keeps test processes running at the same time from sharing a
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("dwg-writer-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto target = dir / "out.dwg";
    CadDocument bad;
    bad.version = DxfVersion::Unknown;
    EXPECT_FALSE(dwg_writer::write_to_file(bad, target));
    EXPECT_FALSE(std::filesystem::exists(target));
    CadDocument good;
    ASSERT_TRUE(dwg_writer::write_to_file(good, target));
    // Compares the file with a second, separate write of the same document, so the writer has to
    // be deterministic: anything that varies between two writes would break this.
    EXPECT_EQ(support::file::read_file(target, 1 << 24).value(), dwg_writer::write_to_vec(good).value());
    // The target now exists, and a failed write must leave its earlier content as it was, which
    // the byte comparison after it confirms.
    EXPECT_FALSE(dwg_writer::write_to_file(bad, target));
    EXPECT_EQ(support::file::read_file(target, 1 << 24).value(), dwg_writer::write_to_vec(good).value());
    std::filesystem::remove_all(dir);
}

// A date past what a DWG date holds is written as the bound nearest it,
// NaN as 0, and said under the variable the file holds: the universal
// date when it is set, else the local one.
TEST(DwgWriterHeader, DatesFitTheirFields) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The pointer to member lets one loop set and read back a different header variable per row.
    // The last member lists the expected reports, each with the variable, the given value and the
    // written value as text.
    struct Case {
        double HeaderVariables::* field;
        double given;
        double written;
        std::vector<dwg_writer::FittedHeaderValue> said;
    };
    // The bounds are those of a signed 32-bit integer. So 3e9 comes down to 2147483647 and minus
    // infinity goes up to -2147483648, while 2459000.5 is in range, keeps its fraction and is not
    // reported.
    const Case cases[] = {
        {&HeaderVariables::tdindwg, std::nan(""), 0.0, {{"$TDINDWG", "nan", "0"}}},
        {&HeaderVariables::tdusrtimer, -kInf, -2147483648.0, {{"$TDUSRTIMER", "-inf", "-2147483648"}}},
        {&HeaderVariables::tduupdate, 3e9, 2147483647.0, {{"$TDUUPDATE", "3e+09", "2147483647"}}},
        {&HeaderVariables::tdcreate, 2459000.5, 2459000.5, {}},
    };
    for (const Case& c : cases) {
        HeaderVariables h;
        // Only this one variable is set out of the ordinary, and the whole list of reports is
        // compared afterwards, so a report about any default value would fail the row.
        h.*c.field = c.given;
        // The local date goes unwritten beside a universal one.
        if (c.field == &HeaderVariables::tduupdate) h.tdupdate = 1e300;
        std::vector<dwg_writer::FittedHeaderValue> said;
        dwg_writer::fit_header_values(h, &said);
        EXPECT_EQ(h.*c.field, c.written) << c.given;
        EXPECT_EQ(said, c.said) << c.given;
    }
}

// Prepares the header from a real set of written records, because both the seed and the extents
// depend on what the object writer put out.
TEST(DwgWriterHeader, HandleSeedAndExtents) {
    const testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(f.doc).value()).value();
    CadDocument doc = f.doc;
    // A seed of 1 lies below every written handle and must be raised to one past the largest. The
    // second call, with a seed 100 above the largest, shows that a seed already high enough is
    // kept.
    doc.header.handle_seed = Handle(1);
    // The box is inverted, with a minimum x of 0 against a maximum x of -1, so it bounds nothing
    // and the extents found from the entities must take its place.
    doc.header.extmin = {0, 0, 0};
    doc.header.extmax = {-1, 5, 5};
    const HeaderVariables h = dwg_writer::prepare_header(doc, out);
    std::uint64_t largest = 0;
    for (const auto& [handle, at] : out.handle_offsets) largest = std::max(largest, handle);
    EXPECT_EQ(h.handle_seed.value, largest + 1);
    ASSERT_TRUE(out.model_space_extents);
    EXPECT_EQ(h.extmin, out.model_space_extents->min);
    EXPECT_EQ(h.extmax, out.model_space_extents->max);
    doc.header.handle_seed = Handle(largest + 100);
    EXPECT_EQ(dwg_writer::prepare_header(doc, out).handle_seed.value, largest + 100);
}

// A large model space has its extents found beside the section being
// written; small and large ones give the box of their entities alike.
TEST(DwgWriterHeader, ModelSpaceExtentsOfSmallAndLargeDrawings) {
    for (const int count : {3, 20000}) {
        SCOPED_TRACE(count);
        CadDocument doc;
        doc.version = DxfVersion::AC1018;
        // Line i runs from (i, -(i % 7), 1) to (i + 0.5, i % 11, 2). The largest x belongs to the
        // last line alone, so losing the end of the list would show, while y stays between -6 and
        // 10 however many lines there are.
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(doc.add_entity(Line::between({double(i), -double(i % 7), 1}, {double(i) + 0.5, double(i % 11), 2})));
        doc.header.extmin = {0, 0, 0};
        doc.header.extmax = {-1, 5, 5};
        const auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
        ASSERT_TRUE(out.model_space_extents);
        // With 3 lines the remainders reach only 2, giving a box from (0, -2, 1) to (2.5, 2, 2).
        // With 20000 they reach their full range, giving (0, -6, 1) to (19999.5, 10, 2).
        EXPECT_EQ(out.model_space_extents->min, (Vector3{0, double(-std::min(count - 1, 6)), 1}));
        EXPECT_EQ(out.model_space_extents->max, (Vector3{count - 0.5, double(std::min(count - 1, 10)), 2}));
    }
}

// CMLSTYLE is the style the header names, else the multiline style its
// handle gives, else "Standard": first the ACAD_MLINESTYLE dictionary's,
// then the one of the smallest handle.
TEST(DwgWriterHeader, CurrentMultilineStyleFallsBackToStandard) {
    const testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    CadDocument doc = f.doc;
    // This handle serves twice: as the place where the styles are registered, and later as an
    // existing handle that is no multiline style.
    const Handle folder = doc.header.acad_mlinestyle_dictionary;
    const Handle standard = doc.objects.find(folder)->get_if<Dictionary>()->get("Standard").value();
    ASSERT_TRUE(doc.objects.find(standard)->get_if<MLineStyle>());
    // The second style is added to the object store and to the dictionary, so it can be found by
    // its handle as well as by its name.
    MLineStyle other = MLineStyle::standard();
    other.name = "Dashed";
    other.handle = doc.allocate_handle().value();
    other.owner_handle = folder;
    doc.objects.insert_or_assign(other.handle, ObjectType(other));
    doc.objects.find_mut(folder)->get_if_mut<Dictionary>()->add_entry("Dashed", other.handle);
    // The handle given, and a name the header gives (none by default).
    auto chosen = [&](Handle cmlstyle, std::string name = {}) {
        doc.header.cmlstyle = std::move(name);
        doc.header.current_mline_style_handle = cmlstyle;
        auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
        return dwg_writer::prepare_header(doc, out).current_mline_style_handle;
    };
    EXPECT_EQ(chosen(other.handle), other.handle);
    EXPECT_EQ(chosen(folder), standard);  // a dictionary, not a multiline style
    EXPECT_EQ(chosen(Handle{}), standard);
    EXPECT_EQ(chosen(Handle(0xFFFFF)), standard);  // nothing at all
    // A style the header names wins over the handle it keeps.
    EXPECT_EQ(chosen(standard, "DASHED"), other.handle);
    // A name that matches no style does not lead straight to "Standard"; the handle is tried
    // first.
    EXPECT_EQ(chosen(other.handle, "Missing"), other.handle);
    // The dictionary's "Standard" entry wins over the smallest handle, which
    // counts when the dictionary has none.
    MLineStyle later = MLineStyle::standard();
    later.name = "STANDARD";
    later.handle = doc.allocate_handle().value();
    later.owner_handle = folder;
    doc.objects.insert_or_assign(later.handle, ObjectType(later));
    Dictionary& d = *doc.objects.find_mut(folder)->get_if_mut<Dictionary>();
    // Only the dictionary entry is renamed; the style object itself is still called "Standard".
    // Two styles in the store now carry that name apart from case, and the new entry points at the
    // one with the larger handle.
    for (DictionaryEntry& e : d.entries)
        if (e.handle == standard) e.name = "Old";
    d.add_entry("standard", later.handle);
    // The folder is no multiline style, so the fallback runs, and the dictionary's choice wins
    // although the other style has the smaller handle.
    EXPECT_EQ(chosen(folder), later.handle);
    // Removes the entry but leaves the style in the store, so the dictionary offers no "Standard"
    // and the two styles of that name are told apart by handle alone.
    std::erase_if(doc.objects.find_mut(folder)->get_if_mut<Dictionary>()->entries,
                  [&](const DictionaryEntry& e) { return e.handle == later.handle; });
    // Guards the premise of the last check: it proves the smallest handle is taken only if the
    // first style really has the smaller one.
    ASSERT_LT(standard, later.handle);
    EXPECT_EQ(chosen(folder), standard);
}

}  // namespace
}  // namespace plotwerk::io::dwg
