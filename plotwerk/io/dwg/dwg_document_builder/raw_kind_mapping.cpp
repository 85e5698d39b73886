// Pass 2, the kinds whose records once stayed raw: the surfaces, whose
// profile, path, cross-section and guide curves are decoded by the embedded
// entity codec, and lights.

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/surfaces.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace ent = object_reader::entities;
namespace tc = type_code;

using entity_kinds::vec;

// The internal codes of the surface classes and their kinds.
std::optional<SurfaceKind> surface_kind(std::int16_t type) {
    switch (type) {
    case tc::kNurbSurface: return SurfaceKind::Nurbs;
    case tc::kSweptSurface: return SurfaceKind::Swept;
    case tc::kRevolvedSurface: return SurfaceKind::Revolved;
    case tc::kLoftedSurface: return SurfaceKind::Lofted;
    case tc::kExtrudedSurface: return SurfaceKind::Extruded;
    case tc::kPlaneSurface: return SurfaceKind::Plane;
    case tc::kSurface: return SurfaceKind::Generic;
    default: return std::nullopt;
    }
}

// A curve held as modeler data (codes 15 and 16) keeps its data and its
// code, so that it goes back out in the same form.
EmbeddedEntity entity_of(const ent::SurfaceEmbeddedEntity& e) {
    if (!e.acis) return e.entity;
    Solid3D s = Solid3D::make();
    s.acis_data = *e.acis;
    s.acis_kind = e.entity_code;
    return std::make_shared<const EntityType>(std::move(s));
}
EmbeddedEntity entity_of(const std::optional<ent::SurfaceEmbeddedEntity>& e) { return e ? entity_of(*e) : nullptr; }
std::vector<EmbeddedEntity> entities_of(const std::vector<ent::SurfaceEmbeddedEntity>& list) {
    std::vector<EmbeddedEntity> out;
    out.reserve(list.size());
    for (const ent::SurfaceEmbeddedEntity& e : list) out.push_back(entity_of(e));
    return out;
}

// Each embedded entity of a surface record in the model's form.
struct EntityToModel {
    void operator()(EmbeddedEntity& m, const std::optional<ent::SurfaceEmbeddedEntity>& d) const {
        m = entity_of(d);
    }
    void operator()(std::vector<EmbeddedEntity>& m, const std::vector<ent::SurfaceEmbeddedEntity>& d) const {
        m = entities_of(d);
    }
};

template <typename Data, typename Body>
SurfaceData surface_data_of(const Body& b) {
    Data d;
    entity_kinds::surface_pairs(d, b, entity_kinds::ToModel{}, EntityToModel{});
    return d;
}

struct SurfaceDataOf {
    SurfaceData operator()(const std::monostate&) const { return std::monostate{}; }
    SurfaceData operator()(const ent::ExtrudedSurfaceBody& b) const { return surface_data_of<ExtrudedSurfaceData>(b); }
    SurfaceData operator()(const ent::LoftedSurfaceBody& b) const { return surface_data_of<LoftedSurfaceData>(b); }
    SurfaceData operator()(const ent::RevolvedSurfaceBody& b) const { return surface_data_of<RevolvedSurfaceData>(b); }
    SurfaceData operator()(const ent::SweptSurfaceBody& b) const { return surface_data_of<SweptSurfaceData>(b); }
    SurfaceData operator()(const NurbsSurfaceData& b) const { return b; }
};

Surface map_surface(ent::SurfaceResult d, SurfaceKind kind) {
    Surface s = Surface::make(kind);
    s.wires = std::move(d.acis.wires);
    s.silhouettes = std::move(d.acis.silhouettes);
    s.wireframe_point = d.acis.wireframe_point;
    s.acis_data = ent::acis_data_from(d.acis);
    s.u_isolines = d.u_isolines;
    s.v_isolines = d.v_isolines;
    s.surface_data = std::visit(SurfaceDataOf{}, d.body);
    return s;
}

Light map_light(const ent::LightData& d) {
    Light l = Light::make();
    entity_kinds::light_pairs(l, d, entity_kinds::ToModel{});
    // The record has its photometric section when the drawing's lighting
    // units are photometric, whether or not the light has data.
    l.has_photometric_data = d.photometric;
    if (d.photometric_data_present) {
        LightPhotometricData p;
        p.has_web = d.has_web_file;
        p.web_file = d.web_file.value_or(std::string());
        entity_kinds::photometric_pairs(p, d.photometric_values, entity_kinds::ToModel{});
        l.photometric_data = std::move(p);
    }
    return l;
}

}  // namespace

bool process_raw_kind_entity(const DecodeContext& ctx, const RecordInput& rec, DwgMergedReader& r,
                             EntityCommon& common, Pass2Chunk& chunk) {
    const DwgVersion dwg = ctx.reader->dwg_version();
    const DxfVersion dxf = ctx.reader->dxf_version();
    if (const auto kind = surface_kind(rec.type)) {
        const ent::EmbeddedEntityDecoder decoder = embedded_entity_decoder();
        Surface s = map_surface(ent::read_surface(r, dwg, dxf, common.acis_in_data_section, *kind, &decoder), *kind);
        s.common = std::move(common);
        chunk.out.add_entity(std::move(s));
        return true;
    }
    if (rec.type == tc::kLight) {
        Light l = map_light(ent::read_light(r, ctx.lighting_units));
        l.common = std::move(common);
        chunk.out.add_entity(std::move(l));
        return true;
    }
    return false;
}

}  // namespace plotwerk::io::dwg::builder
