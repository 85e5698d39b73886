// Pass 2: every record that is not a table record, decoded in chunks (on
// helper threads for a large drawing) and committed chunk by chunk in
// handle order on this thread, with progress and timing.

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"
#include "plotwerk/parallel_chunks.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

namespace tc = type_code;

constexpr std::size_t kBatch = 2048;
constexpr std::size_t kChunk = 512;
// The records from which pass 2 is worth sharing out over helper threads.
constexpr std::size_t kParallelRecords = 8 * kChunk;
// The bytes from which a record is decoded in a chunk of its own.
constexpr std::uint32_t kLargeRecord = 32 * 1024;
// The chunks decoded ahead of the one committed next, per thread: enough
// for the helpers to go on beside a large record.
constexpr std::size_t kAheadPerThread = 4;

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
    // Counted first: grown by doubling, the list held up to twice the room
    // of the catalogue it copies, at the peak of the read.
    const auto is_record = [](const CatalogEntry& e) { return !tc::is_table_code(e.type); };
    std::vector<CatalogEntry> records;
    records.reserve(static_cast<std::size_t>(std::ranges::count_if(s.catalogue, is_record)));
    std::ranges::copy_if(s.catalogue, std::back_inserter(records), is_record);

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
    // Nearly every object lists its reactors (its owner, at least).
    doc.object_reactors.reserve(doc.object_reactors.size() + object_records);
    ctx.version = doc.version;
    ctx.model_space = doc.header.model_space_block_record;
    ctx.paper_space = doc.header.paper_space_block_record;
    const auto start = Clock::now();
    const std::uint64_t total = records.empty() ? 1 : records.size();
    ctx.raw_all = env_present("PLOTWERK_RAW_ALL");

    // Chunks never cross a batch's end, so progress is told at the same
    // records however the chunks are sized. A large record (a dictionary
    // of thousands of entries) takes as long as many chunks: it goes in a
    // chunk of its own, so that the records beside it are decoded
    // meanwhile rather than after it.
    const std::size_t chunk_size = s.decode_chunk != 0 ? s.decode_chunk : kChunk;
    const std::span<const CatalogEntry> all(records);
    std::vector<std::span<const CatalogEntry>> chunks;
    for (std::size_t at = 0; at < all.size(); at += kBatch) {
        const std::span<const CatalogEntry> batch = all.subspan(at, std::min(kBatch, all.size() - at));
        for (std::size_t c = 0; c < batch.size();) {
            std::size_t n = std::min(chunk_size, batch.size() - c);
            for (std::size_t i = 0; i < n; ++i)
                if (batch[c + i].length >= kLargeRecord) {
                    n = i == 0 ? 1 : i;
                    break;
                }
            chunks.push_back(batch.subspan(c, n));
            c += n;
        }
    }
    // A small drawing is decoded on this thread alone: helpers would cost
    // more than they save, and each holds chunks of its own.
    const unsigned threads =
        s.decode_threads != 0 ? chunk_threads(chunks.size(), s.decode_threads)
        : records.size() < kParallelRecords ? 1u
                                            : chunk_threads(chunks.size());

    // Each chunk goes in as soon as it is its turn: the working maps of a
    // chunk are held only until then, and at most a few chunks are decoded
    // ahead. The decoders read only the context, so a chunk is the same on
    // whichever thread it was decoded.
    double commit_ms = 0;
    std::uint64_t done = 0;
    run_chunks_in_order<Pass2Chunk>(
        chunks.size(), threads,
        [&](std::size_t k, Pass2Chunk& slot) {
            // What the chunk committed before left in the slot is freed
            // here, by the thread that decodes, before the next is made.
            slot = Pass2Chunk{};
            slot = decode_chunk(ctx, chunks[k]);
        },
        [&](std::size_t k, Pass2Chunk& slot) {
            const auto commit_start = Clock::now();
            commit_chunk(s, slot, ctx.raw_all);
            done = saturating_add(done, chunks[k].size());
            // The chunks are the records in order, so `done` ends the ones
            // read. Helpers read the reader's marks while they decode ahead:
            // only a pass on this thread alone gives blocks back.
            if (threads == 1) give_back_read_section(s, all, done);
            commit_ms += millis_since(commit_start);
            if (done % kBatch == 0 || k + 1 == chunks.size()) {
                const unsigned __int128 scaled = static_cast<unsigned __int128>(done) * 760 / total;
                s.report_progress(static_cast<std::uint16_t>(std::min<unsigned __int128>(110 + scaled, 870)));
            }
            return true;
        },
        kAheadPerThread * threads);
    // With helpers, decoding is the time this thread spent beside committing.
    const double pass2_ms = millis_since(start);
    s.perf_line(fmt::format("pass2={:.1f}ms decode={:.1f}ms commit={:.1f}ms records={} threads={}", pass2_ms,
                            std::max(0.0, pass2_ms - commit_ms), commit_ms, records.size(), threads));

    for (const auto& [name, count] : s.undecoded)
        s.notifications.notify(kNotificationUnsupported,
                               fmt::format("DWG records of {} kept undecoded as raw records: {}", name, count));
}

}  // namespace plotwerk::io::dwg::builder
