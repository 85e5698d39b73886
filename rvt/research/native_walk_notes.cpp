/*
 * Collects entries about walks and events in a thread-local list, so threads neither mix their
 * entries nor need a lock. A walk is timed in two halves: walk_start gives a time only while the
 * list is on, and note_walk adds an entry only if it gets that time and the list is still on at
 * the end. extract_graphs puts the two around extract_records and adds no entry when the walk
 * fails.
 */
#include "rvt/research/native_walk_notes.hpp"

#include <chrono>

#include "support/hash.hpp"

namespace rvt::research::native_document {

namespace {

thread_local std::optional<std::vector<PassEntry>> passes;

void add_u64(std::vector<std::byte>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::byte>(v >> (8 * i)));
}

std::uint64_t now_ns() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

PassEntry at_site(std::string label, const std::source_location& site) {
    PassEntry e;
    e.label = std::move(label);
    e.site_file = site.file_name();
    e.site_line = site.line();
    e.site_column = site.column();
    return e;
}

}  // namespace

void set_pass_list(bool on) {
    if (on) passes.emplace();
    else passes.reset();
}

std::vector<PassEntry> take_passes() {
    if (!passes) return {};
    // Swaps in an empty vector, so the list stays on and goes on collecting.
    return std::exchange(*passes, {});
}

StartTime walk_start() { return passes ? StartTime(now_ns()) : std::nullopt; }

// Each group is preceded by its count, so that an item cannot pass for one of the next group:
// channel 1 with id 2 gives 1, 1, 1, 2, 0, while channels 1 and 2 without ids give 2, 1, 2, 0, 0.
// Options outside the three groups do not change the result.
std::uint64_t options_fingerprint(const Options& options) {
    std::vector<std::byte> data;
    add_u64(data, options.channels.size());
    for (auto c : options.channels) add_u64(data, c);
    add_u64(data, options.ids.size());
    for (auto id : options.ids) add_u64(data, id);
    add_u64(data, options.classes.size());
    for (const auto& name : options.classes) {
        for (char ch : name) data.push_back(static_cast<std::byte>(ch));
        // Ends the name, so that "ab", "c" and "a", "bc" give different bytes; UTF-8 text never
        // holds this byte.
        data.push_back(std::byte{0xFF});
    }
    return support::hash::siphash13(0, 0, data);
}

void note_walk(std::string label, const std::source_location& site, const Options& options, const Summary& summary,
               StartTime start) {
    if (!start || !passes) return;
    PassEntry e = at_site(std::move(label), site);
    const std::uint64_t end = now_ns();
    // Whole microseconds, rounded down: 2,500 ns gives 2.
    e.elapsed_us = end >= *start ? (end - *start) / 1000 : 0;
    e.source_label = options.source_label.value_or("");
    e.wanted_ids = options.ids.size();
    e.fingerprint = options_fingerprint(options);
    e.streams = summary.streams.size();
    for (const auto& [name, stats] : summary.streams) e.inflated_bytes += stats.inflated_bytes;
    e.delivered = summary.delivered;
    e.channels.assign(options.channels.begin(), options.channels.end());
    e.classes.assign(options.classes.begin(), options.classes.end());
    e.selective = options.selective;
    passes->push_back(std::move(e));
}

void note_event(std::string label, const std::source_location& site) {
    if (passes) passes->push_back(at_site(std::move(label), site));
}

std::expected<Summary, rvt::error::Error> extract_graphs(RevitFile& file, const Options& options, const Visitor& visit,
                                                         const std::source_location& site) {
    const StartTime start = walk_start();
    auto summary = extract_records(file, options, nullptr, false, visit);
    if (summary) note_walk("extract_graphs", site, options, *summary, start);
    return summary;
}

}  // namespace rvt::research::native_document
