/*
 * Collects a box's two bounds and the cut faces between them on one axis, then sorts and thins
 * them into grid lines.
 */
#include "rvt/research/element_record_column_cuts.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace rvt::research::element_record_column_cuts {

std::vector<double> grid(const Box& box, const std::vector<Box>& cuts, int axis) {
    const auto k = static_cast<std::size_t>(axis);
    std::vector<double> v{box[k], box[k + 3]};
    const double lo = box[k] + 1e-9, hi = box[k + 3] - 1e-9;
    for (const auto& c : cuts)
        for (const double x : {c[k], c[k + 3]})
            if (x > lo && x < hi) v.push_back(x);
    // strong_order is total even when a bound is NaN, where a plain < would break the ordering
    // std::sort requires.
    std::sort(v.begin(), v.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    std::vector<double> out;
    for (const double x : v)
        if (out.empty() || !(std::abs(x - out.back()) <= 1e-9)) out.push_back(x);
    return out;
}

}  // namespace rvt::research::element_record_column_cuts
