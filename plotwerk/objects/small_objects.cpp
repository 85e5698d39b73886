/*
 * Helpers that read object records without changing them; where a result differs from the stored
 * record, it is built in a copy. The two material functions work on the same fields, one testing
 * them against defaults and the other merging them into xrecord entries.
 */
#include "plotwerk/objects/small_objects.hpp"

#include <algorithm>
#include <array>
#include <variant>

namespace plotwerk::objects {

bool has_advanced_data(const Material& m) noexcept {
    // Scales of groups 460 to 465: colour bleed, indirect bump,
    // reflectance, transmittance, luminance, normal map strength.
    static constexpr std::array<double, 6> kDefaultScales{1, 1, 1, 1, 0, 1};
    if (m.advanced || m.two_sided != 0 || m.flag_293 != 0) return true;
    // The comparison is exact, and these defaults must equal the initial values of
    // Material::advanced_scales, or an untouched material would count as advanced.
    if (m.advanced_scales != kDefaultScales) return true;
    for (std::int16_t mode : m.advanced_modes)
        if (mode != 0) return true;
    return !(m.normal_map == MaterialMap{});
}

std::vector<XRecordEntry> with_advanced_values(const std::vector<XRecordEntry>& own, const Material& m) {
    const std::array<double, 6>& scale = m.advanced_scales;
    const std::array<std::int16_t, 4>& mode = m.advanced_modes;
    // Groups 460 to 463 take the scale times 100, so 0.5 becomes 50; 464 takes its number
    // unmultiplied.
    const XRecordEntry values[] = {
        {460, XRecordReal(scale[0] * 100)}, {461, XRecordReal(scale[1] * 100)},
        {462, XRecordReal(scale[2] * 100)}, {463, XRecordReal(scale[3] * 100)},
        {290, m.two_sided != 0},            {270, mode[0]},
        {464, XRecordReal(scale[4])},       {293, m.flag_293 != 0},
        {272, mode[2]},                     {273, mode[3]},
    };
    std::vector<XRecordEntry> out = own;
    for (const XRecordEntry& v : values) {
        const auto same = std::ranges::find(out, v.code, &XRecordEntry::code);
        if (same != out.end()) same->value = v.value;
        else out.push_back(v);
    }
    return out;
}

Handle listing_dictionary(const OrderedHandleMap<ObjectType>& objects, Handle object) {
    // Turned away first, since a dictionary entry with a null handle would otherwise match.
    if (object.is_null()) return Handle{};
    for (const auto& [h, o] : objects)
        if (const Dictionary* d = o.get_if<Dictionary>())
            for (const DictionaryEntry& e : d->entries)
                if (e.handle == object) return d->handle;
    return Handle{};
}

BlockEvalExpression saved_eval(const SolidHistoryNodeBase& node) {
    BlockEvalExpression out = node.expression;
    if (out.first_long == 0) out.first_long = -1;
    // A code of 0 beside a real value stays 0.
    if (out.value_code == 0 && std::holds_alternative<std::monostate>(out.value)) out.value_code = -9999;
    return out;
}

}  // namespace plotwerk::objects
