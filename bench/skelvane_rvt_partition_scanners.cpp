// The partition scanners over the inflated partitions of the largest Revit
// file of the shared corpus, each reported in bytes scanned per second next
// to inflating the same partitions. Without the corpus the benchmarks are
// not registered.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_level_parameters.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_room_boundaries.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "bench/floor_ratio.hpp"
#include "bench/rvt_corpus.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::span<const std::byte>;

// The file's partitions, inflated once, with what the scanners are given.
struct Partitions {
    // Null when the file could not be opened. The other members then keep their empty defaults,
    // which over_streams reports as an error.
    std::unique_ptr<rvt::RevitFile> file;
    std::uint32_t release = 0;
    // element_frames reads names[k] together with held.bytes[k], so the two must keep the same
    // order and length.
    std::vector<std::string> names;
    rvt::research::partition_level_records::HeldPartitions held;
    // Stays empty when the element table does not parse; the scans still run, with no declared
    // ids.
    std::set<std::uint32_t> declared;
    std::set<std::uint32_t> level_ids;
    rvt::research::partition_level_parameters::LevelNames level_names;  // every Level under one name
    // Empty when the file yields no marker; element_frames and record_spans then return 0 without
    // scanning.
    std::optional<rvt::partition_element_records_2023::RecordMarker> marker;
    // The inflated size of all held partitions together, which is what one benchmark iteration
    // passes over.
    std::int64_t bytes = 0;
};

// The static is filled on the first call and kept for the whole process, so the path of a later
// call is ignored. That holds here because every benchmark is registered with the same input.
const Partitions& partitions(const fs::path& path) {
    static const Partitions p = [&] {
        Partitions out;
        out.file = bench::open_rvt(path);
        if (!out.file) return out;
        out.release = out.file->layout_release().value_or(0);
        out.names = out.file->partition_stream_names();
        out.held = rvt::research::partition_level_records::held_partitions(*out.file);
        if (const auto table = rvt::elem_table::parse_records(*out.file)) out.declared = rvt::elem_table::declared_ids(*table);
        // Takes the release and the declared ids, so it has to come after both are set.
        out.level_ids = rvt::research::partition_level_records::scan_partition_level_ids(*out.file, out.release, out.declared);
        for (const auto id : out.level_ids) out.level_names[id] = "Level";
        out.marker = rvt::partition_element_records_2023::record_marker(*out.file);
        for (const auto b : out.held.bytes) out.bytes += static_cast<std::int64_t>(b.size());
        return out;
    }();
    return p;
}

// Calls scan(p, k, bytes) for each partition in turn. The scan returns a count, which goes to
// DoNotOptimize so that the compiler cannot drop the work.
template <typename Scan>
void over_streams(benchmark::State& state, const fs::path& path, Scan&& scan) {
    // Fetched ahead of the timed loop, so the first benchmark to run does not count opening and
    // inflating the file.
    const auto& p = partitions(path);
    if (p.held.bytes.empty()) {
        state.SkipWithError("the file has no partition that inflates");
        return;
    }
    for (auto _ : state)
        for (std::size_t k = 0; k < p.held.bytes.size(); ++k) benchmark::DoNotOptimize(scan(p, k, p.held.bytes[k]));
    // One iteration covers all partitions: 10 iterations over 3,000,000 inflated bytes are
    // reported as 30,000,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * p.bytes);
}

// Runs during static initialisation, so the benchmarks exist before main starts them.
// compare_with_floor can be called this early because its list is a function-local static, built
// on first use.
const bool registered = [] {
    const fs::path input = bench::largest_corpus_rvt();
    if (input.empty()) {
        std::fprintf(stderr, "no Revit corpus file: the partition scanner benchmarks are left out\n");
        return false;
    }
    const std::string file = input.filename().string();
    // The report splits a name at its first slash: "id_objects/a.rvt" gives "id_objects" and
    // "/a.rvt", and its floor is looked up as "inflate_partitions/a.rvt". Scan names must
    // therefore hold no slash, and both sides need the same file suffix.
    auto add = [&](const char* name, auto scan) {
        // The inner lambda copies input and scan, since it is called long after this initialiser
        // has returned.
        benchmark::RegisterBenchmark((std::string(name) + "/" + file).c_str(),
                                     [input, scan](benchmark::State& s) { over_streams(s, input, scan); })
            ->Unit(benchmark::kMillisecond);
        bench::compare_with_floor(name, "inflate_partitions");
    };
    // The floor of all the scans below. If a filter leaves it out of a run, no ratio is printed
    // for them.
    benchmark::RegisterBenchmark(("inflate_partitions/" + file).c_str(), [input](benchmark::State& s) { bench::inflate_partitions(s, input); })
        ->Unit(benchmark::kMillisecond);
    // The one scan that uses k, to hand over the name of the stream along with its bytes.
    add("element_frames", [](const Partitions& p, std::size_t k, Bytes b) {
        if (!p.marker) return std::size_t{0};
        return rvt::partition_element_records_2023::scan_stream_records(p.names[k], b, p.release, p.declared, *p.marker, nullptr,
                                                                       nullptr)
            .size();
    });
    add("record_spans", [](const Partitions& p, std::size_t, Bytes b) {
        return p.marker ? rvt::research::partition_level_records::record_spans(b, p.marker->element_header_tag, p.declared).size()
                        : std::size_t{0};
    });
    // The votes start afresh for each partition, so names are decided from one stream at a time
    // and not across the file.
    add("name_entries", [](const Partitions& p, std::size_t, Bytes b) {
        rvt::research::partition_names::NameVotes votes;
        rvt::research::partition_names::note_name_entries(b, p.declared, votes);
        return std::move(votes).decided().size();
    });
    add("element_data_names", [](const Partitions& p, std::size_t, Bytes b) {
        return rvt::research::partition_names::find_element_data_names_32(b, p.release, p.declared).size();
    });
    add("name_entries_64", [](const Partitions& p, std::size_t, Bytes b) {
        return rvt::research::partition_names::find_name_entries_64(b, p.declared).size();
    });
    add("mep_curve_type_names", [](const Partitions& p, std::size_t, Bytes b) {
        return rvt::research::partition_names::find_mep_curve_type_names(b, p.declared).size();
    });
    add("id_objects", [](const Partitions& p, std::size_t, Bytes b) {
        return rvt::research::partition_id_objects::find_id_objects(b, p.declared).size();
    });
    // The function takes a list of streams; a span of one over the local b keeps the measurement
    // per partition, like the other scans.
    add("level_objects", [](const Partitions& p, std::size_t, Bytes b) {
        const std::span<const Bytes> one(&b, 1);
        return rvt::research::partition_level_records::level_objects_of(one, p.declared, p.level_ids).size();
    });
    add("level_parameters", [](const Partitions& p, std::size_t, Bytes b) {
        const std::span<const Bytes> one(&b, 1);
        return rvt::research::partition_level_parameters::parameters_in(one, p.level_names).size();
    });
    add("data_objects", [](const Partitions&, std::size_t, Bytes b) {
        return rvt::research::partition_data_objects::data_objects(b).size();
    });
    add("type_value_blocks", [](const Partitions&, std::size_t, Bytes b) {
        return rvt::research::partition_type_parameters::block_marks(b).size();
    });
    add("room_faces", [](const Partitions&, std::size_t, Bytes b) {
        // Face records are looked for in windows of 64 KiB.
        std::size_t faces = 0;
        // A miss moves on by one window and a hit to just past its start. 150,000 bytes without a
        // face take three calls, from 0, 65,536 and 131,072.
        for (std::uint64_t from = 0; from < b.size();) {
            const auto at = rvt::research::partition_room_boundaries::first_face_at(b, from);
            if (!at) {
                from += 65536;
                continue;
            }
            ++faces;
            // Resuming four bytes after the hit keeps the same face from being found again, which
            // would loop forever.
            from = *at + 4;
        }
        return faces;
    });
    return true;
}();

}  // namespace
