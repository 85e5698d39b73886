#pragma once
// Reads the project's phases from the native document: the ordered phase
// list, the phase names, every element's created and demolished phase and
// every room's phase, with the rooms' fallback phase.

#include <optional>

#include "rvt/phases.hpp"
#include "rvt/research/native_document.hpp"

namespace rvt::research::native_phases {

// What one walk collects, record by record.
struct Collected {
    std::vector<phases::ElementPhase> element_phases;
    std::map<std::int64_t, std::string> phase_names;
    std::map<std::uint64_t, std::optional<std::int64_t>> room_phases;
    std::optional<std::vector<std::int64_t>> phase_list;
};

// Collects one delivered record; the error ends the walk.
std::expected<void, rvt::error::Error> collect(const native_document::Record& record, Collected& into);

// The filter of what was collected, with the export phase the last phase;
// the rooms' fallback is not settled.
phases::PhaseFilter filter_of(Collected collected);

// Whether the export leaves the element out: a room when it lies outside the
// phase rooms are judged by, any other element when the export phase
// excludes it (not yet created, or demolished by then).
bool leaves_out(const phases::PhaseFilter& filter, std::uint64_t element, bool is_room);

// The phase filter of a file; never fails (a failure is the filter's error).
phases::PhaseFilter compute_phase_filter(RevitFile& file);

}  // namespace rvt::research::native_phases
