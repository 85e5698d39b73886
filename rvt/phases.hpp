#pragma once
// The project phases an export shows: the phase order and names, each
// element's created and demolished phase, each room's phase, and the
// elements and rooms that lie outside the export phase.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"

namespace rvt::phases {

enum class PhaseExclusion : std::uint8_t { not_yet_created = 0, demolished = 1 };

struct ElementPhase {
    std::uint64_t id = 0;
    std::int64_t created = -1;
    std::int64_t demolished = -1;  // -1: never demolished
};

struct PhaseFilter {
    std::optional<std::int64_t> export_phase;
    std::optional<std::int64_t> room_fallback_phase;
    std::vector<std::int64_t> phase_order;
    std::vector<ElementPhase> element_phases;
    std::optional<std::string> error;
    std::map<std::int64_t, std::string> phase_names;
    std::map<std::uint64_t, PhaseExclusion> exclusions;
    std::map<std::uint64_t, std::int64_t> room_phases;
    std::uint64_t fallback_room_count = 0;
    bool chosen = false;

    // Whether the room lies in a phase other than the one rooms are judged by.
    bool room_outside_export_phase(std::uint64_t room) const;
};

// The elements to leave out when the export shows phase `export_phase`.
std::map<std::uint64_t, PhaseExclusion> exclusions(const std::vector<std::int64_t>& order, std::int64_t export_phase,
                                                   const std::vector<ElementPhase>& elements);

// Whether some room lies in a phase other than the last one, so that the
// placed rooms must be found to settle the rooms' fallback phase.
bool fallback_needs_placed_rooms(const PhaseFilter& filter);
// Sets the rooms' fallback phase from the placed rooms: the latest phase
// that holds one when none lies in the last phase.
void settle_room_fallback(PhaseFilter& filter, const std::set<std::uint32_t>& placed_rooms);

// The filter with the export phase chosen by name or number; `release` is
// the file's layout release when it reads.
std::expected<PhaseFilter, rvt::error::Error> choose_export_phase(const PhaseFilter& filter, std::string_view text,
                                                                  std::optional<std::uint32_t> release);

// A phase as messages name it: its quoted name and id, or its id alone.
std::string phase_label(const PhaseFilter& filter, std::int64_t phase);

}  // namespace rvt::phases
