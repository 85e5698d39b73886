// Where the element records of the partition record scan went: the stage
// counts summed over the streams, the records followed to the model, and,
// when none of them reached it, the stage that lost them.

#include <algorithm>
#include <cstdint>

#include "rvt/ifc/export_diagnostics.hpp"

namespace rvt::ifc {

namespace {

// Saturates at the largest 64-bit value instead of wrapping. A wrapped total could come out as 0,
// and build reads a zero total as the stage where the records stopped. With a two below the
// maximum and b = 5, the result is the maximum.
std::uint64_t add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

struct Loss {
    StageCount stage;
    std::string_view key;
};

// The largest of the losses; on equal counts the earlier one.
std::string_view largest(const StageCounts& totals, std::initializer_list<Loss> losses) {
    // The list must not be empty, since its first entry is read at once. When all the listed
    // counts are 0, that first entry is the answer.
    const Loss* best = losses.begin();
    for (const Loss& l : losses)
        if (totals[l.stage] > totals[best->stage]) best = &l;
    return best->key;
}

}  // namespace

ElementRecordStages ElementRecordStages::build(std::span<const std::pair<std::string, StageCounts>> streams,
                                               const std::map<std::uint32_t, std::string>& found,
                                               const std::set<std::uint32_t>& held, std::optional<std::string_view> own_key,
                                               std::uint32_t release, const std::vector<entities::IfcEntity>& entities,
                                               const std::set<std::uint32_t>& low_confidence_ids) {
    ElementRecordStages out;
    out.release = release;
    // A stream name may occur more than once: by_stream adds its counts together under the one
    // name, while totals runs over all streams.
    for (const auto& [name, counts] : streams) {
        for (std::size_t k = 0; k < counts.size(); ++k) out.totals[k] = add(out.totals[k], counts[k]);
        auto& kept = out.by_stream[name];
        for (std::size_t k = 0; k < counts.size(); ++k) kept[k] = add(kept[k], counts[k]);
    }
    // A set, so an element id written on several products still counts once. Tags that give no id,
    // or an id the scan did not find, are passed over.
    std::set<std::uint32_t> written;
    for (const auto& entity : entities)
        if (const auto* e = entity.as<entities::Element>(); e && e->tag)
            if (const auto id = tag_element_id(*e->tag); id && found.contains(*id)) written.insert(*id);
    std::uint64_t not_exported = 0;
    for (const auto& [id, cls] : found) {
        // The order of these tests decides the count: an id that is both held and written counts
        // as held. Each found id lands in one count, so held, exported, below confidence and class
        // not exported add up to the size of found.
        if (held.contains(id)) ++out.id_already_held;
        else if (written.contains(id)) ++out.exported;
        else if (low_confidence_ids.contains(id)) ++out.below_min_confidence;
        else {
            ++out.class_not_exported[cls];
            ++not_exported;
        }
    }
    // One exported record is enough to leave dominant_loss unset.
    if (out.exported != 0) return out;
    // A key supplied by the caller takes precedence over anything the totals would suggest.
    if (own_key) {
        out.dominant_loss = std::string(*own_key);
        return out;
    }
    const StageCounts& t = out.totals;
    std::string_view loss;
    // The stages are tested in scan order, so the first zero total names the loss. With Markers
    // 40, Framed 12 and PlacedInstances 0 the answer is no_placed_instances, whatever the later
    // totals are. Once Kept is above 0, the per-id counts decide: id_already_held wins its ties,
    // and below_min_confidence wins a tie with class_not_exported.
    if (t[Markers] == 0) loss = t[StreamsNotRead] == 0 ? "no_markers" : "stream_not_read";
    else if (t[Framed] == 0)
        loss = largest(t, {{FrameOutsideStream, "frame_outside_stream"},
                           {CategoryOutOfRange, "category_out_of_range"},
                           {BoxNotValid, "box_not_valid"},
                           {NoDeclaredId, "no_declared_id"}});
    else if (t[PlacedInstances] == 0) loss = "no_placed_instances";
    else if (t[WithVolume] == 0) loss = "without_volume";
    else if (t[AfterNestedComponents] == 0) loss = "nested_components";
    else if (t[Kept] == 0)
        loss = largest(t, {{InNonPrimaryDesignOption, "in_non_primary_design_option"},
                           {NotInExportPhase, "not_in_export_phase"},
                           {NestedInDoorOrWindow, "nested_in_door_or_window"},
                           {CategoryNotExported, "category_not_exported"}});
    else if (out.id_already_held >= std::max(out.below_min_confidence, not_exported)) loss = "id_already_held";
    else if (not_exported > out.below_min_confidence) loss = "class_not_exported";
    else loss = "below_min_confidence";
    out.dominant_loss = std::string(loss);
    return out;
}

}  // namespace rvt::ifc
