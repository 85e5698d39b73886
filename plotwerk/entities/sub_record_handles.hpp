#pragma once
// The handles of the records an entity is written with besides its own:
// an insert's attributes and its SEQEND, a 3D polyline's vertices, a
// polyface mesh's vertices, faces and SEQEND. The model keeps these as read
// (the others, such as a polygon mesh's vertices, take new ones when
// written), so every count of the handles in use must take them in.

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {

// Calls `f` with each kept sub-record handle of the entity, null ones
// included.
template <typename F>
void for_each_sub_record_handle(const EntityType& e, F&& f) {
    if (const Insert* i = e.get_if<Insert>()) {
        for (const AttributeEntity& a : i->attributes) f(a.common.handle);
        if (i->seqend_handle) f(*i->seqend_handle);
    } else if (const Polyline3D* p = e.get_if<Polyline3D>()) {
        for (const Vertex3DPolyline& v : p->vertices) f(v.handle);
    } else if (const PolyfaceMesh* m = e.get_if<PolyfaceMesh>()) {
        for (const PolyfaceVertex& v : m->vertices) f(v.common.handle);
        for (const PolyfaceFace& face : m->faces) f(face.common.handle);
        if (m->seqend_handle) f(*m->seqend_handle);
    }
}

}  // namespace plotwerk
