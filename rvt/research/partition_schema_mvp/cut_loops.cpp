// What doors and windows cut in their hosts, from the cut geometry of their
// family symbols: the size of the cut loop or cut solid, the instance box of
// openings that cut with a solid, the flips, and filler openings placed from
// the cut loop.

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"

namespace rvt::research::partition_schema_mvp::openings {

namespace {

using native_symbol_cuts::CutLoop;
using native_symbol_cuts::InstanceCuts;

// Gives a pointer into the map rather than a copy, so the map has to outlive its use. An element
// without an id and an id that the map lacks both give null, which lets callers test one thing.
template <class Map>
auto found(const Map& map, std::optional<std::uint32_t> id) -> const typename Map::mapped_type* {
    if (!id) return nullptr;
    const auto it = map.find(*id);
    return it == map.end() ? nullptr : &it->second;
}

// An id the file gives in 64 bits, when it fits an element id.
std::optional<std::uint32_t> narrow(const std::uint64_t* id) {
    // The test comes before the cast because a larger id would wrap: 0x100000005 would turn into
    // element 5. 0xFFFFFFFF itself still passes.
    if (!id || *id > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(*id);
}

// The loop is read as two corners, the low x, y, z at 0 to 2 and the high ones at 3 to 5. A loop
// from x -1.5 to 1.5 and z 0 to 7 gives width 3 and height 7; y is not used.
void push_cut_loop_size(DecodedElement& e, const CutLoop& loop) {
    push(e.fields, field_names::cut_loop_width, float8(loop[3] - loop[0]));
    push(e.fields, field_names::cut_loop_height, float8(loop[5] - loop[2]));
}

// The loop lies in the instance's own x-z plane: its middle along x is the
// opening's centre and its lowest z the opening's bottom.
void push_cut_loop_opening(DecodedElement& e, const Placement& placement, const CutLoop& loop) {
    push_filler_opening(e, placement, (loop[0] + loop[3]) / 2, loop[2], loop[3] - loop[0], loop[5] - loop[2]);
}

Placement placement_of(const native_symbol_cuts::Transform& t) {
    Placement p;
    // Each column of the matrix becomes three neighbouring numbers of the flat rotation, so
    // matrix[2][0] lands in rotation[2]. Copying row by row would hand the placement helpers the
    // inverse turn.
    for (std::size_t axis = 0; axis < 3; ++axis)
        for (std::size_t k = 0; k < 3; ++k) p.rotation[3 * axis + k] = t.matrix[k][axis];
    p.origin = t.origin;
    return p;
}

std::set<std::uint64_t> wide(const std::set<std::uint32_t>& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

// The callbacks hold the file by reference, so it must outlive the returned struct. Nothing is
// read until a callback is called, so the early returns in the attach functions also save the
// reads.
CutLoopReads cut_loop_reads(RevitFile& file, std::uint32_t release) {
    CutLoopReads r;
    r.cuts = [&file](const std::set<std::uint64_t>& ids) { return native_symbol_cuts::instance_cuts_and_symbols(file, ids); };
    r.door_sizes = [&file, release](const std::set<std::uint32_t>& types) {
        return partition_type_parameters::type_door_sizes(file, release, types);
    };
    r.placements = [&file, release](const std::set<std::uint32_t>& ids) {
        return partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    };
    r.wire_widths = [&file](const std::set<std::uint64_t>& symbols) { return native_symbol_cuts::symbol_wire_widths(file, symbols); };
    // An empty result means the references could not be had, which differs from an empty list.
    // Only the first half of what record_references gives is passed on.
    r.references = [&file](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        auto found = record_references(file, e.fields);
        if (!found) return std::nullopt;
        return std::move(found->first);
    };
    return r;
}

// Serves releases 2015 to 2023 and does nothing for others; attach_cut_loop_sizes takes 2024 to
// 2027. All ids go into a single cuts read, whose results are then matched to the elements. The
// kept pointers point into the two lists, so these must not grow or shrink meanwhile.
void attach_cut_loop_openings_32(const CutLoopReads& reads, std::uint32_t release, ElementList& doors, ElementList& windows) {
    if (release < 2015 || release > 2023) return;
    std::vector<DecodedElement*> kept;
    std::set<std::uint64_t> ids;
    for (auto* list : {&doors, &windows})
        for (auto& e : *list)
            if (!has_field(e.fields, field_names::type_without_geometry)) {
                kept.push_back(&e);
                // An element without an id stays in the kept list, but finds no loop later and is
                // skipped there.
                if (e.id) ids.insert(*e.id);
            }
    if (ids.empty()) return;
    const auto cuts = reads.cuts(ids);
    if (!cuts) return;
    for (auto* e : kept) {
        const auto* loop = found(cuts->cut_loops, e->id);
        if (!loop) continue;
        push_cut_loop_size(*e, *loop);
        // The size is already written here, so an element that has a filler opening still gets its
        // cut loop size and only keeps its own opening.
        if (filler_opening_from_fields(e->fields)) continue;
        if (const auto* t = found(cuts->transforms, e->id)) push_cut_loop_opening(*e, placement_of(*t), *loop);
    }
}

namespace {

// The box extents along and across the level axis of an upright placement
// that runs along a world axis, the height standing for the depth of an
// instance that references a wall.
std::optional<std::pair<double, double>> instance_box(const DecodedElement& e, const Placement& placement, bool on_wall) {
    if (!stands_upright(placement)) return std::nullopt;
    const double* axis = level_axis(placement);
    if (!axis) return std::nullopt;
    const double h = std::hypot(axis[0], axis[1]);
    // Written as a negated comparison so that a NaN length is turned away along with an axis that
    // is mostly vertical.
    if (!(h > 0.5)) return std::nullopt;
    const auto box = element_record_bbox(e.fields);
    if (!box) return std::nullopt;
    const double dx = box->max[0] - box->min[0], dy = box->max[1] - box->min[1], dz = box->max[2] - box->min[2];
    std::pair<double, double> out;
    // Only along x or y do the box sides equal the instance's own width and depth; at 45 degrees
    // both tests see about 0.707 and nothing is returned. For the axis (0, -1, 0) and a box 0.5 by
    // 3, the result is width 3 and depth 0.5.
    if (std::abs(std::abs(axis[0] / h) - 1) <= 1e-6)
        out = {dx, dy};
    else if (std::abs(std::abs(axis[1] / h) - 1) <= 1e-6)
        out = {dy, dx};
    else
        return std::nullopt;
    // With the same box 7 high, an instance on a wall gives 3 and 7 instead of 3 and 0.5.
    if (on_wall) out.second = dz;
    if (!(out.first > 0) || !(out.second > 0)) return std::nullopt;
    return out;
}

}  // namespace

// One cuts read feeds the flips, hosts, solid sizes and loop sizes. The type sizes and then the
// placements are read after it, the placements only for elements that still need an opening or an
// instance box. The order matters: each stage works on what the earlier ones left in the work list
// and the fields.
void attach_cut_loop_sizes(const CutLoopReads& reads, std::uint32_t release, ElementList& doors, ElementList& windows,
                           const std::set<std::uint32_t>& wall_ids, const std::set<std::uint32_t>& plain_wall_ids) {
    if (release < 2024 || release > 2027) return;
    std::vector<DecodedElement*> work;
    std::set<std::uint32_t> all, with_geometry;
    for (auto* list : {&doors, &windows})
        for (auto& e : *list) {
            work.push_back(&e);
            if (!e.id) continue;
            // The cuts are asked for every element with an id, since the flips are wanted even
            // where the type has no geometry. The second set later keeps the symbols of such
            // elements out of the type size read.
            all.insert(*e.id);
            if (!has_field(e.fields, field_names::type_without_geometry)) with_geometry.insert(*e.id);
        }
    if (all.empty()) return;
    const auto cuts = reads.cuts(wide(all));
    if (!cuts) return;
    const InstanceCuts& c = *cuts;
    auto symbol_of = [&](const DecodedElement& e) { return narrow(found(c.symbols, e.id)); };

    for (auto* e : work)
        if (const auto* f = found(c.flips, e->id)) {
            push(e->fields, hand_flipped, InstanceField::boolean(f->first));
            push(e->fields, facing_flipped, InstanceField::boolean(f->second));
        }
    // Must follow the flips, which these elements still receive. Only pointers are dropped here;
    // the elements stay in their lists.
    std::erase_if(work, [](const DecodedElement* e) { return has_field(e->fields, field_names::type_without_geometry); });

    for (auto* e : work) {
        const auto host = narrow(found(c.hosts, e->id));
        if (!host) continue;
        for (auto& [n, v] : e->fields)
            if (n == field_names::hostId && v.kind == InstanceField::Kind::Reference) {
                // An existing host reference is replaced only when it differs and the cut data
                // names a plain wall. With hostId 500 and a cut host of 812, the field becomes 812
                // if 812 is in plain_wall_ids and stays 500 otherwise. An element without a host
                // reference gains none.
                if (v.reference_id() != *host && plain_wall_ids.contains(*host)) v = element_ref(*host);
                break;
            }
        if (const auto* solid = found(c.cut_solids, e->id); solid && wall_ids.contains(*host)) {
            push(e->fields, field_names::cut_solid_width, float8((*solid)[0]));
            push(e->fields, field_names::cut_solid_depth, float8((*solid)[1]));
            push(e->fields, field_names::cut_solid_height, float8((*solid)[2]));
        }
    }
    for (auto* e : work)
        if (const auto* loop = found(c.cut_loops, e->id)) push_cut_loop_size(*e, *loop);

    // Symbols and type ids share one set so that a single read gives both sizes compared below.
    std::set<std::uint32_t> types;
    for (const auto& [instance, symbol] : c.symbols)
        if (instance <= 0xFFFFFFFFull && with_geometry.contains(static_cast<std::uint32_t>(instance)))
            if (const auto s = narrow(&symbol)) types.insert(*s);
    for (const auto* e : work)
        if (const auto t = first_ref_id(e->fields, field_names::type_id)) types.insert(*t);
    const auto sizes = reads.door_sizes(types);
    for (auto* e : work) {
        const auto* drawn = found(sizes, symbol_of(*e));
        const auto* typed = found(sizes, first_ref_id(e->fields, field_names::type_id));
        // The symbol's size is written only if it matches the type's to within 1e-9; 3.0 against
        // 2.5 writes nothing. The negated form also turns away NaN sizes.
        if (!e->id || !drawn || !typed || !(std::abs(drawn->width - typed->width) < 1e-9) ||
            !(std::abs(drawn->height - typed->height) < 1e-9))
            continue;
        push(e->fields, field_names::drawn_symbol_width, float8(drawn->width));
        push(e->fields, field_names::drawn_symbol_height, float8(drawn->height));
        if (release == 2027) push(e->fields, field_names::drawn_area_left_out, InstanceField::boolean(true));
    }

    std::set<std::uint32_t> loop_openings, solid_cutters;
    for (const auto* e : work) {
        if (!e->id) continue;
        // Tested before any opening is pushed, so an element that already has a filler opening is
        // not given a second one.
        if (!filler_opening_from_fields(e->fields) && c.cut_loops.contains(*e->id)) loop_openings.insert(*e->id);
        if (c.loopless.contains(*e->id)) solid_cutters.insert(*e->id);
    }
    std::set<std::uint32_t> placed = loop_openings;
    placed.insert(solid_cutters.begin(), solid_cutters.end());
    if (placed.empty()) return;
    const auto placements = reads.placements(placed);
    if (!placements) return;

    std::set<std::uint64_t> symbols;
    for (const auto id : solid_cutters)
        if (const auto* s = found(c.symbols, id)) symbols.insert(*s);
    // If this read fails the map stays empty: the instance boxes are still written, just without a
    // wire width.
    std::map<std::uint64_t, double> wire_widths;
    if (!symbols.empty())
        if (auto w = reads.wire_widths(symbols)) wire_widths = std::move(*w);

    for (auto* e : work) {
        if (!e->id || !solid_cutters.contains(*e->id)) continue;
        const auto* p = found(*placements, e->id);
        if (!p) continue;
        // Stays false when the references cannot be read, and the second box number is then the
        // horizontal depth.
        bool on_wall = false;
        if (const auto refs = reads.references(*e))
            for (const auto r : *refs)
                if (r <= 0xFFFFFFFFull && wall_ids.contains(static_cast<std::uint32_t>(r))) on_wall = true;
        const auto box = instance_box(*e, *p, on_wall);
        if (!box) continue;
        push(e->fields, field_names::instance_box_width, float8(box->first));
        push(e->fields, field_names::instance_box_height, float8(box->second));
        const auto* symbol = found(c.symbols, e->id);
        const auto w = symbol ? wire_widths.find(*symbol) : wire_widths.end();
        // A wire width wider than the instance's own box is left out, with 0.001 allowed for
        // rounding. For a box width of 3, 3.0005 is written and 3.2 is not.
        if (w != wire_widths.end() && w->second <= box->first + 0.001)
            push(e->fields, field_names::symbol_wire_width, float8(w->second));
    }
    for (auto* e : work) {
        if (!e->id || !loop_openings.contains(*e->id)) continue;
        const auto* loop = found(c.cut_loops, e->id);
        const auto* p = found(*placements, e->id);
        if (loop && p) push_cut_loop_opening(*e, *p, *loop);
    }
}

}  // namespace rvt::research::partition_schema_mvp::openings
