#pragma once
// The DXF reader of the associative network's objects: networks, actions
// and their bodies, dependencies, action parameters, variables, arrays,
// persistent sub-entity managers, 2D constraint groups and dimension
// associations. It fills the same model values as the DWG decoders.
//
// The entry collects the object's pairs into an AssocDxfRecord and reads
// the payload from it. Content never fails a read (missing or unparsable
// values read as defaults); the one error of its own is a constraint node
// of a class without a reader.

#include <cstdint>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dxf/reader/assoc_dxf_record.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/objects/associative.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::reader::associative {

// Reads the object whose code-0 pair named `name` (any letter case, in its
// "ACDB" form or its canonical one) up to the next code-0 pair, which is
// pushed back, or the end of the input. The object keeps its pairs as read
// (less its handle and owner) so that it can be written back to DXF.
DxfResult<model::AssociativeObject> read_associative_object_dxf(DxfStreamReader& stream, std::string_view name,
                                                                DxfVersion version);

// The payload of a collected object; Unknown for a name outside the
// associative family.
DxfResult<model::AssociativeData> read_associative_data_dxf(const AssocDxfRecord& record, std::string_view name,
                                                            DxfVersion version);

// ---- building blocks shared by the readers ----

model::AssocAction read_action(const AssocDxfRecord& record);
// Moves the cursor over one action's fields, keeping nothing.
void skip_action(AssocCursor& c);
model::AssocValueParam read_value_param(AssocCursor& c);
// A value whose kind its group code chooses. In a value parameter a 330 is
// a value only while `handle_budget` (the handles of the parameter that
// are values themselves) is not 0.
model::AssocCodedValue read_eval(AssocCursor& c, bool value_param_context, std::size_t handle_budget);

// ---- 2D constraint groups and dimension associations ----

model::AssocConstraintNode read_constraint_root(AssocCursor& c);
model::AssocConstraintNode read_constraint_common(AssocCursor& c, std::uint8_t dxf_version);
model::AssocExplicitConstraint read_explicit_constraint(AssocCursor& c);
// The payload its class name selects (ASCII letter case ignored);
// Unsupported, having read nothing, for an unknown name.
model::AssocConstraintNodeData read_constraint_data(AssocCursor& c, std::string_view class_name, bool circle_extra);
DxfResult<model::Assoc2dConstraintGroup> read_constraint_group_dxf(const AssocDxfRecord& record, DxfVersion version);

model::AssocDimensionAssociation read_dimension_association_dxf(const AssocDxfRecord& record);

}  // namespace plotwerk::io::dxf::reader::associative
