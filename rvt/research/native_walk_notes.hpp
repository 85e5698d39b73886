#pragma once
// Notes of the record walks of one thread: what each walk asked for, how
// much it read and delivered, how long it took and where it was started.
// The list is off in every thread until turned on, and then costs one check.

#include <cstdint>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "rvt/research/native_document.hpp"

namespace rvt::research::native_document {

struct PassEntry {
    std::string source_label;
    unsigned __int128 elapsed_us = 0;
    std::string label;
    std::uint64_t wanted_ids = 0;
    std::uint64_t fingerprint = 0;
    std::uint64_t streams = 0;
    std::uint64_t inflated_bytes = 0;
    std::uint64_t delivered = 0;
    std::string site_file;
    std::uint32_t site_line = 0;
    std::uint32_t site_column = 0;
    std::vector<std::uint64_t> channels;
    std::vector<std::string> classes;
    bool selective = false;
};

// Turns this thread's list on (empty) or off; takes its entries.
void set_pass_list(bool on);
std::vector<PassEntry> take_passes();

// The start time of a walk when the list is on, else none.
using StartTime = std::optional<std::uint64_t>;  // monotonic nanoseconds
StartTime walk_start();

// Fingerprint of what the options ask for: channels, ids and classes.
std::uint64_t options_fingerprint(const Options& options);

void note_walk(std::string label, const std::source_location& site, const Options& options, const Summary& summary,
               StartTime start);
void note_event(std::string label, const std::source_location& site = std::source_location::current());

// The common way to run a walk: no needles, no definition candidates, a
// note under "extract_graphs" when it succeeds.
std::expected<Summary, rvt::error::Error> extract_graphs(RevitFile& file, const Options& options, const Visitor& visit,
                                                         const std::source_location& site = std::source_location::current());

}  // namespace rvt::research::native_document
