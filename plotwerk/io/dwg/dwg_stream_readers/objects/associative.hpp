#pragma once
// The decoders of the associative network's records: networks, actions,
// variables, dependencies, persistent sub-entity managers, action
// parameters, action bodies, arrays, 2D constraint groups and dimension
// associations. Each reads one record body (after the common object data)
// through the record's merged reader. None fails: a read past the data or
// a rejected count becomes the reader's sticky error, later reads give
// zeros, and the value comes back filled with what was read.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/objects/associative.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::associative {

namespace model = plotwerk::objects;

// The body of a record of an associative class (any letter case, in its
// "ACDB" form or its canonical one); none, having read nothing, for a name
// that is not one of the 57 it decodes. has_ds_binary_data: the record's
// common data says its modeler data lives in the drawing's data store.
std::optional<model::AssociativeData> read_associative_data(DwgMergedReader& r, std::string_view class_name,
                                                            DwgVersion dwg, DxfVersion dxf,
                                                            bool has_ds_binary_data = false);

// ---- building blocks ----

// The action part every action-derived object begins with.
model::AssocAction read_action(DwgMergedReader& r);
// `count` handles, after the count check.
std::vector<Handle> read_handles(DwgMergedReader& r, std::int64_t count);
// `count` value parameters, after the count check.
std::vector<model::AssocValueParam> read_value_params(DwgMergedReader& r, std::int64_t count);
// A value whose kind its group code chooses, with that code.
model::AssocCodedValue read_eval_variant(DwgMergedReader& r);
// Empty (nothing read) from AC1027 on.
model::AssocParamBasedActionBody read_parameter_body(DwgMergedReader& r, DxfVersion dxf);

model::AssocDependency read_dependency(DwgMergedReader& r);
model::PersSubentManager read_static_pers_subent_manager(DwgMergedReader& r);

model::AssocActionParam read_action_param(DwgMergedReader& r, DxfVersion dxf);
model::AssocSingleDependencyActionParam read_single_dependency(DwgMergedReader& r, DxfVersion dxf);
model::AssocCompoundActionParam read_compound(DwgMergedReader& r, DxfVersion dxf, bool with_child);
// Appends the values of an edge curve of `code`; nested curves (code 47)
// stop at depth 8.
void read_edge_curve(DwgMergedReader& r, std::int32_t code, std::vector<model::AssocCurveValue>& out, int depth);

model::AssocAnnotationActionBody read_annotation_action(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                                        std::uint8_t kind);
model::AssocArrayParameters read_array_parameters(DwgMergedReader& r);
model::AssocArrayActionBody read_array_action_body(DwgMergedReader& r, DxfVersion dxf);

// ---- 2D constraint groups and dimension associations ----

// The node header: id, node byte (before the id list up to AC1024, after
// it from AC1027) and the connected ids.
model::AssocConstraintNode read_constraint_node_common(DwgMergedReader& r, DxfVersion dxf);
// The payload its class name selects (letter case ignored); Unsupported,
// having read nothing, for an unknown name.
model::AssocConstraintNodeData read_constraint_node_data(DwgMergedReader& r, std::string_view class_name,
                                                         bool implied_second_flag, bool circle_extra);
// The group body after its action part.
model::Assoc2dConstraintGroup read_constraint_group(DwgMergedReader& r, model::AssocAction action, DxfVersion dxf);

model::AssocDimensionAssociation read_dimension_association(DwgMergedReader& r);

}  // namespace plotwerk::io::dwg::object_reader::associative
