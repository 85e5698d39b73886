#pragma once
// The objects of a dynamic block's behaviour (parameters, actions, grips,
// the evaluation graph, properties tables, constraint parameters and the
// bookkeeping records) and of a 3D solid's construction history, read from
// the OBJECTS section into the same values the DWG decoders give.

#include <string_view>
#include <variant>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/dynamic_dxf_fields.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::reader {

// Whether the exact name (case counts) is one of these objects.
bool is_dynamic_block_object_name(std::string_view type_name) noexcept;
// The object's own subclass marker by its exact type name; empty for a
// name that is not one of these objects.
std::string_view dynamic_block_object_marker(std::string_view type_name) noexcept;

// A visibility parameter has a record of its own; every other name gives a
// dynamic-block object (kind None for a name that is not one of them).
using DynamicBlockRecord = std::variant<DynamicBlockObject, BlockVisibilityParameter>;

// Reads one object after its code-0 pair up to the next code-0 pair (pushed
// back). Only a failed pair read and a polar stretch action that carries
// extension data fail.
DxfResult<DynamicBlockRecord> read_dynamic_block_object_dxf(DxfStreamReader& stream,
                                                            std::string_view type_name, DxfVersion version);


// The solid-history kinds, built from the collected fields.
DynamicBlockData dynamic_dxf_solid_history(const DynamicDxfFields& f, SolidHistoryOperationKind kind,
                                           DxfVersion version);
SolidHistoryNodeBase dynamic_dxf_history_base(const DynamicDxfFields& f);
SolidHistorySweep dynamic_dxf_history_sweep(const DynamicDxfFields& f, DxfVersion version);
// An angular constraint parameter whose own part stands under the marker
// (that of the object, or that of the entity kind).
BlockAngularConstraintParameter dynamic_dxf_angular_constraint(const DynamicDxfFields& f, std::string_view marker);

}  // namespace plotwerk::io::dxf::reader
