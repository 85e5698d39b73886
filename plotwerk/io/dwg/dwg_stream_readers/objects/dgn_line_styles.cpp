/*
 * Decodes DGN line style records in two steps: a head that definitions and components share, then
 * a body. The class name only separates definitions from components; a component's body is chosen
 * by the type code in its head. The decoded component keeps its kind as a variant index, which
 * dgn_component_class_name turns back into a class name.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"

#include "plotwerk/io/dwg/dgn_line_style_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::dgn_linestyle {
namespace {

// Indexed by component kind, which is the index of the alternative held, so the order must follow
// that of DgnLsComponentData.
constexpr std::string_view kComponentNames[] = {"LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT",
                                                "LSSTROKEPATTERNCOMPONENT", "LSPOINTCOMPONENT",
                                                "LSINTERNALCOMPONENT"};

}  // namespace

bool is_dgn_line_style_name(std::string_view class_name) {
    const std::string upper = support::text::to_ascii_upper(class_name);
    if (upper == "LSDEFINITION") return true;
    for (std::string_view n : kComponentNames)
        if (upper == n) return true;
    return false;
}

std::string_view dgn_component_class_name(std::uint8_t kind) noexcept {
    // A kind past the table falls back to the first name: 7 gives LSSYMBOLCOMPONENT.
    return kComponentNames[kind < std::size(kComponentNames) ? kind : 0];
}

DgnLsStrokePattern read_stroke_pattern(DwgMergedReader& r) {
    return objects::read_walked<DgnLsStrokePattern>(r, [](auto& io, auto& p) { dgn_line_style_walk::walk(io, p); });
}

std::optional<DgnLineStyleData> read_dgn_line_style_data(DwgMergedReader& r, std::string_view class_name) {
    if (!is_dgn_line_style_name(class_name)) return std::nullopt;
    // One reading object serves both head and body, so the body goes on at the bit where the head
    // stopped.
    record_walk::Reading io{r, r.main().family(), r.main().version()};
    std::string name;
    std::int32_t first_number = 0, type_code = 0;
    std::array<std::uint8_t, 16> guid{};
    dgn_line_style_walk::head(io, name, first_number, type_code, guid);
    if (support::text::to_ascii_upper(class_name) == "LSDEFINITION") {
        DgnLsDefinition d;
        d.name = std::move(name);
        d.first_number = first_number;
        // The head has the same layout for both: the number that is a component's type code is
        // plain data in a definition.
        d.second_number = type_code;
        d.guid = guid;
        dgn_line_style_walk::walk(io, d);
        return d;
    }
    DgnLsComponent c;
    // The alternative has to be in place before the walk below, which is given only the component.
    // The class name has no say: a record named LSPOINTCOMPONENT with type code 1 is read as a
    // symbol.
    switch (type_code) {
    case 1: c.data = DgnLsSymbol{}; break;
    case 2: c.data = DgnLsCompound{}; break;
    case 3: c.data = DgnLsStrokePattern{}; break;
    case 4: c.data = DgnLsPoint{}; break;
    case 6: c.data = DgnLsInternal{}; break;
    default: return std::nullopt;
    }
    c.name = std::move(name);
    c.first_number = first_number;
    c.guid = guid;
    // The index, not the type code: internal components have type code 6 but stand at 4 in
    // kComponentNames.
    c.kind = static_cast<std::uint8_t>(c.data.index());
    dgn_line_style_walk::walk(io, c);
    return c;
}

// Handles are passed on as stored, with null and repeated ones left in.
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
