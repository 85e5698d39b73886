#pragma once
// Curve records of element data: the location line of a beam or stair run,
// the segments, arcs and circles of sketches, the arc of a curved wall and
// the clamped B-spline of an extrusion roof. Each record opens with a 4-byte
// marker followed by f64 values; nothing else frames it, so plausibility
// (ranges, unit vectors, ordering) decides what a record is.
//
// Also here: the scans that find those records after the element data
// headers of wanted elements in every partition and settle their copies,
// and the rectangular body of a beam fitted to its axis and record box.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_beam_axes {

using Point3 = std::array<double, 3>;

inline constexpr std::uint32_t CURVE_TAG = 0x01080004;   // lines, arcs and splines
inline constexpr std::uint32_t CIRCLE_TAG = 0x00080004;  // full circles in the arc layout

struct BoundedLine {
    double start_param = 0, end_param = 0;
    Point3 origin{}, direction{};
    bool operator==(const BoundedLine&) const = default;
    Point3 start() const noexcept;
    Point3 end() const noexcept;
};

struct BoundedArc {
    double start_angle = 0, end_angle = 0;
    Point3 x_axis{}, y_axis{};
    double radius = 0;
    Point3 centre{};
    bool operator==(const BoundedArc&) const = default;
    Point3 point(double angle) const noexcept;
};

struct ControlPoint {
    double weight = 0, x = 0, y = 0, z = 0;
    bool operator==(const ControlPoint&) const = default;
};

struct BoundedSpline {
    std::vector<ControlPoint> control_points;
    std::vector<double> knots;  // n + p + 1
    double start_param = 0, end_param = 0;
    std::uint32_t degree = 0;
    bool operator==(const BoundedSpline&) const = default;
    // The rational de Boor point at t, clamped into the knot domain.
    std::optional<Point3> point(double t) const;
};

// The two readings of one curve marker; at least one is present.
struct SketchCurve {
    std::optional<BoundedLine> line;
    std::optional<BoundedArc> arc;
    bool operator==(const SketchCurve&) const = default;
};

// Readers at an exact offset of a byte slice.
std::optional<BoundedLine> bounded_line_at(std::span<const std::byte> slice, std::uint64_t offset) noexcept;
std::optional<BoundedArc> arc_values_at(std::span<const std::byte> slice, std::uint64_t offset) noexcept;
std::optional<BoundedSpline> bounded_spline_at(std::span<const std::byte> slice, std::uint64_t offset);

// Per-window readers: the first plausible record of the slice.
std::optional<BoundedLine> first_bounded_line(std::span<const std::byte> slice) noexcept;
std::optional<BoundedArc> first_bounded_arc(std::span<const std::byte> slice) noexcept;
std::optional<BoundedArc> first_circle(std::span<const std::byte> slice) noexcept;
std::optional<SketchCurve> first_sketch_curve(std::span<const std::byte> slice) noexcept;
std::optional<BoundedSpline> first_bounded_spline(std::span<const std::byte> slice);

// ---- Scans over every partition --------------------------------------------

enum class Copies : std::uint8_t {
    Current,   // disagreeing copies are settled by the element's current partition
    Agreeing,  // only ids whose copies agree get a curve
};

template <typename T>
using Reader = std::optional<T> (*)(std::span<const std::byte>);

template <typename T>
struct NotedCurves {
    std::map<std::uint32_t, T> curves;
    std::set<std::uint32_t> from_current;  // ids whose curve came from their current partition
};

// The curve that each wanted element's data holds, one per id. Always a
// success; a release outside 2008 to 2027 reads no stream.
template <typename T>
std::expected<NotedCurves<T>, rvt::error::Error> scan_records_noting_current(RevitFile& file, std::uint32_t release,
                                                                            const std::set<std::uint32_t>& wanted,
                                                                            Reader<T> reader, Copies copies,
                                                                            std::string_view label);
template <typename T>
std::expected<std::map<std::uint32_t, T>, rvt::error::Error> scan_first_records(RevitFile& file, std::uint32_t release,
                                                                               const std::set<std::uint32_t>& wanted,
                                                                               Reader<T> reader, Copies copies,
                                                                               std::string_view label);

// The sketch curves of releases 2024 to 2027 ("sketch_curve", "sketch_line");
// any other release gives an empty map.
std::expected<std::map<std::uint32_t, SketchCurve>, rvt::error::Error> scan_sketch_curves(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);
std::expected<std::map<std::uint32_t, BoundedLine>, rvt::error::Error> scan_sketch_bounded_lines(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);

extern template std::expected<NotedCurves<BoundedLine>, rvt::error::Error> scan_records_noting_current(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<BoundedLine>, Copies, std::string_view);
extern template std::expected<NotedCurves<BoundedArc>, rvt::error::Error> scan_records_noting_current(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<BoundedArc>, Copies, std::string_view);
extern template std::expected<NotedCurves<SketchCurve>, rvt::error::Error> scan_records_noting_current(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<SketchCurve>, Copies, std::string_view);
extern template std::expected<NotedCurves<BoundedSpline>, rvt::error::Error> scan_records_noting_current(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<BoundedSpline>, Copies, std::string_view);
extern template std::expected<std::map<std::uint32_t, BoundedLine>, rvt::error::Error> scan_first_records(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<BoundedLine>, Copies, std::string_view);
extern template std::expected<std::map<std::uint32_t, BoundedArc>, rvt::error::Error> scan_first_records(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<BoundedArc>, Copies, std::string_view);
extern template std::expected<std::map<std::uint32_t, SketchCurve>, rvt::error::Error> scan_first_records(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<SketchCurve>, Copies, std::string_view);
extern template std::expected<std::map<std::uint32_t, BoundedSpline>, rvt::error::Error> scan_first_records(
    RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<BoundedSpline>, Copies, std::string_view);

// ---- Beam bodies ------------------------------------------------------------

// A rectangular body along a beam's axis: centre of the record box, unit
// direction, and the extents along the axis, across it horizontally and
// across it in the axis's vertical plane.
struct BeamFit {
    Point3 centre{};
    Point3 direction{};
    double length = 0, width = 0, depth = 0;
};

struct BeamRefusal {
    enum Kind : std::uint8_t { NotFinite, BoxInverted, EndOutsideBox, ZeroLength, NearVertical, NoSection, ExtentMismatch };
    Kind kind = NotFinite;
    double measure = 0;  // the distance outside the box (EndOutsideBox) or the extent mismatch (ExtentMismatch)
    friend bool operator==(const BeamRefusal& r, Kind k) noexcept { return r.kind == k; }
};

// box: lowest x, y, z, then highest x, y, z (model feet).
using Box = std::array<double, 6>;

// The body whose axis-aligned box is the record box, with the line's length.
std::variant<BeamFit, BeamRefusal> beam_check(const Box& box, const Point3& start, const Point3& end);
// For a level beam close to a model axis whose record box is longer than its
// line: the body that fills the box. Only where beam_check finds the extents
// mismatched.
std::optional<BeamFit> beam_body_in_box(const Box& box, const Point3& start, const Point3& end);

}  // namespace rvt::research::partition_beam_axes
