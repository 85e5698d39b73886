#pragma once
// The account one export run keeps of itself: the file's release, counts of
// the written model, the skipped-work rows with their notes, and the
// partial-run test the command line asks before deciding on a rerun. It
// stays in memory; nothing here writes a file.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/budget.hpp"
#include "rvt/compression.hpp"
#include "rvt/ifc/element_provenance.hpp"
#include "rvt/ifc/export_decisions.hpp"
#include "rvt/ifc/element_tags.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt::ifc {

// Which exporter made a run, as its diagnostics record it.
enum class ExportMode : std::uint8_t { Placeholder = 0, RevitDocument = 1, Diagnostic = 2 };

// One row per reason that kept something out of the model.
struct SkippedExportItem {
    std::string reason;
    std::vector<std::string> examples;
    std::optional<std::string> detail;
    std::uint64_t count = 0;
    std::map<std::string, std::uint64_t> breakdown;
};

using Tally = std::map<std::string, std::uint64_t>;

// Copies of the text-to-count tallies the model keeps, in the model's order.
struct ModelTallies {
    Tally end_not_marked;             // "EndNotMarked" handoff texts
    Tally profile_stub_height_checks;  // "ProfileStubHeightCheck" handoff texts
    Tally wall_cut_refusals;          // why cut steps of walls gave no opening
    Tally mapping_counters;           // the typed mapping's counts by name
    bool operator==(const ModelTallies&) const = default;
};

// Counts over the written model. An element is placed unless it is folded
// into another body; the tallies count the text values of the export's own
// marker properties in each element's own set.
struct ExportedModelDiagnostics {
    std::vector<std::string> storey_names;
    std::vector<double> storey_elevations;
    std::vector<std::string> material_names;  // the first 12
    std::uint64_t entity_count = 0;
    std::uint64_t placed_elements = 0;  // placed elements other than openings
    std::uint64_t elements_with_geometry = 0;
    // Placed elements without location or body whose parts carry a body.
    std::uint64_t wholes_without_geometry = 0;
    Tally elements_by_class;  // openings included
    std::uint64_t classification_count = 0;
    std::uint64_t unit_count = 0;
    std::uint64_t material_count = 0;
    std::uint64_t storey_count = 0;
    // Placed non-opening elements whose chain of placements ends on a storey.
    std::uint64_t elements_in_storeys = 0;
    std::uint64_t layered_element_count = 0;
    Tally body_sources;
    std::uint64_t record_box_bodies = 0;
    std::uint64_t record_box_space_outlines = 0;
    Tally area_body_refusals;
    Tally slab_shape_refusals;
    Tally saved_mesh_refusals;
    Tally base_cover_refusals;
    Tally body_end_refusals;
    Tally body_end_sources;
    Tally top_cover_stubs;
    Tally profile_top_sources;
    Tally profile_cut_sources;
    Tally body_base_sources;
    std::uint64_t end_order_dependent_total = 0;
    Tally profile_stub_sources;
    Tally profile_stub_refusals;
    std::uint64_t stored_solid_faces_space_outlines = 0;
    std::uint64_t stored_solid_edges_space_outlines = 0;
    std::uint64_t stored_solid_approximate_space_outlines = 0;
    Tally space_kinds;
    std::uint64_t spaces_without_kind = 0;
    ModelTallies model_tallies;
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


// A record or element left out of the model; its label is its class name.
using LeftOutElement = research::partition_element_records::LeftOutElement;

// Which field of the decisions a skipped row tallies.
enum class Breakdown : std::uint8_t { ByClass = 0, ByDetail = 1, None = 2 };

// One decision per record, keyed by the reason; a record's own detail wins
// over the shared one.
std::vector<ExportDecision> left_out_decisions(std::string_view reason, const std::optional<std::string>& detail,
                                               std::vector<LeftOutElement> records);
// The row that stands for the decisions, or none when there are none.
std::optional<SkippedExportItem> counted_item(std::string_view reason, std::optional<std::string> detail,
                                              std::span<const ExportDecision> decisions, Breakdown mode);
// The decisions of the records always join `decisions`; their row joins
// `skipped` when there was a record.
void record_left_out(std::vector<SkippedExportItem>& skipped, std::vector<ExportDecision>& decisions, std::string_view reason,
                     std::optional<std::string> detail, std::vector<LeftOutElement> records, Breakdown mode);

// The written elements that share one geometry gap.
struct GeometryGapBucket {
    static constexpr std::size_t kExamples = 12;
    std::vector<std::string> examples;
    std::vector<ExportDecision> decisions;
    std::string reason;
    std::uint64_t count = 0;
    Tally classes;
    std::uint8_t code = 0;

    void add(std::string_view class_name, std::string_view name, std::optional<std::uint32_t> element_id);
};

// Three coverage fractions, and in plain words why one is left unset.
struct SourceCoverageDiagnostics {
    std::string note;
    std::optional<float> decoded_element_fraction;
    std::optional<float> exported_element_fraction;
    std::optional<float> geometry_element_fraction;
    std::uint8_t status = 0;  // 2 when a fraction is set

    static SourceCoverageDiagnostics measure(std::uint64_t walker_elements, std::uint64_t building_elements,
                                             std::uint64_t with_geometry, bool declared_available, std::uint64_t declared);
};

// The counts of one partition stream's element records at each stage of the
// record scan, in the scan's order.
using StageCounts = std::array<std::uint64_t, 21>;
enum StageCount : std::size_t {
    Markers, MarkersWithDeclaredId, FrameOutsideStream, CategoryOutOfRange, BoxNotValid, NoDeclaredId, Framed,
    IdFromEnclosingInstance, NotInstances, PlacedInstances, WithoutVolume, WithVolume, Superseded, NestedComponents,
    AfterNestedComponents, InNonPrimaryDesignOption, NotInExportPhase, NestedInDoorOrWindow, CategoryNotExported, Kept,
    StreamsNotRead,
};

// The record scan's stages summed over the streams, and what became of the
// records it found; names the stage that lost them when none was exported.
struct ElementRecordStages {
    std::optional<std::string> dominant_loss;
    StageCounts totals{};
    std::map<std::string, StageCounts> by_stream;
    std::uint64_t exported = 0;
    std::uint64_t id_already_held = 0;
    std::uint64_t below_min_confidence = 0;
    Tally class_not_exported;
    std::uint32_t release = 0;

    // `found` maps each ElementId the scan found to its class; `held` are
    // those the production walker already held; `own_key` is a loss the
    // scan named itself.
    static ElementRecordStages build(std::span<const std::pair<std::string, StageCounts>> streams,
                                     const std::map<std::uint32_t, std::string>& found, const std::set<std::uint32_t>& held,
                                     std::optional<std::string_view> own_key, std::uint32_t release,
                                     const std::vector<entities::IfcEntity>& entities,
                                     const std::set<std::uint32_t>& low_confidence_ids);
};

// What the file's own header streams say.
struct ExportInputDiagnostics {
    std::optional<std::string> build_text;
    std::optional<std::string> file_name;      // the recorded path's last component
    std::optional<std::string> source_title;  // PartAtom's title
    std::optional<std::pair<std::string, std::optional<std::string>>> support_entry;  // status, label
    std::optional<std::uint32_t> basic_file_info_release;
    std::uint64_t stream_count = 0;
    bool basic_file_info_read = false;
    bool part_atom_read = false;
    bool has_formats_latest = false;
    bool has_global_latest = false;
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
    SourceCoverageDiagnostics coverage;
    ExportInputDiagnostics input;
    // The check of the gzip members of "Formats/Latest"; absent when the
    // stream did not read.
    std::optional<compression::FormatsLatestIntegrity> formats_latest_integrity;
    // Absent in placeholder mode and when no record scan ran.
    std::optional<ElementRecordStages> element_record_stages;
    // The text of each of the model's units, and the display units that have
    // no IFC unit with every declared spec's unit.
    std::vector<std::string> unit_texts;
    std::vector<std::string> units_without_ifc_unit;
    std::map<std::string, std::string> units_by_spec;
    // Of the confident walker elements with an ElementId: wall curve lengths
    // and the walls whose type is confirmed.
    std::map<std::uint32_t, double> wall_curve_lengths;
    std::set<std::uint32_t> confirmed_wall_types;
    // Conversion capabilities this run lacks or has only in part.
    std::vector<std::string> capability_gaps;
    // What the production walk decoded, independently of the model.
    std::uint64_t walker_elements = 0;
    std::uint64_t low_confidence_elements = 0;
    std::uint64_t proxy_candidates = 0;
    std::uint64_t arc_wall_entities = 0;
    std::optional<float> mean_walker_confidence;
    // Where each decoded element came from; kept when value sources are asked for.
    std::optional<element_provenance::Table> element_provenance;
    // Absent until the run's last step groups the decisions.
    std::optional<ExportDecisionLog> decision_log;
    Tally walker_classes;
    Tally proxy_candidate_classes;
    ExportMode mode = ExportMode::Placeholder;
    std::uint32_t version = 1;

    // A stream was left unread (for a resource limit, or because it is
    // damaged), or the element records are in a layout this reader does
    // not know.
    bool is_partial() const;
    // A stream was left unread for a resource limit, which larger limits
    // may read.
    bool cut_by_a_limit() const;
};

inline constexpr std::string_view kUnreadReason = "stream_not_read_resource_limit";
inline constexpr std::string_view kDamagedReason = "stream_not_read_damaged";
// The element records are in a layout this reader does not know (the
// row's detail is the file's record marker).
inline constexpr std::string_view kUnknownLayoutReason = "element_records_layout_unknown";
inline constexpr std::string_view kBudgetReason = "work_budget_reached";
inline constexpr std::string_view kUnreadNotePrefix = "Not read whole: ";
inline constexpr std::string_view kBudgetNotePrefix = "Work budget reached: ";
inline constexpr std::string_view kScaffoldOnlyNote = "No building elements were exported; output is scaffold-only.";

ExportedModelDiagnostics exported_model_diagnostics(const IfcModel& model);

// The aggregates whose wholes some part with a body carries.
std::set<std::size_t> wholes_carried_by_parts(const std::vector<entities::IfcEntity>& list);

// Property values the writer puts in "Pset_" sets of elements.
std::uint64_t pset_property_value_count(const IfcModel& model);

// Product entities whose own property set marks them as diagnostic proxies.
std::uint64_t diagnostic_proxy_count(const IfcModel& model);

ExportConfidenceSummary export_confidence_summary(ExportMode mode, const ExportedModelDiagnostics& exported,
                                                  bool source_identified, std::uint64_t diagnostic_proxies,
                                                  std::uint64_t note_count, std::uint64_t records_without_element_id);

// Replace the unread-stream row and notes; the last call wins.
void record_unread_streams(ExportDiagnostics& diagnostics, std::span<const UnreadStream> unread);

// Replace the work-budget row and notes; the last call wins.
void record_work_budget_stops(ExportDiagnostics& diagnostics, const budget::Stops& stops);

// The diagnostics of a freshly assembled model, with the decisions taken.
// Never fails: what cannot be read is left absent.
std::pair<ExportDiagnostics, std::vector<ExportDecision>> build_export_diagnostics_and_decisions(
    RevitFile& file, const IfcModel& model, ExportMode mode, const WalkScanLimits& limits);

inline constexpr float kMinElementConfidence = 0.55f;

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
