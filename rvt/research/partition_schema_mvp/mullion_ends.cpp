/*
 * Decides end exposure in two passes over a host group. The first pass gathers, for both ends of
 * each valid box, what the other boxes do at that point, and sorts mullions into blocked, paired
 * or plain. The second pass turns those contacts into answers, dropping plain mullions that lie
 * too near a blocked one or are stopped by a paired one. The unusual_section flag read in the
 * first pass is written by usual_sections, so that must run on the boxes beforehand; otherwise the
 * flag keeps whatever value the caller gave it.
 */
#include "rvt/research/partition_schema_mvp/mullion_ends.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "support/saturating_cast.hpp"

namespace rvt::research::partition_schema_mvp::mullion_ends {

namespace {

constexpr double kNear = 0.01;
// As angles, 0.999 allows about 2.6 degrees between axes and 0.99999 about 0.26 degrees, so
// running on is held to a tighter test than being parallel.
constexpr double kParallel = 0.999;
constexpr double kContinuing = 0.99999;
constexpr double kPartner = 0.2;
constexpr double kTenthsOfMillimetrePerFoot = 3048.0;

double dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector minus(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double length(const Vector& a) { return std::sqrt(dot(a, a)); }

const Vector& axis(const MullionBox& b) { return b.axes[b.along]; }

Vector along_by(const MullionBox& b, double sign) {
    const Vector& a = axis(b);
    const double h = b.half[b.along] * sign;
    return {b.centre[0] + h * a[0], b.centre[1] + h * a[1], b.centre[2] + h * a[2]};
}
Vector start_of(const MullionBox& b) { return along_by(b, -1); }
Vector end_of(const MullionBox& b) { return along_by(b, 1); }

// The two box axes across the running axis, in increasing order.
std::array<unsigned, 2> across(const MullionBox& b) {
    // Needs along <= 2: with a larger value no axis is skipped and a third index would be written
    // past the end of the array. Callers therefore check valid() first.
    std::array<unsigned, 2> out{};
    std::size_t k = 0;
    for (unsigned i = 0; i < 3; ++i)
        if (i != b.along) out[k++] = i;
    return out;
}

// How far the box reaches from its centre along a direction, over its
// cross-section.
double reach_across(const MullionBox& q, const Vector& direction) {
    double e = 0;
    for (const auto j : across(q)) e += std::abs(dot(direction, q.axes[j])) * q.half[j];
    return e;
}

using SectionKey = std::pair<std::int64_t, std::int64_t>;

SectionKey section_key(const MullionBox& b) {
    const auto [i, j] = across(b);
    // Rounding to whole tenths of a millimetre lets nearly equal widths compare equal: a half
    // extent of 0.125 ft gives 0.25 * 3048 = 762.
    const auto width = [&](unsigned k) { return support::saturating_cast<std::int64_t>(std::round(2 * b.half[k] * kTenthsOfMillimetrePerFoot)); };
    // Sorting the two widths makes the key independent of which cross axis comes first. minmax
    // returns references to temporaries, so the result must be copied into SectionKey within this
    // statement.
    return std::minmax(width(i), width(j));
}

bool sections_match(const MullionBox& m, const MullionBox& q) {
    // Measures q along m's own cross axes, so a section turned by a quarter matches only if its
    // extents agree in that position. The negated comparison also rejects NaN.
    for (const auto i : across(m))
        if (!(std::abs(reach_across(q, m.axes[i]) - m.half[i]) <= kNear)) return false;
    return true;
}

// What one end touches. The flags accumulate over all neighbours, so several can be set at once.
struct EndContacts {
    bool continued = false, overlapped = false, centred_crossing = false, offset_crossing = false, side_by_side = false,
         oblique = false, unusual_partner = false;
    bool beside() const { return overlapped || side_by_side; }
    // An offset crossing is tolerated where another mullion runs on from the end; an oblique
    // contact blocks only together with a crossing.
    bool blocks() const { return (offset_crossing && !continued) || (oblique && (centred_crossing || offset_crossing)); }
    bool exposed_though_continued() const { return continued && (offset_crossing || oblique); }
    // An end that runs free or meets a face flush sets no flag and counts 1; one that is only
    // continued or crossed at its centre counts 0.
    std::uint8_t counts() const { return exposed_though_continued() || (!continued && !centred_crossing) ? 1 : 0; }
};

EndContacts contacts_at(const MullionBox& m, const Vector& p, const Vector& outward, std::span<const MullionBox> group) {
    EndContacts c;
    const Vector& a = axis(m);
    for (const auto& q : group) {
        if (!q.valid() || q.id == m.id || distance_to_box(p, q) > kNear) continue;
        const double cosine = std::abs(dot(a, axis(q)));
        if (cosine > kParallel) {
            const Vector f0 = start_of(q), f1 = end_of(q);
            std::optional<Vector> far;
            // Finds which end of q meets p and keeps the opposite one; if neither does, p lies
            // against the side of q.
            if (length(minus(f0, p)) < kNear) far = f1;
            else if (length(minus(f1, p)) < kNear) far = f0;
            if (!far) {
                c.side_by_side = true;
                c.unusual_partner |= q.unusual_section;
                continue;
            }
            // The far end lying outward means q runs on from here, otherwise it doubles back over
            // m. A q that runs on with a different section or a slight bend sets no flag, so the
            // end still counts as exposed.
            if (dot(outward, minus(*far, p)) > kNear) {
                if (cosine > kContinuing && sections_match(m, q)) c.continued = true;
            } else {
                c.overlapped = true;
                c.unusual_partner |= q.unusual_section;
            }
        } else if (cosine >= kNear) {
            c.oblique = true;
        } else {
            // Distance along m from p to q's centre plane. For a q reaching 0.1 ft along m, 0 is a
            // centred crossing, 0.1 is flush and records nothing, and 0.05 is offset.
            const double s = std::abs(dot(a, minus(p, q.centre)));
            if (s < kNear) c.centred_crossing = true;
            else if (std::abs(s - reach_across(q, a)) >= kNear) c.offset_crossing = true;
        }
    }
    return c;
}

// The start and end flags mark only ends exposed despite a continuation, so a mullion free at both
// ends yields false, false and a count of 2.
KeptEnds kept(const std::pair<EndContacts, EndContacts>& c) {
    return {c.first.exposed_though_continued(), c.second.exposed_though_continued(),
            static_cast<std::uint8_t>(c.first.counts() + c.second.counts())};
}

}  // namespace

std::optional<Vector> oriented_halves(const std::array<Vector, 3>& axes, const Vector& size) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) a[i][k] = std::abs(axes[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
    const auto det3 = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double det = det3(a);
    // For a turn by t about one coordinate axis the determinant is cos 2t: 0.5 at 30 degrees, but
    // 0 at 45, where the two in-plane extents can't be told apart.
    if (!std::isfinite(det) || std::abs(det) < 0.05) return std::nullopt;
    Vector out{};
    for (int i = 0; i < 3; ++i) {
        double m[3][3];
        // Cramer's rule: half the size equals the sum of each half extent times its absolute axis,
        // so row i is replaced by half the size to solve for extent i.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = r == i ? size[static_cast<std::size_t>(c)] / 2 : a[r][c];
        const double e = det3(m) / det;
        if (!std::isfinite(e) || !(e > 0)) return std::nullopt;
        out[static_cast<std::size_t>(i)] = e;
    }
    return out;
}

double distance_to_box(const Vector& point, const MullionBox& box) {
    const Vector d = minus(point, box.centre);
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // Only the excess beyond each face counts, which assumes the box axes are perpendicular
        // unit vectors.
        const double t = std::max(std::abs(dot(d, box.axes[i])) - box.half[i], 0.0);
        sum += t * t;
    }
    return std::sqrt(sum);
}

void usual_sections(std::span<MullionBox> boxes) {
    std::map<std::uint64_t, std::map<SectionKey, std::size_t>> counts;
    std::map<std::uint64_t, std::size_t> totals;
    for (const auto& b : boxes)
        if (b.valid() && b.symbol != 0) {
            ++counts[b.symbol][section_key(b)];
            ++totals[b.symbol];
        }
    std::map<std::uint64_t, SectionKey> usual;
    for (const auto& [symbol, keys] : counts) {
        // Keys ascend, so the last key with the highest count is the greatest
        // among equals.
        const std::pair<const SectionKey, std::size_t>* best = nullptr;
        for (const auto& entry : keys)
            if (!best || entry.second >= best->second) best = &entry;
        // Requires a strict majority: 3 of 5 sets a usual section, 2 of 4 doesn't. With no
        // majority, no box of that symbol is marked.
        if (2 * best->second > totals[symbol]) usual.emplace(symbol, best->first);
    }
    for (auto& b : boxes) {
        // Overwrites the flag on every box, clearing it for invalid ones and for symbol 0, which
        // was never counted.
        const auto it = b.valid() ? usual.find(b.symbol) : usual.end();
        b.unusual_section = it != usual.end() && section_key(b) != it->second;
    }
}

std::map<std::uint32_t, KeptEnds> kept_ends_with_partners(std::span<const MullionBox> group) {
    std::map<std::uint32_t, KeptEnds> out;
    // Each mullion is tested against the whole group, so the work grows with the square of its
    // size; larger groups get an empty result.
    if (group.size() > kLargestHostGroup) return out;
    std::set<std::uint32_t> blocked, paired;
    std::map<std::uint32_t, std::pair<bool, bool>> paired_ends;
    std::vector<std::pair<EndContacts, EndContacts>> contacts(group.size());
    for (std::size_t k = 0; k < group.size(); ++k) {
        const auto& m = group[k];
        if (!m.valid()) {
            blocked.insert(m.id);
            continue;
        }
        const Vector& a = axis(m);
        auto& [start, end] = contacts[k];
        start = contacts_at(m, start_of(m), {-a[0], -a[1], -a[2]}, group);
        end = contacts_at(m, end_of(m), a, group);
        // Blocking is tested before pairing, so a mullion that qualifies for both is only blocked.
        if (start.blocks() || end.blocks()) {
            blocked.insert(m.id);
        } else if (start.beside() || end.beside()) {
            if (start.unusual_partner || end.unusual_partner) {
                blocked.insert(m.id);
            } else {
                paired.insert(m.id);
                paired_ends[m.id] = {start.beside(), end.beside()};
            }
        }
    }

    // Looks from m's ends to the other box, not the reverse. Invalid boxes can be tested too,
    // because distance_to_box doesn't use the running axis.
    const auto near_any = [&](const MullionBox& m, const std::set<std::uint32_t>& ids) {
        for (const auto& q : group)
            if (q.id != m.id && ids.contains(q.id) &&
                (distance_to_box(start_of(m), q) < kPartner || distance_to_box(end_of(m), q) < kPartner))
                return true;
        return false;
    };
    // A paired mullion crossing this end at its centre whose own end there is
    // beside another mullion covers this end in a way the box cannot tell.
    const auto stopped_by_pair = [&](const MullionBox& m, const std::pair<EndContacts, EndContacts>& c) {
        const Vector& a = axis(m);
        for (const auto& [p, end] : {std::pair{start_of(m), &c.first}, std::pair{end_of(m), &c.second}}) {
            if (end->continued) continue;
            for (const auto& q : group) {
                if (!paired.contains(q.id) || !q.valid() || distance_to_box(p, q) >= kPartner) continue;
                if (!(std::abs(dot(a, axis(q))) < kNear) || !(std::abs(dot(a, minus(q.centre, p))) < kNear)) continue;
                // Picks the end of q nearer to p, since only a partner beside that end matters
                // here; a tie goes to the start.
                const bool nearer_start = length(minus(start_of(q), p)) <= length(minus(end_of(q), p));
                // The lookup can't fail, because paired and paired_ends are filled together.
                const auto& flags = paired_ends.at(q.id);
                if (nearer_start ? flags.first : flags.second) return true;
            }
        }
        return false;
    };

    // Needs a separate pass, because blocked and paired must be complete before any neighbour is
    // judged.
    for (std::size_t k = 0; k < group.size(); ++k) {
        const auto& m = group[k];
        if (!m.valid() || blocked.contains(m.id)) continue;
        const auto& c = contacts[k];
        // Paired mullions are answered before the neighbour tests, so a blocked mullion nearby
        // doesn't withhold their result.
        if (paired.contains(m.id)) {
            out[m.id] = kept(c);
            continue;
        }
        // Mullions skipped here don't join blocked, so doubt spreads only one step from a blocked
        // mullion.
        if (near_any(m, blocked)) continue;
        if (near_any(m, paired)) {
            if (c.first.centred_crossing || c.second.centred_crossing || stopped_by_pair(m, c)) continue;
        }
        out[m.id] = kept(c);
    }
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::mullion_ends
