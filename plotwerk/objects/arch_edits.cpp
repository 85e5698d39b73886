// The edits of an architectural entity's record as the model offers them:
// the record editor itself reads and rewrites the record with the DWG
// layer's bit reader, and that layer installs it here.

#include <cmath>

#include "plotwerk/objects/arch_geometry.hpp"

namespace plotwerk::classes::arch {

namespace entity {

namespace {

RecordEdits& installed() noexcept {
    static RecordEdits edits;
    return edits;
}

}  // namespace

void install_record_edits(const RecordEdits& edits) noexcept { installed() = edits; }

ArchEdit set_wall(ArchEntityData& data, std::optional<std::vector<std::uint8_t>>& graphics, Vector3 start,
                  Vector3 end, double width, double height) {
    const auto f = installed().set_wall;
    return f ? f(data, graphics, start, end, width, height) : ArchEdit::Unsupported;
}

ArchEdit translate_plan_frame(ArchEntityData& data, std::optional<std::vector<std::uint8_t>>& graphics, Vector3 t) {
    const auto f = installed().translate_plan_frame;
    return f ? f(data, graphics, t) : ArchEdit::Unsupported;
}

}  // namespace entity

ArchEdit ArchEntityData::translate(std::optional<std::vector<std::uint8_t>>& graphics, Vector3 t) {
    const std::vector<Vector3>* first = nullptr;
    for (const auto& profile : profiles)
        if (!profile.empty()) {
            first = &profile;
            break;
        }
    if (!first) return ArchEdit::NotApplicable;
    const Vector3 p0 = first->front();
    const Vector3 e = (p0 + t) - p0;
    if (!e.is_finite() || std::fabs(e.z) > 1e-12) return ArchEdit::Rejected;
    for (const auto& profile : profiles)
        for (const Vector3& p : profile)
            if (!(p + t).is_finite() || !(((p + t) - p - e).length() <= 1e-6)) return ArchEdit::Unsupported;
    if (const auto wall = straight_wall_geometry())
        return entity::set_wall(*this, graphics, wall->start + e, wall->end + e, wall->width, wall->height);
    return entity::translate_plan_frame(*this, graphics, e);
}

}  // namespace plotwerk::classes::arch
