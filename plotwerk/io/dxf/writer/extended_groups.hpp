#pragma once
// The groups that the extended entity kinds write after their common data,
// made from their values. An entity of these kinds read from a DWG file is
// kept with these groups, as one read from DXF keeps what it was read
// with: the DXF writer writes them back and the DWG writer takes its
// values from them again (extended_fields_from_pairs).

#include <vector>

#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::writer {

// The groups of the kind the values belong to, from its subclass marker
// on; none for no values. version is the drawing version the proxy data's
// groups are written for (a version group pair from AC1032, one packed
// group before).
std::vector<CodeTextPair> extended_kind_groups(const ExtendedFields& fields, DxfVersion version);

// The groups of an angular constraint parameter entity: the constraint
// groups, its own marker and values. A list longer than its 16-bit count
// holds keeps its first entries, and `cuts`, when given, takes each such
// cut, for the caller to say where the groups are written.
std::vector<CodeTextPair> angular_constraint_entity_groups(const BlockAngularConstraintParameter& parameter,
                                                           std::vector<GroupListCut>* cuts = nullptr);

}  // namespace plotwerk::io::dxf::writer
