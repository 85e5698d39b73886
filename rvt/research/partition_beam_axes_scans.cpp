// The curve-record scans: every element data header of a wanted id, in every
// partition, gives the first curve of the 64 KiB after it; the copies of one
// id are settled into one curve.

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_beam_axes.hpp"

namespace rvt::research::partition_beam_axes {

namespace {

namespace edh = element_data_header;

// Shared by all the curve scans here, so a change moves the search range of every curve type at
// once. With no minimum length asked for, a reader should not count on a slice holding a full
// record.
constexpr edh::WindowRule kWindow{.start = 18, .cap = 65536, .min_length = 0};

// Common end of all the public scans, called once a header is known. It hands the reader and the
// window rule to scan_and_settle and renames the outcome: current_decided becomes from_current.
template <typename T>
NotedCurves<T> scan(RevitFile& file, const edh::Header& header, const std::set<std::uint32_t>& wanted, Reader<T> reader,
                    Copies copies, std::string_view label) {
    // The two enums share their names but are separate types, so the policy is translated by hand.
    // Any value other than Current becomes Agreeing, and a new policy would need its own case
    // here.
    const auto policy = copies == Copies::Current ? edh::Copies::Current : edh::Copies::Agreeing;
    auto settled = edh::scan_and_settle<T>(file, header, wanted, kWindow, policy, label, reader);
    return NotedCurves<T>{std::move(settled.values), std::move(settled.current_decided)};
}

// Narrower than the general header lookup: a release such as 2023 is turned away here even if
// element_data_header knows it. Both sketch scans depend on this gate for their empty maps.
std::optional<edh::Header> sketch_header(std::uint32_t release) {
    if (release < 2024 || release > 2027) return std::nullopt;
    return edh::element_data_header(release);
}

}  // namespace

template <typename T>
std::expected<NotedCurves<T>, rvt::error::Error> scan_records_noting_current(RevitFile& file, std::uint32_t release,
                                                                            const std::set<std::uint32_t>& wanted,
                                                                            Reader<T> reader, Copies copies,
                                                                            std::string_view label) {
    const auto header = edh::element_data_header(release);
    // Returns before the file is touched. The caller gets the same empty result as when no wanted
    // element has a curve, so it cannot tell the two apart.
    if (!header) return NotedCurves<T>{};
    return scan(file, *header, wanted, reader, copies, label);
}

// Same scan with from_current dropped, for callers that don't care how the copies were settled.
template <typename T>
std::expected<std::map<std::uint32_t, T>, rvt::error::Error> scan_first_records(RevitFile& file, std::uint32_t release,
                                                                               const std::set<std::uint32_t>& wanted,
                                                                               Reader<T> reader, Copies copies,
                                                                               std::string_view label) {
    auto noted = scan_records_noting_current(file, release, wanted, reader, copies, label);
    if (!noted) return std::unexpected(std::move(noted.error()));
    // The map is a member of a local, which a plain return would copy; the move avoids copying
    // every curve.
    return std::move(noted->curves);
}

std::expected<std::map<std::uint32_t, SketchCurve>, rvt::error::Error> scan_sketch_curves(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    const auto header = sketch_header(release);
    if (!header) return std::map<std::uint32_t, SketchCurve>{};
    // Calls scan directly because its own release gate has already produced the header. The curves
    // member of the temporary result is moved into the return value.
    return scan<SketchCurve>(file, *header, wanted, first_sketch_curve, Copies::Current, "sketch_curve").curves;
}

// Differs from scan_sketch_curves only in reader and label. Each call runs its own scan of the
// file, so asking for both maps costs two.
std::expected<std::map<std::uint32_t, BoundedLine>, rvt::error::Error> scan_sketch_bounded_lines(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    const auto header = sketch_header(release);
    if (!header) return std::map<std::uint32_t, BoundedLine>{};
    return scan<BoundedLine>(file, *header, wanted, first_bounded_line, Copies::Current, "sketch_line").curves;
}

// The template bodies live in this file and the header declares these instantiations extern, so
// other files link against the ones made here. A new curve type needs an extern declaration for
// both functions in the header and a line below; with only the header part, its users fail to
// link.
#define RVT_CURVE_SCANS(T)                                                                                              \
    template std::expected<NotedCurves<T>, rvt::error::Error> scan_records_noting_current(                              \
        RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<T>, Copies, std::string_view);                \
    template std::expected<std::map<std::uint32_t, T>, rvt::error::Error> scan_first_records(                           \
        RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Reader<T>, Copies, std::string_view);
RVT_CURVE_SCANS(BoundedLine)
RVT_CURVE_SCANS(BoundedArc)
RVT_CURVE_SCANS(SketchCurve)
RVT_CURVE_SCANS(BoundedSpline)
#undef RVT_CURVE_SCANS

}  // namespace rvt::research::partition_beam_axes
