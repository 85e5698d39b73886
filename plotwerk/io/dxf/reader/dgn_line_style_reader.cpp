/*
 * Reads line style definitions and their components by first loading the object as a
 * registered-class object and then picking typed values out of its property list. Values are found
 * by subclass marker and group code and removed as they are taken, so what remains at the end is
 * kept as the object's properties. The type name selects the definition or one of five component
 * kinds, and stroke patterns serve two of those. Repeated groups are pulled out as one queue for
 * each code and dealt out entry by entry. Missing values or values of another type become
 * defaults, so only the initial load can fail.
 */
#include "plotwerk/io/dxf/reader/dgn_line_style_reader.hpp"

#include <algorithm>
#include <optional>

#include "plotwerk/io/dxf/reader/class_object_reader.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

namespace ls = objects::dgn_linestyle;
using objects::semantic_property::SemanticHandle;
using Value = std::optional<SemanticPropertyValue>;

// Counts of strokes and point symbols beyond this build only defaults.
constexpr std::int32_t kMaxDgnEntries = 100000;

// The index in this array is the component kind. It must stay in step with kComponentNames and
// with the cases in component().
constexpr std::string_view kComponentMarkers[] = {"AcDbLSSymbolComponent", "AcDbLSCompoundComponent",
                                                  "AcDbLSStrokePatternComponent", "AcDbLSPointComponent",
                                                  "AcDbLSInternalComponent"};
constexpr std::string_view kComponentNames[] = {"LSSYMBOLCOMPONENT", "LSCOMPOUNDCOMPONENT",
                                                "LSSTROKEPATTERNCOMPONENT", "LSPOINTCOMPONENT",
                                                "LSINTERNALCOMPONENT"};

// The first property of the marker and code, removed from the list.
Value take(std::vector<SemanticProperty>& properties, std::string_view marker, std::int32_t code) {
    // Erasing keeps the order of the rest, so a second call with the same marker and code finds
    // the next occurrence.
    const auto it = std::find_if(properties.begin(), properties.end(), [&](const SemanticProperty& p) {
        return p.group_code == code && p.name == marker;
    });
    if (it == properties.end()) return std::nullopt;
    SemanticPropertyValue v = std::move(it->value);
    properties.erase(it);
    return v;
}

// Like the converters below, this reports no error: an absent value and one of another type both
// give the default, here an empty string.
std::string text_of(const Value& v) {
    const auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
    return s ? *s : std::string();
}

// Three integer widths are accepted. A bool, a real or a text gives 0, so flags have to go through
// flag_of instead.
std::int32_t i32_of(const Value& v) {
    if (!v) return 0;
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return *i;
    if (const auto* b = std::get_if<std::uint8_t>(&*v)) return *b;
    if (const auto* s = std::get_if<std::int16_t>(&*v)) return *s;
    return 0;
}

bool flag_of(const Value& v) {
    if (!v) return false;
    if (const auto* b = std::get_if<bool>(&*v)) return *b;
    if (std::holds_alternative<std::uint8_t>(*v) || std::holds_alternative<std::int16_t>(*v) ||
        std::holds_alternative<std::int32_t>(*v))
        return i32_of(v) != 0;
    return false;
}

// The fallback also stands in for a value that is present but not a double.
double real_of(const Value& v, double absent = 0.0) {
    const auto* d = v ? std::get_if<double>(&*v) : nullptr;
    return d ? *d : absent;
}

Handle handle_of(const Value& v) {
    const auto* h = v ? std::get_if<SemanticHandle>(&*v) : nullptr;
    return h ? Handle(h->value) : Handle{};
}

// The result is always 16 bytes: a chunk of 10 is followed by six zeros, and one of 20 is cut
// after the sixteenth.
std::array<std::uint8_t, 16> guid_of(const Value& v) {
    std::array<std::uint8_t, 16> out{};
    if (const auto* b = v ? std::get_if<std::vector<std::uint8_t>>(&*v) : nullptr)
        std::copy_n(b->begin(), std::min(b->size(), out.size()), out.begin());
    return out;
}

// The front of a queue, removed; nothing when it ran out.
Value front(std::deque<SemanticPropertyValue>& q) {
    // An empty queue is not an error; the converters turn the missing value into a default, so a
    // column may be shorter than the entry count.
    if (q.empty()) return std::nullopt;
    SemanticPropertyValue v = std::move(q.front());
    q.pop_front();
    return v;
}

// The count drives loops that create an entry whether or not data is left for it, so it is bounded
// at both ends: -5 becomes 0 and 250000 becomes 100000.
std::int32_t counted(const Value& v) { return std::clamp(i32_of(v), 0, kMaxDgnEntries); }

// Each code is taken once. A repeat of one stays in the list and so ends up among the object's
// remaining properties.
ls::DgnLsDefinition definition(std::vector<SemanticProperty>& p) {
    constexpr std::string_view m = "AcDbLSDefinition";
    ls::DgnLsDefinition d;
    d.name = text_of(take(p, m, 1));
    d.first_number = i32_of(take(p, m, 90));
    d.second_number = i32_of(take(p, m, 91));
    d.guid = guid_of(take(p, m, 310));
    d.first_flag = flag_of(take(p, m, 290));
    d.first_real = real_of(take(p, m, 40));
    d.second_real = real_of(take(p, m, 41));
    d.third_number = i32_of(take(p, m, 92));
    d.second_flag = flag_of(take(p, m, 291));
    d.third_flag = flag_of(take(p, m, 292));
    d.fourth_flag = flag_of(take(p, m, 293));
    d.fifth_flag = flag_of(take(p, m, 294));
    d.reference = handle_of(take(p, m, 340));
    return d;
}

ls::DgnLsPoint point_data(std::vector<SemanticProperty>& p, std::string_view m) {
    ls::DgnLsPoint out;
    const std::int32_t n = counted(take(p, m, 93));
    out.reference = handle_of(take(p, m, 340));
    auto all = [&](std::int32_t code) { return take_all_dgn_properties(p, m, code); };
    auto symbols = all(341);
    std::deque<SemanticPropertyValue> flags[6];
    // Queue i holds code 290 + i, and the pointer array in the loop below has to list the flags in
    // that same order.
    for (std::int32_t i = 0; i < 6; ++i) flags[i] = all(290 + i);
    auto n92 = all(92), n94 = all(94), n95 = all(95);
    auto r41 = all(41), r42 = all(42), r43 = all(43);
    auto n96 = all(96);
    // Entries are put together by position within each code: symbol i gets the i-th 341, the i-th
    // 41 and so on, wherever those groups stood in the record.
    for (std::int32_t i = 0; i < n; ++i) {
        ls::DgnLsSymbolReference s;
        s.symbol = handle_of(front(symbols));
        s.first_real = real_of(front(r41)), s.second_real = real_of(front(r42)),
        s.third_real = real_of(front(r43));
        s.first_number = i32_of(front(n92)), s.second_number = i32_of(front(n94));
        s.third_number = i32_of(front(n95)), s.fourth_number = i32_of(front(n96));
        bool* f[] = {&s.first_flag,  &s.second_flag, &s.third_flag,
                     &s.fourth_flag, &s.fifth_flag,  &s.sixth_flag};
        for (std::size_t k = 0; k < 6; ++k) *f[k] = flag_of(front(flags[k]));
        out.symbols.push_back(s);
    }
    return out;
}

// The kind indexes kComponentMarkers, so it must be below 5. The values every kind shares are
// taken first, then the switch takes the kind's own under the same marker.
ls::DgnLsComponent component(std::vector<SemanticProperty>& p, std::uint8_t kind) {
    const std::string_view m = kComponentMarkers[kind];
    ls::DgnLsComponent c;
    c.kind = kind;
    c.name = text_of(take(p, m, 1));
    c.first_number = i32_of(take(p, m, 90));
    (void)take(p, m, 91);  // the writer writes the code of the kind
    c.guid = guid_of(take(p, m, 310));
    // A missing 40 gives 1.0 rather than 0.0, as do a missing 41 and 42 of kind 0.
    c.first_real = real_of(take(p, m, 40), 1.0);
    c.flag_byte = static_cast<std::uint8_t>(i32_of(take(p, m, 280)));
    switch (kind) {
        case 0: {
            ls::DgnLsSymbol s;
            s.first_real = real_of(take(p, m, 41), 1.0);
            s.second_real = real_of(take(p, m, 42), 1.0);
            s.first_flag = flag_of(take(p, m, 290));
            s.second_flag = flag_of(take(p, m, 291));
            s.reference = handle_of(take(p, m, 340));
            c.data = s;
            break;
        }
        case 1: {
            // No count is read here; the longer queue sets the number of entries. Three handles
            // with two offsets give three entries, the last with offset 0.0.
            auto handles = take_all_dgn_properties(p, m, 340);
            auto offsets = take_all_dgn_properties(p, m, 41);
            ls::DgnLsCompound compound;
            for (std::size_t i = 0, n = std::max(handles.size(), offsets.size()); i < n; ++i)
                compound.entries.push_back({real_of(front(offsets)), handle_of(front(handles))});
            c.data = std::move(compound);
            break;
        }
        case 2:
            c.data = read_dgn_stroke_pattern_dxf(p, m);
            break;
        case 3:
            c.data = point_data(p, m);
            break;
        // Kind 4 is a stroke pattern followed by four values of its own. Their codes (96, 97, 297,
        // 98) lie outside those the pattern reader takes, so they are still in the list
        // afterwards.
        default: {
            ls::DgnLsInternal i;
            i.pattern = read_dgn_stroke_pattern_dxf(p, m);
            i.first_number = i32_of(take(p, m, 96));
            i.second_number = i32_of(take(p, m, 97));
            i.flag = flag_of(take(p, m, 297));
            i.third_number = i32_of(take(p, m, 98));
            c.data = std::move(i);
            break;
        }
    }
    return c;
}

}  // namespace

bool is_dgn_line_style_name(std::string_view name) {
    const std::string upper = support::text::to_ascii_upper(name);
    if (upper == "LSDEFINITION") return true;
    return std::find(std::begin(kComponentNames), std::end(kComponentNames), upper) !=
           std::end(kComponentNames);
}

// Splits the list in a single pass, which avoids shifting the tail at each match. Both the taken
// values and the remaining properties keep their order, and callers rely on that to match repeated
// groups by position.
std::deque<SemanticPropertyValue> take_all_dgn_properties(std::vector<SemanticProperty>& properties,
                                                          std::string_view marker, std::int32_t code) {
    std::deque<SemanticPropertyValue> taken;
    std::vector<SemanticProperty> kept;
    for (SemanticProperty& p : properties) {
        if (p.group_code == code && p.name == marker)
            taken.push_back(std::move(p.value));
        else
            kept.push_back(std::move(p));
    }
    properties = std::move(kept);
    return taken;
}

ls::DgnLsStrokePattern read_dgn_stroke_pattern_dxf(std::vector<SemanticProperty>& p, std::string_view m) {
    ls::DgnLsStrokePattern s;
    s.first_flag = flag_of(take(p, m, 290));
    s.second_flag = flag_of(take(p, m, 291));
    s.first_number = i32_of(take(p, m, 92));
    s.first_real = real_of(take(p, m, 41));
    s.second_real = real_of(take(p, m, 42));
    // Only the two lowest bits are kept, so a stored 7 becomes 3.
    s.option_bits = static_cast<std::uint8_t>(i32_of(take(p, m, 281)) & 3);
    const std::int32_t n = counted(take(p, m, 93));
    std::deque<SemanticPropertyValue> flags[5];
    // The stroke flags are codes 292 to 296; 290 and 291 belong to the pattern as a whole and were
    // taken singly above.
    for (std::int32_t i = 0; i < 5; ++i) flags[i] = take_all_dgn_properties(p, m, 292 + i);
    auto r43 = take_all_dgn_properties(p, m, 43), r44 = take_all_dgn_properties(p, m, 44);
    auto r45 = take_all_dgn_properties(p, m, 45);
    auto n94 = take_all_dgn_properties(p, m, 94), n95 = take_all_dgn_properties(p, m, 95);
    for (std::int32_t i = 0; i < n; ++i) {
        ls::DgnLsStroke k;
        bool* f[] = {&k.first_flag, &k.second_flag, &k.third_flag, &k.fourth_flag, &k.fifth_flag};
        for (std::size_t j = 0; j < 5; ++j) *f[j] = flag_of(front(flags[j]));
        k.first_real = real_of(front(r43)), k.second_real = real_of(front(r44)),
        k.third_real = real_of(front(r45));
        k.first_number = i32_of(front(n94)), k.second_number = i32_of(front(n95));
        s.strokes.push_back(k);
    }
    return s;
}

DxfResult<DgnLineStyleObject> read_dgn_line_style_object(DxfStreamReader& stream,
                                                         std::string_view type_name) {
    auto read = read_registered_class_object(stream, type_name);
    if (!read) return std::unexpected(std::move(read.error()));
    RegisteredClassObject& r = *read;
    DgnLineStyleObject o;
    // Moves only the common base part of r, so its data, class name and properties are still
    // intact for the moves that follow.
    static_cast<ObjectCommonFields&>(o) = std::move(static_cast<ObjectCommonFields&>(r));
    o.data = std::move(r.data);
    o.registered_class_name = std::move(r.registered_class_name);
    std::vector<SemanticProperty>& p = r.properties;
    const std::string upper = support::text::to_ascii_upper(type_name);
    if (upper == "LSDEFINITION") {
        o.value = definition(p);
    } else {
        // The position of the matching name is the kind handed to component(). If no name matches,
        // the value stays as constructed and the properties remain whole.
        for (std::uint8_t kind = 0; kind < std::size(kComponentNames); ++kind)
            if (upper == kComponentNames[kind]) o.value = component(p, kind);
    }
    // This has to follow the decoding, which removes what it takes from p; moved earlier, it would
    // leave the decoders an emptied list.
    o.properties = std::move(p);
    return o;
}

}  // namespace plotwerk::io::dxf::reader
