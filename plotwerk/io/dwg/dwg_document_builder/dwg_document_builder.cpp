/*
 * Drives the build of a drawing from its object records and holds the small helpers the phases
 * share. One BuildState, made on the stack for each build, carries everything between phases: the
 * catalogue, the parsed table records, the counters and the diagnostics. Table records are parsed,
 * repaired and committed, then cut down to a slim list, before pass 2 starts. As pass 2 gets
 * through its records, blocks of the object section can be given back, and the rest is released
 * once it ends. The later passes then work on the document, and the outcome is moved out of the
 * state.
 */
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "plotwerk/document_changes.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/build_state.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "plotwerk/passes/dim_header.hpp"

namespace plotwerk::io::dwg {

bool is_record_failure(std::string_view code) noexcept {
    return code == "record-catalog-failed" || code == "record-check-failed" || code == "record-class-undeclared" ||
           code == "record-read-failed" || code == "record-decode-failed";
}

bool is_entity_type_code(std::uint16_t type) noexcept {
    return type_code::is_entity_code(static_cast<std::int16_t>(type));
}

namespace builder {

// A start later than the current reading gives 0.0 rather than a negative time.
double millis_since(Clock::time_point start) {
    const auto now = Clock::now();
    if (now < start) return 0.0;
    return std::chrono::duration<double, std::milli>(now - start).count();
}

std::string hex_handle(Handle h) { return fmt::format("0x{:X}", h.value); }

bool env_present(const char* name) { return std::getenv(name) != nullptr; }

// The message goes to the notifications first, because the diagnostic then takes it by move. The
// offset counts bytes in the object section and stays empty when the caller has none, as does the
// record type.
void BuildState::report_record(const char* code, std::string message, Handle handle,
                               std::optional<std::uint64_t> offset, std::optional<std::int16_t> record_type) {
    notifications.notify(kNotificationError, message);
    ReadDiagnostic d = ReadDiagnostic::make(code, std::move(message), static_cast<std::uint8_t>(ReadStage::Records));
    d.section = "AcDb:AcDbObjects";
    d.offset_unit = "object-section-byte";
    d.offset = offset;
    d.handle = handle.value;
    if (record_type) d.record_type = std::to_string(*record_type);
    push_read_diagnostic(diagnostics, std::move(d));
}

// The earlier state is recorded before anything is touched. An entity shared with another holder
// is then cloned, so that holder keeps its unchanged copy. The raw record is dropped because it
// would no longer match the entity once the caller changes it. Callers must edit through the
// returned reference, not through a pointer taken before the call.
EntityType& change_entity_slot(CadDocument& doc, SharedEntity& slot) {
    record_entity_before(doc, slot->handle(), slot);
    if (slot.use_count() > 1) slot = std::make_shared<EntityType>(*slot);
    slot->common_mut().raw_record.reset();
    return *slot;
}

// Must follow the commit of the table records, since it moves names out of the parsed entries and
// then discards them. The swap with an empty vector also frees the memory, which clear() would
// keep.
void slim_table_records(BuildState& s) {
    s.tables.reserve(s.parsed.size());
    for (ParsedEntry& e : s.parsed) {
        CommittedTable& t = s.tables.emplace_back();
        t.handle = e.handle;
        t.kind = e.data.index();
        if (auto* b = std::get_if<tables::BlockHeaderData>(&e.data)) {
            t.first_entity = b->first_entity;
            t.last_entity = b->last_entity;
        } else if (auto* a = std::get_if<AppIdData>(&e.data)) {
            t.app_name = std::move(a->name);
        }
    }
    std::vector<ParsedEntry>().swap(s.parsed);
}

namespace {

// For each block of the section, 1 + the index of the last of pass 2's
// records that lies in it (0: none does). A record reaches from its offset
// to the next record's, or further where its own framing says so (a
// damaged size), so that no block it reads is given back before it.
std::vector<std::uint32_t> last_readers(const BuildState& s, std::span<const CatalogEntry> records) {
    const std::uint64_t size = s.reader.data().size();
    std::vector<std::uint32_t> last(s.reader.block_count(), 0);
    std::vector<std::uint64_t> starts;
    starts.reserve(s.catalogue.size());
    for (const CatalogEntry& e : s.catalogue) starts.push_back(e.offset);
    std::sort(starts.begin(), starts.end());
    // The index stored is i + 1, so that 0 stays free to mean that no record lies in the block.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint64_t begin = records[i].offset;
        if (begin >= size) continue;
        // upper_bound passes over other records at the same offset, so the range is never empty.
        // With starts 0, 100 and 250, a record at 100 of length 50 reaches to 250, and one of
        // length 300 reaches to 400, cut at the section's size.
        const auto next = std::upper_bound(starts.begin(), starts.end(), begin);
        const std::uint64_t to_next = next == starts.end() ? size : *next;
        const std::uint64_t end = std::min(std::max(to_next, begin + records[i].length), size);
        const auto index = static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX));
        for (std::size_t b = s.reader.block_of(begin); b <= s.reader.block_of(end - 1); ++b)
            last[b] = std::max(last[b], index);
    }
    return last;
}

}  // namespace

// Here done counts the records finished from the front of the list, so every record before that
// index must be through with its bytes. The table of last readers is built on the first call and
// kept, so later calls must pass the same records. UINT32_MAX marks a returned block, hence the
// limit on the record count.
void give_back_read_section(BuildState& s, std::span<const CatalogEntry> records, std::size_t done) {
    if (!s.section || records.size() >= UINT32_MAX) return;
    if (s.block_readers.empty()) s.block_readers = last_readers(s, records);
    // Each run of blocks whose records are all in goes at once; a block
    // given back is marked with the highest index so it goes only once.
    std::vector<std::uint32_t>& last = s.block_readers;
    // With last readers 2, 2, 5, 0 and done at 2, blocks 0 and 1 go as one run, block 2 waits for
    // the fifth record, and block 3, which no record needs, goes at once.
    for (std::size_t b = 0; b < last.size();) {
        if (last[b] == UINT32_MAX || last[b] > done) {
            ++b;
            continue;
        }
        std::size_t e = b;
        while (e < last.size() && last[e] != UINT32_MAX && last[e] <= done) last[e++] = UINT32_MAX;
        s.section->give_back_blocks(b, e);
        b = e;
    }
}

void BuildState::perf_line(const std::string& line) const {
    if (!perf) return;
    std::fputs(fmt::format("[perf] dwg-build {}\n", line).c_str(), stderr);
}

}  // namespace builder

DwgDocumentBuilder::DwgDocumentBuilder(DwgObjectReader reader, bool failsafe)
    : reader_(std::move(reader)), failsafe_(failsafe) {}

DwgBuildOutcome DwgDocumentBuilder::build_with_optional_visitor(CadDocument& document,
                                                                const DwgEntityVisitor* visitor) && {
    using namespace builder;
    BuildState s(reader_, document, visitor, progress_, failsafe_);
    s.section = &reader_;
    s.classes_damaged = classes_damaged_;
    s.entity_records = entity_records_;
    s.decode_threads = decode_threads_;
    s.decode_chunk = decode_chunk_;
    // Only the presence of the variable counts, so an empty value turns the timing lines on too.
    s.perf = env_present("PERF");
    s.build_start = Clock::now();

    build_catalogue(s);

    s.report_progress(110);
    const auto pass1_start = Clock::now();
    // Block names are repaired while the entries are still only parsed, so the commit sees the
    // repaired names. Slimming comes last because it empties the parsed list.
    read_table_records(s);
    repair_block_names(s);
    commit_table_records(s);
    slim_table_records(s);
    s.perf_line(fmt::format("pass1={:.1f}ms tables={} blocks={} owner-links={}", millis_since(pass1_start),
                            s.tables.size(), document.block_records.size(), s.owned_entities));

    run_pass2(s);
    // No pass after this reads a record: the section is not held on through
    // the passes that fill the drawing.
    reader_.release_records();
    run_post_pass(s);
    run_ownership(s);

    const auto tail_start = Clock::now();
    repair_handles_and_root_dictionary(s);
    run_annotative_pass(s);
    run_extended_data_pass(s);
    run_acis_order_pass(s);
    run_repair_pass(s);
    passes::settle_dangling_references(document);
    passes::sync_dimension_arrow_header(document);
    s.perf_line(fmt::format("tail={:.1f}ms total={:.1f}ms", millis_since(tail_start), millis_since(s.build_start)));

    DwgBuildOutcome out;
    out.notifications = std::move(s.notifications);
    out.diagnostics = std::move(s.diagnostics);
    // The sums saturate, so an extreme count stays at the maximum instead of wrapping to a small
    // one.
    out.records = saturating_add(s.tables.size(), s.handled);
    out.failed = saturating_add(saturating_add(s.catalogue_failures, s.pass1_failures), s.pass2_failures);
    return out;
}

}  // namespace plotwerk::io::dwg
