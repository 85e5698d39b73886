#include "rvt/ifc/mapping/field_readers.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace rvt::ifc::mapping {

namespace {

using K = InstanceField::Kind;

constexpr std::array<std::string_view, 8> kProfileSources{
    "partition_element_record_sketch_lines", "partition_landing_lines",
    "native_area_plan_topology",             "partition_room_solid_faces",
    "partition_room_solid_edges",            "partition_area_boundary_lines",
    "partition_room_solid_faces_resolved",   "partition_room_solid_faces_approximate",
};

std::optional<PlanPiece> piece_from_field(const InstanceField& value) {
    if (value.kind != K::List || value.list.size() != 2 || value.list[1].kind != K::List) return std::nullopt;
    auto outer = points_from_field(value.list[0]);
    if (!outer || outer->size() < 3) return std::nullopt;
    PlanPiece piece{std::move(*outer), {}};
    for (const auto& item : value.list[1].list)
        if (auto ring = points_from_field(item)) piece.inner.push_back(std::move(*ring));
    return piece;
}

}  // namespace

std::size_t PlanProfile::vertex_count() const {
    std::size_t n = outer.size();
    for (const auto& r : inner) n += r.size();
    for (const auto& p : pieces) {
        n += p.outer.size();
        for (const auto& r : p.inner) n += r.size();
    }
    return n;
}

double doubled_signed_area(const Ring& ring) {
    double s = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        s += a.x * b.y - a.y * b.x;
    }
    return s;
}

std::optional<Ring> points_from_field(const InstanceField& value) {
    if (value.kind != K::List) return std::nullopt;
    Ring ring;
    ring.reserve(value.list.size());
    for (const auto& item : value.list) {
        if (item.kind != K::List || item.list.size() != 2 || item.list[0].kind != K::Float ||
            item.list[1].kind != K::Float)
            return std::nullopt;
        ring.push_back({item.list[0].number, item.list[1].number});
    }
    return ring;
}

std::optional<PlanProfile> plan_profile_from_fields(Fields fields) {
    PlanProfile p;
    std::optional<Ring> outer;
    std::int64_t segment_count = 0;
    bool accepted = false;
    for (const auto& [name, v] : fields) {
        if (name == "m_plan_profile_outer") {
            outer = points_from_field(v);
        } else if (name == "m_plan_profile_inner") {
            if (v.kind != K::List) continue;
            p.inner.clear();
            for (const auto& item : v.list)
                if (auto r = points_from_field(item)) p.inner.push_back(std::move(*r));
        } else if (name == "m_plan_profile_pieces") {
            if (v.kind != K::List) continue;
            p.pieces.clear();
            for (const auto& item : v.list)
                if (auto piece = piece_from_field(item)) p.pieces.push_back(std::move(*piece));
        } else if (name == "m_plan_profile_segments") {
            if (v.kind != K::Integer) continue;
            const auto s = static_cast<std::int64_t>(v.value);
            segment_count = s < 0 ? 0 : s;
        } else if (name == "m_plan_profile_first_piece") {
            if (v.kind != K::Integer) continue;
            const auto s = static_cast<std::int64_t>(v.value);
            p.first_piece = s >= 0 ? std::optional<std::int64_t>(s) : std::nullopt;
        } else if (name == "m_plan_profile_void_openings") {
            if (v.kind != K::List) continue;
            p.void_openings.clear();
            for (const auto& item : v.list) {
                if (item.kind != K::List || item.list.size() != 3 || item.list[0].kind != K::Integer ||
                    item.list[1].kind != K::Integer)
                    continue;
                const auto piece = static_cast<std::int64_t>(item.list[0].value);
                if (piece < 0 || item.list[1].value > 0xFFFFFFFFull) continue;
                auto ring = points_from_field(item.list[2]);
                if (!ring || ring->size() < 3) continue;
                p.void_openings.push_back({std::move(*ring), piece, static_cast<std::uint32_t>(item.list[1].value)});
            }
        } else if (name == "m_plan_profile_source") {
            if (v.kind != K::Text) continue;
            accepted = false;
            for (const auto tag : kProfileSources)
                if (v.text == tag) accepted = true;
            if (accepted) p.source = v.text;
        }
    }
    if (!accepted || !outer || outer->size() < 3) return std::nullopt;
    p.outer = std::move(*outer);
    p.segment_count = static_cast<std::uint64_t>(segment_count);
    return p;
}

std::optional<std::vector<LayerBand>> layer_bands_from_field(const InstanceField& field) {
    if (field.kind != K::List || field.list.empty()) return std::nullopt;
    std::vector<LayerBand> bands;
    bands.reserve(field.list.size());
    for (const auto& item : field.list) {
        if (item.kind != K::List || item.list.size() < 3 || item.list[0].kind != K::Float ||
            item.list[1].kind != K::Integer || item.list[2].kind != K::Float)
            return std::nullopt;
        LayerBand b;
        b.width = item.list[0].number;
        if (item.list[1].value < (1ull << 32)) b.colour = static_cast<std::uint32_t>(item.list[1].value);
        b.transparency = item.list[2].number;
        if (item.list.size() == 4 && item.list[3].kind == K::Text) b.name = item.list[3].text;
        bands.push_back(std::move(b));
    }
    return bands;
}

std::optional<ElementLayers> element_layers_from_fields(Fields fields) {
    if (const auto* slab = first_named(fields, "m_slab_layers")) {
        if (auto bands = layer_bands_from_field(*slab)) return ElementLayers{std::move(*bands), 0.0, 0.0, true};
    }
    const auto* ex = first_named(fields, "m_wall_exterior_x");
    const auto* ey = first_named(fields, "m_wall_exterior_y");
    const auto* layers = first_named(fields, "m_wall_layers");
    if (!ex || !ey || !layers || ex->kind != K::Float || ey->kind != K::Float) return std::nullopt;
    auto bands = layer_bands_from_field(*layers);
    if (!bands) return std::nullopt;
    return ElementLayers{std::move(*bands), ex->number, ey->number, false};
}

std::optional<WallAxis> wall_axis_from_fields(Fields fields) {
    const auto sx = float_field(fields, "m_wall_axis_start_x");
    const auto sy = float_field(fields, "m_wall_axis_start_y");
    const auto ex = float_field(fields, "m_wall_axis_end_x");
    const auto ey = float_field(fields, "m_wall_axis_end_y");
    const auto t = float_field(fields, "m_wall_type_thickness");
    if (!sx || !sy || !ex || !ey || !t) return std::nullopt;
    WallAxis a;
    a.start = {*sx, *sy};
    a.end = {*ex, *ey};
    a.thickness = *t;
    a.start_trim = float_field(fields, "m_wall_join_start_reach");
    a.end_trim = float_field(fields, "m_wall_join_end_reach");
    a.exact = has_field(fields, "m_wall_axis_box_must_close");
    return a;
}

std::optional<WallArc> wall_arc_from_fields(Fields fields) {
    constexpr std::array<std::string_view, 10> kNames{
        "m_wall_arc_centre_x", "m_wall_arc_centre_y", "m_wall_arc_radius",   "m_wall_arc_start_angle",
        "m_wall_arc_end_angle", "m_wall_arc_x_axis_x", "m_wall_arc_x_axis_y", "m_wall_arc_y_axis_x",
        "m_wall_arc_y_axis_y", "m_wall_type_thickness"};
    const auto f = floats_named(fields, kNames);
    if (!f) return std::nullopt;
    const auto& v = *f;
    return WallArc{{v[0], v[1]}, v[2], v[3], v[4], {v[5], v[6]}, {v[7], v[8]}, v[9]};
}

std::optional<SlabTopPlane> slab_top_plane_from_fields(Fields fields) {
    for (const auto& [n, v] : fields) {
        if (n != "m_slab_top_plane") continue;
        if (auto abc = float_list(v, 3)) return SlabTopPlane{(*abc)[0], (*abc)[1], (*abc)[2]};
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> family_and_type(Fields fields) {
    const auto family = text_field(fields, "m_family_name");
    const auto type = text_field(fields, "m_type_name");
    if (!family || !type) return std::nullopt;
    return std::pair{std::string(*family), std::string(*type)};
}

}  // namespace rvt::ifc::mapping
