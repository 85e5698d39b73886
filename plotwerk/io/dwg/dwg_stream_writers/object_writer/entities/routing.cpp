// Routes the entity kinds of the further encoders to them.

#include <algorithm>

#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"

namespace plotwerk::io::dwg {

namespace {

// Tries one encoder, with T deduced from the encoder's parameter. On another kind it returns false
// and leaves out untouched. On a match it returns true even if the encoder fails, since the
// failure travels in out.
template <typename T>
bool route(DwgObjectWriter& w, const EntityType& e, std::optional<DxfResult<void>>& out,
           DxfResult<void> (*encoder)(DwgObjectWriter&, const T&)) {
    const T* kind = e.get_if<T>();
    if (!kind) return false;
    out = encoder(w, *kind);
    return true;
}

}  // namespace

// Starts from 0, which is also the result for an entity without sub-records. Handles 0x2A and 0x31
// give 0x31.
std::uint64_t largest_owned_handle(const EntityType& e) {
    std::uint64_t out = 0;
    for_each_sub_record_handle(e, [&out](Handle h) { out = std::max(out, h.value); });
    return out;
}

// Must name the same kinds as the chain in write_extra_entity. A kind listed only here would be
// reported as having an encoder and still come back from there with an empty result.
bool has_extra_entity_encoder(const EntityType& e) {
    return e.get_if<Text>() || e.get_if<MText>() || e.get_if<AttributeEntity>() ||
           e.get_if<AttributeDefinition>() || e.get_if<Insert>() || e.get_if<LwPolyline>() ||
           e.get_if<Polyline>() || e.get_if<Polyline2D>() || e.get_if<Polyline3D>() ||
           e.get_if<PolygonMesh>() || e.get_if<PolyfaceMesh>() || e.get_if<Mesh>() || e.get_if<Dimension>() ||
           e.get_if<Leader>() || e.get_if<Tolerance>() || e.get_if<Hatch>() || e.get_if<Spline>() ||
           e.get_if<Helix>() || e.get_if<Light>() || e.get_if<MLine>() || e.get_if<TableEntity>() ||
           is_modeler_kind(e);
}

std::optional<DxfResult<void>> write_extra_entity(DwgObjectWriter& w, const EntityType& e) {
    // The ACIS writer is asked first, and any result it gives, an error included, ends the search.
    if (auto acis = write_acis_entity(w, e)) return acis;
    std::optional<DxfResult<void>> out;
    (void)(route(w, e, out, write_text) || route(w, e, out, write_mtext) ||
           route(w, e, out, write_attribute_entity) || route(w, e, out, write_attribute_definition) ||
           route(w, e, out, write_insert) || route(w, e, out, write_lwpolyline) ||
           route(w, e, out, write_polyline_old) || route(w, e, out, write_polyline2d) ||
           route(w, e, out, write_polyline3d) || route(w, e, out, write_polygon_mesh) ||
           route(w, e, out, write_polyface_mesh) || route(w, e, out, write_mesh) ||
           route(w, e, out, write_dimension) || route(w, e, out, write_leader) ||
           route(w, e, out, write_tolerance) || route(w, e, out, write_hatch) ||
           route(w, e, out, write_spline) || route(w, e, out, write_helix) || route(w, e, out, write_light) ||
           route(w, e, out, write_mline) || route(w, e, out, write_table));
    // Empty means that no encoder took the entity, which differs from a result holding an error.
    // The chain stops at the first match, so at most one routed encoder runs.
    return out;
}

}  // namespace plotwerk::io::dwg
