// Pass 2: every record that is not a table record, decoded in batches of
// chunks and committed chunk by chunk in handle order, with progress and
// timing.

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace tc = type_code;

constexpr std::size_t kBatch = 2048;
constexpr std::size_t kChunk = 512;

// Whether the drawing's dictionaries set the photometric lighting units:
// an entry "LIGHTINGUNITS" naming a dictionary variable whose value is "2".
// Only lights read it, so a drawing without one is not scanned (the scan
// decodes every dictionary a second time).
bool scan_lighting_units(const BuildState& s, std::span<const CatalogEntry> records) {
    const bool has_light =
        std::ranges::any_of(records, [](const CatalogEntry& e) { return e.type == tc::kLight; });
    if (!has_light) return false;
    std::vector<DictionaryEntry> entries;
    HandleHashMap<std::string> variables;
    for (const CatalogEntry& e : records) {
        if (e.type != tc::kDictionary && e.type != tc::kDictionaryVar) continue;
        try {
            auto framed = s.reader.read_record_at(e.offset);
            if (!framed) continue;
            DwgMergedReader& r = framed->reader;
            (void)read_common_non_entity_data(s.reader, r, e.type);
            if (any_stream_error(r)) continue;
            if (e.type == tc::kDictionary) {
                auto d = object_reader::objects::read_dictionary(r, s.reader.dwg_version());
                entries.insert(entries.end(), d.entries.begin(), d.entries.end());
            } else {
                variables.insert_or_assign(e.handle, object_reader::objects::read_dictionary_variable(r).value);
            }
        } catch (const std::bad_alloc&) {
            throw;  // memory exhaustion ends the read: it is no damage of the record
        } catch (const std::exception&) {
            continue;
        }
    }
    for (const DictionaryEntry& e : entries) {
        if (e.name.size() != 13 || !support::text::equals_ignore_ascii_case(e.name, "LIGHTINGUNITS")) continue;
        auto it = variables.find(e.handle);
        if (it != variables.end() && support::text::trim(it->second) == "2") return true;
    }
    return false;
}

}  // namespace

void run_pass2(BuildState& s) {
    CadDocument& doc = s.doc;
    std::vector<CatalogEntry> records;
    for (const CatalogEntry& e : s.catalogue) {
        if (!tc::is_table_code(e.type)) records.push_back(e);
    }

    DecodeContext ctx;
    ctx.reader = &s.reader;
    ctx.classes = &s.classes;
    ctx.names = &s.names;
    ctx.failsafe = s.failsafe;
    ctx.entity_records = s.entity_records;
    ctx.lighting_units = scan_lighting_units(s, records);

    // Room for every record that is an entity, and in the objects for
    // every other one (each came from the file's object map): growing the
    // objects moves every object already in them.
    std::size_t object_records = 0;
    for (const CatalogEntry& e : records) object_records += is_entity_record(s.classes, e.type) ? 0 : 1;
    doc.entities.reserve(doc.entities.size() + records.size() - object_records);
    doc.entity_index.reserve(doc.entity_index.size() + records.size() - object_records);
    doc.objects.reserve(doc.objects.size() + object_records);
    ctx.version = doc.version;
    ctx.model_space = doc.header.model_space_block_record;
    ctx.paper_space = doc.header.paper_space_block_record;
    const auto start = Clock::now();
    const std::uint64_t total = records.empty() ? 1 : records.size();
    ctx.raw_all = env_present("PLOTWERK_RAW_ALL");

    double decode_ms = 0, commit_ms = 0;
    std::uint64_t done = 0;
    const std::span<const CatalogEntry> all(records);
    for (std::size_t at = 0; at < all.size(); at += kBatch) {
        const std::span<const CatalogEntry> batch = all.subspan(at, std::min(kBatch, all.size() - at));
        // Each chunk goes in as soon as it is decoded: its working maps are
        // then never held beside those of the next.
        for (std::size_t c = 0; c < batch.size(); c += kChunk) {
            const auto decode_start = Clock::now();
            Pass2Chunk chunk = decode_chunk(ctx, batch.subspan(c, std::min(kChunk, batch.size() - c)));
            decode_ms += millis_since(decode_start);
            const auto commit_start = Clock::now();
            commit_chunk(s, std::move(chunk), ctx.raw_all);
            commit_ms += millis_since(commit_start);
        }
        done = saturating_add(done, batch.size());
        const unsigned __int128 scaled = static_cast<unsigned __int128>(done) * 760 / total;
        s.report_progress(static_cast<std::uint16_t>(std::min<unsigned __int128>(110 + scaled, 870)));
    }
    s.perf_line(fmt::format("pass2={:.1f}ms decode={:.1f}ms commit={:.1f}ms records={} threads={}", millis_since(start),
                            decode_ms, commit_ms, records.size(), 1));

    for (const auto& [name, count] : s.undecoded)
        s.notifications.notify(kNotificationUnsupported,
                               fmt::format("DWG records of {} kept undecoded as raw records: {}", name, count));
}

}  // namespace plotwerk::io::dwg::builder
