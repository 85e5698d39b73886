// Class-backed objects read back from the groups the DWG side gives them:
// the values its decoders produce, and the groups each drawing version
// carries. Kept apart from the reader's other cases because these build
// every kind's full record.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using fixtures::Pairs;
namespace c = objects::class_object;
// ---- the values the DWG side decodes ----

TEST(ClassObjectKinds, ReadBackTheValuesOfTheDwgDecoders) {
    // Each record below is filled by hand with values that differ from a default, because a field
    // that the writer or the reader loses comes back as a default and only then makes the
    // comparison fail.
    c::Sun sun;
    sun.class_version = 7, sun.is_on = true, sun.color = Color::index(5), sun.intensity = 1.25;
    sun.julian_day = 2459000, sun.time_ms = 45000000, sun.shadow_map_size = 512, sun.shadow_softness = 3;
    c::SunStudy study;
    study.name = "study", study.output_type = 0, study.use_subset = true, study.sheet_set_name = "set";
    // The flag has to be true here. A study's range is carried only when it is set, so with false
    // the start time of 5 would not come back and the study would compare unequal.
    study.dates = {{2459000, 1000}, {2459001, 2000}}, study.select_range_of_dates = true;
    study.range_start_time = 5, study.hours = {true, false, true}, study.spacing = 0.25;
    study.text_style = Handle(0x44);
    c::SectionSettings settings;
    settings.section_type = 2;
    c::SectionTypeSettings type;
    type.section_type = 2, type.source_objects = {Handle(0x51), Handle(0x52)}, type.destination_file = "f.dwg";
    c::SectionGeometrySettings geometry;
    geometry.geometry_type = 4, geometry.color = Color::index(3), geometry.layer = "L", geometry.plot_style = "P";
    geometry.hatch_pattern_name = "ANSI31", geometry.hatch_scale = 2;
    // The same settings are listed twice at both levels, so the reader must stop at the end of one
    // nested record and start the next at the right value. A count taken from the wrong level
    // shows up as a wrong list size or as shifted fields.
    type.geometry_settings = {geometry, geometry};
    settings.type_settings = {type, type};
    c::DetailViewStyle detail;
    // Description and display name are given different texts because AC1032 writes an empty
    // display name as the description. Equal or empty names would hide which of the two was read.
    detail.base.class_version = 1, detail.base.description = "d", detail.base.display_name = "D";
    detail.class_version = 3, detail.flags = 6, detail.identifier_color = Color::index(1);
    detail.arrow_symbol = Handle(0x61), detail.view_label_pattern = "%<\\AcVar ViewType>%";
    detail.border_line_weight = 25, detail.model_display_mode = 2;
    c::SectionViewStyle section;
    section.base.display_name = "S", section.flags = 10, section.bend_line_length = 1;
    section.end_line_overshoot = 2, section.end_line_length = 3, section.hatch_angles = {0, 90};
    section.flag_b = true, section.identifier_position = 1, section.arrow_position = 2;
    c::MentalRayRenderSettings mental;
    mental.base.class_version = 5, mental.base.name = "Draft", mental.class_version = 2;
    mental.sampling_contrast_color = {0.1, 0.2, 0.3, 0.4}, mental.photons_per_light = 10000;
    mental.diagnostic_bsp_mode = 1, mental.mi_file = "x.mi", mental.shadow_sample_multiplier = 1;
    c::RapidRtRenderSettings rapid;
    rapid.base.class_version = 4, rapid.base.predefined = true, rapid.render_level = 3, rapid.filter_height = 1.5;
    c::ViewRep rep;
    // The id is 2 to the power of 40, which a 32-bit read cannot hold, and the last part of the
    // guid has eight different bytes, so a swapped byte order would change the value.
    rep.header_values = {1, 2, 3, 4, 5}, rep.name = "rep", rep.id_a = 1ull << 40, rep.guid = {1, 2, 3, 0x0807060504030201};
    rep.byte_value = 9, rep.transform[15] = 1;
    c::ViewRepSketch sketch;
    sketch.value_a = 1, sketch.references = {{Handle(0x71), true}};
    // A sketch's geometry is a variant. This form holds lists and the next sketch holds a plain
    // segment, so one view rep reads two alternatives in a row and the second depends on the first
    // having taken exactly its own values.
    c::ViewRepSketchLists spline;
    spline.short_value = 3, spline.list_a.items = {0, 0, 1, 1}, spline.list_a.value_b = 4;
    spline.points.items = {{0, 0, 0}, {1, 1, 0}};
    sketch.geometry = spline;
    c::ViewRepSketch segment;
    segment.geometry = c::ViewRepSketchSegment{23, {0, 0, 0}, {1, 2, 3}};
    rep.sketches = {sketch, segment};
    rep.handles[6] = Handle(0x72), rep.point = {1, 2}, rep.short_value = 4;
    rep.object_paths = {{"path", {Handle(0x73), Handle(0x74)}}};
    rep.value_g = 1, rep.optional_handle = Handle(0x75), rep.id_e = 12;
    rep.block_path = c::ViewRepBlockPath{"blk", 2, {{1, 2, Handle(0x76)}}};
    rep.handle_l = Handle(0x77);
    c::ViewRepModelSpaceSource source;
    source.values[5] = 6, source.transform[0] = 1, source.source_handle = Handle(0x81);
    source.guid.data4 = 0xFF, source.handle_c = Handle(0x82);
    c::PointCloudColorMap map;
    map.class_version = 1, map.default_elevation_scheme = "e";
    // The first ramp has colours and the classification ramp below has none, so an empty list must
    // read back as empty without taking values that belong to what follows.
    map.color_ramps = {{"r", 2, {{255, true}, {0, false}}, "t"}};
    map.classification_ramps = {{"c", 0, {}, ""}};
    c::PointCloudDefinition cloud;
    // The count is 2 to the power of 33, beyond 32 bits, so it survives only if both sides treat
    // it as a 64-bit value.
    cloud.extended = true, cloud.point_count = 1ull << 33, cloud.extents_maximum = {1, 2, 3};
    c::DataTable table;
    table.class_version = 1, table.row_count = 2, table.name = "t";
    // Each column's type number decides which member of its cells is carried: integer, text, point
    // or handle here. The cells in a column must match row_count, which is 2, and the -5 checks
    // that the sign is kept.
    table.columns = {{1, "int", {{.integer = 5}, {.integer = -5}}},
                     {3, "text", {{.text = "a"}, {.text = "b"}}},
                     {4, "point", {{.point = {1, 2, 3}}, {.point = {4, 5, 6}}}},
                     {5, "handle", {{.handle = Handle(0x91)}, {.handle = Handle(0x92)}}}};
    c::DataLink link;
    link.data_adapter = "AcExcel", link.connection_string = "x.xls", link.update_time = {1, 2, 3, 4, 5, 6, 7, 8};
    link.update_status = "ok", link.custom_data = {{Handle(0x93), "key"}}, link.owned_object = Handle(0x94);
    c::ContextDataManager manager;
    manager.handle = Handle(0xA1), manager.sub_managers = {{Handle(0xA2), {{Handle(0xA3), "1:1"}}}};
    c::SpatialIndex index;
    // The time is half a day, 43200000 of 86400000 milliseconds. Day and time share one number in
    // the file, and a half is a fraction that a double holds exactly, so no rounding can disturb
    // the comparison.
    index.julian_day = 2459000, index.milliseconds = 43200000, index.extents = {1, 2, 3, 4, 5, 6};
    index.entity_count = 1, index.entities = {Handle(0xB1)};
    c::GeoMapImage image;
    image.position = {1, 2, 3}, image.size = {4, 5}, image.display_flags = 7, image.fade = 50;
    c::TvDeviceProperties tv;
    tv.short_value = 2, tv.values64 = {1, 2, 3}, tv.double_b = 0.5;
    c::PersistentSubentityManager subents;
    subents.header_values = {1, 2, 3, 4, 5}, subents.ids_a = {7, 8}, subents.ids_b = {9};
    const std::vector<std::uint8_t> project{1, 2, 3, 4, 5};

    // The array's element type is the variant itself, so each entry is converted to its own
    // alternative. Entries built in place are aggregates whose values follow member order, so a
    // member inserted in the middle of such a struct shifts the values after it.
    const ClassObjectData values[] = {
        sun, study, settings, detail, section, mental, rapid, rep, source, map, cloud, table, link, manager,
        index, image, tv, subents,
        c::RenderEnvironment{3, true, false, {1, 2, 3}, 0.1, 0.2, 0.3, 0.4, true, "env.jpg"},
        c::IblBackground{2, true, "ibl.hdr", 45, true, Handle(0xC1)},
        c::GradientBackground{1, 10, 20, 30, 0.5, 0.25, 15},
        c::LightList{1, {{Handle(0xC2), "a"}, {Handle(0xC3), "b"}}},
        c::SectionManager{true, {Handle(0xC4)}},
        c::PartialViewingIndex{true, {{{1, 2, 3}, {4, 5, 6}, Handle(0xC5)}}},
        c::NavisworksModelDefinition{2, "m.nwd", true, {1, 2, 3}, {4, 5, 6}, true},
        c::MotionPath{1, Handle(0xC6), Handle(0xC7), Handle(0xC8), 30, 24, true},
        c::ViewRepModelSpaceViewSelectionSet{1, {Handle(0xC9), Handle(0xCA)}},
        c::ViewRepOrientation{{1, 2, 3}, {4, 5, 6}, {0, 0, 1}},
        c::ClassVersionOnly{1, 0},
        c::VbaProject{compound::StructuredStoragePayload::decode(project)},
        c::GroundPlaneBackground{1, 2, 3, 4, 5, 6, 7},
        c::ImageBackground{1, "back.png", true, false, true, {0.5, -1}, {2, 3}},
        c::SkyBackground{1, Handle(0xCB)},
        c::SolidBackground{1, -16777216},
        c::RenderEntry{1, "r.png", "High", "Front", 800, 600, {2026, 12, 0, 20, 9, 30, 0}, {2026, 12, 0, 20, 9, 31, 5},
                       65.5, 1024, 3, 2, 10000, 1},
        c::RenderGlobal{1, 2, 1, true, "save.png", 1024, 768, true, false},
        c::CurvePath{1, Handle(0xCC)},
        c::PointPath{1, {3, 4, 5}},
        c::PointCloudDefinitionReactor{true, 2},
        c::ViewRepSourceManager{true, Handle(0xCD), 3},
        c::ViewRepStandard{{1, 2, 3, 4, 5, 6}},
        c::ViewRepSectionDefinition{1, 2.5, 3, 4},
        c::LayerFilter{{"Walls", "Doors"}},
    };
    for (const ClassObjectData& value : values) {
        // The name comes from the value and is handed to the reader below, so the test also shows
        // that the name a kind is written under selects the same kind again.
        const std::string_view name = io::dwg::object_reader::class_object::class_object_dxf_name(value);
        SCOPED_TRACE(std::string(name));
        // The object's own handle and its owner are put in front by hand; the groups appended
        // after them hold the rest of the record.
        Pairs pairs{{5, "2A"}, {330, "C"}};
        // One reactor and an extension dictionary are passed in as well, so the common groups come
        // before the kind's own ones and must not leak into them.
        for (auto& [code, text] : io::dwg::object_reader::class_object::class_object_groups(
                 value, {Handle(0xD1)}, Handle(0xD2), DxfVersion::AC1032))
            pairs.emplace_back(code, text);
        auto o = fixtures::read_record(pairs, [&](DxfStreamReader& s) {
            return read_class_object_dxf(s, name, DxfVersion::AC1032);
        });
        EXPECT_EQ(o.reactors, (std::vector<Handle>{Handle(0xD1)}));
        EXPECT_EQ(o.xdictionary_handle, Handle(0xD2));
        // This assertion ends the whole test, not just this round of the loop, so kinds later in
        // the array are not checked once one fails to produce a value.
        ASSERT_TRUE(o.value.allocated());
        // The variants are compared whole, the alternative and its contents together. A failure
        // prints only the traced name, so the differing field has to be found by hand.
        EXPECT_TRUE(o.value.get() == value);
    }
}

// The groups whose presence or value follows the file's version read back
// at each version as that version carries them: the class version of the
// render settings counted as each version counts it, the plain settings'
// predefined flag only after R2010, the view styles' display name and flags
// only from R2018 (an empty name written as the description), and a sun
// study's range only when its flag is set.
TEST(ClassObjectKinds, VersionedGroupsReadBackAsEachVersionCarriesThem) {
    c::RenderSettings plain{1, "Draft", true, false, true, true, "env.png", "quick", 3, true};
    c::RapidRtRenderSettings rapid;
    // The copy must come before the class version is changed, or the assignment would put back the
    // 1 of the plain settings. The predefined flag stays as copied, and carried() expects it
    // unchanged for this kind at every version.
    rapid.base = plain, rapid.base.class_version = 2, rapid.render_level = 3;
    c::MentalRayRenderSettings mental;
    // Predefined is cleared because carried() has no rule for this kind. An older version does not
    // give the flag back, so a true value here would fail the comparison there.
    mental.base = plain, mental.base.predefined = false, mental.class_version = 2, mental.tile_order = 4;
    c::DetailViewStyle detail;
    // The display name is left empty on purpose: at AC1032 the expected name becomes "for
    // details". The section style below has a name of its own, which must be kept instead.
    detail.base = {3, "for details", true, "", 6}, detail.class_version = 2, detail.identifier_placement = 1;
    c::SectionViewStyle section;
    section.base = {1, "cuts", false, "Cut A", 9}, section.class_version = 1, section.hatch_angles = {0.5};
    c::SunStudy study;
    // The start time is set although the range flag is off, so the test can tell that it is
    // dropped. The expected value is 0 at every version.
    study.output_type = 2, study.select_range_of_dates = false, study.range_start_time = 28800;
    study.hours = {true};
    const ClassObjectData values[] = {plain, rapid, mental, detail, section, study};

    // Builds the expected value. It takes the object by value, so the edits stay in the copy and
    // the array can be reused for the next version.
    auto carried = [](ClassObjectData v, DxfVersion version) {
        if (auto* s = std::get_if<c::RenderSettings>(&v); s && version <= DxfVersion::AC1024) s->predefined = false;
        auto style = [&](c::ModelDocViewStyle& b) {
            // Before AC1032 neither the name nor the flags are in the file, so both come back as
            // defaults. From that version on, only an empty name is replaced.
            if (version < DxfVersion::AC1032) b.display_name.clear(), b.flags = 0;
            else if (b.display_name.empty()) b.display_name = b.description;
        };
        if (auto* s = std::get_if<c::DetailViewStyle>(&v)) style(s->base);
        if (auto* s = std::get_if<c::SectionViewStyle>(&v)) style(s->base);
        if (auto* s = std::get_if<c::SunStudy>(&v); s && !s->select_range_of_dates)
            s->range_start_time = s->range_end_time = s->range_interval = 0;
        return v;
    };
    // The versions lie on both sides of each limit: AC1024 and AC1027 around the predefined flag,
    // AC1027 and AC1032 around the display name and flags.
    for (const DxfVersion version : {DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032}) {
        for (const ClassObjectData& value : values) {
            const std::string_view name = io::dwg::object_reader::class_object::class_object_dxf_name(value);
            SCOPED_TRACE(std::string(name) + " " + std::string(dxf_version_name(version)));
            Pairs pairs{{5, "2A"}, {330, "C"}};
            for (auto& [code, text] :
                 io::dwg::object_reader::class_object::class_object_groups(value, {}, std::nullopt, version))
                pairs.emplace_back(code, text);
            auto o = fixtures::read_record(pairs, [&](DxfStreamReader& s) {
                return read_class_object_dxf(s, name, version);
            });
            ASSERT_TRUE(o.value.allocated());
            // The value read is compared with what the version can carry, not with the original.
            // For the detail style, for example, the original's flags of 6 are expected as 0 at
            // AC1027.
            EXPECT_TRUE(o.value.get() == carried(value, version));
        }
    }
}
}  // namespace
