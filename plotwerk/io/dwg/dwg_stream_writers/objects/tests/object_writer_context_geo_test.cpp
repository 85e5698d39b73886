// Object context data and geographic data records written by the DWG
// writer: each kind's values decoded from the written record at every
// version, the hatch body, the GEODATA layouts of the object's own
// version, and drawings read from DXF whose contexts and geographic data
// reach a DWG file and read back with the same values.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/objects/context_data.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace cd = object_reader::context_data;
using testing::add_test_object;
using testing::decode_records;

// Pairs a body with the class name it is written under. The body type alone does not settle the
// class: cd::Dimension serves three of the names used below, so writer and reader are both given
// the name.
struct ContextCase {
    const char* class_name;
    cd::Body body;
};

// An MTEXT context with column data, shared by the plain, automatic-height and embedded cases. Its
// three heights agree with the leading 3, and the direction (0, 1, 0) and the fractional extents
// differ from plain zeros, so a skipped field is noticed.
cd::MTextContext columns_context() {
    cd::MTextContext c;
    c.attachment = 5;
    c.insertion = {1, 2, 0};
    c.x_direction = {0, 1, 0};
    c.rectangle_width = 10, c.rectangle_height = 4, c.extents_width = 9.5, c.extents_height = 3.5;
    c.column_type = 2;
    c.columns = cd::MTextColumns{3, 3.0, 0.5, false, true, {1.0, 1.5, 2.0}};
    return c;
}

// The list behind two of the parameterized tests. Class names repeat with different bodies, so a
// case is identified by its place and not by its name; both tests build a new fixture for each
// case, which keeps repeats from meeting in one drawing.
std::vector<ContextCase> context_cases() {
    // The three dimension bodies are built by copying: ordinate starts from aligned and large from
    // ordinate. A value changed here therefore reaches all three cases, while second_point and the
    // last two flags are set only where a copy adds them.
    cd::Dimension aligned;
    aligned.block = Handle(0x51);
    aligned.text_location = {3, 4};
    aligned.f294 = true, aligned.f298 = true, aligned.f71 = true, aligned.f297 = true;
    aligned.v140 = 2.5, aligned.v280 = 3;
    aligned.first_point = {1, 2, 3};
    aligned.second_point = {};  // an aligned context has one point
    cd::Dimension ordinate = aligned;
    ordinate.second_point = {4, 5, 6};
    cd::Dimension large = ordinate;
    large.f293 = true, large.f70 = true;

    // Automatic height goes with an empty height list here, so the cases cover a column block with
    // three stored heights as well as one with none.
    cd::MTextContext auto_columns = columns_context();
    auto_columns.columns->auto_height = true;
    auto_columns.columns->heights.clear();

    // An embedded text carries an owner, reactors, an extension dictionary and a scale of its own.
    // The handles 0x61 to 0x65 are all different, so two of them read in the wrong order would
    // make the comparison fail.
    cd::EmbeddedMText embedded;
    embedded.owner = Handle(0x61);
    embedded.reactors = {Handle(0x62), Handle(0x63)};
    embedded.xdictionary = Handle(0x64);
    embedded.scale = Handle(0x65);
    embedded.class_version = 3, embedded.is_default = true;
    embedded.context = columns_context();
    // The sparse counterpart: no owner, no reactors and no extension dictionary are set, only a
    // scale and an attachment. It checks that absent handles and an empty reactor list survive the
    // trip too.
    cd::EmbeddedMText embedded_plain;
    embedded_plain.scale = Handle(0x65);
    embedded_plain.context.attachment = 1;

    // Several kinds appear both full and nearly empty, such as the leader with three points and
    // the default one, or the attribute with and without embedded text. The empty forms check that
    // zero counts and unset flags still leave the reader at the right place for what follows.
    return {
        {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", cd::ScaleOnly{}},
        {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", cd::BlockReference{0.5, {1, 2, 3}, {2, 2, 1}}},
        {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", cd::Text{2, 0.25, {1, 2}, {3, 4}}},
        {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", cd::MText{columns_context()}},
        {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", cd::MText{auto_columns}},
        {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", cd::MText{cd::MTextContext{}}},
        {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", aligned},
        {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ordinate},
        {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", large},
        {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", cd::MTextAttribute{{1, 0.5, {1, 1}, {2, 2}}, false, {}}},
        {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", cd::MTextAttribute{{1, 0.5, {1, 1}, {2, 2}}, true, embedded}},
        {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS",
         cd::MTextAttribute{{0, 0, {1, 1}, {2, 2}}, true, embedded_plain}},
        {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS",
         cd::Leader{{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {1, 0, 0}, true, {0.5, 0, 0}, {0, 0.5, 0}}},
        {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", cd::Leader{}},
        {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", cd::Tolerance{{1, 2, 3}, {0, 1, 0}}},
    };
}

// What a record of the version carries: the embedded text's R2013 flag
// only from AC1027.
cd::Values carried(cd::Values v, DxfVersion version) {
    // get_if gives null for the other bodies, which pass through unchanged. With the flag set, a
    // value written at AC1024 is expected back with it false, while at AC1027 it stays true. The
    // argument is taken by value, so the caller's copy keeps its flag.
    if (auto* a = std::get_if<cd::MTextAttribute>(&v.body); a && a->embedded && version < DxfVersion::AC1027)
        a->embedded->r2013_flag = false;
    return v;
}

// Holds no state; it only supplies the version under test through GetParam.
class ContextDataEncoder : public ::testing::TestWithParam<DxfVersion> {};

// Every kind written from its values decodes to them, the whole body read,
// in both layouts: with the file-dictionary flags and (from AC1024, where
// the flags are stored) without them.
TEST_P(ContextDataEncoder, EachKindDecodesToWhatWasWritten) {
    const DxfVersion v = GetParam();
    for (const ContextCase& k : context_cases()) {
        for (const bool with_flags : {true, false}) {
            SCOPED_TRACE(::testing::Message() << k.class_name << (with_flags ? "" : " without the flags"));
            // A new document for each case and layout lets the fixed handle 0x2A0 be used again
            // every time without clashing with an earlier record.
            testing::WriterFixture f = testing::writer_fixture(v);
            cd::Values values;
            values.class_version = 4;
            values.is_default = true;
            values.scale = Handle(0x41);
            values.holds_dictionary_flag = with_flags;
            values.body = k.body;
            // Set on the copy in values, not in the case list. Without it the flag would be false
            // on both sides, and its loss before AC1027 could not be told from its being kept.
            if (auto* a = std::get_if<cd::MTextAttribute>(&values.body); a && a->embedded) a->embedded->r2013_flag = true;
            // Drives the record writer directly instead of adding an object to the model. The
            // calls have a fixed order: common data, then the body, then register_object, whose
            // offsets decode_records uses to find the record by the same handle h.
            DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
            const Handle h(0x2A0);
            w.write_common_non_entity_data(500, h, f.walls, {}, std::nullopt);
            write_context_values(w, values, k.class_name);
            ASSERT_TRUE(w.register_object(h));
            const auto read = decode_records(w.objects_data, w.handle_offsets, v, h, [&](DwgMergedReader& r, DwgVersion dwg) {
                return cd::read_context_values(r, k.class_name, dwg, v);
            });
            ASSERT_TRUE(read);
            cd::Values expected = carried(values, v);
            // Before AC1024 there is no stored flag to leave out, so both passes read back as
            // true: at AC1018 a value written with false is expected as true. From AC1024 on, the
            // false is expected to return as false.
            if (v < DxfVersion::AC1024) expected.holds_dictionary_flag = true;
            EXPECT_TRUE(*read == expected);
        }
    }
}

// Through the whole writer: a context kept as its DXF groups is written
// under its class and read back as a context with the same values.
TEST_P(ContextDataEncoder, GroupsOfTheModelReadBack) {
    // Unlike the encoder test, this one goes through the model, the file writer and the drawing
    // reader, so the conversion between values and DXF groups takes part in both directions.
    const DxfVersion v = GetParam();
    for (const ContextCase& k : context_cases()) {
        SCOPED_TRACE(k.class_name);
        testing::WriterFixture f = testing::writer_fixture(v);
        f.doc.classes.add_or_update(DxfClass::make(k.class_name, "AcDbObjectContextData"));
        cd::Values values;
        values.class_version = 3;
        values.scale = Handle(0x41);
        values.body = k.body;
        ObjectContextData o;
        o.class_name = k.class_name;
        // The scale is held twice, as a field of the object and inside the groups built on the
        // next line. Both are taken from values so that they agree.
        o.scale_handle = values.scale;
        o.data.pairs = cd::context_data_groups(values, k.class_name, {}, std::nullopt, v);
        // The expected values are decoded from the groups rather than taken from values, so the
        // comparison measures the trip through the file and not the building of the groups. The
        // assertion below matters as well: two empty optionals compare equal, so expected has to
        // hold something for the final check to prove that the record was decoded.
        const auto expected = cd::context_values_from_groups(o);
        ASSERT_TRUE(expected);
        const Handle h = add_test_object(f.doc, "CONTEXT", ObjectType(o));
        const testing::ReadBack back = testing::write_and_read_twice(f.doc);
        // first is what the file gave, second what a file written from first gave. Checking both
        // catches a value that survives one trip but is changed when the object as read is written
        // again.
        for (const CadDocument* doc : {&back.first, &back.second}) {
            const ObjectType* b = doc->objects.find(h);
            const ObjectContextData* read = b ? b->get_if<ObjectContextData>() : nullptr;
            ASSERT_TRUE(read) << "not read back as context data";
            EXPECT_EQ(read->class_name, k.class_name);
            EXPECT_EQ(read->scale_handle, values.scale);
            EXPECT_TRUE(cd::context_values_from_groups(*read) == expected);
        }
    }
}

// A multileader context on its own, kept as its DXF groups, is written
// under its class with the laid-out leaders and content its groups hold:
// the record decodes whole to that context, with the file-dictionary flag
// from R2010 only. The drawing read back keeps the record, and its next
// write gives the same record.
TEST_P(ContextDataEncoder, MultileaderContextOnItsOwn) {
    const DxfVersion v = GetParam();
    testing::WriterFixture f = testing::writer_fixture(v);
    const char* multileader = "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS";
    f.doc.classes.add_or_update(DxfClass::make(multileader, "AcDbMLeaderObjectContextData"));
    ObjectContextData o;
    o.class_name = multileader;
    o.is_default = true;
    o.scale_handle = f.walls;
    // The opening groups carry what the record starts with: 4 as the class version, 1 as the
    // default flag and the scale handle as upper-case hexadecimal text. The multileader block is
    // appended afterwards, so its groups follow the subclass marker that ends this list.
    o.data.pairs = {{100, "AcDbObjectContextData"},
                    {70, "4"},
                    {290, "1"},
                    {100, "AcDbAnnotScaleObjectContextData"},
                    {340, fmt::format("{:X}", f.walls.value)},
                    {100, "AcDbMLeaderObjectContextData"}};
    // A record holds text or block content, not both.
    MultiLeaderAnnotContext sample = dxf::writer::testing::sample_multileader_context();
    sample.has_block_contents = false;
    for (const auto& pair : dxf::writer::testing::multileader_context_block(sample)) o.data.pairs.push_back(pair);
    // Decoded from the same groups the writer will see, and used as the reference for the record.
    // The assertion guards the many dereferences of expected below.
    const std::optional<MultiLeaderAnnotContext> expected = dxf::reader::multileader_context_of(o);
    ASSERT_TRUE(expected);
    const Handle h = add_test_object(f.doc, "CONTEXT", ObjectType(o));

    // The record is taken apart by hand up to the annotation context, so the layout itself is
    // checked and not just agreement between a writer and its matching reader.
    testing::WrittenRecord w = testing::written_record(f.doc, h);
    DwgMergedReader& r = w.record.reader;
    const NonEntityCommonData common = read_common_non_entity_data(w.reader, r, w.record.type_code);
    EXPECT_EQ(common.owner, f.doc.objects.find(h)->owner_handle());
    EXPECT_EQ(r.main().read_bit_short(), 4);
    // The extra bit sits between the class version and the default flag. Reading it from an AC1018
    // record would consume the default flag instead and shift everything after it by one bit, so
    // the read has to be conditional and not just the expectation.
    if (v >= DxfVersion::AC1024) {
        EXPECT_TRUE(r.main().read_bit());
    }
    EXPECT_TRUE(r.main().read_bit());
    EXPECT_EQ(Handle(r.read_handle()), f.walls);
    // This returns a plain context with no sign of failure, so the two checks after it decide
    // whether the result can be believed: check_error reports a failed read, and zero remaining
    // bits shows that the main stream was used up exactly.
    const MultiLeaderAnnotContext back =
        object_reader::entities::read_multileader_annotation_context(r, w.reader.dwg_version(), true);
    const auto checked = r.check_error();
    EXPECT_TRUE(checked) << (checked ? "" : checked.error().to_string());
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_EQ(back.text_label, expected->text_label);
    EXPECT_EQ(back.text_location, expected->text_location);
    EXPECT_EQ(back.column_sizes, expected->column_sizes);
    EXPECT_FALSE(back.has_block_contents);
    EXPECT_EQ(back.overall_scale, expected->overall_scale);
    // The sizes are asserted and not merely expected, because the lines below index the first root
    // of both contexts.
    ASSERT_EQ(back.leader_roots.size(), expected->leader_roots.size());
    EXPECT_EQ(back.leader_roots[0].lines.size(), expected->leader_roots[0].lines.size());
    EXPECT_EQ(back.leader_roots[0].lines[0].points, expected->leader_roots[0].lines[0].points);
    EXPECT_EQ(back.leader_roots[0].breaks, expected->leader_roots[0].breaks);
    // The bottom attachment is compared only from AC1024. At earlier versions the decoded value is
    // not held to the one in the groups.
    if (v >= DxfVersion::AC1024) {
        EXPECT_EQ(back.bottom_attachment, expected->bottom_attachment);
    }
    EXPECT_EQ(back.leader_roots[0].lines[1].line_index, 1);

    // Read back, it is a context again whose groups give what the record
    // holds; at its own version its record is copied, at another it is
    // written from those groups.
    const std::vector<std::byte> first = testing::record_of(testing::objects_section(f.doc), h);
    // Not const, because its version is changed further down.
    CadDocument read = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const ObjectType* b = read.objects.find(h);
    const ObjectContextData* kept = b ? b->get_if<ObjectContextData>() : nullptr;
    ASSERT_TRUE(kept) << "not read back as context data";
    EXPECT_TRUE(kept->is_default);
    EXPECT_EQ(kept->scale_handle, f.walls);
    EXPECT_EQ(cd::context_class_version(*kept), 4);
    const std::optional<MultiLeaderAnnotContext> again = dxf::reader::multileader_context_of(*kept);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text_label, back.text_label);
    ASSERT_EQ(again->leader_roots.size(), back.leader_roots.size());
    EXPECT_EQ(again->leader_roots[0].lines[0].points, back.leader_roots[0].lines[0].points);
    // Byte-for-byte equality is demanded here, which is stricter than equal values. It has to come
    // before the version of read is changed, since it relies on the drawing still having the
    // version it was loaded with.
    EXPECT_EQ(testing::record_of(testing::objects_section(read), h), first);
    // Picks a version that always differs from v: AC1032 goes to AC1018, and every other one,
    // AC1018 included, goes to AC1032. This forces the record to be built from the groups instead
    // of copied.
    read.version = v == DxfVersion::AC1032 ? DxfVersion::AC1018 : DxfVersion::AC1032;
    const CadDocument moved = testing::read_drawing(dwg_writer::write_to_vec(read).value());
    const ObjectType* m = moved.objects.find(h);
    ASSERT_TRUE(m && m->get_if<ObjectContextData>()) << "not written at another version";
    EXPECT_EQ(dxf::reader::multileader_context_of(*m->get_if<ObjectContextData>())->text_label, back.text_label);
}

// Runs the three parameterized tests above once for each version in kWrittenVersions. The hatch
// test that follows is a plain TEST and is not multiplied by this list.
INSTANTIATE_TEST_SUITE_P(Versions, ContextDataEncoder, testing::kWrittenVersions, testing::version_name);

// The hatch body: pattern lines with their dashes, the value and point,
// a loop that only refers (flags and B 1), a polyline loop with its path,
// and the empty bodies of loops without one.
TEST(ContextDataEncoder, HatchBodyDecodes) {
    // A plain TEST has no GetParam, so the versions are looped over here.
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        HatchScaleContext hatch;
        // One line with two dashes and one with none, so a dash count of zero is also read past
        // correctly.
        hatch.pattern_lines = {{0.5, {1, 2}, {0, 3}, {1.0, -0.5}}, {0, {}, {1, 1}, {}}};
        hatch.first_real = 2.5;
        hatch.first_point = {1, 2, 3};
        BoundaryPath square;
        // The value 2 marks the loop as a polyline one, and it has to agree with the edge stored
        // in it, because the reader chooses how to read the body from the flags alone. The third
        // number of a vertex is its bulge, so only the last vertex has one, 0.5.
        square.flags = 2;
        PolylineEdge edge;
        edge.closed = true;
        edge.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.5}};
        square.edges = {edge};
        // Each entry is path, flags, no_path. The first refers only; the second has the polyline;
        // the third and fourth have a body but no path, once with polyline flags and once with
        // edge flags, so both kinds of empty body are written.
        hatch.loops = {{std::nullopt, 1, true}, {square, 2, false}, {std::nullopt, 2, false}, {std::nullopt, 1, false}};
        DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
        const Handle h(0x2A0);
        w.write_common_non_entity_data(500, h, f.walls, {}, std::nullopt);
        write_hatch_scale_context_data(w, hatch);
        ASSERT_TRUE(w.register_object(h));
        // The reads repeat the write order by hand: line count, lines, real, point, loop count,
        // loops. Nothing in the stream marks where a field begins, so one read too many or too few
        // spoils every later check. The int result is there only because the callback has to
        // return something.
        decode_records(w.objects_data, w.handle_offsets, v, h, [&](DwgMergedReader& r, DwgVersion dwg) -> int {
            DwgBitReader& m = r.main();
            EXPECT_EQ(m.read_bit_short(), 2);
            for (const HatchPatternLine& l : hatch.pattern_lines) {
                EXPECT_EQ(m.read_bit_double(), l.angle);
                for (double x : {l.base_point.x, l.base_point.y, l.offset.x, l.offset.y}) EXPECT_EQ(m.read_bit_double(), x);
                EXPECT_EQ(m.read_bit_short(), static_cast<std::int16_t>(l.dash_lengths.size()));
                for (double d : l.dash_lengths) EXPECT_EQ(m.read_bit_double(), d);
            }
            EXPECT_EQ(m.read_bit_double(), 2.5);
            const auto p = m.read_3bit_double();
            EXPECT_EQ(p.x, 1);
            EXPECT_EQ(p.z, 3);
            EXPECT_EQ(m.read_bit_long(), 4);
            for (const HatchLoopContext& loop : hatch.loops) {
                EXPECT_EQ(m.read_bit_long(), loop.flags);
                EXPECT_EQ(m.read_bit(), loop.no_path);
                // With the bit set, the loop ends here. Reading a body anyway would take the next
                // loop's flags as path data.
                if (loop.no_path) continue;
                const auto path = object_reader::entities::read_hatch_boundary_path_contents(
                    r, dwg, static_cast<std::uint32_t>(loop.flags), false);
                if (loop.path) {
                    EXPECT_EQ(path.polyline_vertices.size(), 3u);
                    // EXPECT does not stop the test, and the ASSERT macros return void, which a
                    // callback returning int does not allow. The size is therefore tested again
                    // before the third vertex is touched.
                    if (path.polyline_vertices.size() == 3) {
                        EXPECT_EQ(path.polyline_vertices[2].bulge, 0.5);
                    }
                    EXPECT_TRUE(path.closed);
                } else {
                    // Holds for the two loops without a path whose bit is clear: their bodies are
                    // present in the stream but contain no vertices and no edges.
                    EXPECT_TRUE(path.polyline_vertices.empty() && path.edges.empty());
                }
            }
            return 0;
        });
    }
}

// Builds sample data for one object version, which is separate from the DWG version of the file.
// Most fields get distinct nonzero values so that a shifted read is seen.
object_reader::GeoDataData geodata(std::int32_t version) {
    object_reader::GeoDataData g;
    g.object_version = version;
    g.host_block = Handle(0x1F);
    g.coordinate_type = 2;
    g.design_point = {100, 200, 0};
    g.reference_point = {7.5, 51.25, 12};
    g.horizontal_unit_scale = 0.001, g.horizontal_units = 6;
    // Version 1 repeats the horizontal scale and unit, 0.001 and 6, for the vertical. The other
    // versions use 1 and 2, so there a swap of the two units would show.
    g.vertical_unit_scale = version == 1 ? 0.001 : 1, g.vertical_units = version == 1 ? 6 : 2;
    g.up_direction = {0, 0, 1};
    g.north_direction = {0, 1};
    g.scale_estimation_method = 2, g.user_scale_factor = 1.5, g.sea_level_correction = true;
    g.sea_level_elevation = 3, g.coordinate_projection_radius = 6378137;
    g.coordinate_system_definition = "<Dictionary/>", g.geo_rss_tag = "rss";
    g.observation_from_tag = "from", g.observation_to_tag = "to", g.observation_coverage_tag = "cover";
    g.mesh_points = {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}};
    // The indices 0, 1 and 0 stay within the two mesh points above.
    g.mesh_faces = {{0, 1, 0}};
    // These fields are filled for version 1 only. For the other versions they keep their defaults,
    // so the comparisons in the layout test also check that the reader leaves them at those
    // defaults there.
    if (version == 1) {
        g.third_point = {1, 1, 1};
        g.scale_vector = {1, 1, 1};
        g.first_extra_text = "third", g.second_extra_text = "fourth";
        g.trailing_flags = {true, false, true, true};
        g.trailing_points = {Vector2{1, 2}, Vector2{3, 4}, Vector2{5, 6}, Vector2{7, 8}};
        g.trailing_longs = {9, 10};
        g.trailing_reals = {11.5, 12.5};
    }
    return g;
}

// Version 1 has its own order and the civil block after the mesh;
// versions 0, 2 and 3 share the later layout. The north direction (0, 1)
// goes as the angle 0, which reads back as the same direction.
TEST(GeoDataEncoder, LayoutOfEachObjectVersionDecodes) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1021, DxfVersion::AC1032}) {
        // Every object version is tried in every file version, so an old version 1 layout also has
        // to decode from an AC1032 file.
        for (const std::int32_t version : {0, 1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << dxf_version_name(v) << " version " << version);
            testing::WriterFixture f = testing::writer_fixture(v);
            const object_reader::GeoDataData g = geodata(version);
            DwgObjectWriter w = DwgObjectWriter::create(f.doc).value();
            const Handle h(0x2A0);
            write_geodata_record(w, ObjectCommonFields{h, f.walls, std::nullopt, {}}, g);
            const auto read = decode_records(w.objects_data, w.handle_offsets, v, h, [](DwgMergedReader& r, DwgVersion) {
                return object_reader::objects::read_geodata(r);
            });
            object_reader::GeoDataData expected = g;
            // cos(0) is exact; sin(0) is 0.
            EXPECT_EQ(read.north_direction.x, 0.0);
            // Exact equality works because the direction corresponds to the angle 0. The drawings
            // test below uses other directions and needs a tolerance.
            EXPECT_EQ(read.north_direction.y, 1.0);
            EXPECT_EQ(read.object_version, version);
            EXPECT_EQ(read.host_block, g.host_block);
            EXPECT_EQ(read.design_point, g.design_point);
            EXPECT_EQ(read.reference_point, g.reference_point);
            EXPECT_EQ(read.vertical_units, expected.vertical_units);
            EXPECT_EQ(read.coordinate_system_definition, g.coordinate_system_definition);
            EXPECT_EQ(read.mesh_points, g.mesh_points);
            EXPECT_EQ(read.mesh_faces, g.mesh_faces);
            EXPECT_EQ(read.scale_estimation_method, 2);
            EXPECT_EQ(read.coordinate_projection_radius, 6378137);
            // For versions 0, 2 and 3 this and the trailing fields compare defaults with defaults;
            // for version 1 they compare the texts, flags, points and numbers of the civil block.
            EXPECT_EQ(read.first_extra_text, expected.first_extra_text);
            EXPECT_EQ(read.trailing_flags, expected.trailing_flags);
            EXPECT_EQ(read.trailing_points, expected.trailing_points);
            EXPECT_EQ(read.trailing_longs, expected.trailing_longs);
            EXPECT_EQ(read.trailing_reals, expected.trailing_reals);
        }
    }
}

// Drawings read from DXF: GEODATA of both layouts and a text and a
// dimension context reach a DWG file and read back with the same values
// (the second file, written from what was read, as well).
TEST(GeoDataEncoder, DrawingsReadFromDxfReadBack) {
    namespace t = dxf::reader::testing;
    // Four objects with handles 2A0 to 2A3, which the loop below relies on. The meaning of a group
    // depends on the object version in group 90: 303 follows 301 with "/>" in the first object but
    // is "third" in the second. Inside the civil block codes return with new values, as 93 does,
    // first 0 for the mesh and then 9, so position counts as well as code.
    const t::Pairs objects = {
        {0, "GEODATA"}, {5, "2A0"}, {102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"}, {330, "C"},
        {100, "AcDbGeoData"}, {90, "2"}, {330, "1F"}, {70, "2"}, {10, "100"}, {20, "200"}, {30, "0"},
        {11, "7.5"}, {21, "51.25"}, {31, "12"}, {12, "0.6"}, {22, "0.8"}, {40, "0.001"}, {41, "1"}, {91, "6"},
        {92, "2"}, {210, "0"}, {220, "0"}, {230, "1"}, {95, "2"}, {141, "1.5"}, {294, "1"}, {142, "3"},
        {143, "6378137"}, {301, "<Dictionary"}, {303, "/>"}, {302, "rss"}, {305, "from"}, {306, "to"},
        {307, "cover"}, {93, "2"}, {13, "1"}, {23, "2"}, {14, "3"}, {24, "4"}, {13, "5"}, {23, "6"}, {14, "7"},
        {24, "8"}, {96, "1"}, {97, "0"}, {98, "1"}, {99, "0"},
        {0, "GEODATA"}, {5, "2A1"}, {330, "C"}, {100, "AcDbGeoData"}, {90, "1"}, {330, "1F"}, {70, "1"},
        {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}, {12, "1"}, {22, "0"}, {40, "2"},
        {41, "2"}, {91, "4"}, {92, "4"}, {210, "0"}, {220, "0"}, {230, "1"}, {95, "1"}, {141, "1"}, {294, "0"},
        {142, "0"}, {143, "0"}, {301, "cs"}, {303, "third"}, {304, "fourth"}, {302, ""}, {305, ""}, {306, ""},
        {307, ""}, {93, "0"}, {96, "0"}, {3, "CIVIL3D_DATA_BEGIN"}, {292, "1"}, {14, "1"}, {24, "2"}, {15, "3"},
        {25, "4"}, {93, "9"}, {94, "10"}, {293, "1"}, {16, "5"}, {26, "6"}, {17, "7"}, {27, "8"}, {54, "11.5"},
        {140, "12.5"}, {95, "1"}, {141, "1"}, {294, "0"}, {142, "0"}, {143, "0"}, {4, "CIVIL3D_DATA_END"},
        {0, "ACDB_TEXTOBJECTCONTEXTDATA_CLASS"}, {5, "2A2"}, {330, "C"}, {100, "AcDbObjectContextData"},
        {70, "4"}, {290, "1"}, {100, "AcDbAnnotScaleObjectContextData"}, {340, "A"},
        {100, "AcDbTextObjectContextData"}, {70, "2"}, {50, "0.5"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"},
        {0, "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS"}, {5, "2A3"}, {330, "C"}, {100, "AcDbObjectContextData"},
        {70, "4"}, {290, "0"}, {100, "AcDbAnnotScaleObjectContextData"}, {340, "A"},
        {100, "AcDbDimensionObjectContextData"}, {2, "51"}, {293, "1"}, {10, "3"}, {20, "4"}, {294, "0"},
        {140, "2.5"}, {298, "0"}, {291, "1"}, {70, "0"}, {292, "0"}, {71, "1"}, {280, "3"}, {295, "0"},
        {296, "1"}, {297, "0"}, {100, "AcDbRadialDimensionLargeObjectContextData"}, {12, "1"}, {22, "2"},
        {32, "3"}, {13, "4"}, {23, "5"}, {33, "6"},
    };
    // Parsed once and shared by all versions. It has to outlive the loop, because added keeps
    // pointers into its document.
    auto read = t::read_pairs(t::section("OBJECTS", objects));
    ASSERT_TRUE(read) << read.error().to_string();
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        for (const char* name : {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS"})
            f.doc.classes.add_or_update(DxfClass::make(name, "AcDbObjectContextData"));
        std::vector<std::pair<Handle, const ObjectType*>> added;
        for (std::uint64_t from = 0x2A0; from <= 0x2A3; ++from) {
            // A copy goes into the drawing to be written, while the pointer kept beside its handle
            // is to the object as parsed, so the expected values come from the DXF and not from
            // the drawing under test. The key uses the decimal value: 0x2A0 gives O672.
            ObjectType o = *read->document.objects.find(Handle(from));
            added.emplace_back(add_test_object(f.doc, fmt::format("O{}", from), o), read->document.objects.find(Handle(from)));
        }
        const testing::ReadBack back = testing::write_and_read_twice(f.doc);
        for (const CadDocument* doc : {&back.first, &back.second}) {
            for (const auto& [h, source] : added) {
                const ObjectType* b = doc->objects.find(h);
                ASSERT_TRUE(b) << std::hex << h.value;
                // The source object's type picks the checks, so an object that came back as
                // another type fails the assertion inside its branch instead of being skipped.
                if (const GeoData* g = source->get_if<GeoData>()) {
                    const GeoData* r = b->get_if<GeoData>();
                    ASSERT_TRUE(r) << "not read back as geographic data";
                    // Both sides pass through the same conversion from groups, so they are
                    // compared as decoded values and not as lists of groups, whose order or number
                    // formatting may differ.
                    object_reader::GeoDataData expected = object_reader::objects::geodata_from_groups(*g);
                    object_reader::GeoDataData got = object_reader::objects::geodata_from_groups(*r);
                    // The version-1 north direction goes as an angle.
                    EXPECT_NEAR(got.north_direction.x, expected.north_direction.x, 1e-12);
                    // The second GEODATA has the direction (1, 0), a quarter turn as an angle. Its
                    // cosine in double arithmetic is about 6e-17 and not 0, so exact equality
                    // would fail where a tolerance of 1e-12 passes.
                    EXPECT_NEAR(got.north_direction.y, expected.north_direction.y, 1e-12);
                    got.north_direction = expected.north_direction;
                    EXPECT_EQ(got.coordinate_system_definition, expected.coordinate_system_definition);
                    EXPECT_EQ(got.mesh_points, expected.mesh_points);
                    EXPECT_EQ(got.trailing_reals, expected.trailing_reals);
                    EXPECT_EQ(got.host_block, Handle(0x1F));
                    // The host block is held in the groups and also as a field of the object, so
                    // both are checked. It is the 1F after the AcDbGeoData marker; the 330 before
                    // the marker holds C.
                    EXPECT_EQ(r->host_block, Handle(0x1F));
                    EXPECT_EQ(got.design_point, expected.design_point);
                    EXPECT_EQ(got.trailing_points, expected.trailing_points);
                    EXPECT_EQ(got.first_extra_text, expected.first_extra_text);
                } else {
                    const ObjectContextData* c = source->get_if<ObjectContextData>();
                    const ObjectContextData* r = b->get_if<ObjectContextData>();
                    ASSERT_TRUE(c && r) << "not read back as context data";
                    // Group 340 holds hexadecimal text, so "A" is the handle 0xA.
                    EXPECT_EQ(r->scale_handle, Handle(0xA));
                    EXPECT_TRUE(cd::context_values_from_groups(*r) == cd::context_values_from_groups(*c));
                }
            }
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
