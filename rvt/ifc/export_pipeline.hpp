#pragma once
// One export run: the limits and options that steer it, the exporters that
// assemble the model, and the ordered post-passes that refine it. A run
// changes the RevitFile (caches, notes, budget stops) and hands back the
// model with its diagnostics, the streams left unread and the pass notes.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/export_passes.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/progress.hpp"
#include "rvt/reader.hpp"

namespace rvt::ifc {

using Error = rvt::error::Error;

struct ExportLimits {
    std::uint64_t max_scan_bytes = 134'217'728;
    std::uint64_t max_candidates = 100'000;
    std::uint64_t max_trial_offsets = 16'000'000;
    std::uint64_t max_per_record_decode_bytes = 1'048'576;
    std::uint64_t max_counted_items = 1'000;

    WalkScanLimits walk_limits() const {
        return WalkScanLimits{max_scan_bytes, max_candidates, max_trial_offsets, max_per_record_decode_bytes, max_counted_items};
    }
    bool operator==(const ExportLimits&) const = default;
};

// Which exporter a run asks for; a value outside these acts as Diagnostic.
enum class ExporterChoice : std::uint8_t { RevitDocument = 0, Diagnostic = 1, Placeholder = 2 };

struct ExportOptions {
    std::optional<std::string> export_phase;
    bool family_geometry = false;
    bool revit_property_sets = false;
    bool revit_set_placement = false;
    bool leave_out_base_quantities = false;
    bool value_sources = false;
    bool record_stages = false;
    ExporterChoice exporter = ExporterChoice::RevitDocument;
    std::uint8_t mode = 0;      // 1: geometry off
    std::uint8_t saved_meshes = 0;  // 0 automatic, 1 always, 2 off, 3+ doors and windows only
};

// What one post-pass left worth keeping.
struct ExportNote {
    struct FamilyRevolutionsAttached { std::uint64_t count = 0; };
    struct FamilyRevolutionsFailed { std::string error; };
    // Candidates, bodies replaced, candidates refused, triangles written.
    struct SavedMeshesAttached { bool doors_and_windows = false; std::uint64_t counts[4] = {}; };
    struct SavedMeshesFailed { std::string error; };
    struct RevitPropertySetsAttached {};
    struct RevitPropertySetsFailed { std::string error; };
    struct RevitSetPlacementAttached { std::uint64_t counts[3] = {}; };
    struct RevitSetPlacementFailed { std::string error; };
    struct MultistoryStairsCopied { std::uint64_t groups = 0, copied = 0, appended = 0, skipped = 0; };
    struct MultistoryStairsNotRead { std::string error; };
    struct BaseQuantitiesLeftOut { std::uint64_t count = 0; };
    struct FamilyExtrusionsAttached { family_extrusions::FamilyExtrusionOutcome outcome; };
    struct FamilyExtrusionsFailed { std::string error; };
    // Walls embedded in curtain walls, their bodies replaced, refused.
    struct SavedMeshesGrouped { std::uint64_t counts[3] = {}; };
    struct SavedMeshesPartial { std::string text; };
    struct RoomPhaseFallback { std::uint64_t count = 0; std::string phase; };

    std::variant<FamilyRevolutionsAttached, FamilyRevolutionsFailed, SavedMeshesAttached, SavedMeshesFailed,
                 RevitPropertySetsAttached, RevitPropertySetsFailed, RevitSetPlacementAttached, RevitSetPlacementFailed,
                 MultistoryStairsCopied, MultistoryStairsNotRead, BaseQuantitiesLeftOut, FamilyExtrusionsAttached,
                 FamilyExtrusionsFailed, SavedMeshesGrouped, SavedMeshesPartial, RoomPhaseFallback>
        value;

    std::size_t tag() const noexcept { return value.index(); }
};

struct ExportRun {
    IfcModel model;
    ExportDiagnostics diagnostics;
    std::vector<UnreadStream> unread_streams;
    std::vector<ExportNote> notes;
};

// What each exporter returns: the diagnostics, the model and the decisions.
struct ExporterResult {
    ExportDiagnostics diagnostics;
    IfcModel model;
    std::vector<ExportDecision> decisions;
};

class Exporter {
public:
    virtual ~Exporter() = default;
    virtual std::expected<IfcModel, Error> export_model(RevitFile& file) const = 0;
};

// The project only: no storeys, elements or geometry.
class PlaceholderExporter final : public Exporter {
public:
    static constexpr std::string_view kDescription =
        "Placeholder export: the project only, no storeys, elements or geometry.";
    std::expected<IfcModel, Error> export_model(RevitFile& file) const override;
    std::expected<ExporterResult, Error> export_with_diagnostics(RevitFile& file) const;
};

class RvtDocExporter final : public Exporter {
public:
    std::expected<IfcModel, Error> export_model(RevitFile& file) const override;
    std::expected<ExporterResult, Error> export_with_diagnostics_mode_limits_and_control(RevitFile& file, std::uint8_t mode,
                                                                                        const ExportLimits& limits,
                                                                                        const WalkerControl& control) const;
};

class DiagnosticRvtDocExporter final : public Exporter {
public:
    std::expected<IfcModel, Error> export_model(RevitFile& file) const override;
    std::expected<IfcModel, Error> export_with_limits(RevitFile& file, const ExportLimits& limits) const;
    std::expected<ExporterResult, Error> export_with_diagnostics_and_limits(RevitFile& file, const ExportLimits& limits) const;
};

// The model assembly inside a budget-notes scope, with partition inflation
// reporting to the control for its length.
std::expected<IfcModel, Error> export_rvt_doc(RevitFile& file, bool diagnostic, std::uint8_t mode, const ExportLimits& limits,
                                              const WalkerControl& control);

// The notes of a saved-mesh pass that succeeded: its counts when it had
// candidates, the embedded-wall counts when it found such walls, and its
// reason for stopping early.
std::vector<ExportNote> saved_mesh_notes(bool doors_and_windows, const saved_meshes::SavedMeshOutcome& outcome);

std::expected<ExportRun, Error> run_export_steps(RevitFile& file, const ExportOptions& options, const ExportLimits& limits,
                                                 const WalkerControl& control);

std::expected<ExportRun, Error> run_export_with_limits_and_control(RevitFile& file, const ExportOptions& options,
                                                                   const ExportLimits& limits, const WalkerControl& control);
std::expected<ExportRun, Error> run_export_with_limits(RevitFile& file, const ExportOptions& options,
                                                       const ExportLimits& limits);

}  // namespace rvt::ifc
