#pragma once
// The common data of the records a polyline or an insert is written with
// besides its own (a vertex, a SEQEND): made from the owner's where the
// record keeps none of its own, else with the fields the record keeps.
// The readers, both writers and the passes share these, so that what a
// record keeps is what is written again.

#include <string_view>

#include "plotwerk/entities/polylines.hpp"

namespace plotwerk {

// The common data of a record that keeps none of its own: its handle, the
// owner, the owner's layer and colour, line type by layer, the rest as a
// new entity's.
EntityCommon owned_record_common(const EntityCommon& owner, Handle handle);
// The same on a layer of the record's own.
EntityCommon owned_record_common(const EntityCommon& owner, Handle handle, std::string_view layer);

// A record's VertexFields as its common data holds them (a line type by
// layer, however spelt, as none).
VertexFields vertex_fields_of(const EntityCommon& c);
// The fields a vertex read with `read` keeps of its own: none where they
// are those its polyline gives its vertices.
OwnVertexFields own_vertex_fields(const VertexFields& read, const EntityCommon& polyline);

// A vertex's common data as written: its handle, the polyline as owner, its
// layer, its own fields (else those the polyline gives) and its extended
// data (none when null).
EntityCommon vertex_record_common(const EntityCommon& polyline, Handle handle, std::string_view layer,
                                  const OwnVertexFields& own, const EntityExtendedData* xdata);

// The layer a 2D polyline's vertex stands on.
inline std::string_view vertex_layer(const Vertex2D& v, const EntityCommon& polyline) noexcept {
    return v.layer.empty() ? std::string_view(polyline.layer) : std::string_view(v.layer);
}
// The layer a 2D vertex read on `layer` keeps: none where it is the
// polyline's.
inline InternedName own_vertex_layer(const InternedName& layer, const EntityCommon& polyline) {
    return layer == polyline.layer ? InternedName{} : layer;
}

}  // namespace plotwerk
