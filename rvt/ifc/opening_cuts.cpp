/*
 * Works out the holes that doors and windows leave in their hosts. For a filler with a plain box
 * it measures the host's outline in the filler's own axes, finds the thin direction and makes a
 * cut through it, then lets measured sizes from the handoff properties narrow the result. A second
 * path builds numbered polygon openings from the cut solids of family instances, moved into model
 * space and then into the host's axes. Lengths are in feet. A missing or doubtful input leads to
 * no cut, or leaves the candidate as it was.
 */
#include "rvt/ifc/opening_cuts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <fmt/format.h>
#include <limits>
#include <unordered_map>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/reader.hpp"
#include "support/text.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::OpeningCut;
using entities::Property;
using Kind = entities::PropertyValue::Kind;
using Properties = std::vector<Property>;

namespace {

// The first property of that name holding a value of that kind.
std::optional<double> lookup(const Properties& properties, std::string_view name, Kind kind) {
    for (const auto& p : properties)
        if (p.name == name && p.value.kind == kind) return p.value.real;
    return std::nullopt;
}

std::optional<double> handoff_length(const Properties& properties, std::string_view name) {
    return lookup(properties, name, Kind::LengthFeet);
}

// A NaN fails both comparisons and so counts as outside.
bool within(double v, double low, double high) { return v >= low && v <= high; }

bool is_class(const Element& e, std::string_view name) { return support::text::equals_ignore_ascii_case(e.class_name, name); }

std::optional<double> thickness_of(const Element& host) {
    if (!host.property_set) return std::nullopt;
    return lookup(host.property_set->properties, "Thickness", Kind::LengthFeet);
}

// The pointer refers to text inside the element and is valid only as long as that element stays in
// place.
const std::string* text_of(const Element& e, std::string_view name) {
    if (!e.property_set) return nullptr;
    for (const auto& p : e.property_set->properties)
        if (p.name == name && p.value.kind == Kind::Text) return &p.value.text;
    return nullptr;
}

// The filler's measured opening, when it starts at the filler's base, ends
// at its top and spans its width, each within half a foot.
std::optional<OpeningCut> refined(const Element& f, const Properties& h, std::optional<OpeningCut> candidate) {
    // Each failed test in this function returns the candidate untouched, so the measured opening
    // can improve a cut but never remove one.
    if (!f.location || !f.profile || !(is_class(f, "IFCDOOR") || is_class(f, "IFCWINDOW"))) return candidate;
    const auto mx = handoff_length(h, "OpeningCentreX"), my = handoff_length(h, "OpeningCentreY");
    const auto ax = lookup(h, "OpeningAxisX", Kind::Real), ay = lookup(h, "OpeningAxisY", Kind::Real);
    const auto elevation = handoff_length(h, "OpeningBaseElevation");
    const auto w = handoff_positive_length(h, "OpeningWidth"), oh = handoff_positive_length(h, "OpeningHeight");
    if (!mx || !my || !ax || !ay || !elevation || !w || !oh) return candidate;
    // The box runs along local x by its length, along local y by its width, and upwards by its
    // depth.
    const double x_size = f.profile->length, y_size = f.profile->width, z_size = f.profile->depth;
    const double base = *elevation - f.location->z;
    // The gaps at the bottom and the top must each lie between 0 and half a foot. A filler 7 high
    // with an opening 6.8 high that starts 0.1 above its base leaves 0.1 at the top and passes.
    if (!within(base, -1e-6, 0.5) || !within(z_size - (*oh + base), -1e-6, 0.5)) return candidate;
    const double a = f.rotation.value_or(0.0), c = std::cos(a), s = std::sin(a);
    const double dx = *mx - f.location->x, dy = *my - f.location->y;
    // The product with the filler's local x axis is 1 or -1 when the opening runs along it, in
    // either direction. A candidate must also span the filler's full length, otherwise it cuts
    // along the other axis.
    if (std::abs(std::abs(*ax * c + *ay * s) - 1.0) <= 1e-6 && (!candidate || candidate->width == x_size)) {
        const double u = c * dx + s * dy;
        // Checks the left and right margins. With a length of 3, an opening 2.8 wide and u = 0.05
        // the margins are 0.15 and 0.05, so it is accepted.
        if (!within((u - *w / 2) + x_size / 2, -1e-6, 0.5) || !within(x_size / 2 - (u + *w / 2), -1e-6, 0.5))
            return candidate;
        // The pair holds the vertical base and height. The field named height is the plan size
        // along local y, so it takes the depth through the wall and not a vertical measure.
        return OpeningCut{std::pair{base, *oh}, *w, candidate ? candidate->height : y_size, u,
                          candidate ? candidate->y_offset : 0.0};
    }
    // The same test against local y, for a filler whose length runs through the wall; the roles of
    // the two plan sizes swap.
    if (std::abs(std::abs(*ay * c - *ax * s) - 1.0) <= 1e-6 && (!candidate || candidate->height == y_size)) {
        const double v = c * dy - s * dx;
        if (!within((v - *w / 2) + y_size / 2, -1e-6, 0.5) || !within(y_size / 2 - (v + *w / 2), -1e-6, 0.5))
            return candidate;
        return OpeningCut{std::pair{base, *oh}, candidate ? candidate->width : x_size, *w,
                          candidate ? candidate->x_offset : 0.0, v};
    }
    return candidate;
}

// A window in a tapered wall: the cut runs through the host's thickness,
// centred on the family instance's origin.
std::optional<OpeningCut> tapered_host_cut(const Element& f, const Element& host, const Properties& h) {
    // Applies only to hosts whose body came from this source; others are measured by their outline
    // in cut_of.
    const auto* source = text_of(host, "BodySource");
    if (!source || *source != "partition_wall_tapered_section") return std::nullopt;
    const auto thickness = thickness_of(host);
    if (!thickness || !std::isfinite(*thickness) || !(*thickness > 0.0)) return std::nullopt;
    const auto ox = handoff_length(h, "InstanceOriginX"), oy = handoff_length(h, "InstanceOriginY");
    if (!ox || !oy) return std::nullopt;
    // Both rotations and both locations are dereferenced unchecked; cut_of tests the host's values
    // and the filler's rotation before the call, and its own caller tests the filler's location.
    const double af = *f.rotation, ah = *host.rotation;
    // The sine is near zero when the two run parallel or opposite. The negated form also refuses
    // NaN.
    if (!(std::abs(std::sin(af - ah)) <= 1e-6)) return std::nullopt;
    const double hx = host.location->x, hy = host.location->y, ch = std::cos(ah), sh = std::sin(ah);
    const double fx = f.location->x, fy = f.location->y;
    // Takes the distance across the wall from the filler's location to the instance origin, and
    // the cosine, 1 or -1, turns it into the filler's local y. With the wall at angle 0, the
    // filler turned by 180 degrees, and the origin at y 2.3 against 2.0, d is -0.3.
    const double d = std::cos(af - ah) * ((ch * (*oy - hy) - sh * (*ox - hx)) - (ch * (fy - hy) - sh * (fx - hx)));
    if (!std::isfinite(d)) return std::nullopt;
    return OpeningCut{std::nullopt, f.profile->length, *thickness, 0.0, d};
}

std::optional<body_geometry::Rings> host_outline(const Element& host) {
    const auto at = body_geometry::placement_of(host);
    // A solid takes precedence over a profile; a host with neither has no outline.
    if (host.solid) return body_geometry::plan_outline(*host.solid, at);
    if (host.profile) return body_geometry::plan_outline(*host.profile, at);
    return std::nullopt;
}

// The cut of one filler, or none to keep its own box.
std::optional<OpeningCut> cut_of(const Element& f, const entities::IfcEntity& host_entity, const Properties& h) {
    const auto* host = host_entity.as<Element>();
    const bool window = is_class(f, "IFCWINDOW");
    // If the tapered case gives no cut, the window goes on to the outline measurement like any
    // other filler.
    if (f.rotation && host && host->location && host->rotation && host->property_set && window) {
        if (auto cut = tapered_host_cut(f, *host, h)) return refined(f, h, cut);
    }
    if (!host) return std::nullopt;
    const auto outline = host_outline(*host);
    // With no outline to measure, only the opening from the handoffs can still give a cut.
    if (!outline) return refined(f, h, std::nullopt);

    const double a = f.rotation.value_or(0.0), c = std::cos(a), s = std::sin(a);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The extents start inverted, so an empty outline leaves both differences at minus infinity
    // and no cut follows.
    double u_low = kInf, u_high = -kInf, v_low = kInf, v_high = -kInf;
    for (const auto& p : outline->outer) {
        const double dx = p.x - f.location->x, dy = p.y - f.location->y;
        // Moves the point into the filler's axes: u runs along its length, v across it.
        const double u = c * dx + s * dy, v = c * dy - s * dx;
        // A NaN coordinate leaves the extents as they are.
        u_low = std::min(u_low, u);
        u_high = std::max(u_high, u);
        v_low = std::min(v_low, v);
        v_high = std::max(v_high, v);
    }
    // A curved wall is measured across only where the filler stands: over
    // its whole outline the arc's bow would widen the cut beyond the wall's
    // faces and move it off the wall's middle, or, on a long arc, leave no
    // cut at all.
    if (const auto* source = text_of(*host, "BodySource"); source && *source == "partition_wall_arc") {
        // The filler's position along its own x direction in model coordinates; the band reaches
        // half its length to each side.
        const double along = c * f.location->x + s * f.location->y, half = f.profile->length / 2;
        const auto here = body_geometry::clip_ring_to_band(outline->outer, {c, s}, along - half, along + half);
        // An empty clip keeps the extents of the whole outline. Only v is measured again, so du
        // still tells how long the wall is.
        if (!here.empty()) {
            v_low = kInf;
            v_high = -kInf;
            for (const auto& p : here) {
                const double v = c * (p.y - f.location->y) - s * (p.x - f.location->x);
                v_low = std::min(v_low, v);
                v_high = std::max(v_high, v);
            }
        }
    }
    const double du = u_high - u_low, dv = v_high - v_low;
    const auto size = window ? cut_solid_size(h) : std::nullopt;
    std::optional<std::pair<double, double>> range;
    // The cut solid is aligned to the filler's top: a box 5 high with a solid 4.5 high gives a
    // base of 0.5 and a height of 4.5.
    if (size) range = std::pair{f.profile->depth - std::get<2>(*size), std::get<2>(*size)};
    std::optional<OpeningCut> cut;
    // The host must be thin in one direction: at most 3 feet and less than half its other extent.
    // A wall of 20 by 0.5 along u gives a cut 0.5 deep, centred on the wall; with v from -0.3 to
    // 0.2 the offset is -0.05.
    if (dv > 0.0 && dv <= 3.0 && dv < du / 2) {
        cut = OpeningCut{range, f.profile->length, size ? std::get<1>(*size) : dv, 0.0, (v_low + v_high) / 2};
    } else if (du > 0.0 && du <= 3.0 && du < dv / 2) {
        // The host is thin along the filler's length instead, so the cut goes through along x and
        // the filler's width sets its other side.
        cut = OpeningCut{range, size ? std::get<1>(*size) : du, f.profile->width, (u_low + u_high) / 2, 0.0};
    }
    // A window with a cut solid but no thin host direction keeps its own box. Where a cut solid
    // does give a cut, the measured opening no longer changes it.
    if (!cut) return size ? std::nullopt : refined(f, h, std::nullopt);
    if (size) return cut;
    return refined(f, h, cut);
}

}  // namespace

std::optional<double> handoff_positive_length(const Properties& properties, std::string_view name) {
    const auto v = lookup(properties, name, Kind::PositiveLengthFeet);
    // Zero, negative, infinite and NaN values count as absent, so callers can divide by or build
    // on the result without testing it again.
    if (!v || !std::isfinite(*v) || !(*v > 0.0)) return std::nullopt;
    return v;
}

std::optional<std::tuple<double, double, double>> cut_solid_size(const Properties& properties) {
    const auto w = handoff_positive_length(properties, "CutSolidWidth");
    const auto d = handoff_positive_length(properties, "CutSolidDepth");
    const auto h = handoff_positive_length(properties, "CutSolidHeight");
    // All three sizes are needed; a partial set counts as none. The order is width, depth, height,
    // and callers pick by position.
    if (!w || !d || !h) return std::nullopt;
    return std::tuple{*w, *d, *h};
}

std::map<entities::EntityIndex, OpeningCut> opening_cuts_through_hosts(const std::vector<entities::IfcEntity>& entities,
                                                                       const HandoffProperties& handoffs) {
    // A static empty list lets h be a reference in both cases below, with no copy and no dangling
    // temporary.
    static const Properties kNone;
    std::map<entities::EntityIndex, OpeningCut> out;
    for (entities::EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* f = entities[i].as<Element>();
        // Only fillers drawn as a plain box are handled. cut_of and its helpers dereference the
        // profile and the location without testing them, so these checks must stay ahead of the
        // call.
        if (!f || !f->host || !f->profile || f->profile->profile || f->solid || f->representation_map || !f->location)
            continue;
        if (*f->host >= entities.size()) continue;
        const auto it = handoffs.find(i);
        const Properties& h = it == handoffs.end() ? kNone : it->second;
        if (auto cut = cut_of(*f, entities[*f->host], h)) out.emplace(i, *cut);
    }
    return out;
}

std::map<entities::EntityIndex, entities::FillerSize> filler_sizes_from_handoffs(const HandoffProperties& handoffs) {
    std::map<entities::EntityIndex, entities::FillerSize> out;
    for (const auto& [index, h] : handoffs) {
        // A symbol wire width replaces the box width but is still paired with the box height.
        const bool wire = handoff_positive_length(h, "SymbolWireWidth").has_value();
        const std::pair<std::string_view, std::string_view> pairs[] = {
            {"CutWidth", "CutHeight"},
            {"OpeningWidth", "OpeningHeight"},
            {wire ? "SymbolWireWidth" : "BoxWidth", "BoxHeight"},
            {"TypeWidth", "TypeHeight"},
        };
        // The pairs are tried in order and the first with both values wins, so a width without its
        // height falls through to the next pair.
        for (const auto& [wn, hn] : pairs) {
            const auto w = handoff_positive_length(h, wn), ht = handoff_positive_length(h, hn);
            if (!w || !ht) continue;
            // The last value says whether a usable CutWidth exists, even if the size itself came
            // from a later pair because CutHeight was missing.
            out.emplace(index, entities::FillerSize{*w, *ht, handoff_positive_length(h, "CutWidth").has_value()});
            break;
        }
    }
    return out;
}

std::optional<std::uint64_t> tag_element_id(const Element& e) {
    if (!e.tag || e.tag->empty()) return std::nullopt;
    std::string_view t = *e.tag;
    // One leading plus sign is allowed: "+123" gives 123, while "+", "12a" and a number too large
    // for 64 bits give none.
    if (t.front() == '+') t.remove_prefix(1);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

std::vector<entities::IfcEntity> hosted_cut_openings(const std::vector<entities::IfcEntity>& entities,
                                                     std::vector<research::native_symbol_cuts::HostedCut> cuts,
                                                     const InstanceTransforms& transforms) {
    using entities::Point2;
    constexpr double kSame = 1e-6;
    // The numbering below follows this order, highest instance first. The stable sort keeps
    // several cuts of one instance in the order they came in.
    std::ranges::stable_sort(cuts, [](const auto& a, const auto& b) { return a.instance > b.instance; });
    // A tag that two products carry names neither.
    std::unordered_map<std::string, std::optional<entities::EntityIndex>> by_tag;
    for (entities::EntityIndex i = 0; i < entities.size(); ++i)
        if (const auto* e = entities[i].as<Element>(); e && e->tag) {
            const auto [it, fresh] = by_tag.try_emplace(*e->tag, i);
            if (!fresh) it->second.reset();
        }
    std::map<std::uint64_t, std::uint32_t> numbers;
    std::vector<entities::IfcEntity> out;
    // The strong order gives sort a strict ordering even if a coordinate is NaN.
    const auto total = [](Point2 a, Point2 b) {
        if (const auto c = std::strong_order(a.x, b.x); c != 0) return c < 0;
        return std::strong_order(a.y, b.y) < 0;
    };
    // Positive when p lies to the left of the line from a to b, zero when the three are in line.
    const auto cross = [](Point2 a, Point2 b, Point2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    for (const auto& cut : cuts) {
        // Counted before the tests that may skip the cut, so a skipped one still uses up its
        // number: if the second of three fails, the host's openings are numbered 1 and 3.
        const std::uint32_t n = ++numbers[cut.host_element];
        if (cut.instance > std::numeric_limits<std::uint32_t>::max() || cut.vertices.empty()) continue;
        const auto t = transforms.find(static_cast<std::uint32_t>(cut.instance));
        if (t == transforms.end()) continue;
        const auto& r = t->second.rotation;
        const auto& o = t->second.origin;
        double zlo = std::numeric_limits<double>::infinity(), zhi = -zlo;
        std::vector<Point2> points;
        points.reserve(cut.vertices.size());
        for (const auto& v : cut.vertices) {
            // The rotation holds the images of the local axes one after another: local x maps to
            // r[0], r[1], r[2], so the index steps by 3 within each sum.
            const double x = o[0] + v[0] * r[0] + v[1] * r[3] + v[2] * r[6];
            const double y = o[1] + v[0] * r[1] + v[1] * r[4] + v[2] * r[7];
            const double z = o[2] + v[0] * r[2] + v[1] * r[5] + v[2] * r[8];
            // A NaN height is left out of the range; if all are NaN the range stays inverted and
            // the height test further down rejects the cut.
            if (!std::isnan(z)) {
                zlo = std::min(zlo, z);
                zhi = std::max(zhi, z);
            }
            points.push_back({x, y});
        }
        // Both the merging of equal points and the hull below depend on this order.
        std::ranges::sort(points, total);
        std::vector<Point2> kept;
        // Merges neighbours that agree in plan, such as the top and bottom corners of an upright
        // solid.
        for (const Point2 p : points)
            if (kept.empty() || std::abs(p.x - kept.back().x) > kSame || std::abs(p.y - kept.back().y) > kSame)
                kept.push_back(p);
        if (kept.size() < 3) continue;
        // Monotone chain: counter-clockwise, closed on the first point.
        std::vector<Point2> hull;
        for (const Point2 p : kept) {
            while (hull.size() >= 2 && !(cross(hull[hull.size() - 2], hull.back(), p) > 0.0)) hull.pop_back();
            hull.push_back(p);
        }
        const std::size_t lower = hull.size();
        // Starts at the last but one point, as the last already ends the lower chain, and finishes
        // at index 0, which repeats the first point and closes the ring.
        for (std::size_t k = kept.size() - 1; k-- > 0;) {
            while (hull.size() > lower && !(cross(hull[hull.size() - 2], hull.back(), kept[k]) > 0.0)) hull.pop_back();
            hull.push_back(kept[k]);
        }
        if (hull.size() <= 2) continue;
        // The hull stands for the shape only if each plan point is one of its corners. An L-shaped
        // cut has an inner corner off the hull and is skipped, since its hull would remove too
        // much.
        const bool corners_only = std::ranges::all_of(kept, [&](Point2 p) {
            return std::ranges::any_of(hull, [&](Point2 h) { return std::abs(h.x - p.x) <= kSame && std::abs(h.y - p.y) <= kSame; });
        });
        if (!corners_only) continue;
        const std::string host_tag = std::to_string(cut.host_element);
        const auto host_at = by_tag.find(host_tag);
        // Covers both a host that is not in the model and a tag made ambiguous by two elements.
        if (host_at == by_tag.end() || !host_at->second) continue;
        const auto* host = entities[*host_at->second].as<Element>();
        if (!host || !host->location || !host->profile || host->solid) continue;
        const double depth = host->profile->depth;
        if (!(depth > 0.0) || !std::isfinite(depth)) continue;
        const double hz = host->location->z;
        // The cut must reach through the host's full height: for a host at 0 with a depth of 10 it
        // has to start at or below 0 and end at or above 10.
        if (!(zlo <= hz + kSame && zhi >= hz + depth - kSame)) continue;
        const double a = host->rotation.value_or(0.0);
        std::vector<Point2> local;
        local.reserve(hull.size());
        for (const Point2 p : hull) {
            const double dx = p.x - host->location->x, dy = p.y - host->location->y;
            // Turns by the negative of the host's angle, giving corners relative to the host's
            // location and axes.
            local.push_back({dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a)});
        }
        // The opening takes the host's depth, not the cut's own height, and its number also ends
        // its name, as in "Wall:2".
        out.push_back(entities::IfcEntity{entities::NumberedOpening{host_tag, fmt::format("{}:{}", host->name, n),
                                                                    std::move(local), *host_at->second, depth, n}});
    }
    return out;
}

void attach_hosted_cut_openings(RevitFile& file, std::vector<entities::IfcEntity>& entities) {
    research::native_symbol_cuts::Ids fillers;
    for (const auto& entity : entities)
        if (const auto* e = entity.as<Element>(); e && (e->class_name == "IFCWINDOW" || e->class_name == "IFCDOOR"))
            if (const auto id = tag_element_id(*e)) fillers.insert(*id);
    // With no door or window to ask about, the file is not read at all.
    if (fillers.empty()) return;
    auto cuts = research::native_symbol_cuts::face_hosted_cuts(file, fillers);
    if (!cuts || cuts->empty()) return;
    const std::uint32_t release = file.layout_release().value_or(0);
    InstanceTransforms transforms;
    // For other releases the transforms stay empty; hosted_cut_openings then finds none for its
    // cuts and nothing is appended.
    if (release >= 2024 && release <= 2027) {
        std::set<std::uint32_t> wanted;
        // Larger ids would be cut off by the cast and could match a different instance.
        for (const auto& c : *cuts)
            if (c.instance <= std::numeric_limits<std::uint32_t>::max()) wanted.insert(static_cast<std::uint32_t>(c.instance));
        auto scanned = research::partition_instance_transforms::scan_transforms_in_layout(file, release, wanted);
        if (!scanned) return;
        transforms = std::move(*scanned);
    }
    // The full result exists in its own vector before the first append, so growing entities does
    // not disturb the lookups made from it.
    for (auto& made : hosted_cut_openings(entities, std::move(*cuts), transforms)) entities.push_back(std::move(made));
}

}  // namespace rvt::ifc
