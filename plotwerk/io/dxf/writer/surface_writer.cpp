// The parts of the surface records after "AcDbSurface": the extruded,
// lofted, revolved, swept and NURBS data, with the profiles, cross
// sections, guides and paths the records carry as embedded DWG bodies.

#include <array>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/entity_groups.hpp"
#include "plotwerk/io/dxf/writer/acis_bodies.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/entities/embedded_records.hpp"
#include "plotwerk/record_tags.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Column by column: m0, m4, m8, m12, m1, ... of the row-by-row values.
DxfResult<void> write_matrix_columns(StickyWriter& w, std::int32_t code, const Matrix16& m) {
    for (std::size_t column = 0; column < 4; ++column)
        for (std::size_t row = 0; row < 4; ++row) w.write_double(code, m[row * 4 + column]);
    return w.status();
}

// The writing side of the surface group tables: a matrix column by column.
struct GroupPut : ValueWriter {
    StickyWriter& sticky;
    using ValueWriter::operator();
    DxfResult<void> operator()(std::int32_t code, const Matrix16& m) const {
        return write_matrix_columns(sticky, code, m);
    }
};

template <typename R, typename Table>
DxfResult<void> write_groups(StickyWriter& w, const R& record, const Table& table) {
    GroupPut io{{w}, w};
    group_table::walk(io, record, table);
    return w.status();
}

// The kinds a lofted surface may take over from the drawing for a handle
// it names: the curves and regions the embedded coding knows.
bool embeddable_kind(const EntityType& e) {
    return is_kind<Point, Line, Circle, Arc, Ellipse, LwPolyline, Spline, Ray, XLine, Region>(e);
}

const ModelerGeometry* modeler_geometry_of(const EntityType& e) {
    if (const auto* g = e.get_if<Solid3D>()) return g;
    if (const auto* g = e.get_if<Region>()) return g;
    if (const auto* g = e.get_if<Body>()) return g;
    return nullptr;
}

EmbeddedEntity drawing_entity(const CadDocument& doc, Handle h) {
    if (h.is_null()) return nullptr;
    auto it = doc.entity_index.find(h);
    if (it == doc.entity_index.end() || it->second >= doc.entities.size()) return nullptr;
    const SharedEntity& e = doc.entities[it->second];
    if (!e || !embeddable_kind(*e)) return nullptr;
    return e;
}

// The stored entities, or else every entity the handles name; nothing
// when any one of them is missing, so a list is never written in part.
std::vector<EmbeddedEntity> gathered(const CadDocument& doc, const std::vector<EmbeddedEntity>& stored,
                                     const std::vector<Handle>& handles) {
    if (!stored.empty()) return stored;
    std::vector<EmbeddedEntity> out;
    for (Handle h : handles) {
        EmbeddedEntity e = drawing_entity(doc, h);
        if (!e) return {};
        out.push_back(std::move(e));
    }
    return out;
}

DxfResult<void> write_encoded(StickyWriter& w, std::int32_t code, const embedded_records::Encoded& e,
                              bool exact_bits) {
    w.write_i32(code, static_cast<std::int32_t>(e.type_code));
    const std::uint64_t bits = exact_bits ? e.bit_count : std::uint64_t{e.bytes.size()} * 8;
    w.write_i32(90, static_cast<std::int32_t>(std::min<std::uint64_t>(bits, INT32_MAX)));
    return write_binary_chunks(w, 310, e.bytes);
}

}  // namespace

bool write_surface_profile(SectionWriter& s, std::int32_t code, const EmbeddedEntity& entity, bool exact_bits) {
    StickyWriter& w = s.encoder();
    if (!entity) return false;
    // Modeler data in the ACIS form goes out as it came: its number, 70
    // and its SAT text.
    if (const ModelerGeometry* g = modeler_geometry_of(*entity); g && g->acis_kind != 0) {
        w.write_i32(code, static_cast<std::int32_t>(g->acis_kind));
        w.write_i16(70, 1);
        write_acis_data(w, g->acis_data);
        return true;
    }
    auto e = embedded_records::encode(entity, s.version());
    if (!e) return false;
    write_encoded(w, code, *e, exact_bits);
    return true;
}

DxfResult<void> write_history_entity_dxf(SectionWriter& s, std::int32_t count_code, std::int32_t size_code,
                                         const SolidHistoryEntity* entity) {
    StickyWriter& w = s.encoder();
    if (entity && entity->acis && !entity->entity) {
        w.write_i32(count_code, static_cast<std::int32_t>(entity->type_code));
        w.write_i16(70, 1);
        return write_acis_data(w, *entity->acis);
    }
    std::optional<embedded_records::Encoded> e;
    if (entity) e = embedded_records::encode(*entity, s.version());
    if (!e) return w.write_i32(count_code, 0);
    w.write_i32(count_code, static_cast<std::int32_t>(e->type_code));
    w.write_i32(size_code, static_cast<std::int32_t>(std::min<std::uint64_t>(std::uint64_t{e->bytes.size()} * 8, INT32_MAX)));
    return write_binary_chunks(w, 310, e->bytes);
}

DxfResult<void> write_surface_sweep_options_dxf(StickyWriter& w, const SweepOptions& o) {
    return write_groups(w, o, entity_groups::kSweepOptions);
}

DxfResult<void> write_surface_data(SectionWriter& s, const Surface& surface) {
    StickyWriter& w = s.encoder();
    // A profile that is absent, or that the embedded coding cannot carry,
    // leaves the two zero counts a reader takes for "none".
    auto profile = [&](std::int32_t code, const EmbeddedEntity& e) {
        if (!write_surface_profile(s, code, e, false)) {
            w.write_i32(code, 0);
            w.write_i32(90, 0);
        }
    };
    return std::visit(
        [&](const auto& d) -> DxfResult<void> {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, ExtrudedSurfaceData>) {
                w.write_string(100, "AcDbExtrudedSurface");
                profile(90, d.profile);
                w.write_point3d(10, d.sweep_vector);
                write_matrix_columns(w, 40, d.extrusion_transform);
                return write_surface_sweep_options_dxf(w, d.sweep);
            } else if constexpr (std::is_same_v<T, LoftedSurfaceData>) {
                w.write_string(100, "AcDbLoftedSurface");
                write_matrix_columns(w, 40, d.loft_transform);
                const CadDocument& doc = s.document();
                const std::vector<EmbeddedEntity> sections = gathered(doc, d.cross_sections, d.cross_section_handles);
                const std::vector<EmbeddedEntity> guides = gathered(doc, d.guides, d.guide_handles);
                const EmbeddedEntity path = d.path ? d.path : drawing_entity(doc, d.path_handle);
                for (const EmbeddedEntity& e : sections) write_surface_profile(s, 90, e, true);
                for (const EmbeddedEntity& e : guides) write_surface_profile(s, 91, e, true);
                if (path) write_surface_profile(s, 92, path, true);
                return write_groups(w, d.options, entity_groups::kLoftOptions);
            } else if constexpr (std::is_same_v<T, RevolvedSurfaceData>) {
                w.write_string(100, "AcDbRevolvedSurface");
                if (!write_surface_profile(s, 90, d.profile, false)) {
                    w.write_i32(90, d.profile_id1);
                    w.write_i32(90, d.profile_id2);
                }
                return write_groups(w, d, entity_groups::kRevolved);
            } else if constexpr (std::is_same_v<T, SweptSurfaceData>) {
                w.write_string(100, "AcDbSweptSurface");
                if (d.leading_value) w.write_i32(90, *d.leading_value);
                profile(90, d.profile);
                if (!write_surface_profile(s, 91, d.path_profile, false)) {
                    w.write_i32(91, 0);
                    w.write_i32(90, 0);
                }
                write_matrix_columns(w, 40, d.sweep_entity_transform);
                write_matrix_columns(w, 41, d.path_entity_transform);
                return write_surface_sweep_options_dxf(w, d.sweep);
            } else if constexpr (std::is_same_v<T, NurbsSurfaceData>) {
                w.write_string(100, "AcDbNurbSurface");
                return write_groups(w, d, entity_groups::kNurbs);
            } else {
                if (surface.plane_value) {
                    w.write_string(100, "AcDbPlaneSurface");
                    w.write_i32(90, *surface.plane_value);
                }
                return w.status();
            }
        },
        surface.surface_data);
}

}  // namespace plotwerk::io::dxf::writer
