/*
 * Works out which phase an export shows and which elements and rooms fall outside it. Phases are
 * compared by their place in the file's phase order, never by the size of their ids.
 * choose_export_phase resolves a name or number and returns a changed copy of the filter with its
 * exclusions computed afresh. settle_room_fallback serves the case where nobody chose a phase, and
 * room_outside_export_phase reads whichever of the two applies. An element whose creation phase,
 * or a room whose own phase, is missing from the order is kept.
 */
#include "rvt/phases.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace rvt::phases {

using rvt::error::Error;

namespace {

// The index is what makes one phase earlier than another: in the order {5, 3, 9} phase 3 has index
// 1 and so follows phase 5.
std::optional<std::size_t> position(const std::vector<std::int64_t>& order, std::int64_t phase) {
    auto it = std::find(order.begin(), order.end(), phase);
    if (it == order.end()) return std::nullopt;
    return static_cast<std::size_t>(it - order.begin());
}

// A decimal number with an optional sign, digits only, within 64 signed bits.
std::optional<std::int64_t> decimal(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // A lone sign leaves an empty text, which all_of would accept, so emptiness is tested on its
    // own. A second sign, as in "+-5", fails the digit test.
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::string digits;
    digits.reserve(t.size() + 1);
    // from_chars takes a minus but no plus, so "+7" is parsed as "7" while "-7" gets its sign
    // back. Parsing with the sign, instead of negating afterwards, also admits the lowest 64-bit
    // value.
    if (negative) digits.push_back('-');
    digits.append(t);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return v;
}

std::string in_quotes(std::string_view t) {
    std::string out = "\"";
    for (char c : t) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters. As unsigned values they are copied through, so UTF-8 names stay whole.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += fmt::format("\\x{:02x}", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string phase_label(const PhaseFilter& filter, std::int64_t phase) {
    auto it = filter.phase_names.find(phase);
    if (it == filter.phase_names.end()) return fmt::format("ElementId {}", phase);
    return fmt::format("{} (ElementId {})", in_quotes(it->second), phase);
}

bool PhaseFilter::room_outside_export_phase(std::uint64_t room) const {
    // A chosen phase governs rooms as well; otherwise the rooms' fallback goes before the export
    // phase.
    const std::optional<std::int64_t> judging = chosen ? export_phase : room_fallback_phase ? room_fallback_phase : export_phase;
    if (!judging) return false;
    auto it = room_phases.find(room);
    if (it == room_phases.end() || it->second == *judging) return false;
    return position(phase_order, it->second).has_value();
}

std::map<std::uint64_t, PhaseExclusion> exclusions(const std::vector<std::int64_t>& order, std::int64_t export_phase,
                                                   const std::vector<ElementPhase>& elements) {
    std::map<std::uint64_t, PhaseExclusion> out;
    const auto i = position(order, export_phase);
    if (!i) return out;
    for (const auto& e : elements) {
        const auto j = position(order, e.created);
        if (!j) continue;
        // With the order {10, 20, 30} and export phase 20, an element created in 30 is not yet
        // created. One created in 10 and demolished in 20 is left out as demolished, while one
        // demolished in 30 stays.
        if (*j > *i) {
            out.insert_or_assign(e.id, PhaseExclusion::not_yet_created);
            continue;
        }
        if (e.demolished == -1) continue;
        if (auto k = position(order, e.demolished); k && *k <= *i) out.insert_or_assign(e.id, PhaseExclusion::demolished);
    }
    return out;
}

// When this is false, settle_room_fallback would set no fallback whatever rooms are placed, so the
// search for them can be skipped.
bool fallback_needs_placed_rooms(const PhaseFilter& filter) {
    if (filter.phase_order.empty()) return false;
    const std::int64_t last = filter.phase_order.back();
    return std::any_of(filter.room_phases.begin(), filter.room_phases.end(), [&](const auto& r) {
        return r.second != last && position(filter.phase_order, r.second).has_value();
    });
}

void settle_room_fallback(PhaseFilter& filter, const std::set<std::uint32_t>& placed_rooms) {
    filter.room_fallback_phase.reset();
    filter.fallback_room_count = 0;
    if (filter.phase_order.empty()) return;
    std::map<std::int64_t, std::uint64_t> rooms_in;
    // Placed rooms have 32-bit ids. Without the range test, the cast would turn room 0x100000005
    // into room 5 and count it wrongly.
    for (const auto& [room, phase] : filter.room_phases)
        if (room <= 0xFFFFFFFFu && placed_rooms.contains(static_cast<std::uint32_t>(room))) ++rooms_in[phase];
    if (rooms_in.empty() || rooms_in.contains(filter.phase_order.back())) return;
    // Going backwards finds the latest phase first: with the order {1, 2, 3}, four placed rooms in
    // phase 1 and two in phase 2, the fallback is 2 and the count 2.
    for (auto it = filter.phase_order.rbegin(); it != filter.phase_order.rend(); ++it)
        if (auto n = rooms_in.find(*it); n != rooms_in.end()) {
            filter.room_fallback_phase = *it;
            filter.fallback_room_count = n->second;
            return;
        }
}

std::expected<PhaseFilter, Error> choose_export_phase(const PhaseFilter& filter, std::string_view text,
                                                      std::optional<std::uint32_t> release) {
    if (release && *release >= 2008 && *release <= 2014)
        return std::unexpected(Error::invalid_input(fmt::format(
            "the export phase is applied to Revit 2015 and later, and this file is Revit {}: it writes every element and "
            "room whatever its phase",
            *release)));
    if (filter.error)
        return std::unexpected(Error::invalid_input(fmt::format(
            "the project's phases could not be read ({}), so the export phase cannot be chosen", *filter.error)));
    if (filter.phase_order.empty())
        return std::unexpected(Error::invalid_input(
            "this file lists no project phases (a family, or a release whose phases are not read), so no export phase can "
            "be chosen"));
    // Names are tried before numbers, so a phase named "3" wins over the phase with id 3. Among
    // phases of the same name the first in order is taken.
    std::optional<std::int64_t> match;
    for (auto phase : filter.phase_order)
        if (auto it = filter.phase_names.find(phase); it != filter.phase_names.end() && it->second == text) {
            match = phase;
            break;
        }
    if (!match)
        if (auto n = decimal(text); n && position(filter.phase_order, *n)) match = *n;
    if (!match) {
        std::string listed;
        for (auto phase : filter.phase_order) listed += (listed.empty() ? "" : ", ") + phase_label(filter, phase);
        return std::unexpected(Error::invalid_input(
            fmt::format("the file has no phase named or numbered {}; its phases are {}", in_quotes(text), listed)));
    }
    PhaseFilter out = filter;
    out.export_phase = *match;
    // The copy may still carry a room fallback; this flag is what makes room_outside_export_phase
    // pass over it.
    out.chosen = true;
    out.exclusions = exclusions(out.phase_order, *match, out.element_phases);
    return out;
}

}  // namespace rvt::phases
