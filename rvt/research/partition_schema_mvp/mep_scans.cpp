// Ducts, pipes and MEP instances from byte scans of the partition streams:
// pipe axes between connector records, duct axes from their boxes and the
// keys at their ends, pipe type names, fitting diameters, systems and their
// members, connector pairs and the sizes of MEP curves.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>

#include "rvt/budget.hpp"
#include "rvt/field_names.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/value_source.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/partition_curve_fields.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_pipe_axes.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/mep.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::mep {

namespace {

using Bytes = std::span<const std::byte>;
using AxisBody = partition_pipe_axes::PipeBody;
using Group = std::vector<std::pair<std::uint32_t, Box>>;

// The value 1 as a little-endian 32-bit word, the needle whose hits attach_pipe_axes tests as
// possible connector points.
constexpr std::array<std::byte, 4> kOne{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
// The value 2 in the same form. It is the first word of a join record, so fitting_scan can hand
// each hit straight to join_record.
constexpr std::array<std::byte, 4> kTwo{std::byte{2}, std::byte{0}, std::byte{0}, std::byte{0}};

// Flattens the box to minimum x, y, z and then maximum x, y, z. The function holds relies on this
// order when it reads the upper bound of axis k at k + 3.
Box box_of(const RecordBox& b) { return {b.min[0], b.min[1], b.min[2], b.max[0], b.max[1], b.max[2]}; }

// The pointer leads into the element's own fields. It must not be used after a push onto them,
// which may move their storage; copy the string first, as attach_duct_end_keys does.
const std::string* source_stream(const DecodedElement& e) {
    const auto* f = first_of(e.fields, field_names::source_stream, InstanceField::Kind::Text);
    return f ? &f->text : nullptr;
}

// Tells whether the point lies in the box grown by widen on each side, bounds included. The
// comparison is negated as a whole, so a NaN coordinate counts as outside.
bool holds(const Box& box, const Point3& p, double widen) {
    for (std::size_t k = 0; k < 3; ++k)
        if (!(box[k] - widen <= p[k] && p[k] <= box[k + 3] + widen)) return false;
    return true;
}

double distance(const Point3& a, const Point3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Compares the segments in both directions, since the order of the two ends depends on which
// connector was met first. Ends up to 1e-4 apart count as equal; the radius is not compared.
bool same_segment(const AxisBody& a, const AxisBody& b) {
    const auto near = [](const Point3& p, const Point3& q) { return distance(p, q) <= 1e-4; };
    return (near(a.start, b.start) && near(a.end, b.end)) || (near(a.start, b.end) && near(a.end, b.start));
}

// Builds the eight bytes curve_scan searches for: the class tag, four 0xFF bytes and the tag plus
// one, both tags little-endian. A tag of 0x0123 gives 23 01 FF FF FF FF 24 01. Without a schema,
// or without the class in it, there is no anchor and the scan finds nothing.
std::optional<std::array<std::byte, 8>> curve_anchor(RevitFile& file) {
    auto schema = file.memoised_schema_classes();
    if (!schema) return std::nullopt;
    const auto* cls = (*schema)->find("RbsCurveConnectorManager");
    if (!cls) return std::nullopt;
    const auto tag = partition_needles::le_bytes_of(cls->tag);
    const auto next = partition_needles::le_bytes_of(static_cast<std::uint16_t>(cls->tag + 1));
    return std::array<std::byte, 8>{tag[0], tag[1], std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, next[0], next[1]};
}

// The tags of the schema classes of these names.
std::map<std::uint16_t, std::string> class_tags(RevitFile& file, std::initializer_list<std::string_view> names) {
    std::map<std::uint16_t, std::string> out;
    // An unreadable schema gives an empty map, and a name the schema lacks is left out. The
    // callers take an empty map as nothing to look for.
    auto schema = file.memoised_schema_classes();
    if (!schema) return out;
    for (const auto name : names)
        if (const auto* cls = (*schema)->find(name)) out.insert_or_assign(cls->tag, std::string(name));
    return out;
}

// A payload window of a data object.
Bytes payload_of(Bytes stream, std::uint64_t start, const partition_data_objects::DataObject& o) {
    // The first 20 bytes of the object are not part of the window. An object that runs past the
    // stream or is shorter than 20 bytes gives an empty window, over which the scans below simply
    // find nothing.
    if (o.end > stream.size() || start + 20 > o.end) return {};
    return stream.subspan(start + 20, o.end - start - 20);
}

// A 64-bit float that is normal and at most 1e30 in magnitude.
bool plausible_diameter(double d, double r) {
    // The diameter must equal twice the radius bit for bit. No tolerance is needed, because
    // doubling a binary float of this size is exact: 0.25 pairs with 0.5 and with nothing near it.
    // The range 0.001 to below 20 and the test for a normal number drop zeros, subnormals,
    // infinities and NaN, which byte scans meet often.
    return std::abs(d) <= 1e30 && std::isnormal(d) && d == r + r && d >= 0.001 && d < 20;
}

// Reads nine consecutive doubles, 72 bytes, at m and accepts them as a connector record only if
// their values fit together: a unit vector in the first three, a radius in v[6] and the diameter
// in v[8]. A record cut off by the end of the window is refused.
std::optional<double> connector_record_diameter(Bytes p, std::uint64_t m) {
    std::array<double, 9> v{};
    for (std::size_t k = 0; k < 9; ++k) {
        const auto d = support::read_le_at<double>(p, m + 8 * k);
        if (!d) return std::nullopt;
        v[k] = *d;
    }
    // Index 7 is left out on purpose of the list, so its value never decides. The negated
    // comparison also refuses NaN, and the bound keeps the squares below from overflowing.
    for (const std::size_t k : {0, 1, 2, 3, 4, 5, 6, 8})
        if (!(std::abs(v[k]) <= 1e30)) return std::nullopt;
    // The first three values must form a vector of length 1 within 1e-9. This is the strongest
    // filter against chance matches, since the scan tries nearly every byte offset.
    if (!(std::abs(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) - 1) <= 1e-9)) return std::nullopt;
    if (!plausible_diameter(v[8], v[6])) return std::nullopt;
    return v[8];
}

// A printable ASCII name of c UTF-16 units at the offset.
std::optional<std::string> ascii_units(Bytes b, std::uint64_t at, std::uint64_t c) {
    // The count is compared with half the bytes that remain, not multiplied first, so a huge count
    // cannot overflow the sum. One unit outside 0x20 to 0x7E rejects the whole name; a count of
    // zero gives an empty string.
    if (at > b.size() || c > (b.size() - at) / 2) return std::nullopt;
    std::string out;
    for (std::uint64_t k = 0; k < c; ++k) {
        const auto u = support::read_le_at<std::uint16_t>(b, at + 2 * k);
        if (!u || *u < 0x20 || *u > 0x7E) return std::nullopt;
        out.push_back(static_cast<char>(*u));
    }
    return out;
}

// Finds the name by walking from a marker: the first run of eight 0xFF bytes followed by 0x01, at
// m. A count n at m + 28 tells how many 32-byte entries to skip, then come the name's length and
// its UTF-16 units. With n = 2 the length is at m + 96 and the text at m + 100.
std::optional<std::string> electrical_name(Bytes object) {
    static constexpr std::array<std::byte, 9> kMarker{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                                      std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x01}};
    const auto it = std::search(object.begin(), object.end(), kMarker.begin(), kMarker.end());
    if (it == object.end()) return std::nullopt;
    const std::uint64_t m = static_cast<std::uint64_t>(it - object.begin());
    const auto n = support::read_le_at<std::uint32_t>(object, m + 28);
    if (!n) return std::nullopt;
    // 32 + 32 n in 64 bits: it cannot overflow for a 32-bit n.
    const std::uint64_t at = m + 32 + 32 * std::uint64_t{*n};
    const auto c = support::read_le_at<std::uint32_t>(object, at);
    // A length above 256 is taken as a sign that the walk went astray. A length of zero is a valid
    // answer and gets a placeholder, which keeps it apart from an object where no name could be
    // read.
    if (!c || *c > 256) return std::nullopt;
    if (*c == 0) return "<unnamed>";
    return ascii_units(object, at + 4, *c);
}

// Returns the first text that carries its own length: a 32-bit count from 1 to 256 followed by
// that many printable units. Each byte offset is tried, as the position is not known or aligned.
// The bytes 03 00 00 00 41 00 42 00 43 00 give "ABC". A count whose text does not fit or is not
// printable is passed over.
std::optional<std::string> counted_name(Bytes w) {
    for (std::uint64_t o = 0; o + 4 <= w.size(); ++o) {
        const auto c = support::read_le_at<std::uint32_t>(w, o);
        if (!c || *c < 1 || *c > 256) continue;
        if (auto name = ascii_units(w, o + 4, *c)) return name;
    }
    return std::nullopt;
}

// The keys the connector scan finds at the ends of the candidates, written
// on the elements of the class that have none yet.
void push_scanned_keys(RevitFile& file, std::uint32_t release, const partition_pipe_axes::PipeEnds& ends, ElementList& elements,
                       std::string_view cls, std::string_view prefix) {
    // One scan serves all candidates of all streams; the result is looked up by element id. If the
    // scan fails, the elements stay as they are.
    const auto keys = partition_pipe_axes::scan_pipe_end_keys(file, release, ends);
    if (!keys) return;
    const std::string start = fmt::format("{}start_keys", prefix), end = fmt::format("{}end_keys", prefix);
    for (auto& e : elements) {
        // Only the start key field is tested, because both fields are written together below.
        // Elements that already have keys keep them.
        if (e.class_name != cls || has_field(e.fields, start) || !e.id) continue;
        const auto it = keys->find(*e.id);
        if (it == keys->end()) continue;
        push(e.fields, start, end_keys_field(it->second[0]));
        push(e.fields, end, end_keys_field(it->second[1]));
    }
}

}  // namespace

void attach_pipe_axes(RevitFile& file, std::uint32_t release, ElementList& elements, const RecordWalk& walk) {
    // Outside these releases the connector scan is not used and attach_native_pipes is the only
    // source, so no end keys are scanned either.
    if (release < 2024 || release > 2027) return attach_native_pipes(file, release, elements, walk);
    // Pipes are grouped by the stream they came from, so each stream is searched once for all its
    // pipes. A pipe without a box or a stream name takes no part in the search.
    std::map<std::string, Group> groups;
    for (const auto& e : elements) {
        if (e.class_name != "Pipe" || !e.id) continue;
        const auto box = element_record_bbox(e.fields);
        const auto* stream = source_stream(e);
        if (box && stream) groups[*stream].emplace_back(*e.id, box_of(*box));
    }
    const bool noting = file.value_sources().has_value();
    // An entry without a body marks an id whose copies gave different axes. It stays in the map so
    // that a later copy cannot fill it again.
    std::map<std::uint32_t, std::optional<AxisBody>> bodies;
    std::map<std::uint32_t, std::array<SourcePart, 2>> sources;
    for (const auto& [stream, group] : groups) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        const Bytes b = (*inflated)->data();
        // The grid finds the pipes near a point without testing each box. The indices it returns
        // are positions in group, and points runs parallel to it.
        const auto grid = partition_curve_fields::candidate_grid(group);
        if (!grid || grid->cells.empty()) continue;
        std::vector<std::vector<std::pair<Point3, std::uint64_t>>> points(group.size());
        std::uint64_t lookups = 0;
        bool stopped = false;
        // Returning true continues the search and false ends it. A hit that connector_point does
        // not accept is just skipped.
        partition_needles::for_each_hit(b, kOne, 4, [&](std::uint64_t h) {
            const auto p = partition_pipe_axes::connector_point(b, h);
            if (!p) return true;
            const auto& near = grid->near(*p);
            lookups += near.size();
            // Limits the work on streams where many boxes crowd together. The count covers the
            // whole stream, not one hit.
            if (lookups > 100'000'000) {
                stopped = true;
                return false;
            }
            for (const auto i : near) {
                auto& held = points[i];
                // The grid gives only nearby candidates, so the box itself is tested here, widened
                // by 0.001. At most 64 points are kept per pipe, which bounds the pairs tried
                // below to 64 * 63 / 2 = 2016.
                if (!holds(group[i].second, *p, 0.001) || held.size() >= 64) continue;
                // The same connector can be stored more than once. Points closer than 1e-7 count
                // as one, and the first offset is kept for the value source.
                if (std::any_of(held.begin(), held.end(), [&](const auto& q) { return distance(q.first, *p) < 1e-7; })) continue;
                held.emplace_back(*p, h);
            }
            return true;
        });
        // The points collected so far may lack the true ends of a pipe, and an axis built from
        // them could be too short. The whole stream is therefore dropped, not used in part.
        if (stopped) {
            budget::stopped("pipe_connector_tests");
            continue;
        }
        for (std::size_t g = 0; g < group.size(); ++g) {
            const auto& held = points[g];
            // Tries each pair of points and keeps the longest body that pipe_body accepts for the
            // box. Another segment within 0.001 of the same length makes the choice ambiguous,
            // until a clearly longer one settles it. Lengths 10 and 10.0005 on different segments
            // are ambiguous; a later 10.5 wins and clears the flag.
            std::optional<AxisBody> best;
            bool ambiguous = false;
            for (std::size_t i = 0; i < held.size(); ++i)
                for (std::size_t j = i + 1; j < held.size(); ++j) {
                    const auto c = partition_pipe_axes::pipe_body(group[g].second, held[i].first, held[j].first);
                    if (!c) continue;
                    if (!best) {
                        best = c;
                        continue;
                    }
                    const double lc = distance(c->start, c->end), lb = distance(best->start, best->end);
                    if (lc > lb + 0.001) {
                        best = c;
                        ambiguous = false;
                    } else if (lc >= lb - 0.001 && !same_segment(*c, *best)) {
                        ambiguous = true;
                    }
                }
            if (!best || ambiguous) continue;
            const std::uint32_t id = group[g].first;
            const auto [it, fresh] = bodies.try_emplace(id, best);
            // The same id can be met again in another group. If the two axes differ, neither is
            // believed and the entry is emptied.
            if (!fresh && it->second && !same_segment(*it->second, *best)) it->second.reset();
            if (!noting) continue;
            // Finds the held point that is exactly this end and names the record it came from. The
            // owner is a 64-bit id 12 bytes before the hit; the check on h keeps the subtraction
            // from wrapping. An owner that does not fit 32 bits gives no source part.
            auto part = [&](const Point3& end) -> std::optional<SourcePart> {
                for (const auto& [q, h] : held) {
                    if (q != end) continue;
                    const auto owner = h >= 12 ? support::read_le_at<std::uint64_t>(b, h - 12) : std::nullopt;
                    if (!owner || *owner > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
                    return SourcePart{stream, h - 12, static_cast<std::uint32_t>(*owner)};
                }
                return std::nullopt;
            };
            const auto s = part(best->start), e = part(best->end);
            // A source is noted only when both ends could be traced; the axis itself does not
            // depend on it.
            if (s && e) sources.insert_or_assign(id, std::array{*s, *e});
        }
    }
    // Sources are reported only now, after all streams, because a later copy may still have
    // emptied the body.
    for (const auto& [id, body] : bodies)
        if (body)
            if (const auto s = sources.find(id); s != sources.end())
                file.note_value_source(id, ValueSource::from_parts("pipe_connectors", 4, {s->second[0], s->second[1]}));
    for (auto& e : elements) {
        if (e.class_name != "Pipe" || !e.id) continue;
        const auto it = bodies.find(*e.id);
        if (it == bodies.end() || !it->second) continue;
        const auto& body = *it->second;
        push_point_pair(e.fields, field_names::pipe_axis_prefix, body.start, body.end);
        push(e.fields, field_names::pipe_radius, float8(body.radius));
    }
    // Runs after the scanned axes are on the elements, so it sees which pipes already have one.
    attach_native_pipes(file, release, elements, walk);

    // The ends are read back from the fields, not from bodies, so that pipes whose axis came from
    // attach_native_pipes are included in the key scan.
    partition_pipe_axes::PipeEnds ends;
    for (const auto& e : elements) {
        if (e.class_name != "Pipe" || !e.id) continue;
        const auto* stream = source_stream(e);
        const auto body = pipe_body_from_fields(e.fields);
        if (stream && body) ends[*stream].emplace_back(*e.id, body->start, body->end);
    }
    push_scanned_keys(file, release, ends, elements, "Pipe", field_names::pipe_prefix);
}

void attach_duct_end_keys(RevitFile& file, std::uint32_t release, ElementList& elements) {
    if (release < 2024 || release > 2027) return;
    partition_pipe_axes::PipeEnds candidates;
    for (auto& e : elements) {
        // Ducts that already have a start point are left alone. The width and height read below
        // must already be on the element, so ducts that get them from attach_curve_fields are
        // served only if that has run before.
        if (e.class_name != "Duct" || has_field(e.fields, field_names::duct_start_x) || !e.id) continue;
        const auto box = element_record_bbox(e.fields);
        const auto w = first_float(e.fields, field_names::curve_width);
        const auto h = first_float(e.fields, field_names::curve_height);
        const auto* stream = source_stream(e);
        if (!box || !w || !h || !stream) continue;
        const Point3 extent{box->max[0] - box->min[0], box->max[1] - box->min[1], box->max[2] - box->min[2]};
        // The axis is the direction whose cross-section matches width and height, in either order,
        // within 0.002. For a 1 by 0.5 duct in a box of 10 x 1 x 0.5, only k = 0 leaves the
        // extents 1 and 0.5, so the duct runs along x. A duct at an angle to the axes normally
        // matches none.
        std::optional<std::size_t> axis;
        int possible = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const double a = extent[(k + 1) % 3], b = extent[(k + 2) % 3];
            const bool fits = (std::abs(a - *w) <= 0.002 && std::abs(b - *h) <= 0.002) ||
                              (std::abs(a - *h) <= 0.002 && std::abs(b - *w) <= 0.002);
            if (fits) {
                axis = k;
                ++possible;
            }
        }
        // With more than one match the direction is open: a 1 by 0.5 duct in a box of 1 x 1 x 0.5
        // could run along x or y. No axis is written then.
        if (possible != 1) continue;
        const std::string stream_name = *stream;  // the pushes below may move the fields
        Point3 start{}, end{};
        // Both ends start at the centre of the box, then move to its two faces along the axis. A
        // box from (0, 0, 0) to (10, 1, 0.5) gives (0, 0.5, 0.25) and (10, 0.5, 0.25). Start is
        // the lower coordinate, whichever way the duct was drawn.
        for (std::size_t k = 0; k < 3; ++k) start[k] = end[k] = (box->min[k] + box->max[k]) / 2;
        start[*axis] = box->min[*axis];
        end[*axis] = box->max[*axis];
        push_point_pair(e.fields, field_names::duct_prefix, start, end);
        candidates[stream_name].emplace_back(*e.id, start, end);
    }
    push_scanned_keys(file, release, candidates, elements, "Duct", field_names::duct_prefix);
}

void attach_pipe_type_names(RevitFile& file, ElementList& elements) {
    std::vector<std::pair<std::size_t, std::set<std::uint32_t>>> candidates;
    // The union of all pipes' references, so that each stream is searched once for every id that
    // could be a type.
    std::set<std::uint32_t> wanted;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        auto& e = elements[k];
        if (e.class_name != "Pipe" || has_field(e.fields, field_names::type_name) || !e.id) continue;
        const auto refs = record_references(file, e.fields);
        if (!refs) continue;
        std::set<std::uint32_t> ids;
        // The first reference is not considered, nor are the pipe's own id and values that do not
        // fit 32 bits. The set removes repeats, so one type referred to twice still counts once
        // below.
        for (std::size_t r = 1; r < refs->first.size(); ++r)
            if (const auto v = refs->first[r]; v <= std::numeric_limits<std::uint32_t>::max() && v != *e.id)
                ids.insert(static_cast<std::uint32_t>(v));
        wanted.insert(ids.begin(), ids.end());
        candidates.emplace_back(k, std::move(ids));
    }
    if (candidates.empty()) return;
    std::map<std::uint32_t, std::optional<std::string>> names;
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        for (auto& [id, name] : partition_names::find_mep_curve_type_names((*inflated)->data(), wanted))
            copy_agreement::merge(names, id, std::move(name));
    }
    for (const auto& [k, ids] : candidates) {
        std::optional<std::uint32_t> chosen;
        // A record refers to many elements, and the type is recognised as the only one that has a
        // curve type name. With references 12, 40 and 77 and a name for 40 alone, 40 is the type.
        // With two named ids, or none, nothing is written.
        int named = 0;
        for (const auto id : ids)
            if (const auto it = names.find(id); it != names.end() && it->second) {
                chosen = id;
                ++named;
            }
        if (named != 1) continue;
        push(elements[k].fields, field_names::type_id, element_ref(*chosen));
        push(elements[k].fields, field_names::type_name, InstanceField::text_value(*names.at(*chosen)));
    }
}

// Finds radius and diameter pairs by the bytes between them. Counted from the radius: 8 bytes of
// radius, 8 of 0xFF, 4 that are not all zero, 18 zeros, then the diameter at 38, which makes 46
// bytes in all. The result keeps the order of the offsets and may hold repeats.
std::vector<double> pair_diameters(Bytes p) {
    std::vector<double> out;
    if (p.size() < 46) return out;
    for (std::uint64_t at = 38; at + 8 <= p.size(); ++at) {
        const auto r = support::read_le_at<double>(p, at - 38);
        const auto d = support::read_le_at<double>(p, at);
        // The cheap numeric tests come first; the bytes between are compared only for the few
        // offsets that pass.
        if (!r || !d || !(std::abs(*r) <= 1e30) || !plausible_diameter(*d, *r)) continue;
        const auto all = [&](std::uint64_t from, std::uint64_t n, std::byte v) {
            for (std::uint64_t k = 0; k < n; ++k)
                if (p[from + k] != v) return false;
            return true;
        };
        if (!all(at - 30, 8, std::byte{0xFF}) || all(at - 22, 4, std::byte{0}) || !all(at - 18, 18, std::byte{0})) continue;
        out.push_back(*d);
    }
    return out;
}

void attach_fitting_nominal_diameters(RevitFile& file, std::uint32_t release, ElementList& elements) {
    if (release < 2024) return;
    std::set<std::uint32_t> fittings;
    for (const auto& e : elements)
        if (e.class_name == "PipeFitting" && e.id) fittings.insert(*e.id);
    if (fittings.empty()) return;
    std::map<std::uint32_t, std::optional<double>> diameters;
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
        if (!inflated || !objects) continue;
        const Bytes b = (*inflated)->data();
        for (const auto& [start, o] : **objects) {
            if (!fittings.contains(o.id)) continue;
            const Bytes p = payload_of(b, start, o);
            std::vector<double> noted;
            // After a match the scan jumps over the whole 72-byte record, so its parts cannot be
            // read as another one. Otherwise it moves one byte, as records are not aligned.
            for (std::uint64_t m = 0; m + 72 <= p.size();) {
                if (const auto d = connector_record_diameter(p, m)) {
                    noted.push_back(*d);
                    m += 72;
                } else {
                    ++m;
                }
            }
            // The records of one object must all give the same diameter. A fitting with ends of
            // 0.5 and 0.25 gets an empty result, which is stored as well, so that another copy
            // cannot supply a value.
            std::optional<double> result;
            if (!noted.empty()) {
                if (std::all_of(noted.begin(), noted.end(), [&](double d) { return d == noted.front(); })) result = noted.front();
                const auto [it, fresh] = diameters.try_emplace(o.id, result);
                if (!fresh && it->second != result) it->second.reset();
                // Once any connector record was found, the byte pairs are not consulted, even if
                // the records disagreed.
                continue;
            }
            const auto pairs = pair_diameters(p);
            if (pairs.empty()) continue;
            // Fallback for objects without connector records. Of several pairs the smallest
            // diameter is taken, then compared with the other copies of the object.
            copy_agreement::merge(diameters, o.id, *std::min_element(pairs.begin(), pairs.end()));
        }
    }
    for (auto& e : elements) {
        if (e.class_name != "PipeFitting" || !e.id) continue;
        if (const auto it = diameters.find(*e.id); it != diameters.end() && it->second)
            push(e.fields, field_names::fitting_nominal_diameter, float8(*it->second));
    }
}

// Works in two passes over the streams. The first collects the systems and their names, the second
// looks for their ids inside the objects of the given elements. The passes cannot be joined, as an
// element may be stored before its system.
void attach_mep_systems(RevitFile& file, std::uint32_t release, std::span<ElementList* const> groups) {
    if (release < 2024) return;
    std::set<std::uint32_t> ids;
    for (auto* g : groups)
        for (const auto& e : *g)
            if (e.id) ids.insert(*e.id);
    const auto tags = class_tags(file, {"RbsElectricalSystem", "RbsPipingSystem", "RbsHvacSystem"});
    if (tags.empty()) return;
    struct System {
        std::set<std::uint32_t> members;
    };
    std::map<std::uint32_t, System> systems;
    std::map<std::uint32_t, std::optional<std::string>> names;
    const auto streams = file.partition_stream_names();
    for (const auto& stream : streams) {
        auto inflated = file.inflated_partition(stream);
        auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
        if (!inflated || !objects) continue;
        const Bytes b = (*inflated)->data();
        for (const auto& [tag, cls] : tags)
            for (const auto& [start, o] : **objects) {
                // The low 16 bits of the head hold the class tag. The bounds are checked before
                // the subtraction that gives the object's length.
                if ((o.head & 0xFFFFu) != tag || o.end > b.size() || start >= o.end) continue;
                const Bytes object = b.subspan(start, o.end - start);
                std::optional<std::string> name;
                // Electrical systems keep their name behind a marker; the others are searched for
                // the first counted text, without the first 20 and last 4 bytes of the object. The
                // size test keeps that length from wrapping.
                if (cls == "RbsElectricalSystem") name = electrical_name(object);
                else if (object.size() > 24) name = counted_name(object.subspan(20, object.size() - 24));
                // Copies of a system must agree on the name, or it is emptied. The system is
                // recorded either way, so its members are still found.
                const auto [it, fresh] = names.try_emplace(o.id, name);
                if (!fresh && it->second != name) it->second.reset();
                systems.try_emplace(o.id);
            }
    }
    if (systems.empty() || ids.empty()) return;
    // The lowest and highest system id let the loop below discard most values with two
    // comparisons, before the map lookup. The map is not empty here, so both ends exist.
    const std::uint32_t lo = systems.begin()->first, hi = systems.rbegin()->first;
    for (const auto& stream : streams) {
        auto inflated = file.inflated_partition(stream);
        auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
        if (!inflated || !objects) continue;
        const Bytes b = (*inflated)->data();
        for (const auto& [start, o] : **objects) {
            if (!ids.contains(o.id) || o.end > b.size()) continue;
            // Membership is read from any 32-bit value after the first 20 bytes that equals a
            // system id, at any byte offset. The element's own id is skipped.
            for (std::uint64_t at = start + 20; at + 4 <= o.end; ++at) {
                const std::uint32_t v = support::read_le_at<std::uint32_t>(b, at).value_or(0);
                if (v == o.id || v < lo || v > hi) continue;
                if (const auto s = systems.find(v); s != systems.end()) s->second.members.insert(o.id);
            }
        }
    }
    for (auto* g : groups)
        for (auto& e : *g) {
            if (!e.id) continue;
            for (const auto& [id, system] : systems)
                if (system.members.contains(*e.id)) {
                    // An entry exists for each system from the first pass. A system without an
                    // agreed name is written with an empty text, so the membership is still
                    // visible. An element can get several such fields, one per system id.
                    const auto& name = names[id];
                    push(e.fields, fmt::format("m_mep_system_{}", id), InstanceField::text_value(name.value_or("")));
                }
        }
}

namespace {

// The classes whose presence starts the connector search. Ducts and pipes are not among them; they
// take part as curves or as partners.
bool is_mep_instance(std::string_view cls) {
    static constexpr std::array<std::string_view, 18> kClasses{
        "Sprinkler",        "DataDevice",        "DuctFitting",        "PipeFitting",       "DuctTerminal",
        "DuctAccessory",    "PipeAccessory",     "LightingDevice",     "ConduitFitting",    "PlumbingFixture",
        "LightingFixture",  "FireAlarmDevice",   "CableTrayFitting",   "ElectricalFixture", "SpecialtyEquipment",
        "MechanicalEquipment", "ElectricalEquipment", "FoodServiceEquipment"};
    return std::find(kClasses.begin(), kClasses.end(), cls) != kClasses.end();
}

// Two connectors that touch: the element that holds the record with its connector index, and the
// element joined to it with that one's index.
struct JoinRecord {
    std::uint64_t owner = 0, joined = 0;
    std::uint32_t owner_index = 0, joined_index = 0;
};

// Reads a 36-byte record: the word 2, the owner's 64-bit id at 4 and index at 12, the word 1 at
// 16, the joined id at 20 and index at 28, and the word 1 at 32. The three fixed words are the
// only check made here; the callers test the ids and indices. A record that runs past the end is
// refused.
std::optional<JoinRecord> join_record(Bytes b, std::uint64_t at) {
    const auto w0 = support::read_le_at<std::uint32_t>(b, at);
    const auto owner = support::read_le_at<std::uint64_t>(b, at + 4);
    const auto oi = support::read_le_at<std::uint32_t>(b, at + 12);
    const auto w16 = support::read_le_at<std::uint32_t>(b, at + 16);
    const auto joined = support::read_le_at<std::uint64_t>(b, at + 20);
    const auto ji = support::read_le_at<std::uint32_t>(b, at + 28);
    const auto w32 = support::read_le_at<std::uint32_t>(b, at + 32);
    if (!w0 || !owner || !oi || !w16 || !joined || !ji || !w32 || *w0 != 2 || *w16 != 1 || *w32 != 1) return std::nullopt;
    return JoinRecord{*owner, *joined, *oi, *ji};
}

using Pairs = std::set<native_connectors::ConnectorPair>;

// Collects the joins of ducts and pipes from a window after each anchor. The offsets hold for the
// 2025 layout, so any other layout gives an empty set.
Pairs curve_scan(RevitFile& file, const std::set<std::uint64_t>& curves) {
    Pairs out;
    const auto layout = file.layout_release();
    if (!layout || *layout != 2025) return out;
    const auto anchor = curve_anchor(file);
    if (!anchor) return out;
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        const Bytes b = (*inflated)->data();
        partition_needles::for_each_hit(b, *anchor, 8, [&](std::uint64_t h) {
            // Records may start at offsets 900 to 1599 and take 36 bytes, hence 1636. Near the end
            // of the stream the window is shorter and the reads fail there.
            const Bytes window = b.subspan(h, std::min<std::uint64_t>(1636, b.size() - h));
            std::vector<std::pair<std::uint64_t, JoinRecord>> found;
            for (std::uint64_t r = 900; r < 1600;) {
                const auto j = join_record(window, r);
                // A curve has two ends, so its own index must be 0 or 1; this also keeps 1 -
                // owner_index below from wrapping. A joined id of all ones or equal to the owner
                // is no join.
                if (j && j->owner_index <= 1 && curves.contains(j->owner) && j->joined != UINT64_MAX && j->joined != j->owner) {
                    found.emplace_back(r, *j);
                    r += 36;
                } else {
                    ++r;
                }
            }
            // Joins found at offset 1170 or later are taken as they stand. An earlier one has its
            // own index swapped and counts only if no late one names the same owner, partner and
            // partner index. An early record of curve 5, index 0, joined to 9, index 2, gives end
            // 1 of curve 5, unless a late record already joins 5 to 9 at index 2.
            std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>> late;
            for (const auto& [r, j] : found)
                if (r >= 1170) late.emplace(j.owner, j.joined, j.joined_index);
            for (const auto& [r, j] : found) {
                if (r >= 1170) out.insert({j.owner, j.owner_index, j.joined, j.joined_index});
                else if (!late.contains({j.owner, j.joined, j.joined_index}))
                    out.insert({j.owner, 1 - j.owner_index, j.joined, j.joined_index});
            }
            return true;
        });
    }
    return out;
}

// Each hit of the word 2 is tried as a join record. Since that word is common, the owner must be a
// known fitting, the partner a known element and both indices at most 7. The set drops repeated
// copies.
Pairs fitting_scan(RevitFile& file, const std::set<std::uint64_t>& fittings, const std::set<std::uint64_t>& all) {
    Pairs out;
    const auto layout = file.layout_release();
    if (!layout || *layout != 2025) return out;
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        const Bytes b = (*inflated)->data();
        partition_needles::for_each_hit(b, kTwo, 4, [&](std::uint64_t h) {
            const auto j = join_record(b, h);
            if (j && fittings.contains(j->owner) && all.contains(j->joined) && j->joined != j->owner && j->owner_index <= 7 &&
                j->joined_index <= 7)
                out.insert({j->owner, j->owner_index, j->joined, j->joined_index});
            return true;
        });
    }
    return out;
}

}  // namespace

void attach_connector_pairs(RevitFile& file, std::uint32_t release, ElementList& elements, const RecordWalk& walk) {
    native_graph_reads::Ids wanted;
    for (const auto& e : elements)
        if (e.id && is_mep_instance(e.class_name)) wanted.insert(*e.id);
    // Without any of these instances nothing is written, not even on ducts and pipes.
    if (wanted.empty()) return;
    std::vector<native_connectors::ConnectorPair> pairs;
    // The native joins take precedence: if they can be read, the byte scans are not used at all.
    // The scans stand in for release 2025 alone.
    if (auto joins = native_connectors::family_instance_joins(file, wanted, walk)) {
        pairs = std::move(*joins);
    } else {
        if (release != 2025) return;
        std::set<std::uint64_t> all, curves, fittings;
        for (const auto& e : elements) {
            if (!e.id) continue;
            all.insert(*e.id);
            if (e.class_name == "Duct" || e.class_name == "Pipe") curves.insert(*e.id);
            if (e.class_name == "DuctFitting" || e.class_name == "PipeFitting") fittings.insert(*e.id);
        }
        if (!curves.empty())
            for (const auto& p : curve_scan(file, curves)) pairs.push_back(p);
        if (!fittings.empty())
            for (const auto& p : fitting_scan(file, fittings, all)) pairs.push_back(p);
    }
    std::map<std::uint64_t, std::vector<std::size_t>> by_element;
    for (std::size_t k = 0; k < pairs.size(); ++k) by_element[pairs[k].element].push_back(k);
    for (auto& e : elements) {
        if (!e.id) continue;
        const auto it = by_element.find(*e.id);
        if (it == by_element.end()) continue;
        // Each connector index gets one partner, the first in the order of pairs. A partner that
        // does not fit 32 bits is skipped before its index is marked as used, so a later pair can
        // still fill it.
        std::set<std::uint32_t> used;
        for (const auto k : it->second) {
            const auto& p = pairs[k];
            if (p.partner > std::numeric_limits<std::uint32_t>::max() || !used.insert(p.index).second) continue;
            push(e.fields, fmt::format("m_connector_{}_element", p.index), element_ref(static_cast<std::uint32_t>(p.partner)));
            push(e.fields, fmt::format("m_connector_{}_index", p.index), InstanceField::integer(p.partner_index, 4, false));
        }
    }
}

std::optional<std::pair<double, double>> pipe_curve_diameters(std::span<const std::byte> stream, std::uint64_t start,
                                                              std::uint64_t end) {
    constexpr std::uint64_t inner_at = 549, outer_at = 557;
    // The object must reach past the second value, 557 + 8 = 565 bytes. Testing start against end
    // first keeps the difference from wrapping.
    if (start > end || end - start < outer_at + 8 || end > stream.size()) return std::nullopt;
    const auto inner = support::read_le_at<double>(stream, start + inner_at);
    const auto outer = support::read_le_at<double>(stream, start + outer_at);
    // Accepts the two values only when 0 < inner < outer < 10. The negated comparisons refuse NaN
    // as well.
    if (!inner || !outer || !(std::abs(*inner) <= 1e30) || !(std::abs(*outer) <= 1e30) || !(*outer < 10) ||
        !(0 < *inner && *inner < *outer))
        return std::nullopt;
    return std::pair{*inner, *outer};
}

void attach_curve_fields(RevitFile& file, std::uint32_t release, ElementList& elements, const RecordWalk& walk) {
    if (release < 2025 || release > 2027) return;
    auto is_curve = [](const DecodedElement& e) { return e.class_name == "Duct" || e.class_name == "Pipe"; };
    partition_curve_fields::Candidates groups;
    bool pipes = false;
    for (const auto& e : elements) {
        if (!is_curve(e) || !e.id) continue;
        pipes = pipes || e.class_name == "Pipe";
        const auto box = element_record_bbox(e.fields);
        const auto* stream = source_stream(e);
        if (box && stream) groups[*stream].emplace_back(*e.id, box_of(*box));
    }
    std::map<std::uint32_t, partition_curve_fields::CurveFields> fields;
    if (!groups.empty()) fields = partition_curve_fields::scan_curve_fields(file, groups);

    // Keeps both diameters per pipe, so that copies are compared on the pair, although only the
    // inner one is written below.
    std::map<std::uint32_t, std::optional<std::pair<double, double>>> diameters;
    if (pipes) {
        std::set<std::uint32_t> pipe_ids;
        for (const auto& e : elements)
            if (e.class_name == "Pipe" && e.id) pipe_ids.insert(*e.id);
        const auto tags = class_tags(file, {"RbsPipeCurve"});
        // If the schema lacks the class there is no tag to compare, and no stream is opened.
        // Otherwise the map has exactly one entry, whose key is the tag used below.
        for (const auto& stream : tags.empty() ? std::vector<std::string>{} : file.partition_stream_names()) {
            auto inflated = file.inflated_partition(stream);
            auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
            if (!inflated || !objects) continue;
            const Bytes b = (*inflated)->data();
            for (const auto& [start, o] : **objects) {
                if ((o.head & 0xFFFF) != tags.begin()->first || !pipe_ids.contains(o.id)) continue;
                if (const auto d = pipe_curve_diameters(b, start, o.end)) copy_agreement::merge(diameters, o.id, *d);
            }
        }
    }

    // Only types of curves that still lack a type name are searched for, which spares the name
    // scan when attach_pipe_type_names or another source has already named them.
    std::set<std::uint32_t> wanted_types;
    for (const auto& e : elements)
        if (is_curve(e) && e.id && !has_field(e.fields, field_names::type_name))
            if (const auto f = fields.find(*e.id); f != fields.end()) wanted_types.insert(f->second.type_id);
    std::map<std::uint32_t, std::optional<std::string>> names;
    if (!wanted_types.empty())
        for (const auto& stream : file.partition_stream_names()) {
            auto inflated = file.inflated_partition(stream);
            if (!inflated) continue;
            for (auto& [id, name] : partition_names::find_mep_curve_type_names((*inflated)->data(), wanted_types))
                copy_agreement::merge(names, id, std::move(name));
        }

    for (auto& e : elements) {
        if (!is_curve(e) || !e.id) continue;
        const auto f = fields.find(*e.id);
        // A curve the field scan did not find gets nothing from this loop, not even an inner
        // diameter that was read for it.
        if (f == fields.end()) continue;
        const auto& [w, h, t] = f->second;
        // Width stands for both fields, which are written together; an existing pair is kept.
        if (!has_field(e.fields, field_names::curve_width)) {
            push(e.fields, field_names::curve_width, float8(w));
            push(e.fields, field_names::curve_height, float8(h));
        }
        if (const auto d = diameters.find(*e.id); d != diameters.end() && d->second)
            push(e.fields, field_names::pipe_inner_diameter, float8(d->second->first));
        if (e.class_name == "Duct" && !has_field(e.fields, field_names::duct_length))
            if (const auto box = element_record_bbox(e.fields)) {
                const Point3 x{box->max[0] - box->min[0], box->max[1] - box->min[1], box->max[2] - box->min[2]};
                // The length is the extent along a direction whose cross-section matches width and
                // height. Unlike in attach_duct_end_keys, several matches are allowed if their
                // lengths agree within 0.002, since only the length matters here. A 1 by 0.5 duct
                // in a box of 1 x 1 x 0.5 matches along x and y, and both give length 1.
                std::optional<double> length;
                bool undecided = false;
                for (std::size_t k = 0; k < 3; ++k) {
                    const double a = x[(k + 1) % 3], b = x[(k + 2) % 3];
                    const bool candidate = (std::abs(a - w) <= 0.002 && std::abs(b - h) <= 0.002) ||
                                           (std::abs(a - h) <= 0.002 && std::abs(b - w) <= 0.002);
                    if (!candidate) continue;
                    if (!length) length = x[k];
                    else if (std::abs(x[k] - *length) > 0.002) undecided = true;
                }
                if (length && !undecided && *length > 0 && std::isfinite(*length))
                    push(e.fields, field_names::duct_length, float8(*length));
            }
        // The type id is written only together with an agreed name, so a type that could not be
        // named leaves no trace on the element.
        if (!has_field(e.fields, field_names::type_name))
            if (const auto n = names.find(t); n != names.end() && n->second) {
                push(e.fields, field_names::type_id, element_ref(t));
                push(e.fields, field_names::type_name, InstanceField::text_value(*n->second));
            }
    }
    attach_duct_system_families(file, elements, walk);
}

}  // namespace rvt::research::partition_schema_mvp::mep
