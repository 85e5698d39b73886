// The plan profile fields: the writer, and the reader every consumer uses.

#include <array>
#include <string_view>

#include "rvt/field_names.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"

namespace rvt::research::element_record_plan_profiles {

namespace {

using K = InstanceField::Kind;

// The position of the first entry matters: fields() writes entry 0 as the source, while
// plan_profile_from_fields accepts any entry.
constexpr std::array<std::string_view, 8> kSources{
    "partition_element_record_sketch_lines", "partition_landing_lines",
    "native_area_plan_topology",             "partition_room_solid_faces",
    "partition_room_solid_edges",            "partition_area_boundary_lines",
    "partition_room_solid_faces_resolved",   "partition_room_solid_faces_approximate",
};

// Only the count of the segment ids is stored; a count beyond any sketch
// (over 2^20) is taken as damage, not as a request for that many ids.
constexpr std::int64_t kMaxSegments = std::int64_t{1} << 20;

InstanceField count_field(std::uint64_t v) { return InstanceField::integer(v, 8, false); }

InstanceField rings_field(const std::vector<Ring>& rings) {
    std::vector<InstanceField> items;
    items.reserve(rings.size());
    for (const auto& r : rings) items.push_back(loop_field(r));
    return InstanceField::list_of(std::move(items));
}

// An item that is not a list of float pairs is dropped and the remaining rings are kept.
std::vector<Ring> rings_from(const InstanceField& list) {
    std::vector<Ring> out;
    for (const auto& item : list.list)
        if (auto r = points_from_field(item)) out.push_back(std::move(*r));
    return out;
}

// Reads one opening in the layout fields() writes: the piece number, the first line's id, then the
// ring.
std::optional<VoidOpening> void_from_field(const InstanceField& item) {
    if (item.kind != K::List || item.list.size() != 3 || item.list[0].kind != K::Integer || item.list[1].kind != K::Integer)
        return std::nullopt;
    // Seen as signed, a stored value from 2^63 up turns negative and is refused on the next line.
    const auto piece = static_cast<std::int64_t>(item.list[0].value);
    if (piece < 0 || item.list[1].value > 0xFFFFFFFFull) return std::nullopt;
    auto ring = points_from_field(item.list[2]);
    if (!ring || ring->size() < 3) return std::nullopt;
    return VoidOpening{static_cast<std::uint64_t>(piece), static_cast<std::uint32_t>(item.list[1].value), std::move(*ring)};
}

}  // namespace

// The points of void_openings are left out, since tag_voids makes them as reversed copies of holes
// that are counted here.
std::size_t PlanProfile::vertex_count() const noexcept {
    std::size_t n = outer.size();
    for (const auto& r : inner) n += r.size();
    for (const auto& p : pieces) {
        n += p.outer.size();
        for (const auto& r : p.inner) n += r.size();
    }
    return n;
}

InstanceField loop_field(const Ring& ring) {
    std::vector<InstanceField> points;
    points.reserve(ring.size());
    for (const auto& p : ring)
        points.push_back(InstanceField::list_of({InstanceField::floating(p.x, 8), InstanceField::floating(p.y, 8)}));
    return InstanceField::list_of(std::move(points));
}

// The inner and pieces lists are written even when empty, but the first piece and the void
// openings only when there are some. The reader starts from an empty profile, so a field left out
// reads back as absent.
Fields PlanProfile::fields() const {
    Fields out;
    out.emplace_back(field_names::plan_profile_outer, loop_field(outer));
    out.emplace_back(field_names::plan_profile_inner, rings_field(inner));
    out.emplace_back(field_names::plan_profile_source, InstanceField::text_value(std::string(kSources[0])));
    // The ids themselves are lost here; the reader can restore only how many there were.
    out.emplace_back(field_names::plan_profile_segments, count_field(segments.size()));
    std::vector<InstanceField> pieces_value;
    pieces_value.reserve(pieces.size());
    for (const auto& p : pieces) pieces_value.push_back(InstanceField::list_of({loop_field(p.outer), rings_field(p.inner)}));
    out.emplace_back(field_names::plan_profile_pieces, InstanceField::list_of(std::move(pieces_value)));
    if (first_piece) out.emplace_back(field_names::plan_profile_first_piece, count_field(*first_piece));
    if (!void_openings.empty()) {
        std::vector<InstanceField> voids;
        voids.reserve(void_openings.size());
        for (const auto& v : void_openings)
            voids.push_back(InstanceField::list_of({count_field(v.piece), count_field(v.first_line), loop_field(v.points)}));
        out.emplace_back(field_names::plan_profile_void_openings, InstanceField::list_of(std::move(voids)));
    }
    return out;
}

// One malformed point rejects the whole ring, because leaving it out would change the outline's
// shape. An empty list gives an empty ring, not none, so callers that need an area check for three
// points themselves.
std::optional<Ring> points_from_field(const InstanceField& value) {
    if (value.kind != K::List) return std::nullopt;
    Ring ring;
    ring.reserve(value.list.size());
    for (const auto& item : value.list) {
        if (item.kind != K::List || item.list.size() != 2 || item.list[0].kind != K::Float || item.list[1].kind != K::Float)
            return std::nullopt;
        ring.push_back({item.list[0].number, item.list[1].number});
    }
    return ring;
}

// A piece is a list of two: its outer ring and the list of its holes. A bad outer ring rejects the
// piece, while a bad hole costs only that hole.
std::optional<PlanPiece> piece_from_field(const InstanceField& value) {
    if (value.kind != K::List || value.list.size() != 2 || value.list[1].kind != K::List) return std::nullopt;
    auto outer = points_from_field(value.list[0]);
    if (!outer || outer->size() < 3) return std::nullopt;
    return PlanPiece{std::move(*outer), rings_from(value.list[1])};
}

// Takes the fields in whatever order they come, so checks that need several of them wait until the
// loop is done. When a name occurs twice, the later readable value replaces the earlier one. The
// profile is refused without a known source and an outer ring of at least three points; damage in
// the other fields only loses those parts.
std::optional<PlanProfile> plan_profile_from_fields(std::span<const std::pair<std::string, InstanceField>> fields) {
    PlanProfile p;
    std::optional<Ring> outer;
    std::int64_t segment_count = 0;
    bool accepted = false;
    for (const auto& [name, v] : fields) {
        if (name == field_names::plan_profile_outer) {
            // Unlike the other fields, an unreadable outer ring clears one read before it.
            outer = points_from_field(v);
        } else if (name == field_names::plan_profile_inner) {
            if (v.kind == K::List) p.inner = rings_from(v);
        } else if (name == field_names::plan_profile_pieces) {
            if (v.kind != K::List) continue;
            p.pieces.clear();
            for (const auto& item : v.list)
                if (auto piece = piece_from_field(item)) p.pieces.push_back(std::move(*piece));
        } else if (name == field_names::plan_profile_segments) {
            if (v.kind != K::Integer) continue;
            const auto s = static_cast<std::int64_t>(v.value);
            // A count of 1048576 is kept; 1048577, or a value that is negative as signed, becomes
            // 0 and so gives no segments.
            segment_count = s < 0 || s > kMaxSegments ? 0 : s;
        } else if (name == field_names::plan_profile_first_piece) {
            if (v.kind != K::Integer) continue;
            const auto s = static_cast<std::int64_t>(v.value);
            p.first_piece = s >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(s)) : std::nullopt;
        } else if (name == field_names::plan_profile_void_openings) {
            if (v.kind != K::List) continue;
            p.void_openings.clear();
            for (const auto& item : v.list)
                if (auto o = void_from_field(item)) p.void_openings.push_back(std::move(*o));
        } else if (name == field_names::plan_profile_source) {
            if (v.kind != K::Text) continue;
            // Reset first, so that the last text source decides and an earlier accepted one does
            // not linger.
            accepted = false;
            for (const auto tag : kSources) accepted = accepted || v.text == tag;
        }
    }
    if (!accepted || !outer || outer->size() < 3) return std::nullopt;
    p.outer = std::move(*outer);
    // The restored ids are all zero and only the size of the vector has meaning. A profile whose
    // ids were not zero therefore does not compare equal to the one read back from its fields.
    p.segments.assign(static_cast<std::size_t>(segment_count), 0);
    // A piece number names the main outline (0) or one of the pieces; one
    // beyond them would send a consumer past the pieces it has.
    const std::uint64_t last_piece = p.pieces.size();
    // With two pieces the numbers 0, 1 and 2 are valid, and a first piece of 3 is cleared. This
    // has to follow the loop, as the pieces may come after the fields that refer to them.
    if (p.first_piece && *p.first_piece > last_piece) p.first_piece.reset();
    std::erase_if(p.void_openings, [&](const VoidOpening& v) { return v.piece > last_piece; });
    return p;
}

}  // namespace rvt::research::element_record_plan_profiles
