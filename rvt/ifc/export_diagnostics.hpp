#pragma once
// The account one export run keeps of itself: the file's release, counts of
// the written model, the skipped-work rows with their notes, and the
// partial-run test the command line asks before deciding on a rerun. It
// stays in memory; nothing here writes a file.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/budget.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/reader.hpp"

namespace rvt::ifc {

// One row per reason that kept something out of the model.
struct SkippedExportItem {
    std::string reason;
    std::vector<std::string> examples;
    std::optional<std::string> detail;
    std::uint64_t count = 0;
    std::map<std::string, std::uint64_t> breakdown;
};

using Tally = std::map<std::string, std::uint64_t>;

// Counts over the written model.
struct ExportedModelDiagnostics {
    std::vector<std::string> storey_names;
    std::vector<double> storey_elevations;
    std::vector<std::string> material_names;  // the first 12
    std::uint64_t entity_count = 0;
    std::uint64_t placed_elements = 0;  // placed elements other than openings
    std::uint64_t elements_with_geometry = 0;
    Tally elements_by_class;
    std::uint64_t classification_count = 0;
    std::uint64_t unit_count = 0;
    std::uint64_t material_count = 0;
    std::uint64_t storey_count = 0;
    Tally body_sources;
    std::uint64_t record_box_bodies = 0;
    Tally saved_mesh_refusals;
    Tally folded_elements_by_class;
};

struct ExportConfidenceSummary {
    std::string label;
    std::uint64_t note_count = 0;
    std::uint64_t records_without_element_id = 0;
    float score = 0.0f;
    bool source_identified = false;
    bool has_typed_elements = false;
    bool has_geometry = false;
    bool diagnostic_partial = false;
};

// One decision the export took about an element.
struct ExportDecision {
    std::optional<std::uint32_t> element_id;
    std::optional<std::uint64_t> record_offset;
    std::optional<std::string> class_name;
    std::optional<std::string> stream;
    std::string key;
    std::optional<std::string> detail;
    std::uint8_t kind = 0;
};

using RoomPhaseFallback = RevitFile::RoomPhaseFallback;

struct ExportDiagnostics {
    // The release that BasicFileInfo states, when it was read.
    std::optional<std::uint32_t> release_year;
    ExportedModelDiagnostics exported;
    std::uint64_t property_values = 0;
    std::vector<std::string> notes;
    ExportConfidenceSummary confidence;
    std::optional<RoomPhaseFallback> room_phase_fallback;
    std::vector<SkippedExportItem> skipped;
    std::uint8_t mode = 0;  // 0 placeholder, 1 Revit document, 2 diagnostic
    std::uint32_t version = 1;

    // A stream was left unread: for a resource limit, or because it is damaged.
    bool is_partial() const;
    // A stream was left unread for a resource limit, which larger limits
    // may read.
    bool cut_by_a_limit() const;
};

inline constexpr std::string_view kUnreadReason = "stream_not_read_resource_limit";
inline constexpr std::string_view kDamagedReason = "stream_not_read_damaged";
inline constexpr std::string_view kBudgetReason = "work_budget_reached";
inline constexpr std::string_view kUnreadNotePrefix = "Not read whole: ";
inline constexpr std::string_view kBudgetNotePrefix = "Work budget reached: ";
inline constexpr std::string_view kScaffoldOnlyNote = "No building elements were exported; output is scaffold-only.";

ExportedModelDiagnostics exported_model_diagnostics(const IfcModel& model);

// Property values the writer puts in "Pset_" sets of elements.
std::uint64_t pset_property_value_count(const IfcModel& model);

ExportConfidenceSummary export_confidence_summary(std::uint8_t mode, const ExportedModelDiagnostics& exported,
                                                  bool source_identified, std::uint64_t diagnostic_proxies,
                                                  std::uint64_t note_count, std::uint64_t records_without_element_id);

// Replace the unread-stream row and notes; the last call wins.
void record_unread_streams(ExportDiagnostics& diagnostics, std::span<const UnreadStream> unread);

// Replace the work-budget row and notes; the last call wins.
void record_work_budget_stops(ExportDiagnostics& diagnostics, const budget::Stops& stops);

// The diagnostics of a freshly assembled model, with the decisions taken.
// Never fails: what cannot be read is left absent.
std::pair<ExportDiagnostics, std::vector<ExportDecision>> build_export_diagnostics_and_decisions(
    RevitFile& file, const IfcModel& model, std::uint8_t mode, const WalkScanLimits& limits);

// Below the production threshold, the schema scan's candidates that the
// diagnostic export shows as proxies.
struct DiagnosticProxyCandidate {
    std::string class_name;
    std::optional<std::uint32_t> element_id;
    std::uint64_t byte_start = 0;
    std::uint64_t byte_end = 0;
    std::int64_t score = 0;
};

struct DiagnosticProxyCandidates {
    std::vector<DiagnosticProxyCandidate> candidates;
    std::vector<std::string> messages;
};

DiagnosticProxyCandidates collect_diagnostic_walker_proxy_candidates(RevitFile& file, const WalkScanLimits& limits);

}  // namespace rvt::ifc
