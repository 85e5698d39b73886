#pragma once
// The entity kinds whose geometry is ACIS modeler data: 3DSOLID, REGION,
// BODY and the surfaces.

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/solids.hpp"

namespace plotwerk::io::dwg {

// The modeler data of one of those kinds; null for any other.
inline const AcisData* acis_data_of(const EntityType& e) {
    if (const Solid3D* s = e.get_if<Solid3D>()) return &s->acis_data;
    if (const Region* r = e.get_if<Region>()) return &r->acis_data;
    if (const Body* b = e.get_if<Body>()) return &b->acis_data;
    if (const Surface* s = e.get_if<Surface>()) return &s->acis_data;
    return nullptr;
}

inline bool is_modeler_kind(const EntityType& e) { return acis_data_of(e) != nullptr; }

}  // namespace plotwerk::io::dwg
