/*
 * Works out where walls stop at their joins and keeps the result as fields on the decoded walls.
 * Record-built walls have their boxes trimmed; walls with an axis, type layers and an exterior
 * direction become wall lines, which feed the butt join and corner steps. The steps share state
 * through the wall fields: the tee step leaves ends with layer reaches alone, the corner step
 * replaces what it finds, and the length step reads the reaches, so it must run after them. A
 * native record's line may run against the wall's axis, so its ends are matched by orientation
 * before they are used.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/wall_joins.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"

namespace rvt::research::partition_schema_mvp::wall_joins {

namespace {

using K = InstanceField::Kind;
using Point2 = element_record_wall_joins::Point2;
namespace erwj = element_record_wall_joins;

// Largest distance, in the coordinates' own unit, at which a native line end and an axis end count
// as the same point.
constexpr double kMatch = 1e-4;
constexpr std::uint64_t kIdLimit = 1ull << 32;
// Indexed by end number, so 0 must stay the start and 1 the end.
constexpr std::array<std::string_view, 2> kEndNames{"start", "end"};

// End 0 with "reach" gives the prefix followed by "start_reach". Writers and readers of the join
// fields in this code build their names here, so they stay in step.
std::string end_field(int end, std::string_view what) {
    return field_names::wall_join_prefix + std::string(kEndNames[end]) + "_" + std::string(what);
}

double distance(Point2 a, double x, double y) { return std::hypot(a[0] - x, a[1] - y); }

// How the native line lies on the axis: 0 the same way, 1 reversed, none
// when its ends match neither way.
std::optional<int> orientation(const native_walls::Line& native, Point2 start, Point2 end) {
    if (distance(start, native[0], native[1]) <= kMatch && distance(end, native[2], native[3]) <= kMatch) return 0;
    if (distance(end, native[0], native[1]) <= kMatch && distance(start, native[2], native[3]) <= kMatch) return 1;
    return std::nullopt;
}

// The pointer leads into the caller's map and holds while that map is unchanged. A non-null result
// also proves that the id is set.
const native_walls::NativeWall* native_of(const NativeWallMap& native, std::optional<std::uint32_t> id) {
    if (!id) return nullptr;
    const auto it = native.find(*id);
    return it == native.end() ? nullptr : &it->second;
}

InstanceField floats(const std::vector<double>& values) {
    std::vector<InstanceField> items;
    for (const double v : values) items.push_back(float8(v));
    return InstanceField::list_of(std::move(items));
}

// One item of another kind rejects the whole list, while an empty list gives an empty vector and
// not none.
std::optional<std::vector<double>> float_list(const InstanceField& f) {
    if (f.kind != K::List) return std::nullopt;
    std::vector<double> out;
    for (const auto& item : f.list) {
        if (item.kind != K::Float) return std::nullopt;
        out.push_back(item.number);
    }
    return out;
}

// The first list field of that name whose items are all floats.
std::optional<std::vector<double>> first_float_list(const Fields& fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name)
            if (auto l = float_list(v)) return l;
    return std::nullopt;
}

double length_of(const native_walls::Line& l) { return std::hypot(l[2] - l[0], l[3] - l[1]); }
// Rejects NaN and infinity as well as zero, so no such length or thickness reaches a field.
bool positive(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

// ---- Record-built walls --------------------------------------------------------

void apply_wall_join_trim(DecodedElement& wall, const PartitionElementRecord& record, const JoinTrim& trim) {
    const std::size_t axis = trim.axis == 0 ? 0 : 1;
    // The start trim raises the low face and the end trim lowers the high one. Corners 0 and 10
    // with trims 0.5 and 1 give 0.5 to 9, so extent 8.5 and centre 4.75.
    const double low = record.lower_corner[axis] + trim.start_trim;
    const double high = record.upper_corner[axis] - trim.end_trim;
    double extent = high - low;
    // Taken before the clamp, so overlapping trims leave the wall midway between the crossed
    // faces: corners 0 and 1 with trims 0.8 and 0.6 give 0.8 and 0.4, centre 0.6, extent 0.
    const double centre = (low + high) / 2;
    // Trims that overlap would turn the wall inside out: it keeps no length.
    const bool overlapping = extent < 0;
    if (overlapping) extent = 0;
    const std::string_view location = axis == 0 ? field_names::locationX : field_names::locationY;
    const std::string_view size = axis == 0 ? field_names::bboxWidth : field_names::bboxDepth;
    // Changes location and size where the fields exist; a wall without them does not gain them
    // here.
    for (auto& [name, value] : wall.fields) {
        if (name == location) value = float8(centre);
        else if (name == size) value = float8(extent);
    }
    push(wall.fields, field_names::wall_body_source,
         InstanceField::text_value("partition_element_record_join_trimmed"));
    push(wall.fields, field_names::wall_thickness, float8(trim.thickness));
    push(wall.fields, field_names::wall_trim_start, float8(trim.start_trim));
    push(wall.fields, field_names::wall_trim_end, float8(trim.end_trim));
    if (overlapping)
        push(wall.fields, field_names::wall_trim_note,
             InstanceField::text_value("overlapping_trims_clamped"));
}

void apply_join_trims(std::span<const PartitionElementRecord> records, std::vector<DecodedElement>& walls) {
    const std::vector<PartitionElementRecord> copies(records.begin(), records.end());
    const auto trims = element_record_wall_joins::join_trims(copies);
    if (trims.empty()) return;
    std::map<std::uint32_t, const PartitionElementRecord*> by_id;
    // With several records for one id the first is kept. The pointers lead into the caller's
    // records, which outlive the loop below.
    for (const auto& r : records) by_id.try_emplace(r.element_id, &r);
    for (auto& w : walls) {
        if (!w.id) continue;
        const auto t = trims.find(*w.id);
        const auto r = by_id.find(*w.id);
        if (t != trims.end() && r != by_id.end()) apply_wall_join_trim(w, *r->second, t->second);
    }
}

// ---- Wall lines ----------------------------------------------------------------

std::vector<WallLine> wall_lines(const std::vector<DecodedElement>& walls, const TypeLayers& layers, const NativeWallMap& native) {
    // A wall that lacks any needed value is left out, so the result can be shorter than the input
    // and must be matched by id, not by position.
    std::vector<WallLine> out;
    for (const auto& w : walls) {
        const auto axis = walls::wall_axis_from_fields(w.fields);
        const auto base = first_float(w.fields, field_names::locationZ);
        const auto type = first_ref_id(w.fields, field_names::type_id);
        const auto type_layers = type ? layers.find(*type) : layers.end();
        const auto ex = first_float(w.fields, field_names::wall_exterior_x);
        const auto ey = first_float(w.fields, field_names::wall_exterior_y);
        const auto height = first_float(w.fields, field_names::bboxHeight);
        if (!axis || !base || type_layers == layers.end() || !ex || !ey || !w.id || !height) continue;
        WallLine line;
        // Layers without a width are dropped, so the layer count tested in the corner code covers
        // layers with real thickness.
        for (const auto& l : type_layers->second)
            if (l.width > 0) line.layers.emplace_back(l.width, l.function);
        line.start = axis->start;
        line.end = axis->end;
        line.thickness = axis->thickness;
        line.exterior = {*ex, *ey};
        line.base = *base;
        line.top = *base + *height;
        line.id = *w.id;
        if (const auto* record = native_of(native, w.id)) {
            line.core_offsets = record->shell_widths;
            // A wall with a roof join, or whose native line fits the axis neither way, keeps the
            // default end flags.
            if (!record->has_roof_join)
                if (const auto o = orientation(record->line, line.start, line.end)) {
                    const std::array<std::uint8_t, 2> flags{record->omitted_targets[0].has_value(),
                                                            record->omitted_targets[1].has_value()};
                    // The flags come in native order. On a reversed line, an omitted target at
                    // native end 0 belongs to axis end 1, hence the swap.
                    line.end_flags = *o == 0 ? flags : std::array<std::uint8_t, 2>{flags[1], flags[0]};
                }
        }
        out.push_back(std::move(line));
    }
    return out;
}

// ---- Butt joins ----------------------------------------------------------------

void attach_wall_butt_joins(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls, const TypeLayers& layers,
                            const NativeWallMap& native) {
    const auto lines = wall_lines(walls, layers, native);
    if (lines.size() < 2) return;
    std::set<std::uint32_t> element_ids, line_ids;
    for (const auto& w : walls)
        if (w.id) element_ids.insert(*w.id);
    for (const auto& l : lines) line_ids.insert(l.id);
    // A failed scan leaves its map empty, and the joins are then worked out from the lines and
    // whatever the other scan gave.
    erwj::Partners partners;
    if (auto found = partition_compound_structure::scan_wall_join_partners(file, release, element_ids, line_ids))
        partners = std::move(*found);
    erwj::JoinedEntries joined;
    if (auto found = partition_compound_structure::scan_wall_joined_entries(file, release, element_ids, line_ids))
        joined = std::move(*found);
    const auto joins = erwj::butt_joins(lines, &partners, &joined);
    for (auto& w : walls) {
        if (!w.id) continue;
        const auto it = joins.find(*w.id);
        if (it == joins.end()) continue;
        for (int e = 0; e < 2; ++e) {
            const auto& j = it->second[static_cast<std::size_t>(e)];
            if (!j) continue;
            push(w.fields, end_field(e, "wall"), element_ref(j->wall));
            push(w.fields, end_field(e, "through"), InstanceField::boolean(j->through));
            if (j->reach) push(w.fields, end_field(e, "reach"), float8(*j->reach));
            if (j->layer_edge_reaches) {
                // Pairs are laid flat, so the edges of layer k stand at 2k and 2k + 1.
                // wall_layer_ends_from_fields relies on this order.
                std::vector<double> flat;
                for (const auto& [a, b] : *j->layer_edge_reaches) {
                    flat.push_back(a);
                    flat.push_back(b);
                }
                push(w.fields, end_field(e, "layer_edge_reaches"), floats(flat));
            }
            if (j->layer_reaches) push(w.fields, end_field(e, "layer_reaches"), floats(*j->layer_reaches));
        }
    }
}

// ---- Tee reaches ---------------------------------------------------------------

void attach_native_tee_reaches(std::vector<DecodedElement>& walls, const NativeWallMap& native) {
    // Filled for all walls before any end is looked at, since the wall an end runs into may come
    // later in the list.
    std::map<std::uint64_t, double> thickness;
    for (const auto& w : walls) {
        if (!w.id) continue;
        if (const auto t = first_float(w.fields, field_names::wall_type_thickness)) {
            thickness[*w.id] = *t;
        } else if (const auto* r = native_of(native, w.id)) {
            const auto& l = r->line;
            // The wall's own thickness field stands in for a missing type thickness just where the
            // native line runs along x or y; a slanted wall gets no entry, and ends that meet it
            // stay as they are.
            if (const auto t2 = first_float(w.fields, field_names::wall_thickness);
                t2 && (std::abs(l[2] - l[0]) <= 1e-9 || std::abs(l[3] - l[1]) <= 1e-9))
                thickness[*w.id] = *t2;
        }
    }
    for (auto& w : walls) {
        const auto* record = native_of(native, w.id);
        const auto axis = walls::wall_axis_from_fields(w.fields);
        if (!record || !axis) continue;
        const auto o = orientation(record->line, axis->start, axis->end);
        if (!o) continue;
        for (int e = 0; e < 2; ++e) {
            // Reaches by layer say more than the single value set here, so such an end keeps them.
            if (has_field(w.fields, end_field(e, "layer_reaches")) || has_field(w.fields, end_field(e, "layer_edge_reaches")))
                continue;
            // `e` counts along the axis and the record along its own line: on a reversed wall, the
            // axis start reads native end 1.
            const auto& members = record->members(*o == 0 ? e : 1 - e);
            if (!members || members->empty()) continue;
            std::vector<std::int64_t> through;
            for (const auto& [id, code] : *members)
                if (id != static_cast<std::int64_t>(*w.id) && (code == 2 || code == 3)) through.push_back(id);
            // With two or more such walls it is unclear which one stops the end, so nothing is
            // changed.
            if (through.size() != 1 || through[0] < 0) continue;
            const auto t = thickness.find(static_cast<std::uint64_t>(through[0]));
            if (t == thickness.end() || !positive(t->second)) continue;
            const auto name = end_field(e, "reach");
            // Removed first, so that one reach field remains and first_float cannot return an
            // earlier value.
            remove_fields(w.fields, {name});
            // Half the other wall's thickness, negative because the end is pulled back from the
            // axis end: a thickness of 0.3 gives -0.15.
            push(w.fields, name, float8(-0.5 * t->second));
        }
    }
}

// ---- Corner reaches ------------------------------------------------------------

namespace {

// Divides before anyone has looked at the length, so equal points give a direction of NaN. Callers
// must test the length before they use the result.
Point2 unit_from(Point2 from, Point2 to, double& length) {
    length = std::hypot(to[0] - from[0], to[1] - from[1]);
    return {(to[0] - from[0]) / length, (to[1] - from[1]) / length};
}

}  // namespace

// Decides one axis end from the ordered list of walls that meet there, and returns none as soon as
// something is unclear, so the fields from earlier steps survive. Partner codes must already be in
// axis terms, 0 for a wall's start and 1 for its end. The list's order matters: a perpendicular
// wall named before this one cuts it back, one named after it lets it run through.
CornerEnd corner_end(const WallLine& self, int e, const NativeEnd& end, const std::map<std::uint32_t, const WallLine*>& lines) {
    const CornerEnd none;
    if (!end.join_type || (*end.join_type != 0 && *end.join_type != 1) || self.layers.empty() || !end.partners) return none;
    double length = 0;
    const Point2 p = e == 0 ? self.start : self.end;
    // Points from the joint into the wall, so a positive `along` further down lies outside the
    // wall, past its end.
    const Point2 u = unit_from(p, e == 0 ? self.end : self.start, length);
    if (!std::isfinite(length) || !(length > 1e-9)) return none;

    std::vector<erwj::CornerMember> members;
    std::optional<std::size_t> self_at;
    for (const auto& [id, code] : *end.partners) {
        // A wall listed twice would have two places in the order, so the end stays undecided.
        if (std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.wall == id; })) return none;
        if (id == self.id) {
            // The list has to name this wall by the very end being decided; otherwise it describes
            // another joint.
            if (code != static_cast<std::uint32_t>(e)) return none;
            self_at = members.size();
            members.push_back({{0, 0}, 0, 0, self.thickness, id, 0, true, self.layers.size() != 1});
            continue;
        }
        const auto it = lines.find(id);
        if (it == lines.end()) return none;
        const WallLine& m = *it->second;
        // Walls that share no height do not meet, so they are skipped and do not spoil the end: 0
        // to 3 and 3 to 6 overlap by 0. They also do not count towards the member totals tested
        // below.
        if (std::min(self.top, m.top) - std::max(self.base, m.base) <= 1e-6) continue;
        if (code > 1 || m.layers.empty()) return none;
        double m_length = 0;
        const Point2 q = code == 0 ? m.start : m.end;
        const Point2 v = unit_from(q, code == 0 ? m.end : m.start, m_length);
        if (!std::isfinite(m_length) || !(m_length > 1e-9)) return none;
        // Cosine between two directions that both lead away from the joint. Near 0 the walls are
        // perpendicular (kind 1), near -1 they continue each other head-on (kind 2). Slanted
        // walls, and walls folded back on this one, leave the end undecided.
        const double c = u[0] * v[0] + u[1] * v[1];
        std::uint8_t kind = 0;
        if (std::abs(c) <= 1e-6) kind = 1;
        else if (c < -0.999999) kind = 2;
        else return none;
        // Offset of the partner's end from this one, outward and sideways. With u = (1,0), p =
        // (0,0) and q = (-0.2,0.1), along is 0.2 and across 0.1.
        const double along = -(u[0] * (q[0] - p[0]) + u[1] * (q[1] - p[1]));
        const double across = u[0] * (q[1] - p[1]) - u[1] * (q[0] - p[0]);
        // Ends further apart than both thicknesses together are not taken as one joint.
        if (std::hypot(along, across) > self.thickness + m.thickness) return none;
        const bool coincident = std::abs(along) <= 0.001 && std::abs(across) <= 0.001;
        members.push_back({v, along, across, m.thickness, id, kind, coincident, m.layers.size() != 1});
    }
    if (!self_at) return none;

    // Join type 1 is settled for the plain case alone: two single-layer walls, perpendicular, with
    // ends, bases and tops within 0.001 of each other.
    if (*end.join_type == 1) {
        if (members.size() != 2 || self.layers.size() != 1) return none;
        const auto& o = members[*self_at == 0 ? 1 : 0];
        if (o.kind != 1 || o.layered || std::abs(o.along) > 0.001 || std::abs(o.across) > 0.001) return none;
        const auto* other = lines.at(o.wall);
        if (std::abs(self.base - other->base) > 0.001 || std::abs(self.top - other->top) > 0.001) return none;
        // Tells whether this wall's exterior faces the way the partner runs. Under 0.5 either way
        // the side is unclear.
        const double c = self.exterior[0] * o.direction[0] + self.exterior[1] * o.direction[1];
        if (std::abs(c) < 0.5) return none;
        const double t = o.thickness;
        CornerEnd out;
        // The two edges of the single layer stop at different places, half the partner's thickness
        // either side of the axis end. A partner 0.2 thick gives -0.1 and 0.1 when the exterior
        // faces along it, else 0.1 and -0.1.
        out.kind = CornerEnd::Kind::LayerEdges;
        out.a = c > 0 ? -t / 2 : t / 2;
        out.b = c > 0 ? t / 2 : -t / 2;
        return out;
    }

    // For join type 0, this wall counts as one of the three members, and at least one of the
    // others must be perpendicular.
    if (members.size() < 3 || std::none_of(members.begin(), members.end(), [](const auto& m) { return m.kind == 1; })) return none;
    if (std::any_of(members.begin(), members.end(), [](const auto& m) { return m.kind == 2 && !m.coincident && m.layered; }))
        return none;
    // A layered wall meeting another layered one would need a reach for each layer, which one
    // value cannot give; such an end is left undecided below.
    const bool layered_pair = members[*self_at].layered &&
                              std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.kind != 0 && m.layered; });
    // Measures to one face of each picked wall and needs the values to agree. A wall 0.3 thick at
    // along 0 gives -0.15 for sign -1 and 0.15 for sign 1. With several picked walls no single
    // partner is named, so the caller writes no wall or through field.
    auto settle = [&](const std::vector<const erwj::CornerMember*>& picked, double sign, CornerEnd::Partner side) {
        std::vector<double> values;
        for (const auto* m : picked) values.push_back(m->along + sign * m->thickness / 2);
        const auto agreed = erwj::agreement(values);
        if (!agreed) return none;
        CornerEnd out;
        out.kind = CornerEnd::Kind::Reach;
        out.a = sign < 0 ? agreed->first : agreed->second;
        out.partner = picked.size() == 1 ? side : CornerEnd::Partner::Several;
        if (picked.size() == 1) out.partner_id = picked[0]->wall;
        return out;
    };
    // Perpendicular walls, split by whether the list names them ahead of this wall or behind it.
    std::vector<const erwj::CornerMember*> before, after;
    for (std::size_t k = 0; k < members.size(); ++k)
        if (members[k].kind == 1) (k < *self_at ? before : after).push_back(&members[k]);
    if (layered_pair) return none;
    // Perpendicular walls ahead in the order win over those behind: this wall stops at their near
    // face.
    if (!before.empty()) return settle(before, -1, CornerEnd::Partner::Before);
    if (*self_at + 1 >= members.size()) return none;
    std::optional<std::size_t> j;
    for (std::size_t k = *self_at + 1; k < members.size(); ++k)
        if (members[k].kind == 1) {
            j = k;
            break;
        }
    const std::size_t upto = j ? *j : members.size() - 1;
    bool head_on = false;
    // Looks from the start of the list up to the first perpendicular wall behind this one, so a
    // head-on wall listed later does not count here.
    for (std::size_t k = 0; k <= upto && k < members.size(); ++k) head_on = head_on || members[k].kind == 2;
    if (head_on) {
        if (std::any_of(members.begin(), members.end(), [](const auto& m) { return m.kind == 2 && !m.coincident; })) return none;
        CornerEnd out;
        out.kind = CornerEnd::Kind::Reach;
        // The end meets its head-on neighbour exactly at the axis end, so it neither grows nor
        // shrinks.
        out.a = 0;
        out.partner = CornerEnd::Partner::Several;
        return out;
    }
    if (after.empty()) return none;
    // Nothing ahead in the order stops this wall, so it runs on to the far face of the
    // perpendicular walls behind it.
    return settle(after, 1, CornerEnd::Partner::After);
}

// Decides all ends first and writes them afterwards. Native ends and codes are turned into axis
// terms here, which corner_end depends on.
void attach_wall_corner_reaches(std::vector<DecodedElement>& walls, const TypeLayers& layers, const NativeWallMap& native) {
    const auto lines = wall_lines(walls, layers, native);
    if (lines.size() < 3) return;
    std::map<std::uint32_t, const WallLine*> by_id;
    for (const auto& l : lines) by_id.try_emplace(l.id, &l);
    // Holds just the walls whose native line fits their axis, so a missing entry means that the
    // wall's end codes cannot be translated.
    std::map<std::uint32_t, bool> reversed;
    for (const auto& l : lines)
        if (const auto* r = native_of(native, l.id))
            if (const auto o = orientation(r->line, l.start, l.end)) reversed[l.id] = *o == 1;

    std::map<std::uint32_t, std::array<CornerEnd, 2>> decided;
    for (const auto& l : lines) {
        const auto rev = reversed.find(l.id);
        const auto* r = native_of(native, l.id);
        if (rev == reversed.end() || !r) continue;
        bool unknown_joined = false;
        // One joined wall without a native record is enough to skip the whole wall, since the
        // picture of its joints would be incomplete.
        for (const auto& [id, end] : r->joined_walls) unknown_joined = unknown_joined || id < 0 || !native.contains(static_cast<std::uint64_t>(id));
        if (unknown_joined) continue;
        std::array<CornerEnd, 2> pair;
        bool any = false;
        for (int e = 0; e < 2; ++e) {
            const int n = rev->second ? 1 - e : e;
            NativeEnd end{r->join_type(n), std::nullopt};
            if (const auto& members = r->members(n)) {
                std::vector<std::pair<std::uint32_t, std::uint32_t>> partners;
                bool ok = true;
                // The pair is copied on purpose: the code is changed below while the record stays
                // as read.
                for (auto [id, code] : *members) {
                    if (id < 0 || static_cast<std::uint64_t>(id) >= kIdLimit) {
                        ok = false;
                        break;
                    }
                    const auto pid = static_cast<std::uint32_t>(id);
                    if (code <= 1) {
                        const auto pr = reversed.find(pid);
                        if (pr == reversed.end()) {
                            ok = false;
                            break;
                        }
                        // Codes 0 and 1 name an end along the partner's native line, so they flip
                        // when that line is reversed. This wall is listed too: if reversed, its
                        // axis start is native end 1 with code 1, which flips to the 0 that
                        // corner_end expects.
                        if (pr->second) code = 1 - code;
                    }
                    partners.emplace_back(pid, code);
                }
                // A list with one untranslatable entry is withheld entirely, because a gap could
                // change the order or the member count; corner_end then returns none.
                if (ok) end.partners = std::move(partners);
            }
            pair[static_cast<std::size_t>(e)] = corner_end(l, e, end, by_id);
            any = any || pair[static_cast<std::size_t>(e)].kind != CornerEnd::Kind::None;
        }
        if (any) decided.emplace(l.id, pair);
    }

    for (auto& w : walls) {
        if (!w.id) continue;
        const auto it = decided.find(*w.id);
        if (it == decided.end()) continue;
        const auto* line = by_id.at(*w.id);
        for (int e = 0; e < 2; ++e) {
            const auto& d = it->second[static_cast<std::size_t>(e)];
            if (d.kind == CornerEnd::Kind::None) continue;
            // Clears what the butt join and tee steps left at this end, so no reader mixes two
            // answers.
            for (const auto what : {"layer_edge_reaches", "wall", "through", "reach", "layer_reaches"})
                remove_fields(w.fields, {end_field(e, what)});
            if (d.kind == CornerEnd::Kind::LayerEdges) {
                push(w.fields, end_field(e, "layer_edge_reaches"), floats({d.a, d.b}));
                continue;
            }
            if (d.partner != CornerEnd::Partner::Several) {
                push(w.fields, end_field(e, "wall"), element_ref(d.partner_id));
                // True when the partner comes after this wall in the list, which is the case where
                // this wall runs on past the joint.
                push(w.fields, end_field(e, "through"), InstanceField::boolean(d.partner == CornerEnd::Partner::After));
            }
            push(w.fields, end_field(e, "reach"), float8(d.a));
            // With two or more layers the one reach is repeated for each: three layers at 0.1 give
            // 0.1, 0.1, 0.1. The count must match the layers, as the layer end reader compares the
            // two.
            if (line->layers.size() >= 2) push(w.fields, end_field(e, "layer_reaches"), floats(std::vector<double>(line->layers.size(), d.a)));
        }
    }
}

// ---- Lengths -------------------------------------------------------------------

namespace {

// The plain reach comes first; otherwise the layer reach of largest size stands for the end,
// keeping its sign. On a tie the later layer wins, so {-0.1, 0.1} gives 0.1.
std::optional<double> end_reach(const Fields& fields, int e) {
    if (const auto r = first_float(fields, end_field(e, "reach"))) return r;
    const auto name = end_field(e, "layer_reaches");
    for (const auto& [n, v] : fields) {
        if (n != name) continue;
        const auto l = float_list(v);
        if (!l || l->empty()) continue;
        double best = (*l)[0];
        for (const double x : *l)
            if (std::abs(x) >= std::abs(best)) best = x;
        return best;
    }
    return std::nullopt;
}

}  // namespace

// Adds up to three lengths: the full native line, the line after its joins cut it, and a final
// length where those two agree. Curtain walls take the full line alone, without any cutting.
void attach_wall_lengths(std::vector<DecodedElement>& walls, const NativeWallMap& native, const LocationLines& locations) {
    // Keyed by wall id and native end, not axis end, as trimmed_end below is asked for native
    // ends.
    native_walls::EndJoinMap joins;
    for (const auto& [id, w] : native)
        for (int e = 0; e < 2; ++e)
            if (const auto& members = w.members(e)) {
                // An end that names no other wall is free: it has no entry.
                native_walls::Ids set;
                for (const auto& [other, code] : *members)
                    if (other >= 0 && static_cast<std::uint64_t>(other) != id) set.insert(static_cast<std::uint64_t>(other));
                if (!set.empty()) joins[{id, e}] = std::move(set);
            }
    for (auto& w : walls) {
        if (!w.id) continue;
        const auto* record = native_of(native, w.id);
        if (w.class_name == "CurtainWall") {
            const native_walls::Line* line = record ? &record->line : nullptr;
            // The location line serves a curtain wall that has no native record; where both exist
            // the native one is used.
            if (!line)
                if (const auto it = locations.find(*w.id); it != locations.end()) line = &it->second;
            if (line && positive(length_of(*line)))
                push(w.fields, field_names::wall_length, float8(length_of(*line)));
            continue;
        }
        const auto axis = walls::wall_axis_from_fields(w.fields);
        if (!axis || !record) continue;
        const auto o = orientation(record->line, axis->start, axis->end);
        if (!o) continue;
        std::array<std::optional<double>, 2> reaches{end_reach(w.fields, 0), end_reach(w.fields, 1)};
        // The fields hold reaches in axis order, while the cut is made on the native line, so a
        // reversed wall needs them exchanged.
        if (*o == 1) std::swap(reaches[0], reaches[1]);
        const double length = length_of(record->line);
        if (positive(length)) push(w.fields, field_names::wall_curve_length, float8(length));
        // The cut depends on the neighbours. If a member list is absent or a joined wall has no
        // native record, the wall keeps the curve length alone.
        bool known = record->start_members && record->end_members;
        for (const auto& [id, end] : record->joined_walls) known = known && id >= 0 && native.contains(static_cast<std::uint64_t>(id));
        if (!known) continue;
        const auto t0 = native_walls::trimmed_end(*w.id, *record, native, joins, reaches, 0);
        const auto t1 = native_walls::trimmed_end(*w.id, *record, native, joins, reaches, 1);
        if (!t0.agrees || !t1.agrees) continue;
        // The distance between both cut positions: 0.15 and 4.9 give 4.75. Ends that cross give a
        // negative value, which is not stored.
        const double cut = t1.position - t0.position;
        if (positive(cut)) push(w.fields, field_names::wall_cutback_length, float8(cut));
        // The final length is set when the joins leave the curve length unchanged within 1e-4. A
        // wall of 5 cut to 4.75 gets just the curve and cutback lengths.
        if (positive(length) && std::abs(cut - length) <= 1e-4)
            push(w.fields, field_names::wall_length, float8(length));
    }
}

// ---- Layer ends ----------------------------------------------------------------

std::optional<WallLayerEnds> wall_layer_ends_from_fields(const Fields& fields) {
    // Reads back the lists written by the join steps. An end may carry a list by layer, a list by
    // layer edge, both or neither; if neither end has one, the result is none.
    std::array<std::optional<std::vector<double>>, 2> layer, edge;
    for (int e = 0; e < 2; ++e) {
        layer[e] = first_float_list(fields, end_field(e, "layer_reaches"));
        edge[e] = first_float_list(fields, end_field(e, "layer_edge_reaches"));
    }
    if (!layer[0] && !layer[1] && !edge[0] && !edge[1]) return std::nullopt;
    const InstanceField* bands_field = nullptr;
    for (const auto& [n, v] : fields)
        if (n == field_names::wall_layers) {
            bands_field = &v;
            break;
        }
    if (!bands_field) return std::nullopt;
    const auto bands = layers::layer_bands_from_field(*bands_field);
    if (!bands) return std::nullopt;
    WallLayerEnds out;
    for (const auto& b : *bands) out.widths.push_back(b.width);
    const std::size_t n = out.widths.size();
    for (int e = 0; e < 2; ++e) {
        // Three layers need 3 reaches or 6 edge values. A list of another size belongs to a
        // different layer build-up, and one such list rejects both ends, since its values could
        // not be matched to the widths.
        if ((layer[e] && layer[e]->size() != n) || (edge[e] && edge[e]->size() != 2 * n)) return std::nullopt;
    }
    for (int e = 0; e < 2; ++e) {
        // An end without a list stays empty in the result, so a caller can tell it from an end
        // with reaches of 0.
        if (!edge[e] && !layer[e]) continue;
        auto& pairs = out.ends[static_cast<std::size_t>(e)].emplace();
        // Edge values win over layer reaches. A single reach becomes a pair of equal values, a
        // square cut: 0.1 gives (0.1, 0.1).
        for (std::size_t k = 0; k < n; ++k)
            pairs.emplace_back(edge[e] ? std::pair{(*edge[e])[2 * k], (*edge[e])[2 * k + 1]} : std::pair{(*layer[e])[k], (*layer[e])[k]});
    }
    const auto ex = first_float(fields, field_names::wall_exterior_x);
    const auto ey = first_float(fields, field_names::wall_exterior_y);
    // Without the exterior direction nobody could tell which side the first layer lies on, so the
    // reaches are not returned without it.
    if (!ex || !ey) return std::nullopt;
    out.exterior = {*ex, *ey};
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::wall_joins
