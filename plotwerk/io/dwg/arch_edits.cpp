// Edits of an architectural entity's record: a straight wall given new end
// points, width and height, and a plan frame moved. Each works on a copy of
// the data and of the entity's graphics and commits only when the edited
// record reads back with graphics that agree with it. The model reaches
// them through the editor installed from here (record_codecs).

#include <bit>
#include <cmath>
#include <functional>

#include "plotwerk/entities/proxy_graphics.hpp"
#include "plotwerk/io/dwg/arch_record.hpp"
#include "plotwerk/io/dwg/record_codecs.hpp"

namespace plotwerk::classes::arch {
namespace {

constexpr std::uint32_t kPolylineRecord = 6;
constexpr double kTiny = 0x1p-52;

using Graphics = std::optional<std::vector<std::uint8_t>>;
// The new place of an outline point; nothing when it is not finite.
using PointMove = std::function<Vector3(const Vector3&)>;

void put_f64(std::vector<std::uint8_t>& data, std::size_t at, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) data[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Rewrites the doubles of the record, then moves the outline points inside
// its graphics, all on a copy that replaces the data when every step holds.
ArchEdit rewrite(ArchEntityData& data, Graphics& graphics, std::span<const geometry::DoubleUpdate> updates,
                 const PointMove& move) {
    ArchEntityData copy = data;
    if (!copy.native_record) return ArchEdit::NotApplicable;
    if (!geometry::write_bit_doubles_at(*copy.native_record, updates)) return ArchEdit::Unsupported;
    const auto layout = geometry::native_record_layout(copy);
    if (!layout) return ArchEdit::NotApplicable;
    if (graphics && *graphics != layout->graphics) return ArchEdit::Unsupported;
    if (geometry::decode_profiles(layout->graphics) != copy.profiles) return ArchEdit::Unsupported;
    auto decoded = ProxyGraphics::decode(layout->graphics);
    if (!decoded) return ArchEdit::Unsupported;
    for (ProxyGraphicRecord& r : decoded->records) {
        auto* raw = std::get_if<ProxyGraphicRaw>(&r);
        if (!raw || raw->type != kPolylineRecord) continue;
        const auto points = geometry::polyline_from_type6(raw->data);
        if (!points) return ArchEdit::Unsupported;
        for (std::size_t i = 0; i < points->size(); ++i) {
            const Vector3 p = move((*points)[i]);
            if (!p.is_finite()) return ArchEdit::Rejected;
            put_f64(raw->data, 4 + 24 * i, p.x);
            put_f64(raw->data, 12 + 24 * i, p.y);
            put_f64(raw->data, 20 + 24 * i, p.z);
        }
    }
    const auto encoded = decoded->encode();
    if (!encoded || encoded->size() != layout->graphics.size()) return ArchEdit::Unsupported;
    if (!geometry::write_bytes_at_bit(*copy.native_record, layout->graphics_offset, *encoded))
        return ArchEdit::Unsupported;
    copy.profiles = geometry::decode_profiles(std::span<const std::uint8_t>(*encoded));
    copy.preview = fields::decode_preview(std::span<const std::uint8_t>(*encoded));
    copy.decode_fields();
    data = std::move(copy);
    if (graphics) *graphics = *encoded;
    return ArchEdit::Applied;
}

ArchEdit set_wall(ArchEntityData& data, Graphics& graphics, Vector3 start, Vector3 end, double width, double height) {
    if (data.kind != ArchKind::Wall || !data.straight_wall_geometry() || data.profiles.empty())
        return ArchEdit::NotApplicable;
    const std::vector<Vector3>& old = data.profiles.front();
    if (data.profiles.size() > 1 || old.size() != 5 || old.front() != old.back()) return ArchEdit::Unsupported;
    const double length = (end - start).length();
    if (!start.is_finite() || !end.is_finite() || !std::isfinite(length) || !(length > kTiny) ||
        !std::isfinite(width) || !(width > kTiny) || !std::isfinite(height) || !(height > kTiny) ||
        !(std::fabs(start.z) <= 1e-12) || !(std::fabs(end.z) <= 1e-12))
        return ArchEdit::Rejected;
    const auto f = geometry::find_straight_wall_fields(data);
    if (!f) return ArchEdit::NotApplicable;
    const auto outline = entity::centered_wall_profile(start, end, width);
    if (!outline) return ArchEdit::Rejected;
    const Vector3 d = (end - start) / length;
    const geometry::DoubleUpdate updates[] = {
        {f->origin_x, start.x}, {f->origin_y, start.y}, {f->x_axis_x, d.x}, {f->x_axis_y, d.y},
        {f->y_axis_x, -d.y},    {f->y_axis_y, d.x},     {f->height, height}, {f->width, width},
        {f->length, length},
    };
    const std::vector<Vector3> old_outline = old;
    return rewrite(data, graphics, updates, [&](const Vector3& p) {
        for (std::size_t i = 0; i < old_outline.size(); ++i)
            if (p == old_outline[i]) return (*outline)[i];
        return p;
    });
}

ArchEdit translate_plan_frame(ArchEntityData& data, Graphics& graphics, Vector3 t) {
    const auto frame = geometry::native_plan_frame(data, geometry::kWallClassVersion);
    if (!frame) return ArchEdit::NotApplicable;
    if (!(std::fabs(frame->origin.z) <= 1e-9)) return ArchEdit::Unsupported;
    const double x = frame->origin.x + t.x;
    const double y = frame->origin.y + t.y;
    if (!std::isfinite(x) || !std::isfinite(y)) return ArchEdit::Rejected;
    const geometry::DoubleUpdate updates[] = {{frame->positions[0], x}, {frame->positions[1], y}};
    return rewrite(data, graphics, updates, [&](const Vector3& p) { return p + t; });
}

}  // namespace

}  // namespace plotwerk::classes::arch

namespace plotwerk::io::dwg::record_codecs {

::plotwerk::classes::arch::entity::RecordEdits arch_record_edits() noexcept {
    return {&::plotwerk::classes::arch::set_wall, &::plotwerk::classes::arch::translate_plan_frame};
}

}  // namespace plotwerk::io::dwg::record_codecs
