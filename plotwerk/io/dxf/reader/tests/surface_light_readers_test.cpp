// The surface, LIGHT, SECTIONLINE and DRAWINGVIEW readers: what each takes
// from its groups, and that what our writer writes reads back equal, also
// after a detour through a DWG file.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"
#include "plotwerk/entities/embedded_records.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader::testing;

// Two upper-case digits a byte, the form of a 310 group; the third char of the buffer is for the
// terminating zero that snprintf writes.
std::string hex(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

// Embedded curves are shared and const, so copies of a surface's data can point at one curve
// without one copy changing it for another.
EmbeddedEntity share(EntityType e) { return std::make_shared<const EntityType>(std::move(e)); }

EmbeddedEntity line_curve() { return share(Line::between({0, 0, 0}, {4, 0, 0})); }
EmbeddedEntity circle_curve(double z, double r) {
    Circle c;
    c.center = {0, 0, z};
    c.radius = r;
    return share(c);
}

// The groups of a curve as a DWG body of the AC1024 layout: identifier
// (under `code`), bit size and bytes.
Pairs body_groups(int code, const EmbeddedEntity& e) {
    // The three pairs stand in the order the reader expects, identifier, size, bytes, and the
    // tests pick them by index 0 to 2. The code is 90 for a profile or cross section, 91 for a
    // sweep path and 92 for a loft path, while the size is a 90 in all of them.
    const auto encoded = embedded_records::encode(e, DxfVersion::AC1024);
    EXPECT_TRUE(encoded);
    if (!encoded) return {};
    return {{code, std::to_string(encoded->type_code)}, {90, std::to_string(encoded->bit_count)},
            {310, hex(encoded->bytes)}};
}

// SAT lines are stored encoded in DXF text, so the lists must encode them as a file would; the
// reader decodes them again.
std::string sat(std::string_view text) { return AcisData::encode_sat_impl(text); }

CadDocument entity_drawing(const Pairs& body) { return read_entities(body).document; }

template <typename T>
std::vector<T> all_of(const Pairs& body) {
    // entities_of gives pointers into the document, so it needs a named document that lives until
    // the copies are made.
    const CadDocument doc = entity_drawing(body);
    std::vector<T> out;
    for (const T* e : entities_of<T>(doc)) out.push_back(*e);
    return out;
}

// Compares the curves themselves; == on two shared pointers would only tell whether they are the
// same object.
bool same(const EmbeddedEntity& a, const EmbeddedEntity& b) { return same_embedded(a, b); }

// The marker text keeps a missing solid apart from one whose SAT text is empty.
std::string acis_text(const EmbeddedEntity& e) {
    const Solid3D* s = e ? e->get_if<Solid3D>() : nullptr;
    return s ? s->acis_data.sat : "(none)";
}

template <typename Data>
const Data& data_of(const Surface& s) {
    // A surface of another kind fails the test but still yields a reference to default data, so
    // the checks after it can run; being static, the fallback outlives the call.
    static const Data none{};
    const Data* d = std::get_if<Data>(&s.surface_data);
    EXPECT_NE(d, nullptr);
    return d ? *d : none;
}

// Six surfaces cover the ways a profile can arrive: as SAT text, as a DWG body, or as incomplete
// groups that give none. They also show where the profile ends for the reader: the 70 before the
// SAT lines belongs to it, the 70 after the matrix is the sweep alignment.
TEST(SurfaceReader, ModelerPartsProfilesAndKindGroups) {
    Pairs sixteen;
    for (int k = 1; k <= 16; ++k) sixteen.push_back({40, std::to_string(k)});
    const Pairs circle = body_groups(90, circle_curve(0, 1));
    Pairs body = {
        // The SAT profile, a split modeler line, proxy graphics cut to the
        // declared size, the isolines and the matrix.
        {0, "EXTRUDEDSURFACE"}, {100, "AcDbEntity"}, {8, "0"}, {92, "4"}, {310, "010203040506"},
        {100, "AcDbModelerGeometry"}, {70, "1"}, {1, sat("400 0 1 0")}, {3, sat(" more")}, {1, sat("End-of-ACIS-data")},
        {100, "AcDbSurface"}, {71, "6"}, {72, "7"},
        {100, "AcDbExtrudedSurface"}, {90, "5"}, {70, "1"}, {1, sat("abc")}, {3, sat("def")}, {1, sat("ghi")},
    };
    body.insert(body.end(), sixteen.begin(), sixteen.end());
    const Pairs rest = {
        {70, "3"}, {71, "2"}, {48, "x"},
        // A DWG profile; proxy bytes without a declared size.
        {0, "EXTRUDEDSURFACE"}, {100, "AcDbEntity"}, {310, "0102"}, {100, "AcDbExtrudedSurface"}, circle[0],
        circle[1], circle[2],
        // No identifier, and bytes short of the size: no profile.
        {0, "EXTRUDEDSURFACE"}, {100, "AcDbExtrudedSurface"}, {90, "0"}, {90, "64"}, {310, "0102030405060708"},
        {0, "EXTRUDEDSURFACE"}, {100, "AcDbExtrudedSurface"}, circle[0], {90, "128"}, {310, "0102030405060708"},
        // No bytes: the two numbers stay as read.
        {0, "REVOLVEDSURFACE"}, {100, "AcDbRevolvedSurface"}, {90, "7"}, {90, "8"}, {40, "1.5"}, {291, "1"},
        // The generic kind takes no kind groups; 62 is still the colour.
        {0, "SURFACE"}, {100, "AcDbExtrudedSurface"}, {90, "5"}, {62, "3"},
    };
    body.insert(body.end(), rest.begin(), rest.end());
    const CadDocument doc = entity_drawing(body);
    const auto surfaces = entities_of<Surface>(doc);
    ASSERT_EQ(surfaces.size(), 6u);

    const Surface& first = *surfaces[0];
    // The 3 group carries on the line begun by the 1 group, so two groups give one line; the
    // End-of-ACIS-data line is dropped.
    EXPECT_EQ(first.acis_data.sat, "400 0 1 0 more\n");
    EXPECT_EQ(first.u_isolines, 6);
    EXPECT_EQ(first.v_isolines, 7);
    // The 92 declares four bytes, so the last two of the six are cut off.
    EXPECT_EQ(first.common.rare_fields().proxy_graphics, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    const auto& e = data_of<ExtrudedSurfaceData>(first);
    EXPECT_EQ(acis_text(e.profile), "abcdef\nghi\n");
    // The fifth value of the file, 5.0, lands at index 1 and the second, 2.0, at index 4.
    EXPECT_EQ(e.extrusion_transform[1], 5.0) << "stored transposed";
    EXPECT_EQ(e.extrusion_transform[4], 2.0);
    EXPECT_EQ(e.sweep.sweep_alignment, 3) << "a 70 after the profile";
    EXPECT_EQ(e.sweep.alignment_option, 2);
    // The 48 holds no number, so the factor keeps its default.
    EXPECT_EQ(e.sweep.scale_factor, 1.0);
    EXPECT_EQ(e.sweep.reference_vector, (Vector3{0, 0, 1}));

    // Bytes without a declared size give graphics that are present but empty. The third surface
    // differs: its only 310 lies under the kind's marker, so it has no graphics at all.
    EXPECT_EQ(surfaces[1]->common.rare_fields().proxy_graphics, std::vector<std::uint8_t>{});
    EXPECT_TRUE(same(data_of<ExtrudedSurfaceData>(*surfaces[1]).profile, circle_curve(0, 1)));
    // 64 bits match the 8 bytes given, but identifier 0 names no entity.
    EXPECT_FALSE(data_of<ExtrudedSurfaceData>(*surfaces[2]).profile);
    // 128 bits need 16 bytes and only 8 are there, so a good identifier does not help.
    EXPECT_FALSE(data_of<ExtrudedSurfaceData>(*surfaces[3]).profile);
    EXPECT_FALSE(surfaces[2]->common.rare_fields().proxy_graphics);

    const auto& r = data_of<RevolvedSurfaceData>(*surfaces[4]);
    EXPECT_FALSE(r.profile);
    // With no bytes behind them the two 90 groups are not an identifier and a size but plain
    // numbers, kept so that a later write can give them back.
    EXPECT_EQ(r.profile_id1, 7);
    EXPECT_EQ(r.profile_id2, 8);
    EXPECT_EQ(r.revolve_angle, 1.5);
    EXPECT_TRUE(r.close_to_axis);
    EXPECT_EQ(r.axis_vector, (Vector3{0, 0, 1}));

    EXPECT_EQ(surfaces[5]->kind, SurfaceKind::Generic);
    // monostate shows that the 90 under the marker was not taken as kind data.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(surfaces[5]->surface_data));
    EXPECT_EQ(surfaces[5]->common.color, Color::index(3));
}

// A sweep tells its two curves apart by code: 90 opens the profile, 91 the path. A loft takes
// sections from 90, guides from 91 and its path from 92. Since a curve's size is a 90 too, the
// reader must follow the order of the groups and not the code alone.
TEST(SurfaceReader, SweptAndLoftedCurves) {
    const Pairs line = body_groups(90, line_curve());
    const Pairs circle_path = body_groups(91, circle_curve(0, 2));
    const Pairs swept = {
        {0, "SWEPTSURFACE"}, {100, "AcDbSweptSurface"}, line[0], line[1], line[2], circle_path[0], circle_path[1],
        circle_path[2], {70, "2"},
        {0, "SWEPTSURFACE"}, {100, "AcDbSweptSurface"}, {90, "7"}, {70, "1"}, {1, sat("a")}, {91, "8"}, {70, "1"},
        {1, sat("b")},
        {0, "SWEPTSURFACE"}, {100, "AcDbSweptSurface"}, {90, "0"}, {90, "0"}, {91, "0"}, {90, "0"},
        // A leading value before the identifier and the size.
        {0, "SWEPTSURFACE"}, {100, "AcDbSweptSurface"}, {90, "4"}, line[0], line[1], line[2],
    };
    const auto s = all_of<Surface>(swept);
    ASSERT_EQ(s.size(), 4u);
    const auto& both = data_of<SweptSurfaceData>(s[0]);
    EXPECT_TRUE(same(both.profile, line_curve()));
    EXPECT_TRUE(same(both.path_profile, circle_curve(0, 2)));
    EXPECT_EQ(both.sweep.sweep_alignment, 2) << "a 70 after the path data";
    EXPECT_EQ(acis_text(data_of<SweptSurfaceData>(s[1]).profile), "a\n");
    EXPECT_EQ(acis_text(data_of<SweptSurfaceData>(s[1]).path_profile), "b\n");
    EXPECT_FALSE(data_of<SweptSurfaceData>(s[2]).profile);
    EXPECT_FALSE(data_of<SweptSurfaceData>(s[2]).path_profile);
    // Three 90 groups come before the bytes; the last two are the identifier and the size, and the
    // leading 4 must not be taken for either.
    EXPECT_TRUE(same(data_of<SweptSurfaceData>(s[3]).profile, line_curve()));

    const Pairs section1 = body_groups(90, circle_curve(0, 1));
    const Pairs section2 = body_groups(90, circle_curve(5, 2));
    const Pairs path = body_groups(92, line_curve());
    Pairs lofted = {{0, "LOFTEDSURFACE"}, {100, "AcDbLoftedSurface"}};
    // Section order matters: the second one, with radius 2 at height 5, must come back at index 1.
    for (const Pairs* p : {&section1, &section2}) lofted.insert(lofted.end(), p->begin(), p->end());
    lofted.push_back({91, "19"});  // a guide without size or text: dropped
    lofted.insert(lofted.end(), path.begin(), path.end());
    const Pairs tail = {
        {70, "2"}, {310, "1A"}, {350, "2B"}, {310, "3C"}, {295, "1"}, {91, "5"},
        // The library's own references replace the handles of the groups;
        // a record whose handles do not match its counts changes nothing.
        {0, "LOFTEDSURFACE"}, {100, "AcDbLoftedSurface"}, {70, "0"}, {310, "1A"}, {1001, "VORMALEX_LOFT_REFERENCES"},
        {1070, "1"}, {1071, "2"}, {1071, "1"}, {1071, "1"}, {1005, "A"}, {1005, "B"}, {1005, "C"}, {1005, "D"},
        {0, "LOFTEDSURFACE"}, {100, "AcDbLoftedSurface"}, {70, "0"}, {310, "1A"}, {1001, "VORMALEX_LOFT_REFERENCES"},
        {1070, "1"}, {1071, "2"}, {1071, "1"}, {1071, "1"}, {1005, "A"}, {1005, "B"}, {1005, "C"},
    };
    lofted.insert(lofted.end(), tail.begin(), tail.end());
    const auto l = all_of<Surface>(lofted);
    ASSERT_EQ(l.size(), 3u);
    const auto& d = data_of<LoftedSurfaceData>(l[0]);
    ASSERT_EQ(d.cross_sections.size(), 2u);
    EXPECT_TRUE(same(d.cross_sections[1], circle_curve(5, 2)));
    EXPECT_TRUE(d.guides.empty());
    EXPECT_TRUE(same(d.path, line_curve()));
    EXPECT_EQ(d.options.normal_option, 2);
    EXPECT_TRUE(d.options.solid);
    // Handles are sorted by position: the 310 before the 350 is a cross section, the 350 is the
    // path, and the 310 after it is a guide.
    EXPECT_EQ(d.cross_section_handles, std::vector<Handle>{Handle(0x1A)});
    EXPECT_EQ(d.guide_handles, std::vector<Handle>{Handle(0x3C)});
    EXPECT_EQ(d.path_handle, Handle(0x2B));

    const auto& referenced = data_of<LoftedSurfaceData>(l[1]);
    // The 1071 counts 2, 1 and 1 divide the four 1005 handles: A and B are sections, C the guide,
    // D the path. The 1A from the 310 group gives way to them.
    EXPECT_EQ(referenced.cross_section_handles, (std::vector<Handle>{Handle(0xA), Handle(0xB)}));
    EXPECT_EQ(referenced.guide_handles, std::vector<Handle>{Handle(0xC)});
    EXPECT_EQ(referenced.path_handle, Handle(0xD));
    // The same counts ask for four handles and three are given, so the record is passed over as a
    // whole and the 310 handle stays.
    EXPECT_EQ(data_of<LoftedSurfaceData>(l[2]).cross_section_handles, std::vector<Handle>{Handle(0x1A)});
    EXPECT_TRUE(data_of<LoftedSurfaceData>(l[2]).guide_handles.empty());
}

// The 295 group divides the record. Before it 70 is the light type and 290 the on switch; after it
// the same codes go to the photometric data. So the light keeps type 3 and stays off, while
// value70 becomes 7 and has_web true.
TEST(LightReader, GroupsBeforeAndAfterThePhotometricMarker) {
    const auto lights = all_of<Light>({
        {0, "LIGHT"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLight"}, {90, "1"}, {1, "lamp"}, {70, "3"},
        {290, "0"}, {63, "5"}, {421, "65280"}, {50, "45"}, {10, "1"}, {20, "2"}, {30, "3"}, {280, "300"},
        {295, "1"}, {70, "7"}, {1, "not a name"}, {43, "2"}, {53, "3"}, {63, "4"}, {53, "9"}, {300, "web.ies"},
        {290, "1"}, {40, "x"},
        {0, "LIGHT"}, {100, "AcDbLight"}, {63, "x"},
    });
    ASSERT_EQ(lights.size(), 2u);
    const Light& l = lights[0];
    // The 1 after the marker has no place in the photometric part and must not rename the light.
    EXPECT_EQ(l.name, "lamp");
    EXPECT_EQ(l.light_type, 3);
    EXPECT_FALSE(l.is_on);
    // 65280 is 0x00FF00; the true colour wins over index 5 from the 63.
    EXPECT_EQ(l.color, Color::rgb(0, 255, 0));
    EXPECT_EQ(l.hotspot_angle, 45.0) << "as the file gives it";
    EXPECT_EQ(l.position, (Vector3{1, 2, 3}));
    // 300 does not fit a byte and is held at 255; a plain cast would give 44.
    EXPECT_EQ(l.shadow_map_softness, 255);
    ASSERT_TRUE(l.has_photometric_data);
    ASSERT_TRUE(l.photometric_data);
    const LightPhotometricData& p = *l.photometric_data;
    EXPECT_EQ(p.value70, 7);
    // After the 43, a 53 and a 63 complete the point as y and z. 53 is also the code of a value of
    // its own, so the second one, 9, goes to value53 and leaves y at 3.
    EXPECT_EQ(p.point43, (Vector3{2, 3, 4}));
    EXPECT_EQ(p.value53, 9.0);
    EXPECT_EQ(p.web_file, "web.ies");
    EXPECT_TRUE(p.has_web);
    EXPECT_EQ(p.value40, 0.0);
    EXPECT_EQ(lights[1].color, Color::by_layer());
    EXPECT_FALSE(lights[1].photometric_data);
}

// Points are built as the groups come: a 10 starts a point, and the 20, 21 and 280 behind it fill
// that point. The 20 = 8 ahead of the first 10 belongs to no point and is dropped. The start and
// end fields follow the first and the last point.
TEST(ViewSymbolReaders, SectionSymbolAndViewBorder) {
    const auto symbols = all_of<SectionSymbol>({
        {0, "SECTIONLINE"}, {62, "3"}, {100, "AcDbViewSymbol"}, {62, "4"}, {40, "abc"}, {70, "1"}, {70, "2"},
        {70, "3"}, {330, "1F"}, {100, "AcDbSectionSymbol"}, {20, "8"}, {90, "1"}, {90, "2"}, {90, "2000000"},
        {10, "1"}, {20, "2"}, {1, "A"}, {21, "7"}, {10, "5"}, {20, "6"}, {21, "9"}, {280, "258"},
        {0, "SECTIONLINE"}, {100, "AcDbSectionSymbol"}, {90, "0"}, {90, "0"}, {90, "-1"},
    });
    ASSERT_EQ(symbols.size(), 2u);
    const SectionSymbol& s = symbols[0];
    EXPECT_EQ(s.common.color, Color::index(3));
    EXPECT_EQ(s.scale, 1.0);
    EXPECT_EQ(s.symbol_flags[0], 1);
    EXPECT_EQ(s.symbol_flags[1], 2);
    EXPECT_EQ(s.soft_reference, Handle(0x1F));
    // The third 90 claims two million points and is kept as read, but the list grows only with the
    // points that are there, so its size is 2.
    EXPECT_EQ(s.section_values[2], 2000000);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.points[0].position, (Vector3{1, 2, 0}));
    // 258 is 0x102; only the low byte, 2, is kept.
    EXPECT_EQ(s.points[1].flags, 2);
    EXPECT_EQ(s.start_point, (Vector2{1, 2}));
    EXPECT_EQ(s.end_point, (Vector2{5, 6}));
    EXPECT_EQ(s.start_value, 7.0);
    EXPECT_EQ(s.end_value, 9.0);
    EXPECT_EQ(s.label, "A");
    EXPECT_EQ(symbols[1].section_values[2], -1);
    // A count of -1 is kept as well and yields an empty list.
    EXPECT_TRUE(symbols[1].points.empty());
    EXPECT_EQ(symbols[1].label, "");

    const auto borders = all_of<ViewBorder>({
        {0, "DRAWINGVIEW"}, {62, "3"}, {100, "AcDbViewBorder"}, {62, "5"}, {10, "1"}, {20, "2"}, {10, "3"},
        {20, "4"}, {10, "5"}, {20, "6"}, {40, "abc"}, {40, "2"}, {40, "3"}, {40, "4"}, {40, "5"}, {330, "1F"},
        {340, "ZZ"}, {70, "4"},
        {0, "DRAWINGVIEW"}, {100, "AcDbViewBorder"},
    });
    ASSERT_EQ(borders.size(), 2u);
    const ViewBorder& v = borders[0];
    EXPECT_EQ(v.common.color, Color::index(3)) << "a 62 under the kind's marker is dropped";
    EXPECT_EQ(v.first_corner, (Vector2{1, 2}));
    // A third corner, 5 and 6, finds no place and must not overwrite the second.
    EXPECT_EQ(v.second_corner, (Vector2{3, 4}));
    // A 40 that is no number still uses up its slot, as 0, so the values after it do not move
    // forward; the fifth, 5, is left out.
    EXPECT_EQ((std::vector<double>(v.values, v.values + 4)), (std::vector<double>{0, 2, 3, 4}));
    EXPECT_EQ(v.soft_reference, Handle(0x1F));
    // ZZ is no hexadecimal number, so the handle stays null.
    EXPECT_EQ(v.hard_reference, Handle{});
    EXPECT_EQ(v.flags, 4);
    // Without 40 groups the first value is 1.0, so the 0 above came from the unreadable group and
    // not from the default.
    EXPECT_EQ(borders[1].values[0], 1.0);
}

// ---- round trips through our writer ----

std::vector<std::uint8_t> write(const CadDocument& doc, DxfVersion v, bool binary) {
    auto bytes = io::dxf::writer::DxfWriter{doc, static_cast<std::uint8_t>(v), binary}.write_to_vec();
    EXPECT_TRUE(bytes.has_value()) << bytes.error().to_string();
    // After a failed write the empty buffer keeps the error from being dereferenced; the failure
    // itself is already recorded.
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

CadDocument read(const std::vector<std::uint8_t>& bytes) {
    auto back = read_dxf(std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(back.has_value()) << back.error().to_string();
    return back ? std::move(back->document) : CadDocument{};
}

// The entity with its common data set aside (the writer settles owners
// and the reader keeps the groups it was given).
template <typename T>
std::optional<T> kind_at(const CadDocument& doc, Handle h) {
    // nullopt stands both for a missing entity and for one of another type, so the caller's
    // comparison fails instead of following a null pointer.
    const EntityType* e = doc.get_entity(h);
    if (!e || !e->get_if<T>()) return std::nullopt;
    T out = *e->get_if<T>();
    out.common = EntityCommon{};
    return out;
}

// Each entity, written as text and as binary DXF, reads back equal; a
// second write of what was read gives the same file.
template <typename T>
void expect_round_trips(const std::vector<T>& entities) {
    // One document holds all the samples, and handles[i] belongs to entities[i]; that is how an
    // entity is found again after reading.
    CadDocument doc;
    std::vector<Handle> handles;
    for (const T& e : entities) handles.push_back(io::dxf::writer::testing::add(doc, e));
    for (const auto& [version, binary] : {std::pair{DxfVersion::AC1018, false}, std::pair{DxfVersion::AC1024, true}}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const std::vector<std::uint8_t> bytes = write(doc, version, binary);
        const CadDocument back = read(bytes);
        for (std::size_t i = 0; i < entities.size(); ++i) {
            SCOPED_TRACE(i);
            T expected = entities[i];
            // kind_at clears the common data, so the expected side must be cleared too, or the two
            // would differ there.
            expected.common = EntityCommon{};
            EXPECT_EQ(kind_at<T>(back, handles[i]), std::optional<T>(expected));
        }
        // Byte equality also covers what the entity comparison leaves out, such as the common data
        // and the rest of the file.
        EXPECT_EQ(write(back, version, binary), bytes);
    }
}

// A shift by 5, 6, 7 with the offsets at indices 3, 7 and 11. It is not symmetric, so a matrix
// left transposed, with the 5 at index 12, would show up.
const Matrix16 kMoved{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};

// The scale and the reference vector differ from the defaults seen in the reader test, 1 and (0,
// 0, 1), so losing either group cannot pass unnoticed. Fractions such as 0.125 are exact in binary
// and survive a short decimal text.
SweepOptions sample_sweep() {
    SweepOptions o;
    o.draft_angle = 0.125;
    o.draft_start_distance = 1;
    o.twist_angle = 0.25;
    o.scale_factor = 2;
    o.align_angle = 0.5;
    o.sweep_transform = kMoved;
    o.solid = true;
    o.sweep_alignment = 2;
    o.alignment_option = 1;
    o.bank = true;
    o.path_transform_computed = true;
    o.reference_vector = {0, 1, 0};
    return o;
}

// Extruded and swept surfaces come filled and empty, the revolved one with a curve and with bare
// numbers, so that the paths with and without a profile are both written and read.
std::vector<Surface> sample_surfaces() {
    std::vector<Surface> out;
    // A surface of one kind holding the data given, added to the list.
    auto add = [&out](SurfaceKind kind, auto data) -> Surface& {
        // The reference points into the vector and holds only until the next element is added, so
        // use it at once, as the NURBS line below does.
        Surface& s = out.emplace_back(Surface::make(kind));
        s.surface_data = std::move(data);
        return s;
    };

    Surface plane = Surface::make(SurfaceKind::Plane);
    // The reader drops the closing line of SAT text, so the sample must be stored without it to
    // compare equal.
    plane.acis_data.sat = AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat);
    plane.u_isolines = 6;
    plane.v_isolines = 7;
    out.push_back(plane);
    out.push_back(Surface::make(SurfaceKind::Generic));

    ExtrudedSurfaceData e;
    e.profile = line_curve();
    e.sweep_vector = {0, 0, 3};
    e.extrusion_transform = kMoved;
    e.sweep = sample_sweep();
    add(SurfaceKind::Extruded, e);
    add(SurfaceKind::Extruded, ExtrudedSurfaceData{});

    LoftedSurfaceData l;
    l.loft_transform = kMoved;
    l.cross_sections = {circle_curve(0, 1), circle_curve(5, 2)};
    l.guides = {line_curve()};
    l.path = line_curve();
    // The guide has a curve but no handle, so the handle counts are 2, 0 and 1, and the path
    // handle must not slide into the guides' place.
    l.cross_section_handles = {Handle(0x7001), Handle(0x7002)};
    l.path_handle = Handle(0x7003);
    l.options.start_draft_angle = 0.5;
    l.options.end_draft_magnitude = 3;
    l.options.no_twist = true;
    l.options.ruled_surface = true;
    l.options.normal_option = 3;
    add(SurfaceKind::Lofted, l);

    RevolvedSurfaceData r;
    r.profile = circle_curve(0, 0.5);
    r.axis_point = {1, 0, 0};
    r.axis_vector = {0, 1, 0};
    r.revolve_angle = 6;
    r.start_angle = 0.5;
    r.draft_angle = 0.25;
    r.end_draft_distance = 2;
    r.twist_angle = 0.125;
    r.close_to_axis = true;
    r.revolve_transform = kMoved;
    add(SurfaceKind::Revolved, r);
    // The two numbers need a surface without a curve, since with one the same 90 groups hold its
    // identifier and size.
    r.profile = nullptr;
    r.profile_id1 = 7;
    r.profile_id2 = 8;
    add(SurfaceKind::Revolved, r);

    SweptSurfaceData w;
    w.profile = circle_curve(0, 0.5);
    w.path_profile = line_curve();
    w.sweep = sample_sweep();
    w.sweep_entity_transform = kMoved;
    add(SurfaceKind::Swept, w);
    add(SurfaceKind::Swept, SweptSurfaceData{});

    NurbsSurfaceData n;
    n.value170 = 3;
    n.flag290 = true;
    n.v10 = {1, 2, 3};
    n.v13 = {4, 5, 6};
    add(SurfaceKind::Nurbs, n).acis_data.sat = plane.acis_data.sat;
    return out;
}

TEST(SurfaceReader, WhatOurWriterWritesReadsBackEqual) { expect_round_trips(sample_surfaces()); }

TEST(LightAndViewReaders, WhatOurWriterWritesReadsBackEqual) {
    Light plain = Light::make();
    plain.name = "sun";
    plain.light_type = 3;
    plain.is_on = false;
    plain.color = Color::rgb(10, 20, 30);
    plain.intensity = 2.5;
    plain.position = {1, 2, 3};
    plain.target = {4, 5, 6};
    plain.attenuation_type = 1;
    plain.use_attenuation_limits = true;
    plain.attenuation_end = 9;
    plain.hotspot_angle = 0.5;
    plain.falloff_angle = 0.75;
    plain.cast_shadows = true;
    plain.shadow_type = 1;
    plain.shadow_map_size = 256;
    plain.shadow_map_softness = 3;
    Light photometric = plain;
    // The first light has a true colour and this one an index, so both colour forms pass through
    // the writer.
    photometric.color = Color::index(5);
    photometric.has_photometric_data = true;
    LightPhotometricData p;
    p.has_web = true;
    p.web_file = "lamp.ies";
    // The numbers within a group of values differ from each other, so two codes swapped between
    // writer and reader would fail the comparison.
    p.value70 = 1, p.value71 = 2, p.value72 = 3, p.value73 = 4, p.value74 = 5, p.value75 = 6, p.value76 = 7;
    p.value77 = 8;
    p.value40 = 1.5, p.value41 = 2.5, p.value42 = 3.5, p.value46 = 4.5, p.value47 = 5.5, p.value48 = 6.5;
    p.value49 = 7.5, p.value50 = 8.5, p.value51 = 9.5, p.value52 = 10.5, p.value53 = 11.5, p.value54 = 12.5;
    p.point43 = {0.25, 0.5, 90};
    photometric.photometric_data = p;
    expect_round_trips(std::vector<Light>{plain, photometric});

    SectionSymbol s = SectionSymbol::make();
    s.symbol_flags[0] = 1;
    s.symbol_flags[1] = 2;
    s.hard_reference = Handle(0x7001);
    s.scale = 2;
    s.soft_reference = Handle(0x7002);
    s.section_flags = 3;
    // The third value is the number of points and agrees with the two given below.
    s.section_values[0] = 1, s.section_values[1] = 2, s.section_values[2] = 2;
    s.points = {{"", {1, 2, 0}, 0.5, {3, 4, 0}, 1}, {"B", {5, 6, 0}, 0, {7, 8, 0}, 0}};
    // Comes after the points are filled: the start and end fields follow from them, as the reader
    // test above shows, and would otherwise differ after reading.
    s.sync_display_fields();
    expect_round_trips(std::vector<SectionSymbol>{s, SectionSymbol::make()});

    ViewBorder v = ViewBorder::make();
    v.flags = 2;
    v.first_corner = {1, 2};
    v.second_corner = {3, 4};
    v.soft_reference = Handle(0x7001);
    v.values[0] = 0.5, v.values[1] = 10, v.values[2] = 20, v.values[3] = 0.25;
    v.hard_reference = Handle(0x7002);
    expect_round_trips(std::vector<ViewBorder>{v});
}

// DXF -> DWG -> DXF keeps each surface's kind, isolines, model and kind
// data with its curves (the NURBS values need an AC1027 file or later).
TEST(SurfaceReader, SurfacesReadFromDxfSurviveADwgFile) {
    const std::vector<Surface> surfaces = sample_surfaces();
    CadDocument doc;
    std::vector<Handle> handles;
    for (const Surface& s : surfaces) handles.push_back(io::dxf::writer::testing::add(doc, s));
    // This first reading is the baseline, not the samples themselves, so the comparison shows what
    // the DWG file or the second DXF pass changes.
    const CadDocument from_dxf = read(write(doc, DxfVersion::AC1032, false));
    auto dwg = io::dwg::dwg_writer::write_to_vec(from_dxf);
    ASSERT_TRUE(dwg.has_value()) << dwg.error().to_string();
    auto from_dwg = io::dwg::dwg_reader::DwgReader::from_bytes(std::move(*dwg), {}).read();
    ASSERT_TRUE(from_dwg.has_value()) << from_dwg.error().to_string();
    const CadDocument back = read(write(*from_dwg, DxfVersion::AC1032, false));
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
        SCOPED_TRACE(i);
        auto first = kind_at<Surface>(from_dxf, handles[i]);
        auto last = kind_at<Surface>(back, handles[i]);
        ASSERT_TRUE(first && last);
        // Only the presence of a model is compared; its text is then cleared on both sides before
        // the full comparison.
        EXPECT_EQ(last->acis_data.empty(), first->acis_data.empty());
        last->acis_data = first->acis_data = AcisData{};
        // A DWG record has no place for the numbers of a missing profile.
        if (auto* r = std::get_if<RevolvedSurfaceData>(&first->surface_data)) r->profile_id1 = r->profile_id2 = 0;
        EXPECT_EQ(*last, *first);
    }
}

}  // namespace

namespace {

// An object without a reader keeps its reactors in their group and its
// owner apart, through a write and a second read.
TEST(UnknownObjectReader, ReactorsAndOwnerSurviveAWrite) {
    // The 330 between the 102 braces is a reactor; the bare one after them is the owner, 0xC.
    auto first = read_pairs(section("OBJECTS", {{0, "THINGAMAJIG"}, {5, "2B"}, {102, "{ACAD_REACTORS"}, {330, "1A"},
                                                {102, "}"}, {330, "C"}, {100, "AcDbThing"}, {90, "7"}}));
    ASSERT_TRUE(first.has_value()) << first.error().to_string();
    // Points into the document held by first, which must stay alive and unchanged until the last
    // comparison.
    const ObjectType* kept = first->document.get_object(Handle(0x2B));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->get_if<UnsupportedObject>(), nullptr);
    EXPECT_EQ(kept->get_if<UnsupportedObject>()->owner_handle, Handle(0xC));
    const CadDocument back = read(write(first->document, DxfVersion::AC1018, false));
    const ObjectType* again = back.get_object(Handle(0x2B));
    ASSERT_NE(again, nullptr);
    // The whole object is compared, not just the owner checked above, so a reactor that changed
    // places with it would show.
    EXPECT_EQ(*again, *kept);
}

}  // namespace
