/*
 * Plain value types for each class-backed object, ending in the ClassObjectData variant that holds
 * one of them at a time. The small structs for list items, leading blocks and nested parts come
 * before the object that contains them, and contain no lookups or checks: handles stay as stored
 * and counts are not compared with list lengths. Equality is memberwise everywhere, so two
 * variants are equal only when they hold the same alternative and its fields match. The one
 * computation is summary_of, which copies selected fields of a SectionViewStyle into a
 * SectionViewStyleSummary and derives flags from its bits.
 */
#pragma once
// The class-backed objects (backgrounds, sun, sun studies, light lists,
// section managers and settings, detail and section view styles, render
// settings, view representations, point clouds, data tables and links,
// layer filters, motion paths, map images, indexes and the other small
// ones) as one tagged value per object, filled alike from DWG records and
// from DXF groups. Numbers whose meaning the format does not show keep
// neutral names and are kept as read.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk::objects::class_object {

// This is the first alternative of ClassObjectData, so a default-constructed variant holds a
// zeroed gradient background. There is no empty alternative in that variant, so such a value
// cannot be told from a real gradient background whose fields are all zero.
struct GradientBackground {
    std::int32_t class_version = 0, color_top = 0, color_middle = 0, color_bottom = 0;
    double horizon = 0, height = 0, rotation = 0;
    // The defaulted comparison goes through the members in declaration order and stops at the
    // first difference. Doubles compare exactly, without tolerance: 0.1 + 0.2 does not equal 0.3,
    // and a NaN makes an object unequal even to its own copy. A new member joins the comparison by
    // itself, but its type needs an operator== or the comparison becomes deleted.
    friend bool operator==(const GradientBackground&, const GradientBackground&) = default;
};
struct GroundPlaneBackground {
    std::int32_t class_version = 0, color_sky_zenith = 0, color_sky_horizon = 0, color_underground_horizon = 0,
                 color_underground_azimuth = 0, color_near = 0, color_far = 0;
    friend bool operator==(const GroundPlaneBackground&, const GroundPlaneBackground&) = default;
};
struct IblBackground {
    std::int32_t class_version = 0;
    bool enabled = false;
    std::string image_file;
    double rotation = 0;
    bool display_image = false;
    // The other background is referred to by handle rather than nested, so code that needs its
    // values has to resolve the handle in the drawing itself.
    Handle secondary_background{};
    friend bool operator==(const IblBackground&, const IblBackground&) = default;
};
struct ImageBackground {
    std::int32_t class_version = 0;
    std::string image_file;
    bool fit_to_screen = false, maintain_aspect_ratio = false, use_tiling = false;
    // Both vectors start from their own default, so an untouched scale is not a scale of one
    // unless the filling code sets it.
    Vector2 offset{}, scale{};
    friend bool operator==(const ImageBackground&, const ImageBackground&) = default;
};
struct SkyBackground {
    std::int32_t class_version = 0;
    Handle sun{};
    friend bool operator==(const SkyBackground&, const SkyBackground&) = default;
};
struct SolidBackground {
    std::int32_t class_version = 0, color = 0;
    friend bool operator==(const SolidBackground&, const SolidBackground&) = default;
};
struct Sun {
    std::int32_t class_version = 0;
    bool is_on = false;
    // A color that is never filled in stays by-layer here, whereas the view styles further down
    // start their colors as by-block. The two defaults are different values, so they matter when a
    // source leaves the color out.
    Color color = Color::by_layer();
    double intensity = 0;
    bool has_shadows = false;
    std::int32_t julian_day = 0, time_ms = 0;
    bool daylight_saving = false;
    std::int32_t shadow_type = 0;
    std::int16_t shadow_map_size = 0;
    std::uint8_t shadow_softness = 0;
    friend bool operator==(const Sun&, const Sun&) = default;
};
struct SunStudyDate {
    std::int32_t julian_day = 0, time_ms = 0;
    friend bool operator==(const SunStudyDate&, const SunStudyDate&) = default;
};
// Dates can come from the list, as day and time pairs, or from the range fields. Both sets are
// stored side by side with their own switches, and nothing here clears one when the other is in
// use, so a reader of this value has to look at the switches.
struct SunStudy {
    std::int32_t class_version = 0;
    std::string name, description;
    std::int32_t output_type = 0;
    bool use_subset = false;
    std::string sheet_set_name, sheet_subset_name;
    bool select_dates_from_calendar = false;
    std::vector<SunStudyDate> dates;
    bool select_range_of_dates = false;
    std::int32_t range_start_time = 0, range_end_time = 0, range_interval = 0;
    // std::vector<bool> packs its elements, so indexing yields a proxy object and not a bool&.
    // Code that writes `auto h = hours[0]` holds a link into the vector, which dangles once the
    // vector is resized; naming the type bool makes a real copy.
    std::vector<bool> hours;
    std::int32_t shade_plot_type = 0, viewports_per_page = 0, viewport_rows = 0, viewport_columns = 0;
    double spacing = 0;
    bool lock_viewports = false, label_viewports = false;
    Handle page_setup_wizard{}, view{}, visual_style{}, text_style{};
    friend bool operator==(const SunStudy&, const SunStudy&) = default;
};
// The name is stored next to the handle and is compared too, so two entries for the same light
// with different names are unequal.
struct LightListEntry {
    Handle light{};
    std::string name;
    friend bool operator==(const LightListEntry&, const LightListEntry&) = default;
};
struct LightList {
    std::int32_t class_version = 0;
    std::vector<LightListEntry> lights;
    friend bool operator==(const LightList&, const LightList&) = default;
};
struct SectionManager {
    bool requires_full_update = false;
    // Order and repeated handles are kept, and equality depends on both: the lists {A, B} and {B,
    // A} differ.
    std::vector<Handle> sections;
    friend bool operator==(const SectionManager&, const SectionManager&) = default;
};
// The innermost of three levels: SectionSettings holds a list of SectionTypeSettings, and each of
// those holds a list of these.
struct SectionGeometrySettings {
    std::int32_t geometry_type = 0, geometry_flags = 0, geometry_value = 0;
    Color color = Color::by_layer();
    std::string layer, linetype;
    // The default is 0 and not the neutral factor 1, so a value that was never filled must not be
    // multiplied into a length as it stands. The same goes for hatch_scale below.
    double linetype_scale = 0;
    std::string plot_style;
    std::int32_t line_weight = 0;
    std::int16_t face_transparency = 0, edge_transparency = 0, hatch_pattern_type = 0;
    std::string hatch_pattern_name;
    double hatch_angle = 0, hatch_scale = 0, hatch_spacing = 0;
    friend bool operator==(const SectionGeometrySettings&, const SectionGeometrySettings&) = default;
};
struct SectionTypeSettings {
    // This is separate from the section_type of the enclosing SectionSettings. Nothing here links
    // the two numbers, so a change to one leaves the other as it was.
    std::int32_t section_type = 0, generation_flags = 0;
    std::vector<Handle> source_objects;
    Handle destination_object{};
    std::string destination_file;
    std::vector<SectionGeometrySettings> geometry_settings;
    friend bool operator==(const SectionTypeSettings&, const SectionTypeSettings&) = default;
};
struct SectionSettings {
    std::int32_t section_type = 0;
    std::vector<SectionTypeSettings> type_settings;
    friend bool operator==(const SectionSettings&, const SectionSettings&) = default;
};
// The leading block of both documentation view styles.
struct ModelDocViewStyle {
    // A style carries two versions, this one for the shared block and another in the style struct
    // itself. They are independent and both take part in equality.
    std::int16_t class_version = 0;
    std::string description;
    bool modified_for_recompute = false;
    std::string display_name;
    // DetailViewStyle and SectionViewStyle each declare a `flags` of their own as well. Since the
    // block is a member and not a base class, this one is reached as `style.base.flags` and the
    // other as `style.flags`; confusing them compiles without a warning.
    std::int32_t flags = 0;
    friend bool operator==(const ModelDocViewStyle&, const ModelDocViewStyle&) = default;
};
struct DetailViewStyle {
    // The shared block is held by composition, which keeps its fields apart from the style's own
    // even where the names agree. A function that handles the common part takes a
    // ModelDocViewStyle and is given `base`.
    ModelDocViewStyle base;
    std::int16_t class_version = 0;
    std::int32_t flags = 0;
    Handle identifier_style{};
    // Colors in both view styles start as by-block, so a source that leaves one out yields
    // by-block and not a zeroed color.
    Color identifier_color = Color::by_block();
    double identifier_height = 0;
    std::string identifier_exclude_characters;
    double identifier_offset = 0;
    std::uint8_t identifier_placement = 0;
    Handle arrow_symbol{};
    Color arrow_symbol_color = Color::by_block();
    double arrow_symbol_size = 0;
    Handle boundary_linetype{};
    std::int32_t boundary_line_weight = 0;
    Color boundary_line_color = Color::by_block();
    Handle view_label_text_style{};
    Color view_label_text_color = Color::by_block();
    double view_label_text_height = 0;
    std::int32_t view_label_attachment = 0;
    double view_label_offset = 0;
    std::int32_t view_label_alignment = 0;
    std::string view_label_pattern;
    Handle connection_linetype{};
    std::int32_t connection_line_weight = 0;
    Color connection_line_color = Color::by_block();
    Handle border_linetype{};
    std::int32_t border_line_weight = 0;
    Color border_line_color = Color::by_block();
    std::uint8_t model_display_mode = 0;
    friend bool operator==(const DetailViewStyle&, const DetailViewStyle&) = default;
};
struct SectionViewStyle {
    ModelDocViewStyle base;
    std::int16_t class_version = 0;
    // summary_of reads bits 1, 3 and 5 of this field, not of `base.flags`. The other bits remain
    // available only in the full style.
    std::int32_t flags = 0;
    Handle identifier_style{};
    Color identifier_color = Color::by_block();
    double identifier_height = 0;
    // Either handle may be null on its own. The summary records whether both are null together, so
    // a style with just a start symbol counts as having symbols.
    Handle arrow_start_symbol{}, arrow_end_symbol{};
    Color arrow_symbol_color = Color::by_block();
    double arrow_symbol_size = 0;
    std::string identifier_exclude_characters;
    double arrow_symbol_extension_length = 0;
    Handle plane_linetype{};
    std::int32_t plane_line_weight = 0;
    Color plane_line_color = Color::by_block();
    Handle bend_linetype{};
    std::int32_t bend_line_weight = 0;
    Color bend_line_color = Color::by_block();
    double bend_line_length = 0, end_line_length = 0;
    Handle view_label_text_style{};
    Color view_label_text_color = Color::by_block();
    double view_label_text_height = 0;
    std::int32_t view_label_attachment = 0;
    double view_label_offset = 0;
    std::int32_t view_label_alignment = 0;
    std::string view_label_pattern;
    Color hatch_color = Color::by_block(), hatch_background_color = Color::by_block();
    std::string hatch_pattern;
    double hatch_scale = 0;
    std::int32_t hatch_transparency = 0;
    bool flag_a = false, flag_b = false;
    // This and the next three fields belong with the identifier, arrow and end line values above
    // but are declared here, after the hatch fields. Positional initialization follows declaration
    // order, so moving them to their relatives would shift such initializers without necessarily
    // failing to compile.
    std::int32_t identifier_position = 0;
    double identifier_offset = 0;
    std::int32_t arrow_position = 0;
    double end_line_overshoot = 0;
    std::vector<double> hatch_angles;
    friend bool operator==(const SectionViewStyle&, const SectionViewStyle&) = default;
};
struct LayerFilter {
    // Names are kept as text and not as handles, so renaming a layer elsewhere does not change
    // this list. The comparison is by exact characters, including case, and by order.
    std::vector<std::string> layer_names;
    friend bool operator==(const LayerFilter&, const LayerFilter&) = default;
};
struct PersistentSubentityManager {
    // These are exactly five numbers addressed by position. As the array has a fixed size, a
    // shorter source would leave the remaining slots at 0, which looks the same as a stored 0.
    std::array<std::int32_t, 5> header_values{};
    std::vector<std::int32_t> ids_a, ids_b;
    friend bool operator==(const PersistentSubentityManager&, const PersistentSubentityManager&) = default;
};
struct PartialViewingIndexEntry {
    // The corners are kept as given, and nothing here sorts them into a minimum and a maximum.
    // Code that tests whether a point lies inside has to order each axis first.
    Vector3 first_corner{}, second_corner{};
    Handle object{};
    friend bool operator==(const PartialViewingIndexEntry&, const PartialViewingIndexEntry&) = default;
};
struct PartialViewingIndex {
    bool flag = false;
    std::vector<PartialViewingIndexEntry> entries;
    friend bool operator==(const PartialViewingIndex&, const PartialViewingIndex&) = default;
};
struct GeoMapImage {
    std::int32_t class_version = 0;
    Vector3 position{};
    Vector2 size{};
    std::int16_t display_flags = 0;
    bool clipping_enabled = false;
    std::uint8_t brightness = 0, contrast = 0, fade = 0;
    friend bool operator==(const GeoMapImage&, const GeoMapImage&) = default;
};
struct MotionPath {
    std::int32_t class_version = 0;
    Handle camera_path{}, target_path{}, view{};
    std::int16_t animation_steps = 0, animation_rate = 0;
    bool corner_deceleration = false;
    friend bool operator==(const MotionPath&, const MotionPath&) = default;
};
struct CurvePath {
    // The version is 32 bits wide here but 16 bits in PointPath below. Code that copies a version
    // between such kinds must allow for the narrowing: 70000 does not fit in the smaller type.
    std::int32_t class_version = 0;
    Handle curve{};
    friend bool operator==(const CurvePath&, const CurvePath&) = default;
};
struct PointPath {
    std::int16_t class_version = 0;
    Vector3 point{};
    friend bool operator==(const PointPath&, const PointPath&) = default;
};
struct TvDeviceProperties {
    std::int32_t class_version = 0;
    std::int16_t short_value = 0;
    std::int32_t value_a = 0;
    // The element type is unsigned and 64 bits wide, unlike the signed 32-bit values around it, so
    // values above 2147483647 survive here but would not fit in value_a or value_b.
    std::array<std::uint64_t, 3> values64{};
    std::int32_t value_b = 0;
    double double_a = 0, double_b = 0;
    friend bool operator==(const TvDeviceProperties&, const TvDeviceProperties&) = default;
};
struct NavisworksModelDefinition {
    std::int16_t class_version = 0;
    std::string path;
    bool status = false;
    // Two default corners describe a box collapsed to a single point and not a missing box. Code
    // that joins extents should therefore not treat an unfilled pair as neutral.
    Vector3 extents_minimum{}, extents_maximum{};
    bool host_visibility = false;
    friend bool operator==(const NavisworksModelDefinition&, const NavisworksModelDefinition&) = default;
};
// The block the three render-settings kinds start with. The class version
// is kept so that one value means one thing whatever the file's version.
struct RenderSettings {
    // The plain render settings have this version only. The two kinds that embed the block add a
    // second one of their own, so a check on `class_version` has to say which of the two it means.
    std::int32_t class_version = 0;
    std::string name;
    bool fog_enabled = false, fog_background_enabled = false, backfaces_enabled = false;
    bool environment_image_enabled = false;
    std::string environment_image_file, description;
    std::int32_t display_index = 0;
    bool predefined = false;
    friend bool operator==(const RenderSettings&, const RenderSettings&) = default;
};
struct MentalRayRenderSettings {
    // Composition means that a variant holding this kind does not match a query for
    // RenderSettings: std::get_if<RenderSettings> returns null for it. Code that wants the common
    // fields of all three kinds has to handle each alternative and pass on `base`.
    RenderSettings base;
    std::int32_t class_version = 0, sampling_minimum = 0, sampling_maximum = 0;
    std::int16_t sampling_filter_type = 0;
    double filter_width = 0, filter_height = 0;
    std::array<double, 4> sampling_contrast_color{};
    std::int16_t shadow_mode = 0;
    bool shadow_maps_enabled = false, ray_tracing_enabled = false;
    std::int32_t ray_trace_depth_reflection = 0, ray_trace_depth_refraction = 0, ray_trace_depth_maximum = 0;
    bool global_illumination_enabled = false;
    std::int32_t photons_per_sample = 0;
    bool photon_radius_enabled = false;
    double photon_radius = 0;
    std::int32_t photons_per_light = 0, photon_depth_reflection = 0, photon_depth_refraction = 0;
    std::int32_t photon_depth_maximum = 0;
    bool final_gathering_enabled = false;
    std::int32_t final_gathering_rays = 0;
    // Each radius limit has its own switch, while the in-pixels switch below is a single one. The
    // numbers stay stored even when a switch is off, so a limit should be read together with its
    // switch.
    bool final_gathering_radius_minimum_enabled = false, final_gathering_radius_maximum_enabled = false;
    bool final_gathering_radius_in_pixels = false;
    double final_gathering_radius_minimum = 0, final_gathering_radius_maximum = 0, light_luminance_scale = 0;
    std::int16_t diagnostic_mode = 0, diagnostic_grid_mode = 0;
    double diagnostic_grid_size = 0;
    std::int16_t diagnostic_photon_mode = 0, diagnostic_bsp_mode = 0;
    bool export_mi_enabled = false;
    std::string mi_file;
    std::int32_t tile_size = 0;
    std::int16_t tile_order = 0;
    std::int32_t memory_limit = 0;
    bool energy_conservation_enabled = false;
    double shadow_sample_multiplier = 0;
    friend bool operator==(const MentalRayRenderSettings&, const MentalRayRenderSettings&) = default;
};
struct RapidRtRenderSettings {
    RenderSettings base;  // its `predefined` is read last
    std::int32_t class_version = 0, render_target = 0, render_level = 0, render_time = 0, lighting_model = 0;
    std::int32_t filter_type = 0;
    double filter_width = 0, filter_height = 0;
    friend bool operator==(const RapidRtRenderSettings&, const RapidRtRenderSettings&) = default;
};
struct RenderEnvironment {
    std::int32_t class_version = 0;
    bool fog_enabled = false, fog_background_enabled = false;
    // Three separate bytes and not a Color, so by-layer or by-block cannot be expressed here, and
    // the default is three zero bytes.
    std::array<std::uint8_t, 3> fog_color{};
    double fog_density_near = 0, fog_density_far = 0, fog_distance_near = 0, fog_distance_far = 0;
    bool environment_image_enabled = false;
    std::string environment_image_file;
    friend bool operator==(const RenderEnvironment&, const RenderEnvironment&) = default;
};
struct RenderEntry {
    std::int32_t class_version = 0;
    std::string image_file, preset_name, view_name;
    std::int32_t dimension_x = 0, dimension_y = 0;
    // Each time is a fixed run of seven 16-bit parts and is not combined into one number. A
    // difference between the two, such as an elapsed time, has to be worked out from the parts.
    std::array<std::int16_t, 7> start_time{}, end_time{};
    double render_time = 0;
    std::int32_t memory_amount = 0, material_count = 0, light_count = 0, triangle_count = 0, display_index = 0;
    friend bool operator==(const RenderEntry&, const RenderEntry&) = default;
};
struct RenderGlobal {
    std::int32_t class_version = 0, procedure = 0, destination = 0;
    bool save_enabled = false;
    std::string save_file;
    std::int32_t image_width = 0, image_height = 0;
    bool predefined_presets_first = false, high_info_level = false;
    friend bool operator==(const RenderGlobal&, const RenderGlobal&) = default;
};

// data4 holds its eight bytes with the first one read lowest.
struct ViewRepGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    // Bytes read as 01 02 03 04 05 06 07 08 become 0x0807060504030201. To get them back in file
    // order, take the low byte first: `data4 & 0xFF` gives 01, and `(data4 >> 56) & 0xFF` gives
    // 08. Printing the number directly in hexadecimal would show the bytes reversed.
    std::uint64_t data4 = 0;
    friend bool operator==(const ViewRepGuid&, const ViewRepGuid&) = default;
};
struct ViewRepSketchReference {
    Handle handle{};
    bool flag = false;
    friend bool operator==(const ViewRepSketchReference&, const ViewRepSketchReference&) = default;
};
// Three points and four values (kind 11).
struct ViewRepSketchTriangle {
    Vector3 point_a{}, point_b{}, point_c{};
    std::array<double, 4> values{};
    friend bool operator==(const ViewRepSketchTriangle&, const ViewRepSketchTriangle&) = default;
};
// Kinds 19 and 23.
struct ViewRepSketchSegment {
    // The kind is stored because 19 and 23 share this form and would otherwise be
    // indistinguishable. The triangle (11) and the lists (42) need no such field, as the
    // alternative held in ViewRepSketchGeometry already tells them apart.
    std::int32_t kind = 0;
    Vector3 start{}, end{};
    friend bool operator==(const ViewRepSketchSegment&, const ViewRepSketchSegment&) = default;
};
// The count itself is not stored: it is items.size(), so a writer derives it and the two cannot
// disagree. A list with no items still carries value_a and value_b, and they still count in
// equality. T needs an operator== for the comparison to be usable, as double and Vector3 do in
// ViewRepSketchLists.
template <typename T>
struct ViewRepCountedList {
    std::int32_t value_a = 0, value_b = 0;  // the two values after the count
    std::vector<T> items;
    friend bool operator==(const ViewRepCountedList&, const ViewRepCountedList&) = default;
};
// Kind 42.
struct ViewRepSketchLists {
    bool flag_a = false, flag_b = false;
    std::int16_t short_value = 0;
    double value = 0;
    ViewRepCountedList<double> list_a, list_b;
    ViewRepCountedList<Vector3> points;
    friend bool operator==(const ViewRepSketchLists&, const ViewRepSketchLists&) = default;
};
using ViewRepSketchGeometry =
    std::variant<std::monostate, ViewRepSketchTriangle, ViewRepSketchSegment, ViewRepSketchLists>;
struct ViewRepSketch {
    std::int32_t value_a = 0, value_b = 0;
    std::vector<ViewRepSketchReference> references;
    std::int32_t value_c = 0;
    bool flag_a = false;
    // A new sketch holds std::monostate, meaning no geometry. Code that visits this has to handle
    // that case, since std::get on an alternative that is not held throws std::bad_variant_access.
    ViewRepSketchGeometry geometry;
    bool flag_b = false;
    friend bool operator==(const ViewRepSketch&, const ViewRepSketch&) = default;
};
struct ViewRepObjectPath {
    std::string name;
    std::vector<Handle> handles;
    friend bool operator==(const ViewRepObjectPath&, const ViewRepObjectPath&) = default;
};
// The two bytes are part of the entry's identity: the same handle with different bytes is a
// different entry.
struct ViewRepBlockPathEntry {
    std::uint8_t byte_a = 0, byte_b = 0;
    Handle handle{};
    friend bool operator==(const ViewRepBlockPathEntry&, const ViewRepBlockPathEntry&) = default;
};
struct ViewRepBlockPath {
    std::string name;
    std::int32_t value = 0;
    std::vector<ViewRepBlockPathEntry> entries;
    friend bool operator==(const ViewRepBlockPath&, const ViewRepBlockPath&) = default;
};
struct ViewRep {
    std::array<std::int32_t, 5> header_values{};
    std::string name;
    std::int32_t value_a = 0, value_b = 0;
    std::string description;
    std::uint64_t id_a = 0;
    bool flag_a = false;
    std::int32_t value_c = 0;
    std::uint64_t id_b = 0;
    ViewRepGuid guid;
    std::uint8_t byte_value = 0;
    // The default is sixteen zeros and not an identity matrix, so applying an unfilled transform
    // would not leave points where they are. ViewRepModelSpaceSource has an array with the same
    // default.
    std::array<double, 16> transform{};
    std::int32_t value_d = 0;
    std::uint64_t id_c = 0;
    std::int32_t value_e = 0, value_f = 0;
    std::vector<ViewRepSketch> sketches;
    // Seven handles addressed by position. The single handles that follow are lettered from h, the
    // eighth letter, so the array takes the place of a to g.
    std::array<Handle, 7> handles{};
    Vector2 point{};
    double scale = 0;
    Handle handle_h{};
    bool flag_b = false;
    std::int16_t short_value = 0;
    Handle handle_i{}, handle_j{};
    std::vector<ViewRepObjectPath> object_paths;
    std::int32_t value_g = 0;
    // Being optional keeps two cases apart: no handle at all, and a handle that is present but may
    // be null. The two compare unequal, so replacing this with a plain Handle would lose the
    // difference.
    std::optional<Handle> optional_handle;
    bool flag_c = false;
    Handle handle_k{};
    std::int32_t value_h = 0, value_i = 0;
    std::uint64_t id_d = 0;
    std::int32_t value_j = 0, value_k = 0;
    std::uint64_t id_e = 0;
    // An absent path is not the same as a present path with an empty name and no entries. Test
    // has_value() before using it, as dereferencing an empty optional is undefined behavior.
    std::optional<ViewRepBlockPath> block_path;
    Handle handle_l{};
    friend bool operator==(const ViewRep&, const ViewRep&) = default;
};
struct ViewRepSourceManager {
    bool flag = false;
    Handle source{};
    std::int32_t value = 0;
    friend bool operator==(const ViewRepSourceManager&, const ViewRepSourceManager&) = default;
};
struct ViewRepStandard {
    std::array<std::int32_t, 6> values{};
    friend bool operator==(const ViewRepStandard&, const ViewRepStandard&) = default;
};
// The struct has no fields, so two of them are always equal. The information lies in which
// alternative the variant holds, which is why the type must remain distinct even though it is
// empty.
struct ViewRepOrientationDefinition {
    friend bool operator==(const ViewRepOrientationDefinition&, const ViewRepOrientationDefinition&) = default;
};
struct ViewRepOrientation {
    Vector3 first_point{}, second_point{}, direction{};
    friend bool operator==(const ViewRepOrientation&, const ViewRepOrientation&) = default;
};
struct ViewRepSectionDefinition {
    std::int32_t value_a = 0;
    double depth = 0;
    std::int32_t value_b = 0, value_c = 0;
    friend bool operator==(const ViewRepSectionDefinition&, const ViewRepSectionDefinition&) = default;
};
struct ViewRepModelSpaceSource {
    bool flag = false;
    // Unlike the five header values of ViewRep, this run has six numbers, as does ViewRepStandard.
    // The array sizes are part of the types, so one cannot be assigned to the other by mistake.
    std::array<std::int32_t, 6> values{};
    std::array<double, 16> transform{};
    std::int32_t value_a = 0, value_b = 0;
    Handle source_handle{};
    ViewRepGuid guid;
    Handle handle_a{}, handle_b{};
    std::int32_t value_c = 0, value_d = 0;
    Handle handle_c{};
    friend bool operator==(const ViewRepModelSpaceSource&, const ViewRepModelSpaceSource&) = default;
};
struct ViewRepModelSpaceViewSelectionSet {
    std::int32_t value = 0;
    std::vector<Handle> entities;
    friend bool operator==(const ViewRepModelSpaceViewSelectionSet&,
                           const ViewRepModelSpaceViewSelectionSet&) = default;
};

// The plain and the extended definition (and reactor) share their values;
// `extended` keeps the class apart for writing back.
struct PointCloudDefinition {
    // The flag takes part in equality, so a plain and an extended definition with the same values
    // are unequal. Copying the other fields into a new definition without it would turn an
    // extended one into a plain one.
    bool extended = false;
    std::int32_t class_version = 0;
    std::string source_file;
    bool flag = false;
    std::uint64_t point_count = 0;
    Vector3 extents_minimum{}, extents_maximum{};
    friend bool operator==(const PointCloudDefinition&, const PointCloudDefinition&) = default;
};
struct PointCloudDefinitionReactor {
    bool extended = false;
    std::int32_t class_version = 0;
    friend bool operator==(const PointCloudDefinitionReactor&, const PointCloudDefinitionReactor&) = default;
};
struct PointCloudRampColor {
    std::int32_t color = 0;
    bool flag = false;
    friend bool operator==(const PointCloudRampColor&, const PointCloudRampColor&) = default;
};
struct PointCloudColorRamp {
    std::string name;
    std::int16_t short_value = 0;
    std::vector<PointCloudRampColor> colors;
    std::string text;
    friend bool operator==(const PointCloudColorRamp&, const PointCloudColorRamp&) = default;
};
struct PointCloudColorMap {
    std::int16_t class_version = 0;
    std::string default_intensity_scheme, default_elevation_scheme, default_classification_scheme;
    // Both lists use the same element type, so swapping them compiles. Only the member name says
    // which role a ramp has.
    std::vector<PointCloudColorRamp> color_ramps, classification_ramps;
    friend bool operator==(const PointCloudColorMap&, const PointCloudColorMap&) = default;
};

// One cell; only the slot of its column's kind is filled (1 integer,
// 2 real, 3 text, 4 point, 5 handle).
struct DataTableValue {
    // A cell does not know its own kind; that is in DataTableColumn. With kind 3 only `text` means
    // anything, and `integer` stays 0 without being a stored number. Equality still compares every
    // slot, so a leftover value in an unused slot makes two otherwise equal cells differ.
    std::int32_t integer = 0;
    double real = 0;
    std::string text;
    Vector3 point{};
    Handle handle{};
    friend bool operator==(const DataTableValue&, const DataTableValue&) = default;
};
struct DataTableColumn {
    // The default 0 is none of the five kinds, so a column whose kind was never set selects no
    // slot in its cells.
    std::int32_t kind = 0;
    std::string name;
    std::vector<DataTableValue> values;
    friend bool operator==(const DataTableColumn&, const DataTableColumn&) = default;
};
struct DataTable {
    std::int16_t class_version = 0;
    // Stored on its own and not derived from the columns. Nothing here ensures that each column
    // has this many values, so check `values.size()` before indexing a column by row. The number
    // of columns, in contrast, is just columns.size().
    std::int32_t row_count = 0;
    std::string name;
    std::vector<DataTableColumn> columns;
    friend bool operator==(const DataTable&, const DataTable&) = default;
};
struct DataLinkCustomData {
    Handle handle{};
    std::string key;
    friend bool operator==(const DataLinkCustomData&, const DataLinkCustomData&) = default;
};
struct DataLink {
    std::string data_adapter, description, tooltip, connection_string;
    std::int32_t option = 0, update_option = 0, value = 0;
    // Eight 16-bit parts, one more than the times in RenderEntry, so the two array types are not
    // interchangeable.
    std::array<std::int16_t, 8> update_time{};
    std::int32_t path_option = 0;
    std::string update_status;
    std::vector<DataLinkCustomData> custom_data;
    Handle owned_object{};
    friend bool operator==(const DataLink&, const DataLink&) = default;
};
struct ContextDataEntry {
    Handle object{};
    std::string name;
    friend bool operator==(const ContextDataEntry&, const ContextDataEntry&) = default;
};
// The middle level of the manager's tree: a manager lists sub-managers, and each of these lists
// entries. Each level keeps a handle next to its nested values, so a change to the nested data
// does not touch the object that the handle refers to.
struct ContextDataSubManager {
    Handle handle{};
    std::vector<ContextDataEntry> entries;
    friend bool operator==(const ContextDataSubManager&, const ContextDataSubManager&) = default;
};
struct ContextDataManager {
    Handle handle{};
    std::vector<ContextDataSubManager> sub_managers;
    friend bool operator==(const ContextDataManager&, const ContextDataManager&) = default;
};
// The project's bytes as the compound-file codec decodes them (kept raw
// when they are not a compound file).
struct VbaProject {
    compound::StructuredStoragePayload payload;
    friend bool operator==(const VbaProject&, const VbaProject&) = default;
};
// ACMECOMMANDHISTORY, ACMESCOPE and ACMESTATEMGR: a class version only.
struct ClassVersionOnly {
    // One struct serves three object names, so the variant's alternative alone does not identify
    // the object. A value with kind 1 and one with kind 2 are unequal even when their versions
    // match, and writing the name back depends on this field.
    std::uint8_t kind = 0;  // 0, 1, 2 in that order
    std::int16_t class_version = 0;
    friend bool operator==(const ClassVersionOnly&, const ClassVersionOnly&) = default;
};
// SPATIAL_INDEX: the time stamp as a Julian day and the milliseconds of
// that day, the six extents values and the indexed entities. The binary
// index itself is not kept.
struct SpatialIndex {
    std::int32_t julian_day = 0, milliseconds = 0;
    std::array<double, 6> extents{};
    // Kept as a separate number and not tied to `entities`. Loop over the vector's own size, since
    // the two can differ.
    std::int32_t entity_count = 0;
    std::vector<Handle> entities;
    friend bool operator==(const SpatialIndex&, const SpatialIndex&) = default;
};
// CSACDOCUMENTOPTIONS: no values of its own are kept.
struct CsacDocumentOptions {
    friend bool operator==(const CsacDocumentOptions&, const CsacDocumentOptions&) = default;
};

}  // namespace plotwerk::objects::class_object

namespace plotwerk {

// The kinds in their fixed order (written as the DXF names that
// class_object_dxf_name gives).
using ClassObjectData = std::variant<
    objects::class_object::GradientBackground, objects::class_object::GroundPlaneBackground,
    objects::class_object::IblBackground, objects::class_object::ImageBackground,
    objects::class_object::SkyBackground, objects::class_object::SolidBackground, objects::class_object::Sun,
    objects::class_object::SunStudy, objects::class_object::LightList, objects::class_object::SectionManager,
    objects::class_object::SectionSettings, objects::class_object::DetailViewStyle,
    objects::class_object::SectionViewStyle, objects::class_object::LayerFilter,
    objects::class_object::PersistentSubentityManager, objects::class_object::PartialViewingIndex,
    objects::class_object::GeoMapImage, objects::class_object::MotionPath, objects::class_object::CurvePath,
    objects::class_object::PointPath, objects::class_object::TvDeviceProperties,
    objects::class_object::NavisworksModelDefinition, objects::class_object::ClassVersionOnly,
    objects::class_object::RenderSettings, objects::class_object::MentalRayRenderSettings,
    objects::class_object::RapidRtRenderSettings, objects::class_object::RenderEnvironment,
    objects::class_object::RenderEntry, objects::class_object::RenderGlobal, objects::class_object::ViewRep,
    objects::class_object::ViewRepSourceManager, objects::class_object::ViewRepStandard,
    objects::class_object::ViewRepOrientationDefinition, objects::class_object::ViewRepOrientation,
    objects::class_object::ViewRepSectionDefinition, objects::class_object::ViewRepModelSpaceSource,
    objects::class_object::ViewRepModelSpaceViewSelectionSet, objects::class_object::PointCloudDefinition,
    objects::class_object::PointCloudDefinitionReactor, objects::class_object::PointCloudColorMap,
    objects::class_object::DataTable, objects::class_object::DataLink, objects::class_object::ContextDataManager,
    objects::class_object::VbaProject, objects::class_object::SpatialIndex,
    objects::class_object::CsacDocumentOptions>;

// What the drawing keeps of a section view style: the arrow symbol size
// (a), its extension length (b), the identifier height (c) and offset (d),
// the end line length (e) and overshoot (f), the two arrow symbols, the
// identifier and arrow positions, bits 1, 3 and 5 of the style's flags, and
// whether both arrow symbols are null.
struct SectionViewStyleSummary {
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    Handle h1, h2;
    std::int32_t n1 = 0, n2 = 0;
    bool flag1 = false, flag3 = false, flag5 = false;
    // Computed once in summary_of and then stored. Changing h1 or h2 afterwards does not update
    // it, and a summary that was only default-constructed says false whatever its handles are.
    bool handles_null = false;
    friend bool operator==(const SectionViewStyleSummary&, const SectionViewStyleSummary&) = default;
};

// The summary of a style's values as they stand.
inline SectionViewStyleSummary summary_of(const objects::class_object::SectionViewStyle& s) {
    // The result is an independent snapshot: later edits to the style do not reach it, so it has
    // to be built again after the style changes.
    SectionViewStyleSummary out;
    out.a = s.arrow_symbol_size;
    out.b = s.arrow_symbol_extension_length;
    out.c = s.identifier_height;
    out.d = s.identifier_offset;
    out.e = s.end_line_length;
    out.f = s.end_line_overshoot;
    out.h1 = s.arrow_start_symbol;
    out.h2 = s.arrow_end_symbol;
    out.n1 = s.identifier_position;
    out.n2 = s.arrow_position;
    // The conversion to unsigned keeps the bit pattern, so a negative value can be tested like any
    // other: -1 becomes 0xFFFFFFFF and sets all three flags. Bits 1, 3 and 5 have the weights 2, 8
    // and 32, so 42 sets all three, 10 sets flag1 and flag3 only, and 1 sets none, since bit 0 is
    // not looked at.
    const auto flags = static_cast<std::uint32_t>(s.flags);
    out.flag1 = (flags & (1u << 1)) != 0;
    out.flag3 = (flags & (1u << 3)) != 0;
    out.flag5 = (flags & (1u << 5)) != 0;
    // This reads the handles copied above, so it must come after those two assignments; earlier it
    // would test the default handles of the new summary.
    out.handles_null = out.h1.is_null() && out.h2.is_null();
    return out;
}

}  // namespace plotwerk
