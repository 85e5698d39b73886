/*
 * Reads three facts about roofs: two heights with an angle, the fascia depth and the rafter cut.
 * For 2024 and 2025, scan_roofs windows each wanted header and merges what arrow_in or
 * fascia_depth_in finds there. For 2008 to 2023, scan_roofs_32 does the same through the shared
 * scan with the readers ending in 32_in. The 2025 rafter cut takes another path: native_walks
 * delivers decoded records and rafter_cut_of searches their parameter lists.
 */
#include "rvt/research/partition_roof_slopes.hpp"

#include <cmath>
#include <numbers>

#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_roof_slopes {

namespace {

namespace edh = element_data_header;
namespace pn = partition_needles;
using Bytes = std::span<const std::byte>;

constexpr std::uint64_t kWindow = 4096;
// Parameter ids, searched for as little-endian bytes: eight bytes wide in the 2025 layout, four in
// the older one.
constexpr std::int64_t kFasciaDepth = -1001711;
constexpr std::int64_t kRafterCut = -1001710;

bool in_range(double v) { return std::isfinite(v) && std::abs(v) <= 1e30; }

// Empty for a read past the end, NaN, infinity or a magnitude above 1e30. A test such as
// f64_at(...) != 0.0 is therefore also true when there is no usable number.
std::optional<double> f64_at(Bytes b, std::uint64_t pos) {
    const auto v = support::read_le_at<double>(b, pos);
    if (!v || !in_range(*v)) return std::nullopt;
    return v;
}

// Every header of a wanted roof with its window; accepted copies merge under
// the all-copies-agree rule, and with notes on the trail records them.
template <typename T, typename Read>
std::map<std::uint32_t, T> scan_roofs(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted,
                                      std::string_view label, Read&& read) {
    const auto header = edh::element_data_header(release);
    std::map<std::uint32_t, std::optional<T>> findings;
    const bool notes = file.value_sources().has_value();
    CopyTrail trail;
    // No header pattern for the release means nothing to search for, so the result is empty.
    if (!header) return {};
    edh::for_each_stream(file, *header, true, [&](const edh::StreamHits& s) {
        if (wanted.empty()) return;
        const std::uint32_t partition = s.partition.value_or(0);
        for (std::size_t i = 0; i < s.hits.size(); ++i) {
            const std::uint64_t h = s.hits[i];
            const auto id = edh::id_after(s.bytes, h, 8);
            if (!id || !wanted.contains(*id) || h + 18 > s.bytes.size()) continue;
            // Hits of unwanted elements count here too, since any following header marks the end
            // of this record.
            const std::uint64_t next = i + 1 < s.hits.size() ? s.hits[i + 1] : s.bytes.size();
            const std::uint64_t end = edh::window_end(h, kWindow, next, s.bytes.size());
            // Recorded before the read, so a copy without a usable value is still known to the
            // trail.
            if (notes) trail.saw(*id, partition);
            if (end < h + 18) continue;
            // The reader gets the whole stream with absolute offsets h and end, and must keep
            // within them itself. The readers for the older layout get just the window.
            auto value = read(s.bytes, h, end);
            if (!value) continue;
            if (notes) trail.gave(*id, partition, h);
            copy_agreement::merge(findings, *id, std::move(*value));
        }
    });
    // Settling comes before the notes, so a roof whose copies disagree gets neither a value nor a
    // source.
    auto out = copy_agreement::settled(std::move(findings));
    if (notes)
        for (const auto& [id, v] : out)
            if (auto source = trail.agreed_source(id, label)) file.note_value_source(id, std::move(*source));
    return out;
}

}  // namespace

// Tries each run of sixteen FF bytes at m as the anchor of a block: the two heights at m - 40 and
// m - 32, two f64 zeros at m - 24 and m - 16, the angle at m - 8 and a u32 flag at m + 16. The
// first block that passes is taken.
std::optional<ArrowHeights> arrow_in(Bytes b, std::uint64_t h, std::uint64_t end) {
    static const std::array<std::byte, 16> kMarker = [] {
        std::array<std::byte, 16> m{};
        m.fill(std::byte{0xFF});
        return m;
    }();
    // The second test also keeps the unsigned end - start below from wrapping.
    if (end > b.size() || end < h + 18) return std::nullopt;
    const std::uint64_t start = h + 18;
    std::optional<ArrowHeights> found;
    pn::for_each_hit(b.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), kMarker, 16,
                     [&](std::uint64_t rel) {
                         const std::uint64_t m = start + rel;
                         // The earliest field lies 40 bytes before m, so m must be at least 18 +
                         // 40 = 58 past h to stay clear of the header and id. The flag must end
                         // within the window.
                         if (m < h + 58 || m + 20 > end) return true;
                         const auto flag = support::read_le_at<std::uint32_t>(b, m + 16);
                         if (flag != 0u && flag != 1u) return true;
                         const auto angle = f64_at(b, m - 8);
                         if (!angle || !(*angle > 0) || !(*angle < std::numbers::pi / 2)) return true;
                         if (f64_at(b, m - 24) != 0.0 || f64_at(b, m - 16) != 0.0) return true;
                         const auto tail = f64_at(b, m - 40), head = f64_at(b, m - 32);
                         if (!tail || !head) return true;
                         const bool by_slope = *flag == 1;
                         // With flag 0, equal heights are passed over as they show no rise; with
                         // flag 1 they are accepted, so tail = head = 0 can still be a result.
                         if (!by_slope && *tail == *head) return true;
                         found = ArrowHeights{*tail, *head, *angle, by_slope};
                         return false;
                     });
    return found;
}

// The depth is the f64 directly before the parameter id. Only the first occurrence of the id is
// considered: if its number is unusable, the result is empty and no later one is tried.
std::optional<double> fascia_depth_in(Bytes b, std::uint64_t h, std::uint64_t end) {
    if (end > b.size() || end < h + 18) return std::nullopt;
    const std::uint64_t start = h + 18;
    const auto needle = pn::le_bytes_of(kFasciaDepth);
    const auto rel = partition_element_records::find_subslice(b.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)), needle);
    if (!rel) return std::nullopt;
    const std::uint64_t f = start + *rel;
    // The eight bytes before the id must lie behind the 18 bytes of header and element id, hence
    // 26.
    if (f < h + 26) return std::nullopt;
    const auto v = f64_at(b, f - 8);
    // Zero is a valid depth, 100 is not.
    if (!v || !(*v >= 0) || !(*v < 100)) return std::nullopt;
    return v;
}

// Other releases give an empty map, not an error; scan_fascia_depths does likewise outside 2025.
std::expected<std::map<std::uint32_t, ArrowHeights>, rvt::error::Error> scan_arrow_heights(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    if (release != 2024 && release != 2025) return std::map<std::uint32_t, ArrowHeights>{};
    return scan_roofs<ArrowHeights>(file, release, wanted, "arrow_heights", arrow_in);
}

std::expected<std::map<std::uint32_t, double>, rvt::error::Error> scan_fascia_depths(RevitFile& file, std::uint32_t release,
                                                                                      const std::set<std::uint32_t>& wanted) {
    if (release != 2025) return std::map<std::uint32_t, double>{};
    return scan_roofs<double>(file, release, wanted, "roof_fascia_depth", fascia_depth_in);
}

namespace {

// Shared by both layouts. An unknown code gives none, which callers cannot tell from a roof
// without the parameter.
std::optional<RafterCut> rafter_cut_of_code(std::int64_t code) {
    if (code == 33615) return RafterCut::Plumb;
    if (code == 33619) return RafterCut::TwoCutPlumb;
    if (code == 33618) return RafterCut::TwoCutSquare;
    return std::nullopt;
}

// The offset of the first i32 parameter id in the window.
std::optional<std::uint64_t> parameter_at(Bytes window, std::int64_t id) {
    // The cast sets the needle's width to four bytes. An eight-byte needle would also demand the
    // sign-extension bytes, just where this layout keeps the value that rafter_cut_32_in reads.
    const auto needle = pn::le_bytes_of(static_cast<std::int32_t>(id));
    return partition_element_records::find_subslice(window, needle);
}

template <typename T, typename Read>
std::map<std::uint32_t, T> scan_roofs_32(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted,
                                         std::string_view label, Read&& read) {
    // Checks the release range for both public scans of the older layout, which pass their
    // arguments straight through.
    if (release < 2008 || release > 2023 || wanted.empty()) return {};
    const auto header = edh::element_data_header(release);
    if (!header) return {};
    const edh::WindowRule window{.start = 14, .cap = kWindow};
    return edh::scan_and_settle<T>(file, *header, wanted, window, edh::Copies::Agreeing, label, std::forward<Read>(read))
        .values;
}

}  // namespace

std::optional<double> fascia_depth_32_in(Bytes window) {
    const auto f = parameter_at(window, kFasciaDepth);
    // An id within the first eight bytes of the window has no room for the f64 before it; at
    // offset 8 the number fills bytes 0 to 7.
    if (!f || *f < 8) return std::nullopt;
    const auto v = f64_at(window, *f - 8);
    if (!v || !(*v >= 0) || !(*v < 100)) return std::nullopt;
    return v;
}

std::optional<RafterCut> rafter_cut_32_in(Bytes window) {
    const auto r = parameter_at(window, kRafterCut);
    if (!r) return std::nullopt;
    // The code follows its 4-byte id, unlike the fascia depth, which precedes its own.
    const auto code = support::read_le_at<std::uint32_t>(window, *r + 4);
    return code ? rafter_cut_of_code(*code) : std::nullopt;
}

std::map<std::uint32_t, double> scan_fascia_depths_32(RevitFile& file, std::uint32_t release,
                                                      const std::set<std::uint32_t>& wanted) {
    // Uses the same label as scan_fascia_depths, so value sources read alike for every release.
    return scan_roofs_32<double>(file, release, wanted, "roof_fascia_depth", fascia_depth_32_in);
}

std::map<std::uint32_t, RafterCut> scan_rafter_cuts_32(RevitFile& file, std::uint32_t release,
                                                       const std::set<std::uint32_t>& wanted) {
    return scan_roofs_32<RafterCut>(file, release, wanted, "roof_rafter_cut", rafter_cut_32_in);
}

std::optional<RafterCut> rafter_cut_of(const native_document::Record& record) {
    // Refusing ids above 32 bits here lets scan_rafter_cuts cast the id without loss.
    if (!record.graph || record.element_id >> 32 || record.class_name != "ProfileRoof") return std::nullopt;
    for (const auto& object : record.graph->objects) {
        const auto* o = object.value.as_obj();
        const auto* set = o ? o->get("m_paramSet") : nullptr;
        const auto* list = set ? set->as_list() : nullptr;
        // Objects without a parameter list are normal in the graph and are stepped over.
        if (!list) continue;
        for (const auto& entry : *list) {
            const auto* e = entry.as_obj();
            const auto* param = e ? e->get("m_paramId") : nullptr;
            const auto* id = param ? param->pointer("/m_id/m_id64") : nullptr;
            const auto* signed_id = id ? id->as_i64() : nullptr;
            if (!signed_id || *signed_id != kRafterCut) continue;
            const auto* value = e->get("m_value");
            std::optional<std::int64_t> code;
            // The number may be held as signed or unsigned. An unsigned one of 2^63 or more is not
            // taken, since it does not fit the signed code.
            if (value && value->as_i64()) code = *value->as_i64();
            if (value && value->as_u64() && *value->as_u64() < (std::uint64_t{1} << 63)) code = static_cast<std::int64_t>(*value->as_u64());
            // The first entry with the id decides, even when its code is missing or unknown.
            return code ? rafter_cut_of_code(*code) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::map<std::uint32_t, RafterCut> scan_rafter_cuts(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    std::map<std::uint32_t, RafterCut> out;
    if (release != 2025 || wanted.empty()) return out;
    native_walks::WalkRequest request;
    request.ids.insert(wanted.begin(), wanted.end());
    request.tag = "roof_rafter_cut";
    native_walks::walk(file, request, [&](const native_document::Record& r) {
        // If several records of a roof give a cut, the last one delivered stays; the byte scans
        // drop a roof whose copies differ.
        if (const auto cut = rafter_cut_of(r)) out.insert_or_assign(static_cast<std::uint32_t>(r.element_id), *cut);
    });
    // Forgets any source held under this tag for wanted roofs that gave no cut, so that no source
    // stands without a value.
    if (file.value_sources())
        for (const auto id : wanted)
            if (!out.contains(id)) file.forget_value_source(id, "roof_rafter_cut");
    return out;
}

}  // namespace rvt::research::partition_roof_slopes
