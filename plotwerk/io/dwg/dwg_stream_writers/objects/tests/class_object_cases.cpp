// The class-object encoder tests' cases: every kind with its values.

#include "plotwerk/io/dwg/dwg_stream_writers/objects/tests/class_object_cases.hpp"

#include <string>

namespace plotwerk::io::dwg::testing {

namespace c = object_reader::class_object;
using object_reader::ClassObjectData;

namespace {

// The documentation view styles: the display name and flags only from
// R2018 (an empty display name is written as the description); every
// handle, colour and line of each part off its default.
void add_view_styles(std::vector<Case>& out, Handle target, Handle other) {
    // Both styles start from a copy of this base, so a change here reaches two records. The
    // section style empties the display name of its copy, which leaves the detail style as the one
    // with a display name of its own.
    c::ModelDocViewStyle style_base{3, "for details", true, "Detail A", 6};
    c::DetailViewStyle detail;
    // Assignment binds tighter than the comma, so a line like this is a row of separate
    // assignments run from left to right. Order matters where a later one adjusts part of an
    // earlier one: the section style has to copy the base before it clears the display name, or
    // the copy would bring the name back.
    detail.base = style_base, detail.class_version = 2, detail.flags = 5;
    detail.identifier_style = target, detail.identifier_color = Color::index(1), detail.identifier_height = 0.25;
    // The two handles take turns through this style and the colour indexes count up, 1 to 6 here
    // and 7 to 13 in the section style. A colour or a neighbouring handle written in the wrong
    // place then comes back as a different value, so keep a new field's value apart from those
    // near it.
    detail.identifier_exclude_characters = "IO", detail.identifier_offset = 0.5, detail.identifier_placement = 2;
    detail.arrow_symbol = other, detail.arrow_symbol_color = Color::index(2), detail.arrow_symbol_size = 0.75;
    detail.boundary_linetype = target, detail.boundary_line_weight = 25, detail.boundary_line_color = Color::index(3);
    detail.view_label_text_style = other, detail.view_label_text_color = Color::index(4);
    detail.view_label_text_height = 0.2, detail.view_label_attachment = 1, detail.view_label_offset = 0.4;
    detail.view_label_alignment = 2, detail.view_label_pattern = "%<\\AcVar ViewDetailId>%";
    detail.connection_linetype = target, detail.connection_line_weight = 30;
    detail.connection_line_color = Color::index(5), detail.border_linetype = other, detail.border_line_weight = 35;
    detail.border_line_color = Color::index(6), detail.model_display_mode = 1;
    out.push_back({"ACDBDETAILVIEWSTYLE", detail});
    c::SectionViewStyle section;
    section.base = style_base, section.base.display_name = "", section.class_version = 1, section.flags = 9;
    section.identifier_style = target, section.identifier_color = Color::index(7), section.identifier_height = 0.3;
    section.arrow_start_symbol = other, section.arrow_end_symbol = target, section.arrow_symbol_color = Color::index(8);
    section.arrow_symbol_size = 0.6, section.identifier_exclude_characters = "Z";
    section.arrow_symbol_extension_length = 0.1, section.plane_linetype = other, section.plane_line_weight = 13;
    section.plane_line_color = Color::index(9), section.bend_linetype = target, section.bend_line_weight = 18;
    section.bend_line_color = Color::index(10), section.bend_line_length = 1.5, section.end_line_length = 2.5;
    section.view_label_text_style = target, section.view_label_text_color = Color::index(11);
    section.view_label_text_height = 0.35, section.view_label_attachment = 2, section.view_label_offset = 0.45;
    section.view_label_alignment = 1, section.view_label_pattern = "label", section.hatch_color = Color::index(12);
    section.hatch_background_color = Color::index(13), section.hatch_pattern = "ANSI31", section.hatch_scale = 2;
    section.hatch_transparency = 40, section.flag_a = true, section.identifier_position = 3;
    section.identifier_offset = 0.05, section.arrow_position = 1, section.end_line_overshoot = 0.15;
    // The list has its own length, here two. It pairs 0 with π/2 as a double, which needs the full
    // precision of the type to come back the same.
    section.hatch_angles = {0, 1.5707963267948966};
    out.push_back({"ACDBSECTIONVIEWSTYLE", section});
}

// The view representation (every geometry form, with and without its
// optional parts) and its companion objects.
void add_view_representations(std::vector<Case>& out, Handle target, Handle other) {
    c::ViewRep rep;
    rep.header_values = {1, 2, 3, 4, 5}, rep.name = "Base", rep.value_a = 6, rep.description = "front";
    // 0x123456789 is 4886718345, past the 4294967295 that 32 bits can hold, so the id survives
    // only if its upper bits are carried too. The last part of the guid is made of eight different
    // bytes, 01 to 08, so any exchange of bytes shows.
    rep.id_a = 0x123456789ull, rep.flag_a = true, rep.id_b = 7, rep.guid = {0xDEADBEEF, 0x1234, 0xABCD, 0x0102030405060708ull};
    // Entries 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix stored as a flat list. The 12.5
    // put in entry 3 on the next line lies off that diagonal, so a transposed matrix is noticed:
    // it would have the number in entry 12.
    rep.byte_value = 9, rep.transform[0] = rep.transform[5] = rep.transform[10] = rep.transform[15] = 1;
    rep.transform[3] = 12.5, rep.value_d = 3, rep.id_c = 1, rep.value_f = -2;
    // This sketch sets no geometry, and the three after it each hold a different geometry type.
    // All four go into one list, so a sketch read with the wrong length also upsets the ones
    // behind it.
    c::ViewRepSketch empty_sketch;
    empty_sketch.value_a = 1, empty_sketch.flag_b = true;
    c::ViewRepSketch triangle;
    triangle.references = {{target, true}, {other, false}}, triangle.value_c = 4;
    triangle.geometry = c::ViewRepSketchTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0.25, 1, 2}};
    c::ViewRepSketch segment;
    segment.flag_a = true, segment.geometry = c::ViewRepSketchSegment{23, {1, 1, 1}, {2, 2, 2}};
    c::ViewRepSketch lists;
    // The three groups at the end each have two numbers and a list, with two entries, none and
    // one. The empty list in the middle checks that a zero count leads straight on to the next
    // group.
    lists.geometry = c::ViewRepSketchLists{true, false, 3, 0.5, {1, 2, {0.1, 0.2}}, {3, 4, {}}, {5, 6, {{1, 2, 3}}}};
    rep.sketches = {empty_sketch, triangle, segment, lists};
    rep.handles = {target, other, target, other, target, other, target};
    rep.point = {10.5, -3}, rep.scale = 0.02, rep.handle_h = other, rep.flag_b = true, rep.short_value = 4;
    rep.handle_i = target, rep.handle_j = other;
    // The paths differ in length, three handles and then one, so a count taken from the wrong path
    // would misplace the handles that follow.
    rep.object_paths = {{"path", {target, other, target}}, {"one", {other}}};
    rep.value_g = 1, rep.optional_handle = other, rep.flag_c = true, rep.handle_k = target;
    rep.value_h = 8, rep.id_d = 0xFFFFFFFFFFFFull, rep.value_k = 9, rep.id_e = 2;
    rep.block_path = c::ViewRepBlockPath{"blk", 5, {{1, 2, target}, {3, 4, other}}};
    rep.handle_l = target;
    out.push_back({"ACDBVIEWREP", rep});
    // Without the optional handle and the block path.
    c::ViewRep bare;
    // The sketches, the optional handle and the block path keep their default state here. What
    // comes after them in the record therefore sits elsewhere than in the full case, which catches
    // code that counts on those parts being present.
    bare.name = "Bare", bare.object_paths = {{"p", {target}}};
    out.push_back({"ACDBVIEWREP", bare});
    out.push_back({"ACDBVIEWREPSOURCEMGR", c::ViewRepSourceManager{true, target, 3}});
    out.push_back({"ACDBVIEWREPSTANDARD", c::ViewRepStandard{{1, 2, 3, 4, 5, 6}}});
    out.push_back({"ACDBVIEWREPORIENTATIONDEF", c::ViewRepOrientationDefinition{}});
    out.push_back({"ACDBVIEWREPORIENTATION", c::ViewRepOrientation{{1, 2, 3}, {4, 5, 6}, {0, 0, 1}}});
    out.push_back({"ACDBVIEWREPSECTIONDEFINITION", c::ViewRepSectionDefinition{1, 2.5, 3, 4}});
    c::ViewRepModelSpaceSource source;
    source.flag = true, source.values = {1, 2, 3, 4, 5, 6}, source.transform[0] = source.transform[15] = 1;
    source.value_a = 7, source.value_b = 8, source.source_handle = other;
    source.guid = {1, 2, 3, 0xFF00FF00FF00FF00ull}, source.handle_a = target, source.handle_b = other;
    source.value_c = 9, source.value_d = 10, source.handle_c = target;
    out.push_back({"ACDBVIEWREPMODELSPACESOURCE", source});
    out.push_back({"ACDBSYMODELSPACEVIEWSELSET", c::ViewRepModelSpaceViewSelectionSet{2, {target, other}}});
}

}  // namespace

// A name can occur more than once, as SUNSTUDY and ACDBVIEWREP do, so callers have to tell cases
// apart by position or value and not by name. A further layout of a kind is added as another entry
// under the same name.
std::vector<Case> cases(Handle target) {
    // A second, fixed handle lets two handle fields of one record differ. The target passed in
    // should not be 0x1F as well: with equal handles, two exchanged fields would go unseen.
    const Handle other(0x1F);
    std::vector<Case> out;
    // 255, 65280 and 16711680 are 0x0000FF, 0x00FF00 and 0xFF0000. Each fills a different byte, so
    // exchanged fields change the result.
    out.push_back({"GRADIENT_BACKGROUND", c::GradientBackground{1, 255, 65280, 16711680, 0.5, 0.25, 1.5}});
    out.push_back({"GROUND_PLANE_BACKGROUND", c::GroundPlaneBackground{1, 2, 3, 4, 5, 6, 7}});
    // The name is the class the record is read with, and it need not resemble the type holding the
    // values: here it goes with an IblBackground.
    out.push_back({"RAPIDRTRENDERENVIRONMENT", c::IblBackground{2, true, "sky.hdr", 0.75, true, target}});
    out.push_back({"IMAGE_BACKGROUND", c::ImageBackground{1, "back.png", true, false, true, {0.5, -1}, {2, 3}}});
    out.push_back({"SKYLIGHT_BACKGROUND", c::SkyBackground{1, target}});
    // As a signed 32-bit number this is 0xFF000000, so just the top byte is filled and the sign
    // has to survive.
    out.push_back({"SOLID_BACKGROUND", c::SolidBackground{1, -16777216}});

    c::SunStudy study;
    // Output type 0 is the layout that carries the subset flag and both sheet names, which is why
    // they are filled in below. Changing the type alone would leave values set that the record
    // does not hold.
    study.class_version = 3, study.name = "Winter", study.description = "shadows", study.output_type = 0;
    study.use_subset = true, study.sheet_set_name = "Set", study.sheet_subset_name = "Sub";
    study.dates = {{2461000, 3600000}, {2461001, 0}};
    // The three range numbers are in the record because this flag is set. Without it they would
    // have to stay at their defaults for the value to read back equal.
    study.select_range_of_dates = true;
    study.range_start_time = 28800, study.range_end_time = 61200, study.range_interval = 3600;
    study.hours = {true, false, true};
    study.shade_plot_type = 1, study.viewports_per_page = 4, study.viewport_rows = 2, study.viewport_columns = 2;
    study.spacing = 0.125, study.lock_viewports = true;
    study.page_setup_wizard = target, study.view = other, study.visual_style = target, study.text_style = other;
    out.push_back({"SUNSTUDY", study});
    // Another output type writes neither the subset flag nor the sheet
    // names, and no range when its flag is clear.
    c::SunStudy plain;
    // Fields this layout leaves out keep their defaults, since a value set here would have no
    // place in the record and could not come back. The hours list has one entry against three
    // above, so its length must come from the record.
    plain.output_type = 2, plain.select_dates_from_calendar = true, plain.hours = {false};
    out.push_back({"SUNSTUDY", plain});

    out.push_back({"LIGHTLIST", c::LightList{1, {{target, "Spot A"}, {other, "Point B"}}}});
    out.push_back({"SECTION_MANAGER", c::SectionManager{true, {target, other}}});

    c::SectionGeometrySettings geometry;
    geometry.geometry_type = 2, geometry.geometry_flags = 5, geometry.geometry_value = 7;
    geometry.color = Color::index(3), geometry.layer = "Cut", geometry.linetype = "Dashed";
    geometry.linetype_scale = 2, geometry.plot_style = "Normal", geometry.line_weight = 35;
    geometry.face_transparency = 10, geometry.edge_transparency = 20, geometry.hatch_pattern_type = 1;
    geometry.hatch_pattern_name = "ANSI31", geometry.hatch_angle = 0.5, geometry.hatch_scale = 3;
    geometry.hatch_spacing = 0.25;
    // The braces fill the type by position, so a field added in its middle shifts the values
    // behind it. The same geometry is used twice to make a list of two, and the next line adds
    // default type settings after these, so a filled entry is followed by one with nothing set.
    c::SectionTypeSettings type_settings{1, 9, {target, other}, target, "cut.dwg", {geometry, geometry}};
    out.push_back({"SECTION_SETTINGS", c::SectionSettings{1, {type_settings, c::SectionTypeSettings{}}}});

    add_view_styles(out, target, other);

    out.push_back({"LAYERFILTER", c::LayerFilter{{"Walls", "Doors"}}});
    out.push_back({"ACDBPERSSUBENTMANAGER", c::PersistentSubentityManager{{1, 2, 3, 4, 5}, {7, 8}, {9}}});
    out.push_back({"PARTIAL_VIEWING_INDEX",
                   c::PartialViewingIndex{true, {{{0, 0, 0}, {1, 2, 3}, target}, {{-1, -1, 0}, {4, 4, 4}, other}}}});
    out.push_back({"GEOMAPIMAGE", c::GeoMapImage{2, {1.5, 2.5, 0.1}, {640, 480}, 7, true, 50, 60, 10}});
    out.push_back({"ACDBMOTIONPATH", c::MotionPath{1, target, other, target, 30, 15, true}});
    out.push_back({"ACDBCURVEPATH", c::CurvePath{1, target}});
    out.push_back({"ACDBPOINTPATH", c::PointPath{1, {3, 4, 5}}});
    // 0x100000000 is the first value past 32 bits and 0xFFFFFFFFFF fills 40 bits. Cut to 32 bits
    // they would come back as 0 and 0xFFFFFFFF.
    out.push_back({"TVDEVICEPROPERTIES",
                   c::TvDeviceProperties{4, 2, 7, {1, 0x100000000ull, 0xFFFFFFFFFFull}, -3, 0.5, 2.25}});
    out.push_back({"NAVISWORKSMODELDEF", c::NavisworksModelDefinition{1, "site.nwd", true, {0, 0, 0}, {9, 9, 3}, true}});
    // The loop bound has to match the number of names. For k = 2 the name is ACMESTATEMGR and the
    // values are 2 and 4. The sum k + 2 is an int after promotion, and braces refuse to narrow it,
    // hence the cast.
    for (std::uint8_t k = 0; k < 3; ++k) {
        static constexpr const char* kNames[] = {"ACMECOMMANDHISTORY", "ACMESCOPE", "ACMESTATEMGR"};
        out.push_back({kNames[k], c::ClassVersionOnly{k, static_cast<std::int16_t>(k + 2)}});
    }

    // This common part serves three records: as it stands, with predefined cleared for the mental
    // ray settings, and with class version 2 for the rapid ones. The changes are made on copies,
    // after the base is assigned.
    c::RenderSettings render{1, "Draft", true, false, true, true, "env.png", "quick", 3, true};
    out.push_back({"RENDERSETTINGS", render});
    c::MentalRayRenderSettings mental;
    mental.base = render, mental.base.predefined = false;
    mental.class_version = 2, mental.sampling_minimum = -1, mental.sampling_maximum = 2;
    mental.sampling_filter_type = 1, mental.filter_width = 3, mental.filter_height = 4;
    mental.sampling_contrast_color = {0.1, 0.2, 0.3, 0.4};
    mental.shadow_mode = 2, mental.ray_tracing_enabled = true, mental.ray_trace_depth_maximum = 6;
    mental.photons_per_sample = 500, mental.photon_radius = 1.5, mental.final_gathering_rays = 200;
    mental.final_gathering_radius_in_pixels = true, mental.light_luminance_scale = 1500;
    mental.diagnostic_bsp_mode = 1, mental.export_mi_enabled = true, mental.mi_file = "out.mi";
    mental.tile_size = 32, mental.tile_order = 2, mental.memory_limit = 1048, mental.shadow_sample_multiplier = 2;
    out.push_back({"MENTALRAYRENDERSETTINGS", mental});
    c::RapidRtRenderSettings rapid;
    rapid.base = render, rapid.base.class_version = 2;
    rapid.class_version = 1, rapid.render_target = 2, rapid.render_level = 3, rapid.render_time = 60;
    rapid.lighting_model = 1, rapid.filter_type = 2, rapid.filter_width = 1.5, rapid.filter_height = 2.5;
    out.push_back({"RAPIDRTRENDERSETTINGS", rapid});
    out.push_back({"RENDERENVIRONMENT",
                   c::RenderEnvironment{1, true, true, {10, 20, 30}, 0.1, 0.9, 5, 50, true, "fog.png"}});
    c::RenderEntry entry;
    entry.class_version = 1, entry.image_file = "r.png", entry.preset_name = "High", entry.view_name = "Front";
    entry.dimension_x = 800, entry.dimension_y = 600, entry.start_time = {2026, 12, 0, 20, 9, 30, 0};
    entry.end_time = {2026, 12, 0, 20, 9, 31, 5}, entry.render_time = 65.5, entry.memory_amount = 1024;
    entry.material_count = 3, entry.light_count = 2, entry.triangle_count = 10000, entry.display_index = 1;
    out.push_back({"RENDERENTRY", entry});
    out.push_back({"RENDERGLOBAL", c::RenderGlobal{1, 2, 1, true, "save.png", 1024, 768, true, false}});

    add_view_representations(out, target, other);

    // The first flag goes with the name: false for the plain name, true for the one ending in _EX,
    // both here and for the two reactors below. The type is the same either way, so a case with
    // the two out of step would describe the wrong record.
    out.push_back({"ACDBPOINTCLOUDDEF", c::PointCloudDefinition{false, 1, "scan.rcs", true, 0x1122334455667788ull,
                                                                 {-1, -2, -3}, {4, 5, 6}}});
    out.push_back({"ACDBPOINTCLOUDDEF_EX", c::PointCloudDefinition{true, 2, "scan.rcp", false, 12, {}, {1, 1, 1}}});
    out.push_back({"ACDBPOINTCLOUDDEF_REACTOR", c::PointCloudDefinitionReactor{false, 1}});
    out.push_back({"ACDBPOINTCLOUDDEF_REACTOR_EX", c::PointCloudDefinitionReactor{true, 2}});
    c::PointCloudColorMap map;
    map.class_version = 1, map.default_intensity_scheme = "Grey", map.default_elevation_scheme = "Rainbow";
    map.default_classification_scheme = "Classes";
    // The second ramp has no colours and an empty text, yet the classification ramps still follow
    // it, so its zero count has to be written and read.
    map.color_ramps = {{"Grey", 2, {{0, true}, {16777215, false}}, "t"}, {"Empty", 0, {}, ""}};
    map.classification_ramps = {{"Classes", 1, {{255, true}}, "c"}};
    out.push_back({"ACDBPOINTCLOUDCOLORMAP", map});

    c::DataTable table;
    // The row count is set by hand and has to agree with the columns: it is 2, and each of the
    // five columns holds two values. Another row needs a new count and one more value in every
    // column.
    table.class_version = 1, table.row_count = 2, table.name = "Parts";
    // A value has a member for each type, and the column's type number goes with the member
    // filled: 1 integer, 2 real, 3 text, 4 point, 5 handle. p2 is left untouched, so the second
    // point of column 4 is the default one.
    c::DataTableValue i1, i2, r1, r2, t1, t2, p1, p2, h1, h2;
    i1.integer = 4, i2.integer = -7, r1.real = 0.5, r2.real = 1e10, t1.text = "bolt", t2.text = "";
    p1.point = {1, 2, 3}, h1.handle = target, h2.handle = other;
    table.columns = {{1, "Count", {i1, i2}}, {2, "Mass", {r1, r2}}, {3, "Name", {t1, t2}},
                     {4, "At", {p1, p2}},    {5, "Ref", {h1, h2}}};
    out.push_back({"DATATABLE", table});
    c::DataLink link;
    link.data_adapter = "AcExcel", link.description = "parts", link.tooltip = "tip";
    link.connection_string = "parts.xlsx!Sheet1", link.option = 1, link.update_option = 2, link.value = 3;
    link.update_time = {2026, 12, 20, 0, 21, 50, 0, 1}, link.path_option = 1, link.update_status = "ok";
    link.custom_data = {{target, "ACEXCEL"}}, link.owned_object = other;
    out.push_back({"DATALINK", link});
    // Lists sit inside a list here: the first entry has two handle and name pairs, the second has
    // none, so an empty inner list ends the record.
    out.push_back({"CONTEXTDATAMANAGER",
                   c::ContextDataManager{target, {{other, {{target, "ACDB_ANNOTATIONSCALES"}, {other, "B"}}}, {target, {}}}}});
    return out;
}

}  // namespace plotwerk::io::dwg::testing
