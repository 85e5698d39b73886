#pragma once
// The family-form passes of the export: saved meshes of family instances
// replaced by the extrusions rebuilt from their families, and the revolved
// body of a standalone family file; with the profile curves and placed
// solids that both write.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/ifc/export_passes.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/progress.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_family_forms.hpp"
#include "rvt/research/native_form_geometry.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_instance_transforms.hpp"

namespace rvt::ifc::family_form_pass {

namespace fg = rvt::research::native_form_geometry;
using rvt::research::partition_instance_transforms::InstanceTransform;

// One closed loop as points and line or arc segments, turned to the asked
// orientation and with every y multiplied by the mirror (+1 or -1). None for
// an empty loop.
std::optional<entities::IndexedCurve> indexed_curve(std::span<const fg::Curve> loop, bool counter_clockwise, double mirror);
// One placed extrusion per outer loop of the profile, with its holes; none
// when the extrusion cannot be written.
std::optional<std::vector<entities::SolidShape>> placed_extrusions(const fg::ExtrusionSolid& solid);

// The records' identifiers held by a member of their root objects, when the
// root has the class; read with one record walk.
std::expected<std::map<std::uint64_t, std::uint64_t>, rvt::error::Error> root_ids(
    RevitFile& file, const std::set<std::uint64_t>& ids, std::string_view class_name, std::string_view member,
    const rvt::research::native_graph_reads::RecordWalk& walk);

// What the extrusion pass reads of the file; the file's own readers by
// default.
struct ExtrusionSources {
    rvt::research::native_graph_reads::RecordWalk walk;
    std::function<std::expected<rvt::research::native_family_forms::FamilyRecords, rvt::error::Error>(
        RevitFile&, const std::set<std::uint64_t>& families, bool with_sources)>
        family_records;
    std::function<std::expected<std::map<std::uint32_t, InstanceTransform>, rvt::error::Error>(
        RevitFile&, std::uint32_t release, const std::set<std::uint32_t>& ids)>
        placements;
};

std::expected<family_extrusions::FamilyExtrusionOutcome, rvt::error::Error> attach_extrusions(
    RevitFile& file, IfcModel& model, const WalkerControl& control, const ExtrusionSources& sources);

// The revolved body of a revolution, or why it cannot be written faithfully.
std::expected<entities::SolidShape, std::string> analytic_shape(const fg::revolution::Revolution& revolution);
// The stored visibility entries of a revolution record, in object and list
// order; an entry without an integer value is empty.
std::vector<std::optional<std::int64_t>> visible(std::span<const rvt::research::native_parameters::GraphObject> objects);

}  // namespace rvt::ifc::family_form_pass
