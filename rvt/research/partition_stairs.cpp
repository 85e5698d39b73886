/*
 * Reads stair types from the partition streams and builds the side outline of a stair run from
 * them. The scans visit the id objects of the wanted ids, decode each at fixed offsets from its
 * start, and merge what the partitions give for one id. The decoders refuse an object as soon as a
 * value is out of range, because the offsets alone do not prove the layout. The geometry part
 * needs no file: it takes a decoded run type, the riser positions and the riser height, and
 * returns closed polygons in the plane of distance along the run and height, or nothing for a
 * combination it does not cover.
 */
#include "rvt/research/partition_stairs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/le_bytes.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_stairs {

namespace {

using Bytes = std::span<const std::byte>;

constexpr std::uint16_t kTypeTag = 4059;

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// Accepts 0 <= v < below; written with negated comparisons so that NaN fails too. A negative zero
// passes, which is why run_type_at normalises its values.
std::optional<double> ranged(Bytes b, std::uint64_t pos, double below) {
    const auto v = at<double>(b, pos);
    if (!v || !std::isfinite(*v) || std::abs(*v) > 1e30 || !(*v >= 0) || !(*v < below)) return std::nullopt;
    return v;
}

// A byte other than 0 or 1 refuses the object instead of counting as true, which helps to spot a
// wrong layout.
std::optional<bool> flag(Bytes b, std::uint64_t pos) {
    const auto v = at<std::uint8_t>(b, pos);
    if (!v || *v > 1) return std::nullopt;
    return *v == 1;
}

// The tag is the u16 at p + 71, so 73 bytes must be there. Fields further on are checked when they
// are read.
bool type_object(Bytes b, std::uint64_t p) { return p + 73 <= b.size() && at<std::uint16_t>(b, p + 71) == kTypeTag; }

// A name that is not blank and holds no control character.
bool proper_name(const std::string& name) {
    if (support::text::trim(name).empty()) return false;
    for (const auto cp : support::text::code_points(name))
        if (cp.value < 0x20 || (cp.value >= 0x7F && cp.value <= 0x9F)) return false;
    return true;
}

// Every id object of the wanted ids in every partition stream, with the
// stream's name and number.
template <typename Visit>
void each_type_object(RevitFile& file, const std::set<std::uint32_t>& wanted, Visit&& visit) {
    // A partition that cannot be inflated is skipped, so a scan goes on with what the other
    // partitions hold.
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated) continue;
        const Bytes b = (*inflated)->data();
        const auto partition = partition_room_parameters::partition_number(name);
        for (const auto& [id, p] : partition_id_objects::find_id_objects(b, wanted)) visit(name, partition, b, id, p);
    }
}

double hypot2(double a, double b) { return std::hypot(a, b); }

// Makes the outline counter-clockwise. The sum is twice the signed area: (0,0), (0,1), (1,1) gives
// -1 and is reversed.
void orient(SidePiece& piece) {
    double sum = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const auto& a = piece[i];
        const auto& b = piece[(i + 1) % piece.size()];
        sum += a[0] * b[1] - a[1] * b[0];
    }
    if (sum < 0) std::reverse(piece.begin(), piece.end());
}

bool valid(double v) { return std::isfinite(v) && v > 0; }

// Outline of a solid run: up the steps, then back along a sloping underside that the floor cut may
// flatten. Every step must be deeper than the nosing, and a nosing is accepted only with slanted
// risers.
std::optional<SidePiece> monolithic(const std::vector<double>& s, const RunType& t, std::optional<double> cut, double h) {
    const double N = t.nosing_length;
    if (!(N >= 0) || !valid(t.structural_depth) || !valid(h) || !(N == 0 || t.slanted_risers) || t.has_treads || t.has_risers)
        return std::nullopt;
    for (std::size_t k = 0; k + 1 < s.size(); ++k)
        if (!(s[k + 1] - s[k] > N)) return std::nullopt;
    const std::size_t L = s.size() - 1;
    // Y is the rise per unit of run. The structural depth is measured square to the slope, so its
    // vertical measure D is longer: positions 0, 1, 2, 3 with h = 0.75 give Y = 0.75, and a depth
    // of 0.4 gives D = 0.4 * 1.25 = 0.5.
    const double Y = h * static_cast<double>(L) / (s[L] - s[0]);
    const double D = t.structural_depth * hypot2(Y, 1);
    SidePiece piece;
    // Each riser goes from its foot at N + s[k] to its top at s[k], so it leans by the nosing
    // length.
    for (std::size_t k = 0; k < L; ++k) {
        piece.push_back({N + s[k], h * static_cast<double>(k)});
        piece.push_back({s[k], h * static_cast<double>(k + 1)});
    }
    piece.push_back({s[L], h * static_cast<double>(L)});
    // Without a cut the level is minus infinity, so the comparisons below pick the uncut
    // underside. A cut above the foot of the run at 0 is refused.
    const double c = cut.value_or(-std::numeric_limits<double>::infinity());
    if (c > 0) return std::nullopt;
    const double s0 = N + s[0];
    const double z_end = Y * ((s[L] - s[0]) - N) - D;
    // The underside is still at or below the cut at the top end, so the whole bottom is flat at
    // the cut level. For c = 0 the corner at s0 is the outline's first point and is not added
    // again.
    if (z_end <= c) {
        piece.push_back({s[L], c});
        if (c < 0) piece.push_back({s0, c});
    } else {
        piece.push_back({s[L], z_end});
        const double z_start = Y * ((s0 - s[0]) - N) - D;
        if (c <= z_start) {
            // The cut lies at or below the sloping underside, which therefore runs the full
            // length. In the example above it goes from (3, 1.75) down to (0, -0.5).
            piece.push_back({s0, z_start});
        } else {
            // The slope meets the cut where Y * (x - s0) - D = c. In the same example a cut at
            // -0.2 gives x = (0.5 - 0.2) / 0.75 = 0.4, and the bottom is flat from there to s0.
            piece.push_back({(D + c) / Y + s0, c});
            if (c < 0) piece.push_back({s0, c});
        }
    }
    orient(piece);
    return piece;
}

// Outline of a run with separate treads and risers as one polygon: up the front faces, then back
// down behind the risers and under the treads. Slanted risers are accepted only together with
// tread_under_riser, and vertical ones only without it.
std::optional<SidePiece> stepped(const std::vector<double>& s, const RunType& t, std::uint8_t ends, double h) {
    const double N = t.nosing_length, T = t.tread_thickness;
    if (!(N >= 0) || !(t.riser_thickness > 0) || !(T < h) || !(T > 0) || !valid(h) || t.slanted_risers != t.tread_under_riser)
        return std::nullopt;
    // K is how far the riser's front lies behind s[k] at the tread's underside, R the riser's
    // horizontal thickness, and G the extra shift of a riser's back where it reaches below its own
    // tread level.
    double K = N, R = t.riser_thickness, G = 0;
    if (t.slanted_risers) {
        if (ends == 0) return std::nullopt;
        // On a slanted riser these follow from its lean of N over h. With h = 0.4, N = 0.3, T =
        // 0.1 and a riser thickness of 0.08, K = 0.075 and R = 0.08 * 0.5 / 0.4 = 0.1.
        K = T * N / h;
        R = t.riser_thickness * hypot2(h, N) / h;
        G = K;
    }
    // A step must have room for the nosing and the riser, or the back of one riser would reach the
    // next position.
    for (std::size_t k = 0; k + 1 < s.size(); ++k)
        if (!(s[k + 1] - s[k] > N + R)) return std::nullopt;
    // With ends == 0 the last position is the end of the last tread and has no riser. Otherwise
    // every position has one.
    const std::size_t m = ends == 0 ? s.size() - 1 : s.size();
    const auto z = [&](std::size_t k) { return h * static_cast<double>(k); };
    SidePiece piece;
    for (std::size_t k = 0; k < m; ++k) {
        piece.push_back({N + s[k], z(k)});
        if (ends == 0 || k + 1 < m) {
            if (!t.slanted_risers) {
                piece.push_back({K + s[k], z(k + 1) - T});
                piece.push_back({s[k], z(k + 1) - T});
            }
            piece.push_back({s[k], z(k + 1)});
        } else {
            // The last riser stops a tread thickness below the full height and carries no tread of
            // this run.
            piece.push_back({K + s[k], z(k + 1) - T});
            piece.push_back({R + K + s[k], z(k + 1) - T});
        }
    }
    if (ends == 0) {
        piece.push_back({s[m], z(m)});
        piece.push_back({s[m], z(m) - T});
        piece.push_back({R + N + s[m - 1], z(m) - T});
    }
    // The way back, from the top step down. The loop ends at j = 1 because the first riser stands
    // on level 0 and is closed by the point after it; with m = 1 it does not run.
    for (std::size_t j = m - 1; j >= 1; --j) {
        piece.push_back({G + R + N + s[j], z(j) - T});
        piece.push_back({R + K + s[j - 1], z(j) - T});
    }
    piece.push_back({R + N + s[0], 0});
    // Some corners coincide, for example the two under the tread when N is 0. Consecutive equal
    // points are dropped so that no edge has zero length.
    SidePiece kept;
    for (const auto& p : piece)
        if (kept.empty() || !(std::abs(p[0] - kept.back()[0]) < 1e-12 && std::abs(p[1] - kept.back()[1]) < 1e-12)) kept.push_back(p);
    orient(kept);
    return kept;
}

// Open risers: one rectangle per pair of neighbouring positions, already counter-clockwise.
// Positions 0, 1, 2 with h = 0.5 and T = 0.1 give slabs at heights 0.4 to 0.5 and 0.9 to 1.0.
std::optional<std::vector<SidePiece>> treads(const std::vector<double>& s, const RunType& t, std::uint8_t ends, double h) {
    const double T = t.tread_thickness;
    if (ends != 1 || t.monolithic || !t.has_treads || t.has_risers || t.nosing_length != 0 || !(T < h) || !valid(h) || !(T > 0))
        return std::nullopt;
    for (std::size_t k = 0; k + 1 < s.size(); ++k)
        if (!(s[k + 1] > s[k])) return std::nullopt;
    std::vector<SidePiece> out;
    for (std::size_t j = 0; j + 1 < s.size(); ++j) {
        const double top = h * static_cast<double>(j + 1);
        out.push_back({{s[j], top - T}, {s[j + 1], top - T}, {s[j + 1], top}, {s[j], top}});
    }
    return out;
}

}  // namespace

// Reads a u32 count of UTF-16 units, 1 to 256, and then the units. The count has been read by the
// time the remaining length is computed, so the subtraction cannot wrap.
std::optional<std::string> utf16_at(Bytes b, std::uint64_t offset) {
    const auto n = at<std::uint32_t>(b, offset);
    if (!n || *n < 1 || *n > 256 || (b.size() - offset - 4) / 2 < *n) return std::nullopt;
    const auto units = le_bytes::u16_units(b.subspan(offset + 4, 2ull * *n));
    auto text = support::text::utf16_strict(std::span<const char16_t>(reinterpret_cast<const char16_t*>(units.data()), units.size()));
    if (!text) return std::nullopt;
    return std::move(*text);
}

// The name follows a list of variable length that has to be walked: up to 16 entries of a negative
// 8-byte id, a u32 m and m two-byte units. An entry with m = 5 takes 12 + 10 = 22 bytes.
std::optional<std::string> stair_type_name(Bytes b, std::uint64_t offset) {
    const auto c = at<std::uint32_t>(b, offset);
    if (!c || *c > 16) return std::nullopt;
    std::uint64_t pos = offset + 4;
    for (std::uint32_t k = 0; k < *c; ++k) {
        // Covers both dereferences below. If an entry's units run past the end, the next check
        // here or utf16_at refuses.
        if (pos + 12 > b.size()) return std::nullopt;
        const auto id = *at<std::int64_t>(b, pos);
        const auto m = *at<std::uint32_t>(b, pos + 8);
        if (id >= 0 || m > 256) return std::nullopt;
        pos += 12 + 2ull * m;
    }
    return utf16_at(b, pos);
}

// All numbers and flags must be valid or the object is refused, but a name that cannot be read
// only leaves the name empty.
std::optional<RunType> run_type_at(Bytes b, std::uint64_t p) {
    if (!type_object(b, p)) return std::nullopt;
    RunType t;
    const auto depth = ranged(b, p + 0x59, 10), tread = ranged(b, p + 0x69, 2), riser = ranged(b, p + 0x71, 2),
               nosing = ranged(b, p + 0x79, 2);
    const auto under = flag(b, p + 0xB5), mono = flag(b, p + 0xBD), treads = flag(b, p + 0xBE), risers = flag(b, p + 0xBF),
               slanted = flag(b, p + 0xC0);
    if (!depth || !tread || !riser || !nosing || !under || !mono || !treads || !risers || !slanted) return std::nullopt;
    t.structural_depth = *depth == 0 ? 0.0 : *depth;  // a negative zero reads as 0
    t.tread_thickness = *tread == 0 ? 0.0 : *tread;
    t.riser_thickness = *riser == 0 ? 0.0 : *riser;
    t.nosing_length = *nosing == 0 ? 0.0 : *nosing;
    t.tread_under_riser = *under;
    t.monolithic = *mono;
    t.has_treads = *treads;
    t.has_risers = *risers;
    t.slanted_risers = *slanted;
    t.name = utf16_at(b, p + 0xC1);
    return t;
}

std::optional<ComponentType> component_type_at(Bytes b, std::uint64_t p, ComponentKind kind) {
    if (!type_object(b, p)) return std::nullopt;
    ComponentType t;
    std::optional<std::string> name;
    switch (kind) {
        case ComponentKind::Stair: {
            // Seven slots of 8 bytes. All ones marks an empty slot, and any other value that does
            // not fit in 32 bits refuses the object.
            for (std::uint64_t slot = 0xC9; slot <= 0xF9; slot += 8) {
                const auto v = at<std::uint64_t>(b, p + slot);
                if (!v) return std::nullopt;
                if (*v == UINT64_MAX) continue;
                if (*v >> 32) return std::nullopt;
                t.component_types.insert(static_cast<std::uint32_t>(*v));
            }
            const auto family = at<std::uint32_t>(b, p + 0x129);
            // The value 2 is accepted, but sets no family.
            if (!family || *family > 2) return std::nullopt;
            if (*family == 0) t.family = "Assembled Stair";
            if (*family == 1) t.family = "Cast-In-Place Stair";
            name = stair_type_name(b, p + 0x13F);
            break;
        }
        case ComponentKind::Landing: {
            const auto family = at<std::uint8_t>(b, p + 0x95);
            if (!family || *family > 1) return std::nullopt;
            t.family = *family == 0 ? "Non-Monolithic Landing" : "Monolithic Landing";
            name = utf16_at(b, p + 0x98);
            break;
        }
        case ComponentKind::Support: {
            const auto family = at<std::uint8_t>(b, p + 0x89);
            if (!family || *family > 1) return std::nullopt;
            t.family = *family == 0 ? "Stringer" : "Carriage";
            name = utf16_at(b, p + 0x92);
            break;
        }
    }
    // Unlike a run type, a component type without a proper name is refused.
    if (!name || !proper_name(*name)) return std::nullopt;
    t.name = std::move(*name);
    return t;
}

std::expected<std::map<std::uint32_t, RunType>, rvt::error::Error> scan_run_types(RevitFile& file,
                                                                                 const std::set<std::uint32_t>& wanted) {
    if (wanted.empty()) return std::map<std::uint32_t, RunType>{};
    const bool notes = file.value_sources().has_value();
    std::map<std::uint32_t, std::optional<RunType>> findings;
    std::map<std::uint32_t, std::set<std::uint32_t>> holders, givers;
    std::map<std::uint32_t, SourcePart> first;
    each_type_object(file, wanted, [&](const std::string& name, std::optional<std::uint32_t> partition, Bytes b, std::uint32_t id,
                                       std::uint64_t p) {
        const bool book = notes && partition;
        // Counted before decoding, so holders includes partitions whose object cannot be read,
        // while givers has only those that gave a type.
        if (book) holders[id].insert(*partition);
        auto t = run_type_at(b, p);
        if (!t) return;
        merge(findings, id, std::move(*t));
        if (!book) return;
        // Keeps the first readable object as the trail; later ones add only their partition.
        first.try_emplace(id, SourcePart{name, p, id});
        givers[id].insert(*partition);
    });
    auto out = settled(std::move(findings));
    if (notes)
        for (const auto& [id, t] : out) {
            const auto f = first.find(id);
            if (f == first.end()) continue;
            ValueSource v;
            v.field = "stair_run_type";
            v.trail = {f->second};
            v.partitions.assign(givers[id].begin(), givers[id].end());
            v.trail_parts = static_cast<std::uint32_t>(std::min<std::size_t>(holders[id].size(), UINT32_MAX));
            v.kind = 1;
            file.note_value_source(id, std::move(v));
        }
    return out;
}

// Same walk as scan_run_types, but it notes no value sources. All wanted ids are read as the one
// kind given, since the offsets differ between kinds.
std::expected<std::map<std::uint32_t, ComponentType>, rvt::error::Error> scan_component_types(
    RevitFile& file, ComponentKind kind, const std::set<std::uint32_t>& wanted) {
    if (wanted.empty()) return std::map<std::uint32_t, ComponentType>{};
    std::map<std::uint32_t, std::optional<ComponentType>> findings;
    each_type_object(file, wanted, [&](const std::string&, std::optional<std::uint32_t>, Bytes b, std::uint32_t id, std::uint64_t p) {
        if (auto t = component_type_at(b, p, kind)) merge(findings, id, std::move(*t));
    });
    return settled(std::move(findings));
}

// Chooses the outline by the type's build. The floor cut applies to monolithic runs only, and a
// type with risers but no treads ends in treads(), which refuses it.
std::optional<std::vector<SidePiece>> run_side_pieces(const RunSketch& sketch, const RunType& type, std::uint8_t ends_with_riser,
                                                      double riser_height) {
    const auto& s = sketch.riser_positions;
    if (s.size() < 2) return std::nullopt;
    if (type.monolithic) {
        if (ends_with_riser == 2) return std::nullopt;
        auto piece = monolithic(s, type, sketch.floor_cut_level, riser_height);
        if (!piece) return std::nullopt;
        return std::vector<SidePiece>{std::move(*piece)};
    }
    if (type.has_treads && type.has_risers) {
        auto piece = stepped(s, type, ends_with_riser, riser_height);
        if (!piece) return std::nullopt;
        return std::vector<SidePiece>{std::move(*piece)};
    }
    return treads(s, type, ends_with_riser, riser_height);
}

}  // namespace rvt::research::partition_stairs
