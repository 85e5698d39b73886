/*
 * Flattens a DGN line-style value into an ordered list of DXF groups: the head with reactors and
 * dictionary, a subclass marker, the shared fields, then the fields of the particular component.
 * Group codes are reused with different meanings between component kinds and repeated within
 * lists, so the order of the calls carries the meaning and must not change. The comma-joined calls
 * run left to right. The record name is computed separately, by the same rule for the component's
 * kind.
 */
#include "plotwerk/io/dxf/writer/dgn_line_style_groups.hpp"

#include <iterator>
#include <variant>

#include "plotwerk/io/dxf/writer/group_list.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

namespace ls = objects::dgn_linestyle;

// Also forms the first part of an internal component, so a change here alters both records.
void stroke_pattern_groups(Groups& g, const ls::DgnLsStrokePattern& p) {
    g.flag(290, p.first_flag), g.flag(291, p.second_flag), g.integer(92, p.first_number);
    g.real(41, p.first_real), g.real(42, p.second_real), g.integer(281, p.option_bits);
    // The count precedes the strokes, each of which adds ten groups: two strokes give 93 = 2 and
    // then twenty groups.
    g.integer(93, static_cast<std::int64_t>(p.strokes.size()));
    for (const ls::DgnLsStroke& s : p.strokes) {
        g.flag(292, s.first_flag), g.flag(293, s.second_flag), g.flag(294, s.third_flag);
        g.flag(295, s.fourth_flag), g.flag(296, s.fifth_flag), g.real(43, s.first_real);
        g.real(44, s.second_real), g.real(45, s.third_real), g.integer(94, s.first_number);
        g.integer(95, s.second_number);
    }
}

void component_data_groups(Groups& g, const ls::DgnLsSymbol& s) {
    g.real(41, s.first_real), g.real(42, s.second_real), g.flag(290, s.first_flag), g.flag(291, s.second_flag);
    g.handle(340, s.reference);
}

// Entries are written as 41/340 pairs with no count before them; an empty list adds nothing.
void component_data_groups(Groups& g, const ls::DgnLsCompound& c) {
    for (const ls::DgnLsCompoundEntry& e : c.entries) g.real(41, e.value), g.handle(340, e.component);
}

void component_data_groups(Groups& g, const ls::DgnLsStrokePattern& p) { stroke_pattern_groups(g, p); }

// The count and the reference come first, then fourteen groups per symbol, each run opening with
// its 341 handle.
void component_data_groups(Groups& g, const ls::DgnLsPoint& p) {
    g.integer(93, static_cast<std::int64_t>(p.symbols.size())), g.handle(340, p.reference);
    for (const ls::DgnLsSymbolReference& s : p.symbols) {
        g.handle(341, s.symbol), g.flag(290, s.first_flag), g.flag(291, s.second_flag), g.flag(292, s.third_flag);
        g.flag(293, s.fourth_flag), g.flag(294, s.fifth_flag), g.flag(295, s.sixth_flag);
        g.integer(92, s.first_number), g.integer(94, s.second_number), g.integer(95, s.third_number);
        g.real(41, s.first_real), g.real(42, s.second_real), g.real(43, s.third_real);
        g.integer(96, s.fourth_number);
    }
}

// The nested pattern goes first; its codes stop at 95 and 296, so 96 to 98 and 297 do not collide
// with it.
void component_data_groups(Groups& g, const ls::DgnLsInternal& i) {
    stroke_pattern_groups(g, i.pattern);
    g.integer(96, i.first_number), g.integer(97, i.second_number), g.flag(297, i.flag);
    g.integer(98, i.third_number);
}

}  // namespace

PreservedPairs dgn_line_style_groups(const ls::DgnLineStyleData& body, const std::vector<Handle>& reactors,
                                     const std::optional<Handle>& xdictionary) {
    Groups g = head_groups(reactors, xdictionary);
    if (const auto* d = std::get_if<ls::DgnLsDefinition>(&body)) {
        g.marker("AcDbLSDefinition");
        g.text(1, d->name), g.integer(90, d->first_number), g.integer(91, d->second_number), g.bytes(310, d->guid);
        g.flag(290, d->first_flag), g.real(40, d->first_real), g.real(41, d->second_real);
        g.integer(92, d->third_number), g.flag(291, d->second_flag), g.flag(292, d->third_flag);
        g.flag(293, d->fourth_flag), g.flag(294, d->fifth_flag), g.handle(340, d->reference);
        // A member is not moved implicitly on return, so without std::move the whole list would be
        // copied.
        return std::move(g.out);
    }
    const auto& c = std::get<ls::DgnLsComponent>(body);
    // Indexed by kind, in step with the type codes below and the record names in
    // dgn_line_style_record_name; a new kind needs an entry in all three.
    static constexpr const char* kMarkers[] = {"AcDbLSSymbolComponent", "AcDbLSCompoundComponent",
                                               "AcDbLSStrokePatternComponent", "AcDbLSPointComponent",
                                               "AcDbLSInternalComponent"};
    // The codes are not simply kind + 1: kind 3 gives 4, but kind 4 gives 6.
    static constexpr std::int32_t kTypeCodes[] = {1, 2, 3, 4, 6};
    // A kind past the table falls back to the symbol component, which keeps the index in range.
    const std::size_t kind = c.kind < std::size(kMarkers) ? c.kind : 0;
    g.marker(kMarkers[kind]);
    g.text(1, c.name), g.integer(90, c.first_number), g.integer(91, kTypeCodes[kind]), g.bytes(310, c.guid);
    g.real(40, c.first_real), g.integer(280, c.flag_byte);
    // The groups follow the alternative held in data, while marker and type code follow kind; the
    // two must agree for a coherent record.
    std::visit([&](const auto& data) { component_data_groups(g, data); }, c.data);
    return std::move(g.out);
}

std::string_view dgn_line_style_record_name(const ls::DgnLineStyleData& body) {
    static constexpr std::string_view kNames[] = {"LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT",
                                                  "LSSTROKEPATTERNCOMPONENT", "LSPOINTCOMPONENT",
                                                  "LSINTERNALCOMPONENT"};
    const auto* c = std::get_if<ls::DgnLsComponent>(&body);
    if (!c) return "LSDEFINITION";
    // Uses the same fallback to entry 0 as the groups, so name and marker match even for an
    // out-of-range kind.
    return kNames[c->kind < std::size(kNames) ? c->kind : 0];
}

}  // namespace plotwerk::io::dxf::writer
