// Class-backed and registered-class objects of the OBJECTS section: the
// field record their groups are collected in, the common groups, the
// kinds built from hand-written fragments (text and binary files), hostile
// counts, and the round trip through the DXF writer (the values the DWG
// side decodes are read back in class_object_decoded_values_test.cpp).

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using fixtures::Pairs;
namespace c = objects::class_object;

// Puts all pairs under a single marker. Their order matters only among pairs with the same code,
// because each marker and code pair has a queue of its own.
ClassDxfFields fields_of(const std::string& marker, const Pairs& pairs) {
    ClassDxfFields f;
    for (const auto& [code, value] : pairs) f.push(marker, code, value);
    return f;
}

// ---- the field record ----

TEST(ClassDxfFields, ReadsEachSlotInFileOrder) {
    // A read takes the front value out of its slot, so the expectations below depend on the order
    // they stand in and cannot be rearranged freely.
    ClassDxfFields f;
    for (const char* v : {"3", "7", "x"}) f.push("AcDbSun", 90, v);
    f.push("AcDbSun", 70, "1.0");
    f.push("AcDbSun", 71, " 12 ");
    f.push("AcDbSun", 72, "40000");
    f.push("", 1, "before any marker");
    EXPECT_EQ(f.i32("AcDbSun", 90), 3);
    EXPECT_EQ(f.i32("AcDbSun", 90), 7);
    // The third value, "x", is not a number. The read gives 0 but still uses the value up, so a
    // bad value does not block the ones after it. The next read finds the slot empty and gives 0
    // too.
    EXPECT_EQ(f.i32("AcDbSun", 90), 0);
    EXPECT_EQ(f.i32("AcDbSun", 90), 0);
    EXPECT_FALSE(f.has("AcDbSun", 90));
    EXPECT_EQ(f.i64("AcDbSun", 70), 0);  // not an integer
    // Spaces around a number are ignored: " 12 " reads as 12.
    EXPECT_EQ(f.i16("AcDbSun", 71), 12);
    EXPECT_EQ(f.i16("AcDbSun", 72), 0);  // does not fit 16 bits
    EXPECT_EQ(f.string("", 1), "before any marker");

    // Markers are exact bytes.
    f.push("AcDbSun", 40, "2.5");
    // A read under the wrong marker gives 0 and takes nothing, which is why 2.5 is still there two
    // lines further down. The longer name shows that a shared beginning is not a match either.
    EXPECT_EQ(f.f64("acdbsun", 40), 0.0);
    EXPECT_EQ(f.f64("AcDbSunStudy", 40), 0.0);
    EXPECT_EQ(f.f64("AcDbSun", 40), 2.5);

    // A point takes one value of each coordinate's slot.
    f.push("AcDbSun", 10, "1");
    f.push("AcDbSun", 20, " 2e1 ");
    // Coordinates are read from the code, the code plus 10 and the code plus 20. Here 10 gives 1,
    // 20 gives 2e1 = 20, and the absent 30 gives 0.
    EXPECT_EQ(f.point3("AcDbSun", 10), (Vector3{1, 20, 0}));
    EXPECT_FALSE(f.has("AcDbSun", 10));

    // Binary chunks: what string did not take, and the slot is gone after.
    for (const char* v : {"AA", "BB", "CC"}) f.push("AcDbVbaProject", 310, v);
    EXPECT_EQ(f.string("AcDbVbaProject", 310), "AA");
    // No code is passed here, since this call takes the 310 values of the marker. "AA" was already
    // taken by the call above, so two chunks remain.
    EXPECT_EQ(f.strings("AcDbVbaProject"), (std::vector<std::string>{"BB", "CC"}));
    EXPECT_FALSE(f.has("AcDbVbaProject", 310));
    EXPECT_TRUE(f.strings("AcDbVbaProject").empty());
    EXPECT_EQ(f.handle("AcDbSun", 5), Handle(0));
}

// ---- common groups and kind selection ----

TEST(ClassObjectReader, TakesTheCommonGroupsAndKeepsTheRest) {
    // The first 5 and the 330 outside any 102 group are the common ones. Of the two 90 values the
    // first is the class version and the second the number of lights.
    auto o = fixtures::read_record(
        {{5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "C1"}, {102, "}"}, {330, "C2"}, {102, "{ACAD_XDICTIONARY"},
         {360, "D1"}, {102, "}"}, {100, "AcDbLightList"}, {90, "1"}, {90, "1"}, {102, "{BLKREFS"}, {330, "77"},
         {102, "}"}, {5, "E5"}, {1, "lamp"}},
        [](DxfStreamReader& s) { return read_class_object_dxf(s, "lightlist", DxfVersion::AC1032); });
    EXPECT_EQ(o.handle, Handle(0x2A));
    EXPECT_EQ(o.owner_handle, Handle(0xC2));
    // C1 stands between the reactor braces and so becomes a reactor, while C2 after the closing
    // brace is the owner. The same code 330 has either meaning, depending on the group it is in.
    EXPECT_EQ(o.reactors, (std::vector<Handle>{Handle(0xC1)}));
    EXPECT_EQ(o.xdictionary_handle, Handle(0xD1));
    // The name is kept as it was passed in, in lower case, although the kind is chosen without
    // regard to case.
    EXPECT_EQ(o.data.class_name, "lightlist");
    // The second 5 is the light's handle; a 330 of an application group is
    // neither owner nor reactor.
    ASSERT_TRUE(o.value.allocated());
    const auto& l = std::get<c::LightList>(o.value.get());
    ASSERT_EQ(l.lights.size(), 1u);
    EXPECT_EQ(l.lights[0].light, Handle(0xE5));
    EXPECT_EQ(l.lights[0].name, "lamp");
    // Everything but the handle and the owner is kept for writing back.
    EXPECT_EQ(o.data.pairs.size(), 16u - 2u);
    // The opening 5 is not kept, so the first stored pair is the reactor brace. The group markers
    // themselves are kept along with their contents.
    EXPECT_EQ(o.data.pairs.front(), (std::pair<std::int32_t, std::string>{102, "{ACAD_REACTORS"}));
}

TEST(ClassObjectReader, ChoosesTheKindByUpperCasedName) {
    struct Case {
        const char* name;
        std::size_t kind;  // the ClassObjectData index, none for -1
    };
    // The expected index is taken from a sample object, so adding or moving an alternative of the
    // variant does not break the table.
    auto index_of = [](auto sample) { return ClassObjectData(sample).index(); };
    const Case cases[] = {
        {"SUN", index_of(c::Sun{})},
        {"sun", index_of(c::Sun{})},
        {"IBL_BACKGROUND", index_of(c::IblBackground{})},
        {"RapidRTRenderEnvironment", index_of(c::IblBackground{})},
        {"POINTCLOUDDEFEX", index_of(c::PointCloudDefinition{})},
        {"COORDINATION_MODEL_DEFINITION", index_of(c::NavisworksModelDefinition{})},
        {"ACDBDATATABLE", index_of(c::DataTable{})},
        {"SPATIAL_INDEX", index_of(c::SpatialIndex{})},
        {"CSACDOCUMENTOPTIONS", index_of(c::CsacDocumentOptions{})},
        {"ACMESTATEMGR", index_of(c::ClassVersionOnly{})},
        {"ACDBVIEWREPORIENTATIONDEF", index_of(c::ViewRepOrientationDefinition{})},
        {"NOT_A_CLASS", static_cast<std::size_t>(-1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClassDxfFields f;
        // The field record is empty, so the kind is chosen by the name alone, and a known kind is
        // still built with defaults when it has no values.
        auto data = class_object_data_from_fields(f, k.name, DxfVersion::AC1032);
        // The result has two layers. The outer one tells whether reading failed, the inner one
        // whether the name is a known kind; an unknown name is therefore an empty result and not
        // an error.
        ASSERT_TRUE(data.has_value());
        if (k.kind == static_cast<std::size_t>(-1)) {
            EXPECT_FALSE(data->has_value());
        } else {
            ASSERT_TRUE(data->has_value());
            EXPECT_EQ((*data)->index(), k.kind);
        }
    }
    // The extended kinds keep their own name for writing back.
    ClassDxfFields f;
    auto ex = class_object_data_from_fields(f, "ACDBPOINTCLOUDDEF_REACTOR_EX", DxfVersion::AC1032);
    EXPECT_EQ(io::dwg::object_reader::class_object::class_object_dxf_name(**ex), "ACDBPOINTCLOUDDEF_REACTOR_EX");
}

// ---- the kinds, from fragments ----

// Reads one object of the type through a whole OBJECTS section, from the
// text and from the binary form of the same pairs.
template <typename Check>
void read_both_forms(const std::string& type, const Pairs& body, Check&& check, bool binary_too = true) {
    // The handle 2A and the owner C are fixed because the lookup and the owner check below rely on
    // them. A body holds only what follows the common groups.
    Pairs file{{0, "SECTION"}, {2, "OBJECTS"}, {0, type}, {5, "2A"}, {330, "C"}};
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    for (bool binary : {false, true}) {
        if (binary && !binary_too) continue;
        SCOPED_TRACE(binary ? "binary" : "text");
        auto read = fixtures::read_drawing(binary ? fixtures::binary_dxf(file) : fixtures::text_dxf(file), false);
        // A failed assertion leaves only this helper, or only the lambda when it is in the check.
        // The test itself goes on with its next fragment.
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        const ObjectType* o = read->document.get_object(Handle(0x2A));
        ASSERT_NE(o, nullptr);
        const ClassObject* co = o->get_if<ClassObject>();
        ASSERT_NE(co, nullptr);
        EXPECT_EQ(co->owner_handle, Handle(0xC));
        ASSERT_TRUE(co->value.allocated());
        check(co->value.get(), read->document);
    }
}

TEST(ClassObjectKinds, SceneObjects) {
    read_both_forms("SUN",
                    {{100, "AcDbSun"}, {90, "1"}, {290, "1"}, {40, "0.5"}, {92, "3600000"}, {71, "256"}, {280, "300"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& s = std::get<c::Sun>(d);
                        EXPECT_TRUE(s.is_on);
                        // The fragment has no colour group, and a missing number reads as 0, so
                        // the colour is index 0.
                        EXPECT_EQ(s.color, Color::from_index(0));
                        EXPECT_EQ(s.intensity, 0.5);
                        EXPECT_EQ(s.time_ms, 3600000);
                        EXPECT_EQ(s.shadow_map_size, 256);
                        // The 280 value is kept to its low eight bits: 300 - 256 = 44. This
                        // differs from a 16-bit read, where a value that does not fit becomes 0.
                        EXPECT_EQ(s.shadow_softness, 44);
                    });
    // A study that is not a sheet set: both 290 values are hours.
    read_both_forms("SUNSTUDY",
                    {{100, "AcDbSunStudy"}, {90, "1"}, {70, "1"}, {91, "1"}, {90, "2459000"}, {91, "2"}, {290, "1"}, {290, "0"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        // The slots are used in turn. The first 91 is the number of dates and the
                        // second the number of hours; the first 90 is the class version and the
                        // second the day. No third 90 is left for the date's time, so it is 0.
                        const auto& s = std::get<c::SunStudy>(d);
                        EXPECT_FALSE(s.use_subset);
                        ASSERT_EQ(s.dates.size(), 1u);
                        EXPECT_EQ(s.dates[0].julian_day, 2459000);
                        EXPECT_EQ(s.dates[0].time_ms, 0);
                        EXPECT_EQ(s.hours, (std::vector<bool>{true, false}));
                    });
    read_both_forms("LIGHTLIST", {{100, "AcDbLightList"}, {90, "1"}, {90, "3"}, {5, "A1"}, {1, "one"}, {5, "A2"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& l = std::get<c::LightList>(d);
                        // The count of 3 is trusted over the values present, so the list is filled
                        // up with a light that has handle 0 and no name.
                        ASSERT_EQ(l.lights.size(), 3u);
                        EXPECT_EQ(l.lights[1].light, Handle(0xA2));
                        // Names and handles are separate queues that are matched by position, not
                        // by where they stand in the file. The only name goes to the first light
                        // and the second gets an empty one.
                        EXPECT_EQ(l.lights[1].name, "");
                        EXPECT_EQ(l.lights[2].light, Handle(0));
                    });
    read_both_forms("IMAGE_BACKGROUND",
                    {{100, "AcDbImageBackground"}, {140, "1"}, {141, "2"}, {142, "3"}, {143, "4"}, {291, "1"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& b = std::get<c::ImageBackground>(d);
                        // The offset comes from 140 and 141 and the scale from 142 and 143. Four
                        // different numbers make a swapped pair visible.
                        EXPECT_EQ(b.offset, (Vector2{1, 2}));
                        EXPECT_EQ(b.scale, (Vector2{3, 4}));
                        EXPECT_TRUE(b.maintain_aspect_ratio);
                    });
}

TEST(ClassObjectKinds, RenderSettingsFollowTheDrawingVersion) {
    struct Case {
        const char* name;
        DxfVersion version;
        std::int32_t class_version;
        bool predefined;
    };
    // The record says class version 3 in each case, and the expected number is what the kind and
    // version make of it: plain settings lose one from AC1027 on, while RapidRT gains one at
    // AC1027 and stays at 3 at AC1032.
    const Case cases[] = {
        {"RENDERSETTINGS", DxfVersion::AC1024, 3, false},
        {"RENDERSETTINGS", DxfVersion::AC1027, 2, true},
        {"RENDERSETTINGS", DxfVersion::AC1032, 2, true},
        {"RAPIDRTRENDERSETTINGS", DxfVersion::AC1027, 4, true},
        {"RAPIDRTRENDERSETTINGS", DxfVersion::AC1032, 3, true},
        {"MENTALRAYRENDERSETTINGS", DxfVersion::AC1024, 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(static_cast<int>(k.version)));
        // The first four 290 values are ordinary flags and the fifth is predefined. The second 90,
        // 7, is the display index. At AC1024 the fifth flag is present but not used, so predefined
        // is expected to be false.
        ClassDxfFields f = fields_of("AcDbRenderSettings", {{90, "3"}, {1, "name"}, {290, "0"}, {290, "0"},
                                                            {290, "0"}, {290, "0"}, {90, "7"}, {290, "1"}});
        // Only the RapidRT kind's own flag may stand for the fifth one.
        f.push("AcDbRapidRTRenderSettings", 290, "1");
        auto data = class_object_data_from_fields(f, k.name, k.version);
        ASSERT_TRUE(data && *data);
        // Finds the shared settings inside whichever kind was built. The returned pointer refers
        // into data, so it is valid only while data lives.
        const c::RenderSettings* s = std::visit(
            [](const auto& v) -> const c::RenderSettings* {
                // The test asks for base.predefined and not just for base, since the view styles
                // also have a base, of another type, whose address could not be returned here.
                if constexpr (requires { v.base.predefined; }) return &v.base;
                else if constexpr (requires { v.predefined; }) return &v;
                else return nullptr;
            },
            **data);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->class_version, k.class_version);
        EXPECT_EQ(s->display_index, 7);
        EXPECT_EQ(s->predefined, k.predefined);
    }
    // The version arithmetic wraps instead of overflowing.
    ClassDxfFields f = fields_of("AcDbRenderSettings", {{90, "-2147483648"}});
    // One is subtracted at this version, as 3 became 2 above. From -2147483648 that leaves the
    // 32-bit range and comes round to 2147483647.
    EXPECT_EQ(class_dxf_render_settings(f, false, false, DxfVersion::AC1032).class_version, 2147483647);
}

TEST(ClassObjectKinds, PointCloudsPathsAndMapImages) {
    ClassDxfFields f = fields_of("AcDbPointCloudDef", {{90, "2"}, {160, "8589934592"}, {10, " 1.5 "}});
    const c::PointCloudDefinition p = class_dxf_point_cloud_definition(f, "AcDbPointCloudDef");
    // The count is 2 to the power of 33 and needs the 64-bit read. A 32-bit one could not give it.
    EXPECT_EQ(p.point_count, 8589934592u);
    EXPECT_EQ(p.extents_minimum.x, 1.5);
    // The extended kind reads its own marker only.
    read_both_forms("POINTCLOUDDEFEX", {{100, "AcDbPointCloudDef"}, {90, "2"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& p = std::get<c::PointCloudDefinition>(d);
                        // The flag follows from the object's name, as nothing in the groups says
                        // it. The 90 stands under the other marker and is not seen, so the class
                        // version is 0.
                        EXPECT_TRUE(p.extended);
                        EXPECT_EQ(p.class_version, 0);
                    });
    // A first ramp count below 1 leaves the next 90 to the second list.
    read_both_forms("ACDBPOINTCLOUDCOLORMAP",
                    {{100, "AcDbPointCloudColorMap"}, {70, "1"}, {90, "-1"}, {90, "1"}, {1, "ramp"}, {90, "2"},
                     {91, "255"}, {290, "1"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& m = std::get<c::PointCloudColorMap>(d);
                        EXPECT_TRUE(m.color_ramps.empty());
                        ASSERT_EQ(m.classification_ramps.size(), 1u);
                        // The scheme takes its 1 value before the ramps take their names, so the
                        // only string in the fragment ends up here and the ramp is left without a
                        // name.
                        EXPECT_EQ(m.default_intensity_scheme, "ramp");
                        // The third 90 asks for two colours but only one is given. The first is
                        // 255 with its flag set and the second is filled up with defaults.
                        ASSERT_EQ(m.classification_ramps[0].colors.size(), 2u);
                        EXPECT_EQ(m.classification_ramps[0].colors[0].color, 255);
                        EXPECT_TRUE(m.classification_ramps[0].colors[0].flag);
                    });
    read_both_forms("POINTPATH", {{100, "AcDbPointPath"}, {90, "70000"}, {10, "1"}, {20, "2"}, {30, "3"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& p = std::get<c::PointPath>(d);
                        // The class version is read as 16 bits, and 70000 does not fit. It becomes
                        // 0 and is not cut down to the low bits, which would give 4464.
                        EXPECT_EQ(p.class_version, 0);
                        EXPECT_EQ(p.point, (Vector3{1, 2, 3}));
                    });
    read_both_forms("GEOMAPIMAGE", {{100, "AcDbGeomapImage"}, {281, "300"}, {13, "4"}, {23, "5"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& i = std::get<c::GeoMapImage>(d);
                        // Brightness is an eight-bit value and wraps like the sun's shadow
                        // softness: 300 gives 44.
                        EXPECT_EQ(i.brightness, 44);
                        EXPECT_EQ(i.size, (Vector2{4, 5}));
                    });
    read_both_forms("NAVISWORKSMODELDEF", {{100, "AcDbNavisworksModelDef"}, {290, "1"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& n = std::get<c::NavisworksModelDefinition>(d);
                        // Status is read from 290 before host visibility. With a single value in
                        // the slot, status gets it and visibility falls back to false.
                        EXPECT_TRUE(n.status);
                        EXPECT_FALSE(n.host_visibility);
                    });
}

TEST(ClassObjectKinds, SectionSettingsAndViewStyles) {
    read_both_forms("SECTION_SETTINGS",
                    {{100, "AcDbSectionSettings"}, {90, "1"}, {91, "6"}, {1, "SectionTypeSettings"},
                     {1, "SectionTypeSettings"}, {1, "out.dwg"}, {93, "1"}, {62, "256"}, {1, "style"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& s = std::get<c::SectionSettings>(d);
                        ASSERT_EQ(s.type_settings.size(), 4u);
                        // The two "SectionTypeSettings" texts share code 1 with the real strings.
                        // They must be passed over, or the first of them would be read as the file
                        // name.
                        EXPECT_EQ(s.type_settings[0].destination_file, "out.dwg");
                        ASSERT_EQ(s.type_settings[0].geometry_settings.size(), 1u);
                        const auto& g = s.type_settings[0].geometry_settings[0];
                        // Colour number 256 means by layer and is turned into that form; the view
                        // style below does the same with 0, which means by block.
                        EXPECT_EQ(g.color, Color::by_layer());
                        EXPECT_EQ(g.plot_style, "style");
                        EXPECT_EQ(g.hatch_pattern_name, "");
                        // The first entry has used up the strings, so this one and those after it
                        // hold only defaults.
                        EXPECT_EQ(s.type_settings[1].destination_file, "");
                    });
    read_both_forms("SECTIONVIEWSTYLE",
                    {{100, "AcDbModelDocViewStyle"}, {70, "1"}, {3, "desc"}, {100, "AcDbSectionViewStyle"},
                     {71, "0"}, {90, "10"}, {340, "B1"}, {62, "0"}, {40, "2.5"}, {340, "B2"}, {340, "B3"},
                     {40, "3.5"}, {40, "0.5"}, {90, "4"}, {90, "5"}, {90, "6"}, {90, "0"}, {90, "0"}, {90, "0"},
                     {90, "0"}, {90, "3"}, {40, "9"}, {40, "9"}, {40, "9"}, {40, "9"}, {40, "9"}, {40, "9"},
                     {40, "9"}, {40, "30"}, {40, "60"}, {70, "2"}},
                    [](const ClassObjectData& d, const CadDocument& doc) {
                        const auto& s = std::get<c::SectionViewStyle>(d);
                        EXPECT_EQ(s.base.description, "desc");
                        EXPECT_EQ(s.identifier_color, Color::by_block());
                        EXPECT_EQ(s.arrow_end_symbol, Handle(0xB3));
                        // The 90 slot serves many fields in turn. Its first value, 10, is the
                        // flags and its second, 4, is this position, so a field read out of order
                        // would shift everything after it.
                        EXPECT_EQ(s.identifier_position, 4);
                        // Twelve 40 values are given and the first ten belong to fields read
                        // earlier: 2.5, 3.5, 0.5 and seven nines. That leaves 30 and 60 for the
                        // three angles announced by the last 90, and the third is filled with 0.
                        EXPECT_EQ(s.hatch_angles, (std::vector<double>{30, 60, 0}));
                        // This 2 is the 70 under the style's own marker. The 70 under the base
                        // marker is 1 and is a separate slot, so the two class versions do not
                        // mix.
                        EXPECT_EQ(s.class_version, 2);
                        // Reading a section view style also fills a summary on the document
                        // itself, next to the object, so a change to how the style is read can
                        // reach both.
                        ASSERT_TRUE(doc.section_view_style.has_value());
                        const SectionViewStyleSummary& m = *doc.section_view_style;
                        EXPECT_EQ(m.a, 3.5);
                        EXPECT_EQ(m.b, 0.5);
                        EXPECT_EQ(m.c, 2.5);
                        EXPECT_EQ(m.h1, Handle(0xB2));
                        EXPECT_EQ(m.n1, 4);
                        EXPECT_EQ(m.n2, 5);
                        EXPECT_TRUE(m.flag1 && m.flag3 && !m.flag5 && !m.handles_null);
                    });
}

TEST(ClassObjectKinds, ViewRepresentations) {
    ClassDxfFields f;
    const std::string m = "AcDbViewRep";
    // Three sketches: a kind without geometry, a line, an arc form.
    for (int i = 0; i < 12; ++i) f.push(m, 90, "0");  // the header's twelve 90 values
    f.push(m, 290, "0");  // and its flag
    f.push(m, 90, "3");
    // The kind decides how many points a sketch takes, so one misjudged kind would move the points
    // of the sketches after it. Each sketch uses five 90 values, the last being its kind, and two
    // 290 flags.
    for (const char* kind : {"7", "19", "11"}) {
        f.push(m, 90, "1"), f.push(m, 90, "2"), f.push(m, 90, "0"), f.push(m, 90, "3");
        f.push(m, 290, "0");
        f.push(m, 90, kind);
        f.push(m, 290, "1");
    }
    // Only x values are given, numbered 0 to 7, so a point's x tells which value it took; y and z
    // read as 0. The first sketch takes none, the line takes 0 and 1, and the arc form starts at
    // 2.
    for (int i = 0; i < 8; ++i) f.push(m, 10, std::to_string(i));
    // Object paths: 70 = 2 reads three handles, -4 reads one.
    f.push(m, 90, "2");
    f.push(m, 1, "name"), f.push(m, 1, "description"), f.push(m, 1, "first"), f.push(m, 1, "second");
    // Three 70 values are used up before the paths are reached. After that a value n stands for n
    // + 1 handles, and never fewer than one: 2 gives A, B and C, and -4 gives only D.
    f.push(m, 70, "0"), f.push(m, 70, "0"), f.push(m, 70, "0"), f.push(m, 70, "2"), f.push(m, 70, "-4");
    // These six zeros are taken by fields read before the paths. With one too few, the first path
    // would start at B.
    for (int i = 0; i < 6; ++i) f.push(m, 330, "0");
    for (const char* h : {"A", "B", "C", "D"}) f.push(m, 330, h);
    auto data = class_object_data_from_fields(f, "ACDBVIEWREP", DxfVersion::AC1032);
    ASSERT_TRUE(data && *data);
    const auto& v = std::get<c::ViewRep>(**data);
    ASSERT_EQ(v.sketches.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v.sketches[0].geometry));
    // The flag is the second 290 of each sketch. The first one, and the header's flag before it,
    // are 0, so true here shows that the flags were taken in the right order.
    EXPECT_TRUE(v.sketches[0].flag_b);
    const auto& line = std::get<c::ViewRepSketchSegment>(v.sketches[1].geometry);
    EXPECT_EQ(line.kind, 19);
    EXPECT_EQ(line.end, (Vector3{1, 0, 0}));
    const auto& arc = std::get<c::ViewRepSketchTriangle>(v.sketches[2].geometry);
    // The line used up x values 0 and 1, so the three corners are 2, 3 and 4.
    EXPECT_EQ(arc.point_c, (Vector3{4, 0, 0}));
    ASSERT_EQ(v.object_paths.size(), 2u);
    EXPECT_EQ(v.object_paths[0].handles, (std::vector<Handle>{Handle(0xA), Handle(0xB), Handle(0xC)}));
    EXPECT_EQ(v.object_paths[1].handles, (std::vector<Handle>{Handle(0xD)}));
    // Nothing is left in the slots for these two parts, so they stay unset, which is different
    // from being present with a zero handle.
    EXPECT_FALSE(v.block_path.has_value());
    EXPECT_FALSE(v.optional_handle.has_value());
}

TEST(ClassObjectKinds, DataObjects) {
    read_both_forms("DATATABLE",
                    {{100, "AcDbDataTable"}, {90, "2"}, {91, "3"}, {92, "2"}, {92, "2"}, {40, "1"}, {40, "2"},
                     {40, "3"}, {40, "4"}, {40, "5"}, {40, "6"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& t = std::get<c::DataTable>(d);
                        ASSERT_EQ(t.columns.size(), 2u);
                        ASSERT_EQ(t.columns[1].values.size(), 3u);
                        // All cells share the 40 slot and are taken column by column. With three
                        // rows the first column gets 1, 2, 3 and the second starts at 4; reading
                        // row by row would give other values here.
                        EXPECT_EQ(t.columns[0].values[2].real, 3);
                        EXPECT_EQ(t.columns[1].values[0].real, 4);
                    });
    read_both_forms("DATATABLE", {{100, "AcDbDataTable"}, {90, "1"}, {91, "-1"}, {92, "3"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& t = std::get<c::DataTable>(d);
                        // The negative row count is kept as it was read, but it makes no cells.
                        // The column itself is still there, as it has its own count.
                        EXPECT_EQ(t.row_count, -1);
                        ASSERT_EQ(t.columns.size(), 1u);
                        EXPECT_TRUE(t.columns[0].values.empty());
                    });
    read_both_forms("SPATIAL_INDEX", {{100, "AcDbIndex"}, {40, "2459000.75"}, {100, "AcDbSpatialIndex"}, {90, "1"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        const auto& x = std::get<c::SpatialIndex>(d);
                        EXPECT_EQ(x.julian_day, 2459000);
                        // The fraction of the day number becomes milliseconds: 0.75 x 86400000 =
                        // 64800000. The whole part, 2459000, is the day.
                        EXPECT_EQ(x.milliseconds, 64800000);
                        EXPECT_EQ(x.entities, (std::vector<Handle>{Handle(0)}));
                    });
    read_both_forms("LAYERFILTER", {{100, "AcDbLayerFilter"}, {90, "2"}, {8, "A"}, {8, "B"}, {8, "C"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        // The count of 2 ends the list, and the third name in the file is not
                        // taken into the filter.
                        EXPECT_EQ(std::get<c::LayerFilter>(d).layer_names, (std::vector<std::string>{"A", "B"}));
                    });
    read_both_forms("VBA_PROJECT", {{100, "AcDbVbaProject"}, {90, "2"}, {310, " 0aFf1 "}, {310, "G1"}},
                    [](const ClassObjectData& d, const CadDocument&) {
                        // The first chunk is trimmed and read in pairs of digits: 0a and Ff give
                        // two bytes and the odd last digit is dropped. "G1" is not hexadecimal and
                        // adds nothing. Such text exists only in the text form, so the binary pass
                        // is left out.
                        EXPECT_EQ(std::get<c::VbaProject>(d).payload.encode(),
                                  (std::vector<std::uint8_t>{0x0A, 0xFF}));
                    },
                    false);

    // A cell type outside 1 to 5 fails the read.
    Pairs bad{{0, "SECTION"}, {2, "OBJECTS"}, {0, "DATATABLE"}, {5, "2A"}, {100, "AcDbDataTable"},
              {90, "1"},      {92, "6"},     {0, "ENDSEC"},    {0, "EOF"}};
    auto read = fixtures::read_drawing(fixtures::text_dxf(bad), false);
    // No row count is given, so there are no cells, and still the read fails: the type is checked
    // for the column itself. The error ends the reading of the whole drawing and does not just
    // drop this object.
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().to_string().find("DATATABLE cell type 6"), std::string::npos);
}

TEST(ClassObjectKinds, HostileCountsStayWithinThePaddingBudget) {
    // A manager whose every sub-manager claims the largest entry count:
    // without a budget this would make 100000 x 100000 entries.
    ClassDxfFields f;
    // The count claims two billion sub-managers, of which only fifty have an entry count of their
    // own; the others would be made up entirely of defaults.
    f.push("AcDbContextDataManager", 90, "2000000000");
    for (int i = 0; i < 50; ++i) f.push("AcDbContextDataManager", 91, "100000");
    auto data = class_object_data_from_fields(f, "CONTEXTDATAMANAGER", DxfVersion::AC1032);
    ASSERT_TRUE(data && *data);
    const auto& m = std::get<c::ContextDataManager>(**data);
    std::size_t made = m.sub_managers.size();
    for (const auto& s : m.sub_managers) made += s.entries.size();
    // Elements backed by a value in the file are not charged to the budget, so the fifty
    // sub-managers with a 91 come on top of it. The sum leaves a margin of two beyond that.
    EXPECT_LE(made, 51 + ClassDxfFields::kPaddingBudget + 1);
    // Without this lower bound, a reader that gave up and returned an empty manager would pass as
    // well.
    EXPECT_GE(m.sub_managers.size(), 1u);

    // Entries whose values are present are all read, past the budget.
    ClassDxfFields g;
    g.push("AcDbLayerFilter", 90, "100000");
    for (int i = 0; i < 100000; ++i) g.push("AcDbLayerFilter", 8, "L");
    auto filter = class_object_data_from_fields(g, "LAYERFILTER", DxfVersion::AC1032);
    // Here the count is just as large but each name is present, so nothing may be cut off. The
    // budget limits invented entries and not the size of real data.
    EXPECT_EQ(std::get<c::LayerFilter>(**filter).layer_names.size(), 100000u);
}

// ---- registered-class objects ----

TEST(RegisteredClassObjects, NamesAndClassNames) {
    // Case is ignored, but the name must match as a whole: one extra letter or an underscore is
    // enough to fail below.
    for (const char* name : {"NPOCOLLECTION", "npocollection", "McDbContainer2", "ACAD_PROXY_OBJECT_WRAPPER"})
        EXPECT_TRUE(is_registered_class_object_name(name)) << name;
    for (const char* name : {"NPOCOLLECTIONS", "NPO_COLLECTION", "LSDEFINITION", ""})
        EXPECT_FALSE(is_registered_class_object_name(name)) << name;
    // This lookup knows more names than the check above: LSDEFINITION has a class name here
    // although it is not accepted as a registered object name. The two answers must not be used in
    // place of each other.
    EXPECT_EQ(registered_class_cpp_name("LsDefinition"), "AcDbLSDefinition");
    // Unknown names, the empty one included, fall back to AcDbObject, so a caller always gets a
    // usable class name.
    EXPECT_EQ(registered_class_cpp_name("LSDEFINITIONS"), "AcDbObject");
    EXPECT_EQ(registered_class_cpp_name(""), "AcDbObject");
    // The class name cannot be built from the object name by adding a prefix. Both this one and
    // the next differ in wording or case, so they have to come from a table.
    EXPECT_EQ(registered_class_cpp_name("spdslevelmark"), "mcsDbObjectLevelMark");
    EXPECT_EQ(registered_class_cpp_name("ExAcXrefPanelObject"), "ExAcXREFPanelObject");
}

TEST(RegisteredClassObjects, KeepTheirPairsAsTypedProperties) {
    // The 90 stands before the first 100 on purpose, to show what happens to a pair that has no
    // marker yet.
    Pairs file{{0, "SECTION"}, {2, "OBJECTS"},   {0, "npoCollection"}, {5, "2A"},  {330, "C"},
               {90, "7"},      {100, "AcDbNpo"}, {1, "text"},          {40, "2.5"}, {0, "ENDSEC"},
               {0, "EOF"}};
    auto read = fixtures::read_drawing(fixtures::text_dxf(file), false);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    const ObjectType* o = read->document.get_object(Handle(0x2A));
    ASSERT_NE(o, nullptr);
    const RegisteredClassObject* r = o->get_if<RegisteredClassObject>();
    ASSERT_NE(r, nullptr);
    // The name keeps the spelling of the file, while the class name below is found without regard
    // to case.
    EXPECT_EQ(r->data.class_name, "npoCollection");
    EXPECT_EQ(r->registered_class_name, "AcDbImpNonPersistentObjectsCollection");
    EXPECT_EQ(r->owner_handle, Handle(0xC));
    namespace sp = objects::semantic_property;
    // Of the six pairs after the type name, 5 and 330 are taken as handle and owner, and the 100
    // only names the marker of the pairs after it. Three properties remain.
    ASSERT_EQ(r->properties.size(), 3u);
    // The code decides the type a value is stored as: 90 gives a 32-bit integer, 1 a string and 40
    // a double. The marker is empty because no 100 came before this pair.
    EXPECT_EQ(r->properties[0], (sp::SemanticProperty{"", std::int32_t{7}, 90}));
    EXPECT_EQ(r->properties[1], (sp::SemanticProperty{"AcDbNpo", std::string("text"), 1}));
    EXPECT_EQ(r->properties[2], (sp::SemanticProperty{"AcDbNpo", 2.5, 40}));
    // An object kept as plain properties is a normal result and must not be reported as a problem.
    EXPECT_TRUE(read->document.notifications.empty());
}

// ---- written back ----

TEST(ClassObjectReader, WritesBackWhatItRead) {
    // Two class-backed objects and one registered-class object are used, since the two sorts are
    // stored as different types.
    const Pairs objects{{0, "SUN"},        {5, "2A"},      {330, "C"},      {100, "AcDbSun"}, {90, "1"},
                        {63, "5"},         {0, "DATATABLE"}, {5, "2B"},     {330, "C"},       {100, "AcDbDataTable"},
                        {90, "1"},         {91, "1"},      {92, "3"},       {2, "col"},       {3, "cell"},
                        {0, "NPOCOLLECTION"}, {5, "2C"},   {330, "C"},      {100, "AcDbNpo"}, {90, "4"}};
    Pairs file{{0, "SECTION"}, {2, "OBJECTS"}};
    file.insert(file.end(), objects.begin(), objects.end());
    file.insert(file.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    auto first = fixtures::read_drawing(fixtures::text_dxf(file), false);
    ASSERT_TRUE(first.has_value()) << first.error().to_string();
    // The drawing is written at AC1032, whose groups can carry the widest set of fields, so a
    // difference found below does not come from a field that an older version leaves out.
    auto written = io::dxf::writer::DxfWriter{first->document, static_cast<std::uint8_t>(DxfVersion::AC1032), false}
                       .write_to_vec();
    ASSERT_TRUE(written.has_value()) << written.error().to_string();
    auto second = fixtures::read_drawing(std::string(written->begin(), written->end()), false);
    ASSERT_TRUE(second.has_value()) << second.error().to_string();
    // Objects are looked up by handle, so the writer has to keep the original handles for the
    // comparison to find its partners.
    for (std::uint64_t h : {0x2A, 0x2B, 0x2C}) {
        SCOPED_TRACE(h);
        const ObjectType* a = first->document.get_object(Handle(h));
        const ObjectType* b = second->document.get_object(Handle(h));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // The objects are compared whole, which includes the pairs kept from the file as well as
        // the typed value.
        EXPECT_TRUE(*a == *b);
    }
    // Comparing two reads cannot show a value that both of them lost in the same way. The colour
    // is therefore checked against the 63 group of the input, which is 5.
    const auto& sun = std::get<c::Sun>(second->document.get_object(Handle(0x2A))->get_if<ClassObject>()->value.get());
    EXPECT_EQ(sun.color, Color::index(5));
}

}  // namespace
