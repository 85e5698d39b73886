/*
 * Works out boxes and running directions for mullions, marks the plain ones, and takes
 * wall-hosting panels out of the instance list. Both passes change the caller's list in place and
 * leave their results as memos on the file, which the getters hand out later. The mullion pass
 * reads the axis fields written by write_curtain_axes, so that step has to come first. It groups
 * mullions by host wall, passes all of them through usual_sections together, then counts kept ends
 * wall by wall. Each pass takes its reader as a function, and an overload supplies the reader that
 * works on the file.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/curtain_members.hpp"

#include <algorithm>
#include <utility>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::curtain {

namespace {

using Kind = InstanceField::Kind;
using mullion_ends::Vector;

constexpr MemoKey<MullionAxes> kMullionAxes;
constexpr MemoKey<MullionKeptEnds> kMullionKeptEnds;
constexpr MemoKey<HostPanelNotes> kHostPanelNotes;
constexpr std::string_view kMullion = "CurtainWallMullion";
constexpr std::string_view kPanel = "CurtainWallPanel";

// Splits the nine values into three consecutive triples, one vector per axis. The third, v[6] to
// v[8], is the one the mullion runs along.
std::array<Vector, 3> axes_of(const std::array<double, 9>& v) {
    return {Vector{v[0], v[1], v[2]}, Vector{v[3], v[4], v[5]}, Vector{v[6], v[7], v[8]}};
}

// The model axis a square mullion runs along.
std::optional<unsigned> model_axis_along(const Fields& fields) {
    // The bound of 3 matters because callers use the result as an index into a three-component
    // vector; a larger value is passed over as if the field were absent.
    for (const auto& [name, v] : fields)
        if (name == field_names::curtain_mullion_along && v.kind == Kind::Integer && v.value < 3)
            return static_cast<unsigned>(v.value);
    return std::nullopt;
}

// Full extents along the model axes, not along the mullion's own; for a turned mullion they still
// have to go through oriented_halves.
Vector size_of(const RecordBox& box) {
    return {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
}

// The running direction of a mullion, when its axes are known.
std::optional<Vector> running_direction(const DecodedElement& mullion) {
    const auto box = element_record_bbox(mullion.fields);
    if (!box) return std::nullopt;
    // Nine axis values take precedence over the single model axis. If the box cannot be resolved
    // onto them there is no direction at all, and the model axis field is not tried.
    if (const auto nine = curtain_axes_from_fields(mullion.fields)) {
        const auto axes = axes_of(*nine);
        if (!mullion_ends::oriented_halves(axes, size_of(*box))) return std::nullopt;
        return axes[2];
    }
    const auto along = model_axis_along(mullion.fields);
    if (!along) return std::nullopt;
    Vector out{};
    // A unit vector on the positive side: a stored axis of 1 gives (0, 1, 0).
    out[*along] = 1;
    return out;
}

}  // namespace

// Needs both an id and a record box. The box is first measured along the model axes and its half
// sizes are replaced only when oriented_halves succeeds, so the centre is the same in both cases.
std::optional<MullionBox> mullion_box(const DecodedElement& mullion, std::uint64_t symbol) {
    if (!mullion.id) return std::nullopt;
    const auto box = element_record_bbox(mullion.fields);
    if (!box) return std::nullopt;
    MullionBox out;
    const Vector size = size_of(*box);
    for (std::size_t k = 0; k < 3; ++k) {
        // For example, a box from 2 to 5 on one axis has its centre at 3.5 and a half size of 1.5.
        out.centre[k] = (box->min[k] + box->max[k]) / 2;
        out.half[k] = size[k] / 2;
    }
    out.symbol = symbol;
    out.id = *mullion.id;
    if (const auto nine = curtain_axes_from_fields(mullion.fields)) {
        // With nine values the running axis is the third of the mullion's own axes, so along is 2
        // here even if the halves fail. In that case the model half sizes stay and axis_known is
        // not set.
        out.along = 2;
        const auto axes = axes_of(*nine);
        if (const auto halves = mullion_ends::oriented_halves(axes, size)) {
            out.axes = axes;
            out.half = *halves;
            out.axis_known = true;
        }
        return out;
    }
    if (const auto along = model_axis_along(mullion.fields)) {
        out.along = *along;
        out.axis_known = true;
    }
    return out;
}

std::shared_ptr<const MullionAxes> mullion_axes_memo(const RevitFile& file) {
    return file.memos().get(kMullionAxes);
}

std::shared_ptr<const MullionKeptEnds> mullion_kept_ends_memo(const RevitFile& file) {
    return file.memos().get(kMullionKeptEnds);
}

void attach_mullion_plain_hosts(RevitFile& file, std::vector<DecodedElement>& instances, const MullionHostRead& hosts) {
    native_graph_reads::Ids ids;
    MullionAxes axes;
    for (const auto& e : instances) {
        if (e.class_name != kMullion || !e.id) continue;
        ids.insert(*e.id);
        if (const auto direction = running_direction(e)) axes.insert_or_assign(*e.id, *direction);
    }
    // Kept before the host read, so the directions are available even when that read fails.
    file.memos().keep(kMullionAxes, std::make_shared<const MullionAxes>(std::move(axes)));
    if (ids.empty()) {
        // An empty result replaces whatever an earlier run left, so no counts remain for mullions
        // that are gone.
        file.memos().keep(kMullionKeptEnds, std::make_shared<const MullionKeptEnds>());
        return;
    }
    auto read = hosts(ids);
    // On this path the kept ends memo of an earlier run is left as it was and no field is written.
    if (!read) return;

    std::map<std::uint64_t, std::vector<MullionBox>> groups;
    for (const auto& e : instances) {
        if (e.class_name != kMullion || !e.id) continue;
        const auto host = read->host_walls.find(*e.id);
        if (host == read->host_walls.end()) continue;
        const auto symbol = read->master_symbols.find(*e.id);
        // Symbol 0 is passed when the read gives no master symbol. Mullions without a host wall or
        // without a box join no group.
        if (auto box = mullion_box(e, symbol == read->master_symbols.end() ? 0 : symbol->second))
            groups[host->second].push_back(*box);
    }
    // The sections are settled over the mullions of all walls at once, so the groups are flattened
    // first. The copy back walks the same map in the same order, which is what keeps the counter
    // matched to the right box.
    std::vector<MullionBox> all;
    for (auto& [host, group] : groups) all.insert(all.end(), group.begin(), group.end());
    mullion_ends::usual_sections(all);
    std::size_t at = 0;
    for (auto& [host, group] : groups)
        for (auto& box : group) box = all[at++];
    MullionKeptEnds kept;
    // An id has one host wall and so falls in one group, and the counts of different walls do not
    // compete for a key.
    for (const auto& [host, group] : groups) kept.merge(mullion_ends::kept_ends_with_partners(group));
    auto shared = std::make_shared<const MullionKeptEnds>(std::move(kept));
    file.memos().keep(kMullionKeptEnds, shared);

    if (read->plain_hosted.empty()) return;
    for (auto& e : instances) {
        if (e.class_name != kMullion || !e.id || !read->plain_hosted.contains(*e.id)) continue;
        push(e.fields, field_names::mullion_plain_host, InstanceField::boolean(true));
        // A plain mullion that had no box gets the flag without a count.
        if (const auto it = shared->find(*e.id); it != shared->end())
            push(e.fields, field_names::mullion_kept_ends,
                 InstanceField::integer(it->second.count, 4, false));
    }
}

void attach_mullion_plain_hosts(RevitFile& file, std::vector<DecodedElement>& instances) {
    attach_mullion_plain_hosts(file, instances,
                               [&file](const native_graph_reads::Ids& ids) { return native_mullion_hosts::mullion_hosts(file, ids); });
}

std::shared_ptr<const HostPanelNotes> host_panel_notes(const RevitFile& file) {
    return file.memos().get(kHostPanelNotes);
}

void without_host_panels(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances,
                         const HostPanelRead& host_panels) {
    if (release != 2024) return;
    native_walls::Ids candidates;
    for (const auto& e : instances) {
        if (e.class_name != kPanel || !e.id) continue;
        // Panels already flagged as walls are not put to the host check and therefore stay in the
        // list.
        const bool wall = std::ranges::any_of(e.fields, [](const auto& f) {
            return f.first == field_names::curtain_panel_is_wall && f.second.kind == Kind::Bool &&
                   f.second.flag;
        });
        if (!wall) candidates.insert(*e.id);
    }
    if (candidates.empty()) return;
    const auto read = host_panels(candidates);
    const auto earlier = host_panel_notes(file);
    // Starts from a copy, because a memo is shared and constant; when the check fails, the panels
    // noted earlier are carried over beside the new count and error.
    HostPanelNotes notes = earlier ? *earlier : HostPanelNotes{};
    if (!read) {
        notes.unchecked = candidates.size();
        notes.error = read.error().text();
        file.memos().keep(kHostPanelNotes, std::make_shared<const HostPanelNotes>(std::move(notes)));
        return;
    }
    if (read->empty()) return;
    std::vector<partition_element_records::LeftOutElement> removed;
    // The predicate also records what it removes. std::erase_if applies it once per element, so a
    // removed panel is noted once.
    std::erase_if(instances, [&](const DecodedElement& e) {
        if (e.class_name != kPanel || !e.id || !candidates.contains(*e.id) || !read->contains(*e.id)) return false;
        partition_element_records::LeftOutElement out;
        out.label = std::string(kPanel);
        out.element_id = e.id;
        // Stream and offset are copied only for elements decoded from an element record; otherwise
        // the note carries just the label and id.
        if (e.provenance.strategy == "partition_element_record") {
            out.stream = e.provenance.stream;
            out.offset = e.provenance.offset;
        }
        removed.push_back(std::move(out));
        return true;
    });
    notes.left_out.clear();
    if (!removed.empty()) notes.left_out.emplace(std::string(kPanel), std::move(removed));
    file.memos().keep(kHostPanelNotes, std::make_shared<const HostPanelNotes>(std::move(notes)));
}

void without_host_panels(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances,
                         native_walls::WallReads& reads) {
    without_host_panels(file, release, instances, [&](const native_walls::Ids& ids) { return reads.host_panels(file, ids); });
}

}  // namespace rvt::research::partition_schema_mvp::curtain
