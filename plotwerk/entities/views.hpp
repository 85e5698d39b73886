/*
 * Holds the data of entities that show or frame other content, as plain structs whose member
 * initialisers describe a new entity. Members are public and set without checks, so the caller
 * keeps related ones in step, such as an image's clip vertices with its size. Raster images and
 * wipeouts extend one shared base, and the factories and the wipeout's constructor adjust its
 * defaults. Equality compares all members, so derived values and handles count as well as
 * geometry.
 */
#pragma once
// Viewport, raster image, wipeout, underlay, section symbol and view border.

#include <cstdint>
#include <string>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

// The 18 members match the 18 bits that from_bits reads, so a word taken through from_bits and
// to_bits comes back without its bits from 18 up. is_on and is_off are separate members and
// nothing here keeps them opposite: code that switches one must set the other too.
struct ViewportStatusFlags {
    bool perspective = false, front_clipping = false, back_clipping = false, ucs_follow = false;
    bool front_clip_not_at_eye = false, ucs_icon_visibility = false, ucs_icon_at_origin = false;
    bool fast_zoom = false, snap_mode = false, grid_mode = false, isometric_snap = false, hide_plot = false;
    bool iso_pair_top = false, iso_pair_right = false, zoom_locking = false, is_on = true;
    bool non_rectangular_clipping = false, is_off = false;

    // Bits 0 to 17 of the status word; higher bits are ignored.
    static ViewportStatusFlags from_bits(std::uint32_t bits) noexcept;
    std::uint32_t to_bits() const noexcept;
    friend bool operator==(const ViewportStatusFlags&, const ViewportStatusFlags&) = default;
};

struct Viewport {
    EntityCommon common;
    Vector3 center{};
    double width = 297, height = 210;
    std::int16_t viewport_id = 0;
    // Kept apart from the value because 0 is also the default of stored_status and cannot show by
    // itself whether a status was stored.
    bool has_stored_status = false;
    std::int16_t stored_status = 0;
    bool is_off_screen = false;
    ViewportStatusFlags status_flags{};
    bool grid_flags[4] = {false, false, false, false};
    Vector3 view_center{};
    Vector3 snap_base_point{};
    Vector3 snap_spacing{10, 10, 0};
    Vector3 grid_spacing{10, 10, 0};
    Vector3 view_direction{0, 0, 1};
    Vector3 view_target{};
    double lens_length = 50;
    double front_clip = 0, back_clip = 0;
    // Equal to the default height, so a new viewport shows its view at 210 / 210 = 1, in agreement
    // with custom_scale. The three are independent members: changing one does not update the
    // others.
    double view_height = 210;
    double snap_angle = 0, twist_angle = 0;
    std::int16_t circle_zoom_percent = 1000;
    std::vector<Handle> frozen_layers;
    Handle clip_boundary_handle{};
    std::string style_sheet;
    std::uint8_t render_mode = 0;
    bool ucs_at_origin = false;
    bool ucs_per_viewport = false;
    bool ucs_icon_visible = true;
    Vector3 ucs_origin{};
    Vector3 ucs_x_axis{1, 0, 0};
    Vector3 ucs_y_axis{0, 1, 0};
    double elevation = 0;
    std::int16_t ucs_ortho_type = 0;
    Handle named_ucs_handle{}, base_ucs_handle{};
    Handle background_handle{}, visual_style_handle{}, shade_plot_handle{}, sun_handle{};
    std::int16_t grid_major = 5;
    std::int16_t shade_plot_mode = 0;
    bool default_lighting_on = true;
    std::int16_t default_lighting_type = 1;
    double brightness = 0, contrast = 0;
    Color ambient_color = Color::by_block();
    double custom_scale = 1.0;
    static Viewport make() { return {}; }
    friend bool operator==(const Viewport&, const Viewport&) = default;
};

// The fields that raster images and wipeouts share.
struct ImageFields {
    EntityCommon common;
    std::optional<Handle> image_definition_handle;
    std::optional<Handle> definition_reactor_handle;
    // In pixel coordinates, where whole numbers are pixel centres, so the edges lie half a pixel
    // outside. A rectangular boundary needs only two opposite corners, and these defaults enclose
    // the single pixel of the default image_size.
    std::vector<Vector2> clip_vertices{{-0.5, -0.5}, {0.5, 0.5}};
    std::uint16_t clip_boundary_type = 1;  // 1 rectangular, 2 polygonal
    bool clip_inverted = false;
    Vector3 insertion_point{};
    Vector3 u_vector{1, 0, 0};  // one pixel along a row
    Vector3 v_vector{0, 1, 0};  // one pixel along a column
    // Counted in pixels. The size in the drawing comes from multiplying by the vectors: 640 pixels
    // with a u_vector of length 0.5 span 320 units.
    Vector2 image_size{1, 1};
    std::int32_t class_version = 0;
    std::uint16_t display_flags = 5;
    bool clipping_enabled = false;
    std::uint8_t brightness = 50, contrast = 50, fade = 0;
    friend bool operator==(const ImageFields&, const ImageFields&) = default;
};

struct RasterImage : ImageFields {
    std::string file_path;

    // Width and height are pixel counts. For 640 by 480 the clip corners become (-0.5, -0.5) and
    // (639.5, 479.5), which is the whole image, and as the pixel vectors keep length 1 it covers
    // 640 by 480 drawing units. The definition handles stay empty.
    static RasterImage make(std::string file_path, Vector3 insertion_point, double width, double height) {
        RasterImage r;
        r.file_path = std::move(file_path);
        r.insertion_point = insertion_point;
        r.image_size = {width, height};
        r.clip_vertices = {{-0.5, -0.5}, {width - 0.5, height - 0.5}};
        return r;
    }
    friend bool operator==(const RasterImage&, const RasterImage&) = default;
};

struct Wipeout : ImageFields {
    // The base's initialisers suit a raster image, so the differing defaults are assigned here,
    // after the base is built. The display flags gain bit 2 over the base's 5, and make() gets
    // both values because its empty braces run this constructor.
    Wipeout() {
        display_flags = 7;
        clipping_enabled = true;
    }
    static Wipeout make() { return {}; }
    // A polygonal wipeout over the points (fewer than 3 give the default).
    static Wipeout polygonal(const std::vector<Vector2>& points, double elevation);
    friend bool operator==(const Wipeout&, const Wipeout&) = default;
};

enum class UnderlayKind : std::uint8_t { Pdf = 0, Dwf = 1, Dgn = 2 };

struct Underlay {
    EntityCommon common;
    UnderlayKind kind = UnderlayKind::Pdf;
    Handle definition_handle{};
    Vector3 insertion_point{};
    Vector3 scale{1, 1, 1};
    double rotation = 0;
    Vector3 normal{0, 0, 1};
    // The default is on and unclipped. Adding clipping to it gives 3.
    std::uint8_t flags = 2;  // 1 clipping, 2 on, 4 monochrome, 8 adjusted for background
    bool clip_inverted = false;
    std::uint8_t contrast = 100, fade = 0;
    // In the underlay's own coordinates, before scale and rotation. With scale 2, no rotation, the
    // default normal and insertion point (10, 0, 0), the vertex (1, 1) lands at (12, 2, 0) in
    // world_clip_boundary.
    std::vector<Vector2> clip_vertices;

    static Underlay make(UnderlayKind kind) {
        Underlay u;
        u.kind = kind;
        return u;
    }
    // The clip vertices scaled, rotated, placed in the normal's plane and
    // moved to the insertion point.
    std::vector<Vector3> world_clip_boundary() const;
    friend bool operator==(const Underlay&, const Underlay&) = default;
};

struct SectionSymbolPoint {
    std::string label;
    Vector3 position{};
    double value = 0;
    Vector3 second_point{};
    std::uint8_t flags = 0;
    friend bool operator==(const SectionSymbolPoint&, const SectionSymbolPoint&) = default;
};

struct SectionSymbol {
    EntityCommon common;
    std::int16_t symbol_flags[2] = {0, 0};
    Handle hard_reference{};
    double scale = 1.0;
    Handle soft_reference{};
    std::int16_t section_flags = 0;
    std::int32_t section_values[3] = {0, 0, 0};
    std::vector<SectionSymbolPoint> points;
    // This label and the end points and values below repeat what the points hold. Call
    // sync_display_fields after editing the points, or these keep their former values and also
    // make equality fail.
    std::string label;
    Vector2 start_point{}, end_point{};
    double start_value = 0, end_value = 0;
    static SectionSymbol make() { return {}; }
    // Sets the derived label, end points and values from the points.
    void sync_display_fields();
    friend bool operator==(const SectionSymbol&, const SectionSymbol&) = default;
};

struct ViewBorder {
    EntityCommon common;
    std::int16_t flags = 0;
    Vector2 first_corner{}, second_corner{};
    Handle soft_reference{};
    // Group 40 four times: the view's scale, the planar point (x, y) and
    // the rotation (radians).
    double values[4] = {1, 0, 0, 0};
    // Indices into values, in the order the group 40 entries come, so they must not be renumbered
    // apart from that order.
    static constexpr std::size_t kScale = 0, kPointX = 1, kPointY = 2, kRotation = 3;
    Handle hard_reference{};
    static ViewBorder make() { return {}; }
    friend bool operator==(const ViewBorder&, const ViewBorder&) = default;
};

}  // namespace plotwerk
