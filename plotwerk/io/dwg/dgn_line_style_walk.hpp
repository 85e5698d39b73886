#pragma once
// The bodies of the line-style records taken over from DGN files (the
// definition and the symbol, compound, stroke pattern, point and internal
// components) after their common object data: one walk per part over the
// two directions of record_walk.hpp.

#include <array>
#include <cstdint>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"
#include "plotwerk/objects/dgn_linestyle.hpp"

namespace plotwerk::io::dwg::dgn_line_style_walk {

using namespace record_walk;
namespace ls = plotwerk::objects::dgn_linestyle;

// Sixteen raw bytes; a reader whose main data holds fewer records its
// truncation and keeps zeros.
template <typename Io>
void guid(Io& io, std::array<std::uint8_t, 16>& g) {
    if constexpr (Io::kReads) {
        if (!io.room(128)) {
            (void)io.r.main().require_bits(128);
            return;
        }
    }
    for (std::uint8_t& b : g) io.rc(b);
}

// What the definition and the components start with: the name, a number,
// the type number (which says how the rest reads) and the identifier.
template <typename Io>
void head(Io& io, std::string& name, std::int32_t& first_number, std::int32_t& type_number,
          std::array<std::uint8_t, 16>& id) {
    fields(io, name, first_number, type_number);
    guid(io, id);
}

// The definition after its head.
template <typename Io>
void walk(Io& io, ls::DgnLsDefinition& d) {
    fields(io, d.first_flag, d.first_real, d.second_real, d.third_number, d.second_flag, d.third_flag,
               d.fourth_flag, d.fifth_flag);
    io.h(d.reference, 5);
}

// The mode is two bits, the one worth 2 first.
template <typename Io>
void walk(Io& io, ls::DgnLsStrokePattern& p) {
    fields(io, p.first_flag, p.second_flag, p.first_number, p.first_real, p.second_real);
    bool high = p.option_bits > 1, low = (p.option_bits & 1) != 0;
    bits(io, high, low);
    if constexpr (Io::kReads) p.option_bits = static_cast<std::uint8_t>((high ? 2 : 0) | (low ? 1 : 0));
    counted(io, p.strokes, [&](ls::DgnLsStroke& s) {
        fields(io, s.first_flag, s.second_flag, s.third_flag, s.fourth_flag, s.fifth_flag, s.first_real,
                   s.second_real, s.third_real, s.first_number, s.second_number);
    });
}

template <typename Io>
void walk(Io& io, ls::DgnLsSymbol& s) {
    fields(io, s.first_real, s.second_real, s.first_flag, s.second_flag);
    io.h(s.reference, 5);
}

// The offsets of all entries, then their handles.
template <typename Io>
void walk(Io& io, ls::DgnLsCompound& c) {
    counted(io, c.entries, [&](ls::DgnLsCompoundEntry& e) { io.bd(e.value); });
    for (ls::DgnLsCompoundEntry& e : c.entries) io.h(e.component, 5);
}

// The numbers of all symbol references, then the point's reference and the
// references' handles.
template <typename Io>
void walk(Io& io, ls::DgnLsPoint& p) {
    counted(io, p.symbols, [&](ls::DgnLsSymbolReference& s) {
        fields(io, s.first_flag, s.second_flag, s.third_flag, s.fourth_flag, s.fifth_flag, s.sixth_flag,
                   s.first_number, s.second_number, s.third_number, s.first_real, s.second_real, s.third_real,
                   s.fourth_number);
    });
    io.h(p.reference, 5);
    for (ls::DgnLsSymbolReference& s : p.symbols) io.h(s.symbol, 5);
}

template <typename Io>
void walk(Io& io, ls::DgnLsInternal& i) {
    walk(io, i.pattern);
    fields(io, i.first_number, i.second_number, i.flag, i.third_number);
}

// A component after its head: a real, the flag byte (which a reader takes
// only when the data holds it), then the data of its kind.
template <typename Io>
void walk(Io& io, ls::DgnLsComponent& c) {
    io.bd(c.first_real);
    if (io.room(8)) io.rc(c.flag_byte);
    std::visit([&](auto& data) { walk(io, data); }, c.data);
}

}  // namespace plotwerk::io::dwg::dgn_line_style_walk
