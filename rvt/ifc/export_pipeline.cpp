/*
 * Runs one export from file to judged model: it prepares the file, lets the chosen exporter
 * assemble a model, then refines that model in a fixed order of passes. The passes share one
 * ExportRun, changing its model, appending notes and refreshing its counts, so a later pass works
 * on what earlier ones left. A failed pass becomes a note and the run goes on, unless the caller
 * has cancelled, in which case the run ends with an error. The outer entry point wraps the steps
 * in a budget-notes scope and adds the budget stops to the diagnostics.
 */
#include "rvt/ifc/export_pipeline.hpp"

#include <algorithm>
#include <iterator>

#include "rvt/basic_file_info.hpp"
#include "rvt/budget.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/ifc/multistory_stairs.hpp"
#include "rvt/ifc/psets/parameter_sets.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/research/native_phases.hpp"
#include "rvt/research/native_project_units.hpp"
#include "rvt/research/partition_element_records_2023.hpp"

namespace rvt::ifc {

namespace {

using ExporterKind = ExporterChoice;

// An ExporterChoice cast from 7 comes back as Diagnostic, so the steps below only meet the three
// named kinds.
ExporterKind exporter_kind(ExporterChoice option) {
    if (option == ExporterChoice::RevitDocument || option == ExporterChoice::Placeholder) return option;
    return ExporterChoice::Diagnostic;
}

// A stream that cannot be read and one that cannot be parsed both give nullopt; neither ends the
// run.
std::optional<std::uint32_t> basic_file_info_release(RevitFile& file) {
    auto bytes = file.read_stream("BasicFileInfo");
    if (!bytes) return std::nullopt;
    auto info = BasicFileInfo::from_bytes(*bytes);
    if (!info) return std::nullopt;
    return info->release_year;
}

// Has to follow a change to the model before the diagnostics are used, since both figures are
// taken afresh from the whole model and not adjusted by a difference.
void recount(ExportRun& run) {
    run.diagnostics.exported = exported_model_diagnostics(run.model);
    run.diagnostics.property_values = pset_property_value_count(run.model);
}

// The confidence of the model as it now stands; the diagnostic proxies that
// remain keep a diagnostic export's label and penalty.
void rejudge(ExportRun& run) {
    // Reads d.exported, so recount comes first when the model has changed. The number of
    // diagnostic notes counts too, so notes are added or erased before this call. The source flag
    // and the count of records without an element id are carried over from the earlier confidence.
    auto& d = run.diagnostics;
    d.confidence = export_confidence_summary(d.mode, d.exported, d.confidence.source_identified, diagnostic_proxy_count(run.model),
                                             d.notes.size(), d.confidence.records_without_element_id);
}

// The pass's error is dropped with the run when the caller cancelled.
std::optional<Error> cancel_check(const WalkerControl& control) {
    if (control.cancelled()) return Error::cancelled();
    return std::nullopt;
}

// Either run is true and reason is empty, or run is false and reason holds the text that ends up
// on the boxes. The reasons are string literals, so the view outlives the function that chose it.
struct SavedMeshDecision {
    bool run = false;
    bool doors_and_windows = false;
    std::string_view reason;  // when not run
};

// The order of the tests is the order of precedence: 2 turns the pass off even with family
// geometry, 1 or family geometry runs it unrestricted whatever the release, and otherwise the
// release decides. With saved_meshes 3 and release 2024 it runs for doors and windows only; with 0
// and release 2022 it does not run and the reason is "release_outside_2023_to_2027".
SavedMeshDecision decide_saved_meshes(RevitFile& file, const ExportOptions& o) {
    if (o.saved_meshes == 2) return {false, false, "saved_meshes_off"};
    // Family geometry asks for the full pass because the extrusions of step 9 replace saved
    // meshes, which must be in the model by then.
    if (o.saved_meshes == 1 || o.family_geometry) return {true, false, {}};
    const auto year = basic_file_info_release(file);
    if (year && *year >= 2023 && *year <= 2027) return {true, o.saved_meshes >= 3, {}};
    // The stream is read again to tell an old release from an unreadable one.
    return {false, false, basic_file_info_release(file) ? "release_outside_2023_to_2027" : "release_not_read"};
}

}  // namespace

// ---- exporters ----------------------------------------------------------------

std::expected<IfcModel, Error> PlaceholderExporter::export_model(RevitFile& file) const {
    // The PartAtom title wins; the stem of the path recorded in BasicFileInfo is only the
    // fallback. Streams that cannot be read or parsed are passed over, so the model may stay
    // without a name and the call still succeeds.
    IfcModel model;
    if (auto bytes = file.read_stream("PartAtom")) {
        if (auto atom = PartAtom::from_bytes(*bytes); atom && atom->title) model.name = *atom->title;
    }
    if (!model.name) {
        if (auto bytes = file.read_stream("BasicFileInfo")) {
            if (auto info = BasicFileInfo::from_bytes(*bytes); info && info->recorded_path)
                model.name = original_file_stem(*info->recorded_path);
        }
    }
    model.description = std::string(kDescription);
    return model;
}

std::expected<ExporterResult, Error> PlaceholderExporter::export_with_diagnostics(RevitFile& file) const {
    auto model = export_model(file);
    if (!model) return std::unexpected(std::move(model.error()));
    // The diagnostics are built from the model by reference, so the model is moved into the result
    // only afterwards.
    auto [diagnostics, decisions] =
        build_export_diagnostics_and_decisions(file, *model, ExportMode::Placeholder, ExportLimits{}.walk_limits());
    return ExporterResult{std::move(diagnostics), std::move(*model), std::move(decisions)};
}

std::expected<IfcModel, Error> RvtDocExporter::export_model(RevitFile& file) const {
    return export_rvt_doc(file, false, 0, ExportLimits{}, WalkerControl{});
}

std::expected<ExporterResult, Error> RvtDocExporter::export_with_diagnostics_mode_limits_and_control(
    RevitFile& file, std::uint8_t mode, const ExportLimits& limits, const WalkerControl& control) const {
    // The mode steers the assembly only; the diagnostics below are labelled RevitDocument whatever
    // its value.
    auto model = export_rvt_doc(file, false, mode, limits, control);
    if (!model) return std::unexpected(std::move(model.error()));
    auto [diagnostics, decisions] =
        build_export_diagnostics_and_decisions(file, *model, ExportMode::RevitDocument, limits.walk_limits());
    return ExporterResult{std::move(diagnostics), std::move(*model), std::move(decisions)};
}

std::expected<IfcModel, Error> DiagnosticRvtDocExporter::export_model(RevitFile& file) const {
    return export_with_limits(file, ExportLimits{});
}

std::expected<IfcModel, Error> DiagnosticRvtDocExporter::export_with_limits(RevitFile& file, const ExportLimits& limits) const {
    return export_rvt_doc(file, true, 0, limits, WalkerControl{});
}

std::expected<ExporterResult, Error> DiagnosticRvtDocExporter::export_with_diagnostics_and_limits(
    RevitFile& file, const ExportLimits& limits) const {
    auto model = export_with_limits(file, limits);
    if (!model) return std::unexpected(std::move(model.error()));
    auto [diagnostics, decisions] =
        build_export_diagnostics_and_decisions(file, *model, ExportMode::Diagnostic, limits.walk_limits());
    return ExporterResult{std::move(diagnostics), std::move(*model), std::move(decisions)};
}

// The file reads its units and phases from its native document; the
// recovery names parameters after the standard property sets.
static void connect_native_readers(RevitFile& file) {
    // This call takes no file, whereas the unit and phase sources are set on the one file given,
    // so each RevitFile needs them connected before its units or phases are read.
    export_content::provide_standard_table_to_recovery();
    file.set_graph_units_source(research::native_project_units::graph_units);
    file.set_phase_filter_source(research::native_phases::compute_phase_filter);
}

std::expected<IfcModel, Error> export_rvt_doc(RevitFile& file, bool diagnostic, std::uint8_t mode, const ExportLimits& limits,
                                              const WalkerControl& control) {
    // Repeated although prepare_file does the same, because the exporters can also be called
    // directly, without run_export_steps.
    connect_native_readers(file);
    file.report_partition_inflates_to(control);
    auto notes = budget::Notes::open();
    auto model = export_rvt_doc_reporting(file, diagnostic, mode, limits.walk_limits(), control);
    // Reached whether the assembly succeeded or failed, as its result is only returned at the end.
    // An early return on error would lose the budget stops and leave the caller's control in the
    // file.
    file.keep_budget_stops(std::move(notes).close());
    // Hand the file a control without shared references, so the caller's
    // callback and flag are released.
    file.report_partition_inflates_to(WalkerControl{});
    return model;
}

// ---- the ordered steps -----------------------------------------------------------

std::vector<ExportNote> saved_mesh_notes(bool doors_and_windows, const saved_meshes::SavedMeshOutcome& outcome) {
    // The counts go in by name because the note puts candidates before meshed, the reverse of
    // SavedMeshOutcome: 12 candidates, 9 meshed, 3 refused and 400 triangles give {12, 9, 3, 400}.
    // A pass that found nothing and has no message gives an empty list.
    std::vector<ExportNote> notes;
    if (outcome.candidates != 0)
        notes.push_back({ExportNote::SavedMeshesAttached{
            doors_and_windows, {outcome.candidates, outcome.meshed, outcome.refused, outcome.triangles}}});
    if (outcome.embedded_walls != 0)
        notes.push_back(
            {ExportNote::SavedMeshesGrouped{{outcome.embedded_walls, outcome.embedded_replaced, outcome.embedded_refused}}});
    if (outcome.message) notes.push_back({ExportNote::SavedMeshesPartial{*outcome.message}});
    return notes;
}

namespace {

// Steps 1 to 3: the export phase, the value-source recorder and the
// record-stage trace, set on the file before the exporter walks it.
std::expected<void, Error> prepare_file(RevitFile& file, const ExportOptions& o, bool placeholder) {
    // 1. Export phase; the phases are read before the exporter so that its
    // diagnostics see the rooms' fallback phase.
    connect_native_readers(file);
    if (!placeholder) (void)file.memoised_phase_filter();
    if (o.export_phase) {
        // A phase that cannot be set ends the run before the exporter starts; unlike a failed pass
        // it does not become a note.
        if (auto chosen = file.set_export_phase(*o.export_phase); !chosen) return std::unexpected(std::move(chosen.error()));
    }

    // 2. The value-source recorder is on exactly when sources are asked for
    // and the exporter walks; a walk made without it is discarded so that
    // the next one records.
    const bool recording = o.value_sources && !placeholder;
    // A recorder that is already on is kept together with its walk, so repeated runs with value
    // sources do not discard it each time.
    if (recording && !file.value_sources()) {
        file.value_sources().emplace();
        file.discard_walk();
    } else if (!recording) {
        // Turning the recorder off discards no walk; only a walk that lacks the recording has to
        // be made again.
        file.value_sources().reset();
    }

    // 3. The record-stage trace: a walk made without it is discarded.
    if (o.record_stages && !partition_element_records_2023::record_stage_switch(file)) file.discard_walk();
    // Set after the test above, which needs the old value. Set first, the test would find the
    // trace already on and keep a walk made without it.
    partition_element_records_2023::set_record_stage_switch(file, o.record_stages);
    return {};
}

// Step 8: the saved meshes, and the note of why they were not offered.
std::optional<Error> attach_saved_meshes_step(RevitFile& file, const ExportOptions& o, bool placeholder, ExportRun& run,
                                              const WalkerControl& control) {
    auto push = [&](auto note) { run.notes.push_back(ExportNote{std::move(note)}); };
    // 8. Saved meshes.
    if (!placeholder) {
        const SavedMeshDecision d = decide_saved_meshes(file, o);
        // Stays empty when the pass runs and succeeds, and then no box is marked. A decision not
        // to run or a failed pass gives it a text.
        std::string_view not_offered = d.reason;
        if (d.run) {
            auto outcome = saved_meshes::attach_scoped_with_control(file, run.model, d.doors_and_windows, control);
            if (outcome) {
                recount(run);
                for (auto& note : saved_mesh_notes(d.doors_and_windows, *outcome)) run.notes.push_back(std::move(note));
            } else {
                // Asked only after a failure, so a pass that completed keeps its result even if
                // the caller cancelled meanwhile.
                if (auto c = cancel_check(control)) return c;
                push(ExportNote::SavedMeshesFailed{outcome.error().text()});
                not_offered = "pass_failed";
            }
        }
        // Marking adds a property to each replaceable box, which makes the property count stale;
        // with none marked the earlier counts still hold.
        if (!not_offered.empty() && saved_meshes::note_not_offered(run.model, not_offered) != 0) recount(run);
    }
    return std::nullopt;
}

// Steps 9 and 10: the family extrusions and revolutions.
std::optional<Error> attach_family_steps(RevitFile& file, const ExportOptions& o, ExporterKind kind, ExportRun& run,
                                         const WalkerControl& control) {
    const bool placeholder = kind == ExporterKind::Placeholder;
    auto push = [&](auto note) { run.notes.push_back(ExportNote{std::move(note)}); };
    // 9. Family extrusions.
    if (!placeholder && o.family_geometry) {
        auto outcome = family_extrusions::attach_with_control(file, run.model, control);
        if (outcome) {
            recount(run);
            push(ExportNote::FamilyExtrusionsAttached{std::move(*outcome)});
        } else {
            if (auto c = cancel_check(control)) return c;
            push(ExportNote::FamilyExtrusionsFailed{outcome.error().text()});
        }
    }

    // 10. Family revolutions.
    if (kind == ExporterKind::RevitDocument && o.mode == 0) {
        // Any mode other than 0 skips this pass. A count of 0 leaves no note, as nothing was added
        // to the model.
        auto count = family_revolutions::attach(file, run.model, control);
        if (!count) {
            if (auto c = cancel_check(control)) return c;
            push(ExportNote::FamilyRevolutionsFailed{count.error().text()});
        } else if (*count != 0) {
            // The order matters: recount refreshes the exported counts and the erase shortens the
            // list of notes, and rejudge reads both. The scaffold-only note goes because the model
            // has now gained a product.
            recount(run);
            std::erase(run.diagnostics.notes, kScaffoldOnlyNote);
            rejudge(run);
            push(ExportNote::FamilyRevolutionsAttached{*count});
        }
    }
    return std::nullopt;
}

// Steps 11 and 12: the Revit property sets and their placement.
std::optional<Error> attach_property_set_steps(RevitFile& file, const ExportOptions& o, ExportRun& run,
                                               const WalkerControl& control) {
    // Neither step looks at the exporter, so these options also apply to a placeholder model.
    auto push = [&](auto note) { run.notes.push_back(ExportNote{std::move(note)}); };
    // 11. Revit property sets.
    if (o.revit_property_sets) {
        if (auto r = revit_property_sets::attach(file, run.model)) {
            recount(run);
            push(ExportNote::RevitPropertySetsAttached{});
        } else {
            if (auto c = cancel_check(control)) return c;
            push(ExportNote::RevitPropertySetsFailed{r.error().text()});
        }
    }

    // 12. Property set placement.
    if (o.revit_set_placement) {
        if (auto r = revit_set_placement::attach(file, run.model)) {
            recount(run);
            push(ExportNote::RevitSetPlacementAttached{{r->a, r->b, r->c}});
        } else {
            if (auto c = cancel_check(control)) return c;
            push(ExportNote::RevitSetPlacementFailed{r.error().text()});
        }
    }
    return std::nullopt;
}

// Step 13: the multistory stairs read before the passes are copied.
std::optional<Error> copy_multistory_stairs_step(
    const std::optional<std::expected<multistory_stairs::MultistoryRead, Error>>& stairs, ExportRun& run,
    const WalkerControl& control) {
    auto push = [&](auto note) { run.notes.push_back(ExportNote{std::move(note)}); };
    // 13. Multistory stairs, second half.
    if (stairs) {
        // Two layers of absence: the outer optional is empty when step 7 was not run, and the
        // inner expected carries the error of a read that was. That error has waited since step 7
        // and is reported only here.
        if (!*stairs) {
            if (auto c = cancel_check(control)) return c;
            push(ExportNote::MultistoryStairsNotRead{stairs->error().text()});
        } else {
            const auto copied = multistory_stairs::copy_multistory_stairs(run.model, **stairs);
            if (copied.copies != 0) recount(run);
            // Pushed even when nothing was copied, so that the skipped total still reaches the
            // caller.
            push(ExportNote::MultistoryStairsCopied{copied.groups, copied.copies, copied.entities, copied.skipped_total()});
        }
    }
    return std::nullopt;
}

}  // namespace

std::expected<ExportRun, Error> run_export_steps(RevitFile& file, const ExportOptions& o, const ExportLimits& limits,
                                                 const WalkerControl& control) {
    const ExporterKind kind = exporter_kind(o.exporter);
    const bool placeholder = kind == ExporterKind::Placeholder;

    if (auto prepared = prepare_file(file, o, placeholder); !prepared) return std::unexpected(std::move(prepared.error()));

    // 4. The exporter.
    std::expected<ExporterResult, Error> exported =
        kind == ExporterKind::Placeholder ? PlaceholderExporter{}.export_with_diagnostics(file)
        : kind == ExporterKind::RevitDocument
            ? RvtDocExporter{}.export_with_diagnostics_mode_limits_and_control(file, o.mode, limits, control)
            : DiagnosticRvtDocExporter{}.export_with_diagnostics_and_limits(file, limits);
    // Without a model there is nothing to refine, so a failed exporter ends the run, where a
    // failed pass would only leave a note.
    if (!exported) return std::unexpected(std::move(exported.error()));
    ExportRun run;
    run.diagnostics = std::move(exported->diagnostics);
    run.model = std::move(exported->model);
    std::vector<ExportDecision> decisions = std::move(exported->decisions);
    auto push = [&](auto note) { run.notes.push_back(ExportNote{std::move(note)}); };

    // 5. Room phase fallback.
    if (run.diagnostics.room_phase_fallback)
        push(ExportNote::RoomPhaseFallback{run.diagnostics.room_phase_fallback->count,
                                           run.diagnostics.room_phase_fallback->phase});

    // Without value sources, frame-stop records still want to know where
    // each decided element lies; this table serves the decision log alone.
    std::optional<element_provenance::Table> side_table;

    // 6. Element provenance needs the value-source recorder of the walk;
    // with the options that ask for it the cancel flag is still honoured.
    if (!placeholder && (o.value_sources || o.record_stages)) {
        if (auto c = cancel_check(control)) return std::unexpected(std::move(*c));
        if (o.value_sources) run.diagnostics.element_provenance = element_provenance::build(file, limits.walk_limits());
        else side_table = element_provenance::build(file, limits.walk_limits());
    }

    // 7. Multistory stair read.
    std::optional<std::expected<multistory_stairs::MultistoryRead, Error>> stairs;
    // Read while the model is still as the exporter left it. The copying waits for step 13, so
    // that the copies are taken from products the passes have already refined.
    if (kind == ExporterKind::RevitDocument) stairs = multistory_stairs::read_multistory_stairs(file, run.model);

    if (auto c = attach_saved_meshes_step(file, o, placeholder, run, control)) return std::unexpected(std::move(*c));
    if (auto c = attach_family_steps(file, o, kind, run, control)) return std::unexpected(std::move(*c));
    if (auto c = attach_property_set_steps(file, o, run, control)) return std::unexpected(std::move(*c));
    if (auto c = copy_multistory_stairs_step(stairs, run, control)) return std::unexpected(std::move(*c));

    // 14. Base quantities.
    if (o.leave_out_base_quantities) {
        // Runs after the property set and stair steps, so quantity sets that those added or copied
        // are caught as well. The note is written even when the count is 0.
        const auto removed = leave_out_base_quantities(run.model);
        recount(run);
        push(ExportNote::BaseQuantitiesLeftOut{removed});
    }

    // 15. Value sources of the exported elements.
    if (run.diagnostics.element_provenance)
        element_provenance::attach_value_sources(run.model, file, *run.diagnostics.element_provenance);

    // 16. The decisions of the builder and of the finished model, logged
    // when the run records stages; otherwise they are dropped.
    if (!placeholder && o.record_stages) {
        if (auto c = cancel_check(control)) return std::unexpected(std::move(*c));
        // Taken from the model after all passes and appended behind the builder's decisions, which
        // were collected in step 4.
        std::ranges::move(model_decisions(run.model), std::back_inserter(decisions));
        // At most one of the two tables exists: with value sources it lies in the diagnostics,
        // with record stages alone in side_table.
        const auto* table = run.diagnostics.element_provenance ? &*run.diagnostics.element_provenance
                            : side_table                       ? &*side_table
                                                               : nullptr;
        run.diagnostics.decision_log = ExportDecisionLog::build(std::move(decisions), table);
    }

    // 17. Unread streams, and the model measured as it leaves the run.
    file.note_broken_streams();
    record_unread_streams(run.diagnostics, file.unread_streams());
    run.unread_streams = file.unread_streams();
    // Measured once more because not every step recounts, attaching the value sources for one. The
    // confidence comes last, as it is judged from these counts.
    recount(run);
    rejudge(run);

    return run;
}

std::expected<ExportRun, Error> run_export_with_limits_and_control(RevitFile& file, const ExportOptions& options,
                                                                   const ExportLimits& limits, const WalkerControl& control) {
    // Wider than the scope export_rvt_doc opens for the assembly alone: this one spans the
    // post-passes too. Its stops go to the file even when the run failed, and must be there before
    // budget_stops is read for the diagnostics of a run that succeeded.
    auto notes = budget::Notes::open();
    auto run = run_export_steps(file, options, limits, control);
    file.keep_budget_stops(std::move(notes).close());
    if (!run) return run;
    record_work_budget_stops(run->diagnostics, file.budget_stops());
    return run;
}

std::expected<ExportRun, Error> run_export_with_limits(RevitFile& file, const ExportOptions& options,
                                                       const ExportLimits& limits) {
    return run_export_with_limits_and_control(file, options, limits, WalkerControl{});
}

}  // namespace rvt::ifc
