/*
 * Finds elements that an IFC export leaves out and reports them, grouped by reason. Partition
 * records are first scanned into one bundle, with the set of scans depending on the release; the
 * grouping step then reads only that bundle and sorts records into groups by volume, shaft, design
 * option, phase and empty curtain panel. The groups are passed on as skipped items and decisions.
 * The types of the empty panels found are finally looked up in the partition streams, and those
 * that name a material are returned. Releases outside 2015 to 2027 yield nothing.
 */
#include "rvt/ifc/export_left_out_records.hpp"

#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_phases.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::ifc::left_out_records {

namespace per = research::partition_element_records;
namespace records = research::partition_schema_mvp::records;

namespace {

// Categories fetched in the broad scan for 2024 to 2027. Rooms and curtain panels are among them;
// shaft openings are not, so they need a scan of their own.
constexpr std::int64_t kBuiltIn[] = {
    -2000011, -2000023, -2000014, -2000100, -2000032, -2001263, -2000160, -2000080, -2001000, -2001100,
    -2001160, -2001350, -2000038, -2000171, -2000170, -2000126, -2000181, -2008000, -2008010, -2008044,
    -2008049, -2008132, -2008128, -2001391, -2001320, -2001330, -2001300, -2000151, -2001120, -2008013,
    -2001043, -2001360, -2001180, -2001370, -2001036, -2001052, -2000180, -2000120, -2000919, -2000920,
    -2000123, -2000035, -2001392, -2008087, -2008085, -2008083, -2001060, -2001040, -2001140, -2003400,
};
constexpr std::int64_t kRooms = -2000160;
constexpr std::int64_t kCurtainPanels = -2000170;
constexpr std::int64_t kShaftOpenings = -2000996;
constexpr std::string_view kEmptyPanelFamily = "Empty System Panel";
// An id object of a type keeps its class tag 71 bytes after the id; a
// material-bearing type's tag is followed, from byte 73, by the material's id.
constexpr std::uint64_t kTagAt = 71;
constexpr std::uint64_t kMaterialAt = 73;
constexpr std::uint16_t kTypeTag = 4059;

// Both ends are included: in(2024, 2024, 2027) is true.
bool in(std::uint32_t r, std::uint32_t from, std::uint32_t to) { return r >= from && r <= to; }

// One left-out element per ElementId, in the order first met.
class Collector {
public:
    explicit Collector(std::string reason, std::optional<std::string> detail = std::nullopt) {
        group_.reason = std::move(reason);
        group_.detail = std::move(detail);
    }
    // An element can have several records. The first one met supplies the label, stream and
    // offset; later ones with the same id are dropped, so the order of the scan decides which
    // location is reported.
    void add(const PartitionElementRecord& r, std::string_view label) {
        if (!seen_.insert(r.element_id).second) return;
        group_.records.push_back(LeftOutElement{std::string(label), r.stream, r.offset, std::nullopt, r.element_id});
    }
    // Callable only on an rvalue because it gives the group away; the collector must not be used
    // afterwards. An empty group is not pushed, so callers need no check of their own.
    void into(std::vector<Group>& out) && {
        if (!group_.records.empty()) out.push_back(std::move(group_));
    }

private:
    Group group_;
    std::set<std::uint32_t> seen_;
};

// A category with no recovered class gives an empty label, and the element is still reported.
std::string_view class_of(const PartitionElementRecord& r) { return per::recovered_class(r.category).value_or(""); }

}  // namespace

// Groups come out in the order of the blocks below. Records in a non-primary design option are
// held back from the volume, phase and panel groups, so that they are not reported there under a
// second reason.
Groups find_groups(const RecordScans& s) {
    Groups out;
    const std::uint32_t release = s.release;
    // False when there is no option data or the record carries no option, so such records stay
    // eligible for the other groups.
    auto non_primary = [&](const PartitionElementRecord& r) {
        return s.options && r.design_option && s.options->is_non_primary(*r.design_option);
    };
    auto phase_out = [&](const PartitionElementRecord& r) {
        return s.phases && research::native_phases::leaves_out(*s.phases, r.element_id, r.category == kRooms);
    };

    if (in(release, 2024, 2027)) {
        // Volume is judged per element, not per record. If element 500 has one placed record
        // without volume and another with it, the id lands in this set and 500 is not reported.
        // The set must therefore be complete before the second pass starts.
        std::set<std::uint32_t> with_volume;
        for (const auto& r : s.categories)
            if (records::is_placed(r) && records::has_volume(r)) with_volume.insert(r.element_id);
        Collector c("element_record_without_volume");
        for (const auto& r : s.categories)
            if (records::is_placed(r) && !non_primary(r) && !phase_out(r) && !records::has_volume(r) &&
                !with_volume.contains(r.element_id))
                c.add(r, class_of(r));
        std::move(c).into(out.groups);
    }
    if (in(release, 2025, 2027)) {
        Collector c("shaft_opening_not_cut");
        for (const auto& r : s.shafts)
            if (records::is_placed(r) && r.category == kShaftOpenings) c.add(r, "ShaftOpening");
        std::move(c).into(out.groups);
    }
    // Up to 2023 the records come from the frame scan, from 2024 on from the category scan.
    const auto& phased = in(release, 2015, 2023) ? s.frames : s.categories;
    if (s.options && (!s.options->resolved.empty() || !s.options->unresolved.empty())) {
        Collector c("element_record_in_non_primary_design_option");
        // The frame range starts at 2016 here, not at 2015 as for phases. For 2015 this reads the
        // categories, which report_left_out_records leaves empty for that release, so no design
        // option group arises.
        for (const auto& r : in(release, 2016, 2023) ? s.frames : s.categories)
            if (records::is_placed(r) && non_primary(r)) c.add(r, class_of(r));
        std::move(c).into(out.groups);
    }
    if (s.phases && in(release, 2015, 2027)) {
        if (!s.phases->exclusions.empty()) {
            Collector c("element_record_not_in_export_phase");
            // Rooms are passed over even if their id is among the exclusions, because the loop
            // over rooms below decides on them.
            for (const auto& r : phased)
                if (records::is_placed(r) && r.category != kRooms && !non_primary(r) &&
                    s.phases->exclusions.contains(r.element_id))
                    c.add(r, class_of(r));
            std::move(c).into(out.groups);
        }
        // Rooms are judged by the phase they lie in, one group per phase.
        std::map<std::int64_t, Collector> by_phase;
        for (const auto& r : phased) {
            if (r.category != kRooms || !records::is_placed(r) || non_primary(r) ||
                !s.phases->room_outside_export_phase(r.element_id))
                continue;
            const auto phase = s.phases->room_phases.find(r.element_id);
            // A room with no known phase cannot be assigned to a group and is left unreported.
            if (phase == s.phases->room_phases.end()) continue;
            auto it = by_phase.find(phase->second);
            if (it == by_phase.end()) {
                const auto name = s.phases->phase_names.find(phase->second);
                // A phase without a name is shown by its id, for example "ElementId 42".
                std::string detail = name != s.phases->phase_names.end() ? name->second
                                                                         : fmt::format("ElementId {}", phase->second);
                it = by_phase.emplace(phase->second, Collector("room_not_in_export_phase", std::move(detail))).first;
            }
            it->second.add(r, "Room");
        }
        // The map is ordered by phase id, so the room groups follow in ascending id order,
        // whatever order the rooms were met in.
        for (auto& [phase, c] : by_phase) std::move(c).into(out.groups);
    }
    if (in(release, 2024, 2027) && s.names) {
        std::set<std::uint32_t> families;
        for (const auto& [id, entry] : s.names->names)
            if (entry.name == kEmptyPanelFamily) families.insert(id);
        Collector c("element_record_empty_curtain_panel");
        if (!families.empty())
            for (const auto& r : s.panels) {
                // Panels without volume are skipped here, as the volume group at the top covers
                // the same releases and its category scan includes curtain panels.
                if (r.category != kCurtainPanels || !records::is_placed(r) || non_primary(r) || phase_out(r) ||
                    !records::has_volume(r))
                    continue;
                // The family is reached in two steps, from the record's references to a type and
                // from that type to its family. If either step fails, the panel is not reported as
                // empty.
                const auto type = research::partition_names::resolve_type(*s.names, r.references, r.category, r.element_id);
                const auto family = type ? research::partition_names::resolve_family(*s.names, *type) : std::nullopt;
                if (!family || !families.contains(*family)) continue;
                out.empty_panel_types.insert(*type);
                c.add(r, "CurtainWallPanel");
            }
        std::move(c).into(out.groups);
    }
    return out;
}

// For an id object found at offset 1000, the two-byte tag is read at 1071 and the eight-byte
// material id at 1073. A read that gives no value rejects the object, and a material id with all
// bits set counts as no material.
std::set<std::uint32_t> types_naming_material(std::span<const std::byte> stream, const std::set<std::uint32_t>& types) {
    std::set<std::uint32_t> out;
    for (const auto& [id, at] : research::partition_id_objects::find_id_objects(stream, types)) {
        const auto tag = support::read_le_at<std::uint16_t>(stream, at + kTagAt);
        const auto material = support::read_le_at<std::uint64_t>(stream, at + kMaterialAt);
        if (tag == kTypeTag && material && *material != ~std::uint64_t{0}) out.insert(id);
    }
    return out;
}

std::set<std::uint32_t> report_left_out_records(RevitFile& file, std::optional<std::uint32_t> release,
                                                std::vector<SkippedExportItem>& skipped,
                                                std::vector<ExportDecision>& decisions) {
    if (!release || !in(*release, 2015, 2027)) return {};
    // The bundle holds raw pointers. The owners, options, phase_filter and names, are locals of
    // this function so that they outlive the find_groups call; names is declared outside the
    // branch for that reason.
    RecordScans s;
    s.release = *release;
    const auto options = research::partition_design_options::shared_design_options(file, *release);
    s.options = options.get();
    const auto phase_filter = file.memoised_phase_filter();
    s.phases = phase_filter.get();
    const auto table = elem_table::parse_records(file);
    std::shared_ptr<const research::partition_names::ElementNames> names;
    if (in(*release, 2024, 2027) && table) {
        const auto& declared = elem_table::declared_ids(*table);
        auto scan = [&](std::span<const std::int64_t> wanted) {
            auto found = per::scan_category_records_multi(file, *release, wanted, declared);
            // A failed scan counts as one that found no records, so the remaining groups can still
            // be built.
            return found ? std::move(*found) : std::vector<PartitionElementRecord>{};
        };
        s.categories = scan(kBuiltIn);
        if (in(*release, 2025, 2027)) s.shafts = scan(std::array{kShaftOpenings});
        names = research::partition_names::memoised_element_names(file);
        s.names = names.get();
        // The extra panel scan runs only if some element bears the empty panel family's name;
        // otherwise no panel could match.
        if (names && std::ranges::any_of(names->names, [](const auto& n) { return n.second.name == kEmptyPanelFamily; }))
            s.panels = scan(std::array{kCurtainPanels});
    } else if (in(*release, 2015, 2023) && (!options->resolved.empty() || !options->unresolved.empty() ||
                                            (phase_filter && (!phase_filter->exclusions.empty() || !phase_filter->room_phases.empty())))) {
        // For these releases only the design option and phase groups can arise, so the scan is
        // skipped when neither has data to work on.
        s.frames = partition_element_records_2023::scan_records_into(file, *release, nullptr);
    }
    Groups found = find_groups(s);
    for (auto& g : found.groups)
        record_left_out(skipped, decisions, g.reason, std::move(g.detail), std::move(g.records), Breakdown::ByClass);
    std::set<std::uint32_t> with_material;
    // Without empty panels there are no types to look for, which spares inflating every partition
    // stream.
    if (found.empty_panel_types.empty()) return with_material;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        // Hits from all streams are united; a type found in several streams is kept once.
        with_material.merge(types_naming_material((*inflated)->data(), found.empty_panel_types));
    }
    return with_material;
}

// For the types 12 and 34 the note starts with "2 empty curtain panel type(s)" and ends with "{12,
// 34}". In the format string the doubled braces print literal ones, and the inner pair takes the
// joined ids.
std::optional<std::string> empty_panel_material_note(const std::set<std::uint32_t>& types) {
    if (types.empty()) return std::nullopt;
    return fmt::format("{} empty curtain panel type(s) carry a material, which an empty panel should not: {{{}}}", types.size(),
                       fmt::join(types, ", "));
}

}  // namespace rvt::ifc::left_out_records
