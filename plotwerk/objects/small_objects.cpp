#include "plotwerk/objects/small_objects.hpp"

#include <variant>

namespace plotwerk::objects {

bool has_advanced_data(const Material& m) noexcept {
    // Scales of groups 460 to 465: colour bleed, indirect bump,
    // reflectance, transmittance, luminance, normal map strength.
    static constexpr std::array<double, 6> kDefaultScales{1, 1, 1, 1, 0, 1};
    if (m.advanced || m.two_sided != 0 || m.flag_293 != 0) return true;
    if (m.advanced_scales != kDefaultScales) return true;
    for (std::int16_t mode : m.advanced_modes)
        if (mode != 0) return true;
    return !(m.normal_map == MaterialMap{});
}

BlockEvalExpression saved_eval(const SolidHistoryNodeBase& node) {
    BlockEvalExpression out = node.expression;
    if (out.first_long == 0) out.first_long = -1;
    if (out.value_code == 0 && std::holds_alternative<std::monostate>(out.value)) out.value_code = -9999;
    return out;
}

}  // namespace plotwerk::objects
