/*
 * Decides which walls are curtain walls, which of them each mullion, panel, door or window belongs
 * to, and which way the parts are turned. Evidence comes from reference lists, from grids and
 * walls named in element data, from wall types and, as a last resort for parts, from boxes;
 * conflicting evidence leaves a part without a single wall. File access goes through
 * CurtainServices, so attach_curtain_walls itself works on plain lists. It must run before
 * attach_curtain_member_is_external, which relies on the class names and whole references it
 * writes.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"

#include <cmath>

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::curtain {

namespace {

namespace edh = element_data_header;

// Distances from a header hit to the two places where a grid's data must name the same wall.
constexpr std::uint64_t kGridWallAt[] = {103, 496};
constexpr std::uint64_t kWindowStart = 18;
// The window is tried at every byte, not every eighth: reads start 18 to 1217 bytes after the hit,
// since the position of an id inside it is not fixed.
constexpr std::uint64_t kWindowPositions = 1200;
constexpr std::uint64_t kIdLimit = 1ull << 32;

// Reads eight bytes and accepts them only if the value fits in 32 bits, so the narrowing cast
// cannot lose anything. This also filters out most windows that are not an id.
std::optional<std::uint32_t> small_id(std::span<const std::byte> bytes, std::uint64_t at) {
    const auto v = support::read_le_at<std::uint64_t>(bytes, at);
    if (!v || *v >= kIdLimit) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// Outside 2024 to 2027 there is no header to search for, and both element data scans return an
// empty map.
std::optional<edh::Header> header_of(std::uint32_t release) {
    if (release < 2024 || release > 2027) return std::nullopt;
    return edh::element_data_header(release);
}

// Keeps one value per key; a key seen with two values keeps none for good.
template <typename T>
void agree(std::map<std::uint32_t, std::optional<T>>& found, std::uint32_t key, T value) {
    // The value is copied in, not moved, because the next line still compares against it. Values
    // 5, 5 keep 5; 5, 6 leave the key present but empty, which blocks it from being filled again.
    const auto [it, fresh] = found.try_emplace(key, value);
    if (!fresh && it->second != value) it->second.reset();
}

template <typename T>
std::map<std::uint32_t, T> settled(std::map<std::uint32_t, std::optional<T>> found) {
    // Disputed keys disappear here, so callers cannot tell them from keys never met.
    std::map<std::uint32_t, T> out;
    for (auto& [k, v] : found)
        if (v) out.emplace(k, std::move(*v));
    return out;
}

}  // namespace

// A record counts as a vote only if both positions give the same id and that id is a known wall.
// Records that fail are ignored and do not dispute an earlier vote.
void grid_walls_in(std::span<const std::byte> bytes, std::span<const std::size_t> hits, std::uint8_t id_width, const Ids& grids,
                   const Ids& walls, std::map<std::uint32_t, std::optional<std::uint32_t>>& found) {
    for (const auto h : hits) {
        const auto id = edh::id_after(bytes, h, id_width);
        if (!id || !grids.contains(*id)) continue;
        const auto a = small_id(bytes, h + kGridWallAt[0]);
        const auto b = small_id(bytes, h + kGridWallAt[1]);
        if (!a || a != b || !walls.contains(*a)) continue;
        // A grid already disputed stays disputed.
        if (const auto it = found.find(*id); it != found.end() && !it->second) continue;
        agree(found, *id, *a);
    }
}

// Collects the walls that one element's data names at least twice within the window. A single
// match could be chance, because the reads overlap byte by byte: with wall 5 met three times and
// wall 8 once, the record votes for {5}.
void walls_in_element_data(std::span<const std::byte> bytes, std::span<const std::size_t> hits, std::uint8_t id_width,
                           const Ids& elements, const Ids& walls, std::map<std::uint32_t, std::optional<Ids>>& found) {
    for (const auto h : hits) {
        const auto id = edh::id_after(bytes, h, id_width);
        if (!id || !elements.contains(*id)) continue;
        std::map<std::uint32_t, int> counts;
        for (std::uint64_t k = 0; k < kWindowPositions; ++k)
            if (const auto w = small_id(bytes, h + kWindowStart + k); w && walls.contains(*w)) ++counts[*w];
        Ids seen;
        for (const auto& [w, n] : counts)
            if (n >= 2) seen.insert(w);
        // A record without a repeated wall says nothing, so it must not be compared with the sets
        // of other records.
        if (seen.empty()) continue;
        if (const auto it = found.find(*id); it != found.end() && !it->second) continue;
        // Whole sets have to match between records of the same element; {5} followed by {5, 8}
        // settles on nothing.
        agree(found, *id, std::move(seen));
    }
}

// Hits from all streams feed one map, so the same grid met in two streams must name the same wall
// in both. Disputes are dropped only after the last stream.
std::map<std::uint32_t, std::uint32_t> scan_curtain_grid_walls(RevitFile& file, std::uint32_t release, const Ids& grids,
                                                               const Ids& walls) {
    const auto header = header_of(release);
    if (!header || grids.empty()) return {};
    std::map<std::uint32_t, std::optional<std::uint32_t>> found;
    edh::for_each_stream(file, *header, true, [&](const edh::StreamHits& s) {
        grid_walls_in(s.bytes, s.hits, header->id_width, grids, walls, found);
    });
    return settled(std::move(found));
}

std::map<std::uint32_t, Ids> scan_walls_in_element_data(RevitFile& file, std::uint32_t release, const Ids& elements,
                                                        const Ids& walls) {
    const auto header = header_of(release);
    if (!header || elements.empty()) return {};
    std::map<std::uint32_t, std::optional<Ids>> found;
    edh::for_each_stream(file, *header, true, [&](const edh::StreamHits& s) {
        walls_in_element_data(s.bytes, s.hits, header->id_width, elements, walls, found);
    });
    return settled(std::move(found));
}

// The first set holds curtain walls listed directly, the second the walls reached through listed
// grids. They stay apart because callers trust a grid over a direct mention. With curtain wall 5
// and grid 30 of wall 8 in the list, the result is {5} and {8}.
std::pair<Ids, Ids> part_walls(std::optional<std::uint32_t> own, const std::vector<std::uint64_t>& list, const Ids& curtain,
                               const std::map<std::uint32_t, std::uint32_t>& grids) {
    Ids a, b;
    for (const auto v : list) {
        if (v >= kIdLimit) continue;
        const auto id = static_cast<std::uint32_t>(v);
        if (curtain.contains(id) && id != own) a.insert(id);
        if (const auto g = grids.find(id); g != grids.end()) b.insert(g->second);
    }
    return {std::move(a), std::move(b)};
}

// Counts distinct walls, so a wall listed twice is one. Callers use it to see whether an ordinary
// wall competes with the curtain wall.
std::size_t walls_named(std::optional<std::uint32_t> own, const std::vector<std::uint64_t>& list, const Ids& walls) {
    Ids named;
    for (const auto v : list)
        if (v < kIdLimit && static_cast<std::uint32_t>(v) != own && walls.contains(static_cast<std::uint32_t>(v)))
            named.insert(static_cast<std::uint32_t>(v));
    return named.size();
}

// Looks one step further: the elements in the list vote with the walls their own data names,
// limited to the candidates. With candidates {5, 8}, neighbours naming {5} and {5, 9} confirm 5,
// while {5} and {8} confirm nothing.
std::optional<std::uint32_t> data_confirmed_wall(std::optional<std::uint32_t> own, const std::vector<std::uint64_t>& list,
                                                 const Ids& candidates, const std::map<std::uint32_t, Ids>& named) {
    Ids gathered;
    for (const auto v : list) {
        if (v >= kIdLimit || static_cast<std::uint32_t>(v) == own) continue;
        const auto it = named.find(static_cast<std::uint32_t>(v));
        if (it == named.end()) continue;
        for (const auto w : it->second)
            if (candidates.contains(w)) gathered.insert(w);
    }
    if (gathered.size() != 1) return std::nullopt;
    return *gathered.begin();
}

// The returned functions hold references to the file and the wall reads and the bare pointer to
// the reference lists, so all of these must outlive the services.
CurtainServices file_services(RevitFile& file, std::uint32_t release, const ReferenceLists* references,
                              native_walls::WallReads& reads) {
    CurtainServices s;
    s.references = [&file, references](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        // When a map of lists is given it is the sole source; an element missing from it has no
        // references, and its record is not read as a substitute.
        if (references) {
            if (!e.id) return std::nullopt;
            const auto it = references->find(*e.id);
            if (it == references->end()) return std::nullopt;
            return it->second;
        }
        auto read = record_references(file, e.fields);
        if (!read) return std::nullopt;
        return std::move(read->first);
    };
    s.grid_walls = [&file, release](const Ids& grids, const Ids& walls) { return scan_curtain_grid_walls(file, release, grids, walls); };
    s.walls_in_data = [&file, release](const Ids& elements, const Ids& walls) {
        return scan_walls_in_element_data(file, release, elements, walls);
    };
    // A wall qualifies when its type is a curtain wall type and the host panel read does not
    // return it. Any failed read yields an empty set, so walls are not accepted on half of the
    // evidence.
    s.typed_curtain_walls = [&file, release, &reads](const Ids& walls) {
        Ids out;
        if (release < 2024 || release > 2027) return out;
        const native_walls::Ids wide(walls.begin(), walls.end());
        const auto types = reads.type_ids(file, wide);
        if (!types) return out;
        native_walls::Ids type_ids;
        for (const auto& [wall, type] : *types)
            if (type >= 0) type_ids.insert(static_cast<std::uint64_t>(type));
        const auto curtain = native_walls::curtain_wall_types(file, type_ids, {2015, 2027}, reads.walk());
        if (!curtain || curtain->empty()) return out;
        const auto panels = reads.host_panels(file, wide);
        if (!panels) return out;
        for (const auto& [wall, type] : *types)
            if (type >= 0 && curtain->contains(static_cast<std::uint64_t>(type)) && !panels->contains(wall) && wall < kIdLimit)
                out.insert(static_cast<std::uint32_t>(wall));
        return out;
    };
    return s;
}

namespace {

bool is_part(const DecodedElement& e) { return e.class_name == "CurtainWallMullion" || e.class_name == "CurtainWallPanel"; }

// Gathers listed ids that are not walls; these are the elements whose data may name a wall,
// whether as a grid or as a neighbour.
void add_listed(Ids& into, const std::vector<std::uint64_t>& list, std::optional<std::uint32_t> own, const Ids& walls) {
    for (const auto v : list)
        if (v < kIdLimit && static_cast<std::uint32_t>(v) != own && !walls.contains(static_cast<std::uint32_t>(v)))
            into.insert(static_cast<std::uint32_t>(v));
}

// The part may stick out by the tolerance on either side of each axis. The test is written as a
// negated condition, so a NaN coordinate counts as not contained.
bool contains(const RecordBox& box, const RecordBox& part) {
    for (int k = 0; k < 3; ++k)
        if (!(box.min[k] - CURTAIN_PART_BOX_TOLERANCE_FEET <= part.min[k] && part.max[k] <= box.max[k] + CURTAIN_PART_BOX_TOLERANCE_FEET))
            return false;
    return true;
}

void set_whole(DecodedElement& e, std::uint32_t wall) {
    push(e.fields, field_names::aggregate_whole, element_ref(wall));
}

}  // namespace

// Runs in a fixed order: the full set of curtain walls is gathered first, then parts are assigned,
// then openings. Assigning earlier would judge a part against an incomplete set and could see one
// candidate where there are two.
void attach_curtain_walls(std::vector<DecodedElement>& walls, std::vector<DecodedElement>& instances,
                          std::vector<DecodedElement>& doors, std::vector<DecodedElement>& windows,
                          const CurtainServices& services) {
    Ids wall_ids, curtain;
    for (const auto& w : walls)
        if (w.id) wall_ids.insert(*w.id);
    if (wall_ids.empty()) return;

    using List = std::optional<std::vector<std::uint64_t>>;
    std::vector<List> part_lists, door_lists, window_lists;
    for (const auto& e : instances) {
        // Elements that are not parts get an empty entry, so that position k in the lists keeps
        // matching position k in instances.
        part_lists.push_back(is_part(e) ? services.references(e) : List{});
        // A wall named by a mullion is taken as a curtain wall outright. A panel's mention is not
        // enough, nor is that of a door or window.
        if (e.class_name == "CurtainWallMullion" && part_lists.back())
            for (const auto v : *part_lists.back())
                if (v < kIdLimit && wall_ids.contains(static_cast<std::uint32_t>(v))) curtain.insert(static_cast<std::uint32_t>(v));
    }
    for (const auto& e : doors) door_lists.push_back(services.references(e));
    for (const auto& e : windows) window_lists.push_back(services.references(e));

    // Everything listed that is not a wall is a possible grid; the grid scan sorts out which ones
    // really are.
    Ids candidates;
    for (const auto* lists : {&part_lists, &door_lists, &window_lists})
        for (const auto& l : *lists)
            if (l) add_listed(candidates, *l, std::nullopt, wall_ids);
    const auto grids = candidates.empty() ? std::map<std::uint32_t, std::uint32_t>{} : services.grid_walls(candidates, wall_ids);
    for (const auto& [grid, wall] : grids) curtain.insert(wall);
    const auto typed = services.typed_curtain_walls(wall_ids);
    curtain.insert(typed.begin(), typed.end());

    std::vector<std::pair<std::uint32_t, RecordBox>> boxes;
    for (auto& w : walls) {
        if (!w.id || !curtain.contains(*w.id)) continue;
        // The class is changed in the caller's list, and attach_curtain_member_is_external later
        // finds the curtain walls by it.
        w.class_name = std::string(CURTAIN_WALL_CLASS);
        if (const auto box = element_record_bbox(w.fields)) boxes.emplace_back(*w.id, *box);
    }

    Ids unsettled_parts;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        if (!part_lists[k]) continue;
        const auto [a, b] = part_walls(instances[k].id, *part_lists[k], curtain, grids);
        // Only parts with several direct walls and no grid need the element data, so the second
        // scan is limited to their neighbours and skipped when there are none.
        if (b.empty() && a.size() >= 2) add_listed(unsettled_parts, *part_lists[k], instances[k].id, wall_ids);
    }
    const auto in_data = unsettled_parts.empty() ? std::map<std::uint32_t, Ids>{} : services.walls_in_data(unsettled_parts, curtain);
    for (std::size_t k = 0; k < instances.size(); ++k) {
        if (!part_lists[k]) continue;
        auto& e = instances[k];
        const auto [a, b] = part_walls(e.id, *part_lists[k], curtain, grids);
        if (b.size() == 1) {
            set_whole(e, *b.begin());
        } else if (!b.empty()) {
            // Grids pointing to different walls contradict each other, and no weaker evidence is
            // allowed to decide: the part gets neither a whole nor a list of walls.
            continue;
        } else if (a.size() == 1) {
            set_whole(e, *a.begin());
        } else if (a.size() >= 2) {
            if (const auto w = data_confirmed_wall(e.id, *part_lists[k], a, in_data)) {
                set_whole(e, *w);
            } else {
                // Still undecided, so all candidates are written as a list in place of one whole,
                // and the externality step can use them if they agree.
                std::vector<InstanceField> named;
                for (const auto w2 : a) named.push_back(element_ref(w2));
                push(e.fields, field_names::curtain_walls_named, InstanceField::list_of(std::move(named)));
            }
        } else if (const auto box = element_record_bbox(e.fields)) {
            // Reached when the part names no curtain wall and no known grid. Its box must lie in
            // exactly one curtain wall's box; with two holders the first is remembered but not
            // used.
            std::optional<std::uint32_t> holder;
            int holders = 0;
            for (const auto& [wall, wall_box] : boxes)
                if (contains(wall_box, *box) && holders++ == 0) holder = wall;
            if (holders == 1) set_whole(e, *holder);
        }
    }

    Ids unsettled_openings;
    // Doors and windows follow the same rules, so one visitor covers both and skips openings
    // without a reference list. It runs twice: once to collect what has to be scanned, once to
    // assign.
    auto openings = [&](auto&& visit) {
        for (std::size_t k = 0; k < doors.size(); ++k)
            if (door_lists[k]) visit(doors[k], *door_lists[k]);
        for (std::size_t k = 0; k < windows.size(); ++k)
            if (window_lists[k]) visit(windows[k], *window_lists[k]);
    };
    openings([&](DecodedElement& e, const std::vector<std::uint64_t>& list) {
        const auto [a, b] = part_walls(e.id, list, curtain, grids);
        // An opening that names one curtain wall and also an ordinary wall could sit in either, so
        // its neighbours' data has to confirm the curtain wall.
        if (b.empty() && a.size() == 1 && walls_named(e.id, list, wall_ids) > 1) add_listed(unsettled_openings, list, e.id, wall_ids);
    });
    const auto opening_data =
        unsettled_openings.empty() ? std::map<std::uint32_t, Ids>{} : services.walls_in_data(unsettled_openings, curtain);
    openings([&](DecodedElement& e, const std::vector<std::uint64_t>& list) {
        const auto [a, b] = part_walls(e.id, list, curtain, grids);
        if (b.size() == 1) {
            set_whole(e, *b.begin());
        } else if (b.empty() && a.size() == 1) {
            // Without a competing wall the direct mention is enough. Otherwise an unconfirmed
            // opening gets no whole, and no list of candidates is written as for parts.
            if (walls_named(e.id, list, wall_ids) == 1) set_whole(e, *a.begin());
            else if (const auto w = data_confirmed_wall(e.id, list, a, opening_data)) set_whole(e, *w);
        }
    });
}

// Copies the external flag from a part's curtain wall to the part. Parts that already carry the
// flag keep it, and walls without one pass nothing on.
void attach_curtain_member_is_external(const std::vector<DecodedElement>& walls, std::vector<DecodedElement>& instances) {
    using K = InstanceField::Kind;
    std::map<std::uint32_t, bool> external;
    for (const auto& w : walls)
        if (w.class_name == CURTAIN_WALL_CLASS && w.id)
            if (const auto* f = first_of(w.fields, field_names::is_external, K::Bool))
                external.emplace(*w.id, f->flag);
    for (auto& e : instances) {
        if (!is_part(e) || has_field(e.fields, field_names::is_external)) continue;
        std::optional<bool> value;
        if (const auto whole = first_ref_id(e.fields, field_names::aggregate_whole)) {
            if (const auto it = external.find(*whole); it != external.end()) value = it->second;
        } else if (const auto* named = first_of(e.fields, field_names::curtain_walls_named, K::List);
                   named && !named->list.empty()) {
            // All named walls must be known and agree: true, true gives true, while true, false or
            // one wall without a flag gives nothing. The reset before leaving the loop discards
            // the value gathered so far.
            for (const auto& item : named->list) {
                const auto it = item.kind == K::Reference ? external.find(item.reference_id()) : external.end();
                if (it == external.end() || (value && *value != it->second)) {
                    value.reset();
                    break;
                }
                value = it->second;
            }
        }
        if (value) push(e.fields, field_names::is_external, InstanceField::boolean(*value));
    }
}

// ---- Part axes -----------------------------------------------------------------

void write_curtain_axes(std::vector<DecodedElement>& instances, const std::map<std::uint32_t, std::array<double, 9>>& axes) {
    // Components up to this size count as zero, so rounding noise in a rotation does not make a
    // square part look turned.
    constexpr double kZero = 1e-4;
    for (auto& e : instances) {
        if (!e.id) continue;
        const auto it = axes.find(*e.id);
        if (it == axes.end()) continue;
        const auto& a = it->second;
        // Square means that each axis has exactly one non-zero component, so the part is lined up
        // with the model axes and its record box already fits it.
        bool square = true;
        for (int axis = 0; axis < 3; ++axis) {
            int non_zero = 0;
            for (int k = 0; k < 3; ++k) non_zero += std::abs(a[static_cast<std::size_t>(3 * axis + k)]) > kZero ? 1 : 0;
            square = square && non_zero == 1;
        }
        if (!square) {
            for (std::size_t k = 0; k < CURTAIN_AXIS_FIELDS.size(); ++k) push(e.fields, CURTAIN_AXIS_FIELDS[k], float8(a[k]));
        } else if (e.class_name == "CurtainWallMullion") {
            // The third axis is the running one: (0, -1, 0) gives 1, since the sign plays no part.
            // Square panels get no field, and turned parts of both classes get all nine values.
            const std::uint64_t along = std::abs(a[6]) > kZero ? 0 : std::abs(a[7]) > kZero ? 1 : 2;
            push(e.fields, field_names::curtain_mullion_along, InstanceField::integer(along, 4, false));
        }
    }
}

// Ends without writing anything when there are no parts or the transform scan fails; the parts
// then simply have no axis fields.
void attach_curtain_axes(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances) {
    Ids parts;
    for (const auto& e : instances)
        if (is_part(e) && e.id) parts.insert(*e.id);
    if (parts.empty()) return;
    const auto transforms = partition_instance_transforms::scan_transforms_in_layout(file, release, parts);
    if (!transforms) return;
    std::map<std::uint32_t, std::array<double, 9>> axes;
    for (const auto& [id, t] : *transforms) axes.emplace(id, t.rotation);
    write_curtain_axes(instances, axes);
}

// All nine values or nothing, so a partly written set is never taken for a rotation. Square parts
// have none of them, and callers then turn to the single model axis.
std::optional<std::array<double, 9>> curtain_axes_from_fields(const std::vector<std::pair<std::string, InstanceField>>& fields) {
    std::array<double, 9> out{};
    for (std::size_t k = 0; k < CURTAIN_AXIS_FIELDS.size(); ++k) {
        const auto v = first_float(fields, CURTAIN_AXIS_FIELDS[k]);
        if (!v) return std::nullopt;
        out[k] = *v;
    }
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::curtain
