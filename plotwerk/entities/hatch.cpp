/*
 * Reads, records and moves a hatch's pattern origin, which is stored as a point in its extended
 * data. The reader and the writer both find that point through origin_position, so they agree on
 * which value it is. Moving the origin shifts the pattern lines first and records the new point
 * last.
 */
#include "plotwerk/entities/hatch.hpp"

#include <cmath>

namespace plotwerk {

namespace {

constexpr std::string_view kOriginApp = "ACAD";

// The position of the first Point3D value at depth 0, or npos.
std::size_t origin_position(const std::vector<XDataValue>& values) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const XDataValue& v = values[i];
        if (v.is_control("{")) {
            ++depth;
        } else if (v.is_control("}")) {
            // A stray closing brace at depth 0 is ignored; the unsigned count would otherwise
            // wrap.
            if (depth > 0) --depth;
        } else if (depth == 0 && v.kind() == XDataValue::Kind::Point3D) {
            return i;
        }
    }
    return std::string::npos;
}

}  // namespace

std::optional<Vector2> Hatch::stored_pattern_origin() const {
    const ExtendedDataRecord* r = common.extended_data().get_record(kOriginApp);
    if (!r) return std::nullopt;
    std::size_t pos = origin_position(r->values);
    if (pos == std::string::npos) return std::nullopt;
    Vector3 p = *r->values[pos].as_point();
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return Vector2{p.x, p.y};
}

bool Hatch::record_pattern_origin(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const XDataValue point = XDataValue::point3d({x, y, 0});
    ExtendedData& data = common.extended_data_mut();
    if (ExtendedDataRecord* r = data.get_record_mut(kOriginApp)) {
        std::size_t pos = origin_position(r->values);
        if (pos == std::string::npos) {
            r->values.push_back(point);
        } else {
            r->values[pos] = point;
        }
        return true;
    }
    ExtendedDataRecord r{std::string(kOriginApp)};
    r.values.push_back(point);
    data.add_record(std::move(r));
    return true;
}

bool Hatch::set_pattern_origin(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    Vector2 d{x, y};
    // The lines move by the change in origin: from a stored (1, 2) to (4, 6) a base point (10, 10)
    // goes to (13, 14). Without a stored origin the shift is (x, y) itself.
    if (auto old = stored_pattern_origin()) d = d - *old;
    if (!d.is_finite()) return false;
    // Checked for all lines before any is moved, so a refusal leaves the pattern untouched.
    for (const auto& line : pattern.lines)
        if (!(line.base_point + d).is_finite()) return false;
    for (auto& line : pattern.lines) line.base_point = line.base_point + d;
    return record_pattern_origin(x, y);
}

}  // namespace plotwerk
