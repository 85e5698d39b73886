#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::dgn_linestyle {
namespace {

using objects::read_h;

constexpr std::string_view kComponentNames[] = {"LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT",
                                                "LSSTROKEPATTERNCOMPONENT", "LSPOINTCOMPONENT",
                                                "LSINTERNALCOMPONENT"};

// Sixteen raw bytes when the main stream still holds them; otherwise zeros
// and the reader's truncation message.
std::array<std::uint8_t, 16> read_guid(DwgMergedReader& r) {
    std::array<std::uint8_t, 16> g{};
    DwgBitReader& m = r.main();
    if (r.main_remaining_bits() < 128) {
        (void)m.require_bits(128);
        return g;
    }
    for (std::uint8_t& b : g) b = m.read_byte();
    return g;
}

// The point and compound components read the numbers of all their entries
// first and then the entries' handles.
DgnLsPoint read_point(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    DgnLsPoint p;
    const std::int64_t n = r.read_count();
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) {
        DgnLsSymbolReference s;
        s.first_flag = m.read_bit();
        s.second_flag = m.read_bit();
        s.third_flag = m.read_bit();
        s.fourth_flag = m.read_bit();
        s.fifth_flag = m.read_bit();
        s.sixth_flag = m.read_bit();
        s.first_number = m.read_bit_long();
        s.second_number = m.read_bit_long();
        s.third_number = m.read_bit_long();
        s.first_real = m.read_bit_double();
        s.second_real = m.read_bit_double();
        s.third_real = m.read_bit_double();
        s.fourth_number = m.read_bit_long();
        p.symbols.push_back(s);
    }
    p.reference = read_h(r);
    for (DgnLsSymbolReference& s : p.symbols) s.symbol = read_h(r);
    return p;
}

DgnLsCompound read_compound(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    DgnLsCompound c;
    const std::int64_t n = r.read_count();
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) c.entries.push_back({m.read_bit_double(), Handle{}});
    for (DgnLsCompoundEntry& e : c.entries) e.component = read_h(r);
    return c;
}

}  // namespace

bool is_dgn_line_style_name(std::string_view class_name) {
    const std::string upper = support::text::to_ascii_upper(class_name);
    if (upper == "LSDEFINITION") return true;
    for (std::string_view n : kComponentNames)
        if (upper == n) return true;
    return false;
}

std::string_view dgn_component_class_name(std::uint8_t kind) noexcept {
    return kComponentNames[kind < std::size(kComponentNames) ? kind : 0];
}

DgnLsStrokePattern read_stroke_pattern(DwgMergedReader& r) {
    DwgBitReader& m = r.main();
    DgnLsStrokePattern p;
    p.first_flag = m.read_bit();
    p.second_flag = m.read_bit();
    p.first_number = m.read_bit_long();
    p.first_real = m.read_bit_double();
    p.second_real = m.read_bit_double();
    const bool high = m.read_bit();
    const bool low = m.read_bit();
    p.option_bits = static_cast<std::uint8_t>((high ? 2 : 0) | (low ? 1 : 0));
    const std::int64_t n = r.read_count();
    for (std::int64_t i = 0; i < n && !r.has_error(); ++i) {
        DgnLsStroke s;
        s.first_flag = m.read_bit();
        s.second_flag = m.read_bit();
        s.third_flag = m.read_bit();
        s.fourth_flag = m.read_bit();
        s.fifth_flag = m.read_bit();
        s.first_real = m.read_bit_double();
        s.second_real = m.read_bit_double();
        s.third_real = m.read_bit_double();
        s.first_number = m.read_bit_long();
        s.second_number = m.read_bit_long();
        p.strokes.push_back(s);
    }
    return p;
}

std::optional<DgnLineStyleData> read_dgn_line_style_data(DwgMergedReader& r, std::string_view class_name) {
    if (!is_dgn_line_style_name(class_name)) return std::nullopt;
    DwgBitReader& m = r.main();
    std::string name = read_record_text(r);
    const std::int32_t first_number = m.read_bit_long();
    const std::int32_t type_code = m.read_bit_long();
    const std::array<std::uint8_t, 16> guid = read_guid(r);
    if (support::text::to_ascii_upper(class_name) == "LSDEFINITION") {
        DgnLsDefinition d;
        d.name = std::move(name);
        d.first_number = first_number;
        d.second_number = type_code;
        d.guid = guid;
        d.first_flag = m.read_bit();
        d.first_real = m.read_bit_double();
        d.second_real = m.read_bit_double();
        d.third_number = m.read_bit_long();
        d.second_flag = m.read_bit();
        d.third_flag = m.read_bit();
        d.fourth_flag = m.read_bit();
        d.fifth_flag = m.read_bit();
        d.reference = read_h(r);
        return d;
    }
    std::uint8_t kind = 0;
    switch (type_code) {
    case 1: kind = 0; break;
    case 2: kind = 1; break;
    case 3: kind = 2; break;
    case 4: kind = 3; break;
    case 6: kind = 4; break;
    default: return std::nullopt;
    }
    DgnLsComponent c;
    c.name = std::move(name);
    c.first_number = first_number;
    c.guid = guid;
    c.kind = kind;
    c.first_real = m.read_bit_double();
    c.flag_byte = r.main_remaining_bits() >= 8 ? m.read_byte() : 0;
    switch (kind) {
    case 0: {
        DgnLsSymbol s;
        s.first_real = m.read_bit_double();
        s.second_real = m.read_bit_double();
        s.first_flag = m.read_bit();
        s.second_flag = m.read_bit();
        s.reference = read_h(r);
        c.data = s;
        break;
    }
    case 1: c.data = read_compound(r); break;
    case 2: c.data = read_stroke_pattern(r); break;
    case 3: c.data = read_point(r); break;
    default: {
        DgnLsInternal i;
        i.pattern = read_stroke_pattern(r);
        i.first_number = m.read_bit_long();
        i.second_number = m.read_bit_long();
        i.flag = m.read_bit();
        i.third_number = m.read_bit_long();
        c.data = std::move(i);
        break;
    }
    }
    return c;
}

std::vector<Handle> component_references(const DgnLsComponentData& data) {
    std::vector<Handle> out;
    if (const auto* symbol = std::get_if<DgnLsSymbol>(&data)) out.push_back(symbol->reference);
    if (const auto* compound = std::get_if<DgnLsCompound>(&data))
        for (const DgnLsCompoundEntry& e : compound->entries) out.push_back(e.component);
    if (const auto* point = std::get_if<DgnLsPoint>(&data)) {
        out.push_back(point->reference);
        for (const DgnLsSymbolReference& s : point->symbols) out.push_back(s.symbol);
    }
    return out;
}

}  // namespace plotwerk::io::dwg::object_reader::dgn_linestyle
