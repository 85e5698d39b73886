/*
 * Turns a finished drawing into the result of a read. from_document only reads the document and
 * fills the stats; make then runs the restore steps and moves both into the outcome. The stats are
 * not counted again after restoring, so they describe the document as it was when from_document
 * ran.
 */
#include "plotwerk/read_outcome.hpp"

#include "plotwerk/entities/loft_parameters.hpp"
#include "plotwerk/record_tags.hpp"

namespace plotwerk {

ReadStats ReadStats::from_document(const CadDocument& doc, std::vector<ReadDiagnostic> diagnostics,
                                   std::array<std::uint64_t, 4> reader_counts,
                                   std::array<std::uint8_t, 4> reader_flags) {
    ReadStats s;
    s.version = std::string(dxf_version_name(doc.version));
    s.diagnostics = std::move(diagnostics);
    s.reader_counts = reader_counts;
    s.reader_flags = reader_flags;
    for (const auto& e : doc.entities)
        if (!is_block_marker(*e)) ++s.entity_count;
    s.object_count = doc.objects.size();
    s.table_entry_count = doc.layers.size() + doc.line_types.size() + doc.text_styles.size() +
                          doc.block_records.size() + doc.dim_styles.size() + doc.app_ids.size() +
                          doc.views.size() + doc.vports.size() + doc.ucss.size() + doc.vx_table.size();
    s.error_count = doc.notifications.error_count();
    s.maintenance_version = doc.maintenance_version;
    return s;
}

ReadOutcome ReadOutcome::make(CadDocument document, ReadStats stats) {
    // The library's own records give back what the file format had no
    // place for. Only surfaces have such records: one walk tells whether
    // there are any.
    EntityKindSet kinds;
    // The set is gathered once, before the restore steps, and shared by the three that take it; it
    // is not refreshed between them.
    for (const SharedEntity& e : document.entities) kinds.add(*e);
    loft_surface_curves::restore_references(document, &kinds);
    loft_surface_curves::restore(document, &kinds);
    surface_history::restore(document, &kinds);
    loft_parameters::restore(document);
    // Both parameters are moved from here, so any further restore step has to come before this
    // line.
    return ReadOutcome{std::move(document), std::move(stats)};
}

}  // namespace plotwerk
