// The diagnostics of a freshly assembled model: what the file declares, what
// the production walk decodes, what the model holds, what was left out and
// why, and the notes that say so to a reader. Nothing here changes the file's
// content or the model; every read that fails leaves its value absent.

#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "rvt/basic_file_info.hpp"
#include "rvt/capability.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/element_record_marker.hpp"
#include "rvt/field_names.hpp"
#include "rvt/ifc/category_map.hpp"
#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/export_left_out_records.hpp"
#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/ifc/project_units.hpp"
#include "rvt/ifc/step_writer/placements.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/research/element_walk.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_schema_mvp/curtain_members.hpp"
#include "rvt/research/partition_schema_mvp/field_steps.hpp"
#include "rvt/research/partition_schema_mvp/type_filters.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "rvt/walker.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_search.hpp"
#include "support/text.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;
namespace per = research::partition_element_records;

namespace {

// The walk of the model assembly, so that the file's memoised walk serves.
constexpr std::int64_t kWalkScore = 80;
constexpr std::size_t kExamples = 12;
// A confidence within one step of a 32-bit float below the threshold passes.
constexpr float kConfidenceSlack = 1.1920929e-7f;

// An empty list gives an empty string and a single part comes back without a separator, so callers
// need no special case for either.
std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k) out += sep;
        out += parts[k];
    }
    return out;
}

// The pointer looks into the element's own property set, so it lives no longer than the model
// does. Null means either no property set or no property of that name, and with duplicate names
// the first one is returned.
const PropertyValue* own_property(const Element& e, std::string_view name) {
    if (!e.property_set) return nullptr;
    for (const auto& p : e.property_set->properties)
        if (p.name == name) return &p.value;
    return nullptr;
}

// One of the three representations is enough. The geometry gaps and the check on aggregate parts
// both go through this test, so a new kind of body has to be added here for them to agree.
bool has_body(const Element& e) { return e.profile || e.solid || e.representation_map; }

// ---- the production walk ---------------------------------------------------------

struct WalkResults {
    // left_out_low_confidence moves this list away, so by the time add_notes gets the same
    // WalkResults the mismatch tally is the part it can still read.
    std::vector<LeftOutElement> low_confidence;
    Tally export_as_mismatches;  // "{value} on {class}"
};

bool names_entity(std::string_view value_part, std::string_view entity) {
    return support::text::equals_ignore_ascii_case(value_part, entity);
}

// Whether an "Export to IFC As" value names the entity the export gives the
// element: the value's part before its first ".", with or without a trailing
// "Type", compared without case.
bool value_applies(std::string_view value, std::string_view entity) {
    // Without a "." the search gives npos and the whole value becomes the head. For example
    // "IfcWallType.STANDARD" has the head "IfcWallType", which differs from "IFCWALL" until its
    // last four letters are dropped, and then "IfcWall" matches.
    std::string_view head = value.substr(0, value.find('.'));
    if (names_entity(head, entity)) return true;
    if (head.size() >= 4 && support::text::equals_ignore_ascii_case(head.substr(head.size() - 4), "Type"))
        return names_entity(head.substr(0, head.size() - 4), entity);
    return false;
}

// Elements of these classes skip the "Export to IFC As" comparison alone: read_walk has already
// counted them and stored their wall facts when it looks here.
constexpr std::string_view kNoExportAsCheck[] = {"Symbol", "Element", "Material", "HostObject", "HostObjAttr"};

// The first strategy reads one fixed stream and the three partition strategies carry their
// stream's name with them. For other strategies the stream stays absent in the left-out decision.
std::optional<std::string> stream_of(const ElementProvenance& p) {
    if (p.strategy == "schema_instance") return "Global/Latest";
    if (p.strategy == "partition_area_record" || p.strategy == "partition_element_record" || p.strategy == "partition_arcwall")
        return p.stream;
    return std::nullopt;
}

// Counts, mean confidence, wall lengths and confirmed wall types go straight into the diagnostics,
// while the low-confidence elements and the mismatch tally are returned for later steps to turn
// into rows and notes.
WalkResults read_walk(RevitFile& file, const WalkScanLimits& limits, ExportDiagnostics& d) {
    WalkResults out;
    auto walked = research::element_walk::walk_shared(file, kWalkScore, limits, WalkerControl{});
    // Both the outer result and the pointer in it can be empty. Leaving here keeps the walker
    // counts and the mean confidence as they were initialised, so a failed walk adds nothing.
    if (!walked || !*walked) return out;
    double sum = 0.0;
    for (const auto& e : **walked) {
        // Class count and confidence sum are taken before the threshold test, so elements left out
        // for low confidence are part of walker_elements and of the mean as well.
        ++d.walker_classes[e.class_name];
        sum += e.provenance.confidence;
        if (e.provenance.confidence + kConfidenceSlack < kMinElementConfidence) {
            ++d.low_confidence_elements;
            LeftOutElement left;
            left.label = e.class_name;
            left.offset = e.provenance.offset;
            left.element_id = e.id;
            left.stream = stream_of(e.provenance);
            out.low_confidence.push_back(std::move(left));
            // From here on the element would feed wall lengths, confirmed wall types and override
            // mismatches; a low-confidence one must contribute to none of them.
            continue;
        }
        // Both wall facts are keyed by ElementId, so an element without one has nowhere to put
        // them. The kind is tested before the value is read, and a field of another kind counts as
        // absent.
        if (e.id) {
            const InstanceField* length = e.field(field_names::wall_curve_length);
            if (length && length->kind == InstanceField::Kind::Float) d.wall_curve_lengths[*e.id] = length->number;
            const InstanceField* confirmed = e.field(field_names::wall_type_confirmed);
            if (confirmed && confirmed->kind == InstanceField::Kind::Bool && confirmed->flag) d.confirmed_wall_types.insert(*e.id);
        }
        if (std::ranges::find(kNoExportAsCheck, e.class_name) != std::end(kNoExportAsCheck)) continue;
        const auto row = category_map::category_row(e.class_name);
        const InstanceField* value = e.field(field_names::ifc_export_as);
        if (!row || !value || value->kind != InstanceField::Kind::Text) continue;
        // An override that the mapping accepts decides the entity, otherwise the category's row
        // does. The value is then compared with the entity so chosen, so a value that was applied
        // is not reported as a mismatch.
        const auto chosen = mapping::ifc_export_override(e);
        const std::string_view entity = chosen ? chosen->ifc_class : row->ifc_class;
        if (!value_applies(value->text, entity)) ++out.export_as_mismatches[fmt::format("{} on {}", value->text, e.class_name)];
    }
    // The total is summed from the class tally rather than counted apart, which keeps the two
    // equal by construction.
    d.walker_elements = 0;
    for (const auto& [name, n] : d.walker_classes) d.walker_elements += n;
    // The guard avoids dividing by zero for a walk that succeeded but found nothing; the mean then
    // stays unset instead of becoming NaN.
    if (!(*walked)->empty())
        d.mean_walker_confidence = static_cast<float>(sum / static_cast<double>((*walked)->size()));
    return out;
}

// ---- geometry gaps ------------------------------------------------------------------

std::vector<GeometryGapBucket> geometry_gaps(const IfcModel& model) {
    // The enumerators index both the buckets and the key table below, so the order of the two
    // lists must stay the same. A new gap needs an enumerator, a key in the same position and a
    // larger bucket count.
    enum { Curve, Profile, UnresolvedHost, MissingLevel, MissingDimensions, FloorAnnotation };
    std::vector<GeometryGapBucket> buckets(6);
    const std::pair<const char*, std::uint8_t> keys[] = {
        {"unsupported_geometry_curve", 1},         {"unsupported_geometry_profile", 1},
        {"unsupported_geometry_unresolved_host", 3}, {"unsupported_geometry_missing_level", 5},
        {"unsupported_geometry_missing_dimensions", 1}, {"floor_boundary_annotation_only", 4},
    };
    for (std::size_t k = 0; k < buckets.size(); ++k) std::tie(buckets[k].reason, buckets[k].code) = keys[k];

    // These three results all speak in positions of model.entities: relations is parallel to it,
    // and the other two are looked up by entity index. The loop therefore runs over indices and
    // not over elements.
    const auto relations = step_writer::placements(model);
    const auto parts = step_writer::aggregate_parts_of_elements(model.entities);
    const auto carried = wholes_carried_by_parts(model.entities);
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const Element* e = model.entities[i].as<Element>();
        if (!e) continue;
        // A folded element is passed over before it reaches a bucket, so it counts as no gap even
        // if it lacks a body, a storey or a location.
        if (i < relations.size() && relations[i] && relations[i]->kind == step_writer::PlacementRelation::Kind::Folded) continue;
        const auto id = e->tag ? tag_element_id(*e->tag) : std::nullopt;
        auto add = [&](int b) { buckets[static_cast<std::size_t>(b)].add(e->class_name, e->name, id); };
        const bool body = has_body(*e);
        // A bodiless floor annotation gets this one bucket and nothing else. Without the continue
        // it would also be reported for its missing body, and perhaps for its storey and location.
        if (!body && e->property_set && e->property_set->name == "RvtFloorGeometry") {
            add(FloorAnnotation);
            continue;
        }
        // An element that is part of an aggregate may lack a storey of its own without this being
        // a gap.
        if (!e->storey && !parts.contains(i)) add(MissingLevel);
        if (!e->location) add(Curve);
        // One element can land in several buckets. With neither location nor body it counts under
        // Curve and MissingDimensions; with a location but no body it counts under
        // MissingDimensions and Profile. The bucket counts therefore do not add up to a number of
        // elements. A whole whose parts have bodies is not missing one.
        if (!body && !carried.contains(i)) {
            add(MissingDimensions);
            if (e->location) add(Profile);
        }
        static constexpr std::string_view kHosted[] = {"IFCDOOR", "IFCWINDOW", "IFCOPENINGELEMENT", "IFCOPENINGSTANDARDCASE"};
        if (!e->host && std::ranges::find(kHosted, e->class_name) != std::end(kHosted)) add(UnresolvedHost);
    }
    // Buckets that stayed empty are returned too; left_out_geometry_gaps drops them by their zero
    // count.
    return buckets;
}

// ---- element records that carry no ElementId --------------------------------------------

std::optional<std::uint32_t> known_release(RevitFile& file, const std::optional<std::uint32_t>& info_release) {
    // The release of the file's layout goes before the one BasicFileInfo states, because the
    // records are laid out by the former. The two can differ, and add_notes has a note for that
    // case.
    if (auto r = file.layout_release()) return *r;
    return info_release;
}

// Reads six doubles, the three minimums followed by the three maximums, and asks for a positive
// extent on each axis. A box from (0, 0, 0) to (10, 0.5, 0) fails on the third axis, since 0 is
// not above 1e-6.
bool box_has_volume(std::span<const std::byte> b, std::uint64_t at) {
    double v[6];
    for (std::size_t k = 0; k < 6; ++k) {
        const auto x = support::read_le_at<double>(b, at + 8 * k);
        // A read past the end of the stream, a NaN, an infinity or an absurdly large number means
        // these bytes are no box, so the record is not reported as one.
        if (!x || !std::isfinite(*x) || std::fabs(*x) > 1e30) return false;
        v[k] = *x;
    }
    for (std::size_t k = 0; k < 3; ++k)
        if (!(v[k + 3] - v[k] > 1e-6)) return false;
    return true;
}

// Searches each partition for the release's box marker and steps back to the record's start. The
// offsets from that start are 0 for the id, 18 for the category, 50 for the container, 66 for the
// kind, 80 for the marker and 88 for the box. A marker at 1080 thus means a record at 1000 with
// its box in bytes 1088 to 1135.
std::vector<LeftOutElement> records_without_element_id(RevitFile& file, std::uint32_t release) {
    std::vector<LeftOutElement> out;
    // The offsets used below are applied to these releases alone; for others the empty list means
    // "not looked at" and not "none found".
    if (release < 2024 || release > 2027) return out;
    const auto expected = per::bbox_marker(release);
    if (!expected) return out;
    // A file whose own marker is known and differs from the release's is not scanned. When the
    // file yields no marker, the expected one is still tried.
    if (const auto own = record_marker(file); own && own->bytes != *expected) return out;
    const auto assigned = per::memoised_second_prologue_ids(file);
    const std::uint16_t closing = per::closing_tag(*expected);
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const std::span<const std::byte> b = (*inflated)->data();
        auto chain = research::partition_level_records::partition_record_chain(b, closing);
        // in_chain does a binary search by start, so the spans have to be sorted before its first
        // call.
        std::ranges::sort(chain, {}, &research::partition_level_records::Span::start);
        const auto second = assigned->find(name);
        // Finds the last span that starts at or before s and tests its open end. With spans [100,
        // 300) and [300, 420), offset 300 belongs to the second, 420 to neither, and 50 gives
        // begin() and so false. Looking at one span suffices as long as the spans do not overlap.
        auto in_chain = [&](std::uint64_t s) {
            auto it = std::ranges::upper_bound(chain, s, {}, &research::partition_level_records::Span::start);
            return it != chain.begin() && s < std::prev(it)->end;
        };
        for (std::size_t from = 0; from < b.size();) {
            const auto m = support::bytes::find(b, *expected, from);
            if (!m) break;
            // Advancing before the filters matters: each continue below then resumes behind this
            // match, where otherwise the same marker would be found again without end. A step of
            // one byte also keeps overlapping matches.
            from = *m + 1;
            // The subtraction below is unsigned, so a marker closer than 80 bytes to the stream's
            // start would wrap round to a huge offset.
            if (*m < 80) continue;
            const std::uint64_t s = *m - 80;
            if (!in_chain(s)) continue;
            // A record start listed for this stream in the second-prologue ids has its ElementId
            // from there, so it does not belong among the records without one.
            if (second != assigned->end() && second->second.contains(s)) continue;
            const auto category = support::read_le_at<std::int64_t>(b, s + 18);
            const auto cls = category ? per::recovered_class(*category) : std::nullopt;
            if (!cls) continue;
            const auto id = support::read_le_at<std::uint64_t>(b, s);
            // A value from 1 to 4294967294 is a usable ElementId, and its record is handled
            // elsewhere. Zero, 4294967295 and anything larger, such as a field of all one bits,
            // count as no id.
            if (!id || (*id != 0 && *id < 4294967295u)) continue;
            const auto container = support::read_le_at<std::int64_t>(b, s + 50);
            const auto kind = support::read_le_at<std::uint32_t>(b, s + 66);
            // Both values are optionals, and an absent one equals neither constant, so a record
            // cut off by the stream's end is dropped here without a separate test.
            if (container != -1 || kind != per::kPlacedInstance) continue;
            if (!box_has_volume(b, s + 88)) continue;
            LeftOutElement left;
            left.label = std::string(*cls);
            left.stream = name;
            left.offset = s;
            out.push_back(std::move(left));
        }
    }
    return out;
}

// Element records in a layout this reader does not know: nothing was read
// from them, which the run must not pass off as a complete model.
void record_unknown_layout(RevitFile& file, ExportDiagnostics& d) {
    const auto marker = per::unknown_record_marker(file);
    if (!marker) return;
    SkippedExportItem row;
    row.reason = std::string(kUnknownLayoutReason);
    std::string bytes;
    // The marker is written as spaced two-digit hexadecimal, so the bytes 10 and 255 become "0A
    // FF".
    for (const auto b : *marker) bytes += fmt::format("{}{:02X}", bytes.empty() ? "" : " ", std::to_integer<unsigned>(b));
    row.detail = std::move(bytes);
    // The row states a fact about the file as a whole, so its count is one and not a number of
    // records.
    row.count = 1;
    d.skipped.push_back(std::move(row));
}

// ---- element record stages ----------------------------------------------------------------

// The record scan's stages, the frame-stop row and, when the file kept
// them, one decision per record stopped at its frame.
void record_stages(RevitFile& file, const IfcModel& model, const std::set<std::uint32_t>& low_confidence_ids,
                   ExportDiagnostics& d, std::vector<ExportDecision>& decisions) {
    // The stages need both the ids noted as held and the counts kept by the scan. If either is
    // missing, no row, decision or stage table is written, and element_record_stages stays unset.
    const auto* held = file.memos().noted(partition_element_records_2023::kStagedRecordIds);
    const auto kept = partition_element_records_2023::kept_record_stages(file);
    if (!held || !kept) return;
    std::vector<std::pair<std::string, StageCounts>> streams;
    for (const auto& stage : kept->stages) streams.emplace_back(stage.name, stage.counts);
    auto stages = ElementRecordStages::build(streams, kept->exported_classes, held->already_held, kept->reason,
                                             kept->release, model.entities, low_confidence_ids);
    // These are the stages that count as a stop at the frame. The row's total is summed over this
    // list, so a new frame stage stays out of the row until it is listed here with its key.
    static constexpr std::pair<StageCount, std::string_view> kFrameStops[] = {
        {FrameOutsideStream, "frame_outside_stream"}, {CategoryOutOfRange, "category_out_of_range"},
        {BoxNotValid, "box_not_valid"},               {NoDeclaredId, "no_declared_id"},
        {WithoutVolume, "without_volume"},
    };
    SkippedExportItem row;
    row.reason = "element_record_frame_stopped";
    for (const auto& [stage, key] : kFrameStops) {
        // Stages with no records leave no breakdown entry. With 3 under box_not_valid and 2 under
        // no_declared_id, the row counts 5 and has two entries.
        const std::uint64_t n = stages.totals[stage];
        if (n == 0) continue;
        row.count += n;
        row.breakdown[std::string(key)] = n;
    }
    if (row.count != 0) d.skipped.push_back(std::move(row));
    // The row above comes from the totals and exists either way; single decisions depend on the
    // scan having kept its list. A row with a count but no decisions is therefore a normal
    // outcome.
    if (kept->keep_left_out)
        for (const auto& r : kept->left_out) {
            ExportDecision dec;
            dec.key = "element_record_frame_stopped";
            dec.record_offset = r.offset;
            dec.class_name = r.label;
            dec.stream = r.stream;
            dec.element_id = r.element_id;
            decisions.push_back(std::move(dec));
        }
    // The stages are moved last because the loop over the frame stops still reads their totals.
    d.element_record_stages = std::move(stages);
}

// ---- notes ------------------------------------------------------------------------------

struct Clauses {
    // The three views point at string constants with static storage, so a Clauses value may
    // outlive the function that made it.
    std::string_view walls;
    // Holds a "{}" for the release, which release_note must fill before it puts the clause into
    // its own text.
    std::string_view phase;
    // Opens a sentence that release_note continues with a comma and "parameters and ... overrides
    // are not read", so it has to be a capitalised noun phrase without a verb.
    std::string_view fourth;
};

std::optional<Clauses> release_clauses(std::uint32_t r) {
    static constexpr std::string_view kBoxWalls = "walls keep their record box";
    static constexpr std::string_view kAngledClosing =
        "a wall at an angle is drawn along its location line and joined by its join lists where those are read and its "
        "record box closes on the line's rectangle, and any other wall keeps its record box, cut back at its joins";
    static constexpr std::string_view kAngled =
        "a wall at an angle is drawn along its location line and joined by its join lists where those are read, and any "
        "other wall keeps its record box, cut back at its joins";
    static constexpr std::string_view kNoPhase =
        "Neither the export phase nor design options are applied for {} (the phase is from 2015, design options from "
        "2016): elements outside the last phase or in a non-primary design option are written.";
    static constexpr std::string_view kPhaseOnly =
        "The export phase is applied for {}: elements that do not exist in the last phase are left out. Design options are "
        "not (they are on 2016 to 2023): an element in a non-primary design option is written.";
    static constexpr std::string_view kBoth =
        "The export phase and design options are applied for {}: elements that do not exist in the last phase or are in a "
        "non-primary design option are left out.";
    static constexpr std::string_view kJoins = "Wall joins and profiles";
    static constexpr std::string_view kLists = "A wall's joined-wall lists, end steps, profile openings and `Length`";
    // The ranges run without a gap from 2008 to 2023. An earlier or later release gets no clauses,
    // and add_notes then writes no release note rather than one that may not hold.
    if (r >= 2008 && r <= 2014) return Clauses{kBoxWalls, kNoPhase, kJoins};
    if (r == 2015) return Clauses{kAngledClosing, kPhaseOnly, kLists};
    if (r >= 2016 && r <= 2020) return Clauses{kAngledClosing, kBoth, kLists};
    if (r >= 2021 && r <= 2023) return Clauses{kAngled, kBoth, kLists};
    return std::nullopt;
}

// The phase clause is formatted on its own first, because fmt does not expand placeholders inside
// an argument; its "{}" would otherwise appear in the note as it stands.
std::string release_note(std::uint32_t r, const Clauses& c) {
    return fmt::format(
        "Revit {0}: elements come from their records with their ElementId, category and bounding box, doors and windows "
        "with their host wall, rooms with their outline, and, where its Levels are read, each element on the storey of the "
        "Level its record names; family instances, walls, floors and roofs carry their family and type names, and family "
        "instances their type's materials. Layers become material layer sets where their materials are named, a layer that "
        "takes its category's material taking the object styles' one, and {1}. {2} {3}, parameters and \"Export to IFC "
        "As\" overrides are not read for {0}, and components nested in doors and windows are left out.",
        r, c.walls, fmt::format(fmt::runtime(c.phase), r), c.fourth);
}

// The notes the file's readers left during the walk.
void file_notes(RevitFile& file, ExportMode mode, const std::set<std::uint32_t>& panel_types_with_material,
                std::vector<std::string>& notes) {
    namespace types = research::partition_schema_mvp::types;
    // A null result and a zero count both mean there is nothing to tell. The same pattern runs
    // through this function: a note appears when a reader recorded a problem, so silence covers
    // "no problem" and "not recorded" alike.
    if (const auto area = research::partition_area_records::area_notes(file); area && area->unread_chain_records != 0)
        notes.push_back(fmt::format(
            "{} declared chain record(s), counted by ElementId, of this Revit 2024 or later file have an entry block that "
            "does not read in some partition (it does not fit the record, or an entry's second word is not -1); an Area "
            "among them is not seen, and an area boundary line among them is not among the lines an Area is checked "
            "against (RE-333).",
            area->unread_chain_records));
    if (const auto& filter = file.phase_filter(); filter && filter->error)
        notes.push_back(fmt::format(
            "The project's phases could not be read ({}); elements that do not exist in the export phase are written (#328, "
            "RE-184).",
            *filter->error));
    // The placeholder export omits decoded elements, so notes on how doors, windows and type texts
    // were written would describe nothing in its output.
    if (mode != ExportMode::Placeholder) {
        // Generic over the key because the two memo entries can hold different container types;
        // the number of entries is all that is needed, and an entry that was not noted counts as
        // zero.
        const auto noted_count = [&](const auto& key) -> std::size_t {
            const auto* noted = file.memos().noted(key);
            return noted ? noted->size() : 0;
        };
        if (const auto n = noted_count(research::partition_schema_mvp::field_steps::kUnreadTypeDoorsWindows); n != 0)
            notes.push_back(fmt::format(
                "{} door(s) and window(s) are written as doors and windows though nothing read tells whether their type "
                "draws geometry: its parameter block holds no geometry map, and its native record was not read. One that is "
                "a cased opening in Revit is its opening alone in Revit's export (#1247).",
                n));
        if (const auto n = noted_count(research::partition_type_parameters::kTypeTextConflicts); n != 0)
            notes.push_back(fmt::format(
                "{} type text parameter(s) (Fire Rating or Manufacturer) are left out because the copies of a family type "
                "table's entry, or an entry and the id-first form, give different values (RE-354).",
                n));
    }
    // The text must have two placeholders, the count and then the error in brackets. It is passed
    // at run time, so the compiler does not check this; a text with more placeholders would throw
    // when the note is written.
    auto unchecked = [&](const auto& kept, std::string_view text) {
        if (kept && kept->unchecked != 0)
            notes.push_back(fmt::format(fmt::runtime(text), kept->unchecked, kept->error.value_or("")));
    };
    unchecked(types::bodiless_space_notes(file),
              "{} family instance(s) written as spaces could not be checked for a 3D body ({}); they are written, though "
              "Revit's export leaves out one whose family draws no model form (RE-312).");
    unchecked(types::invisible_fixture_notes(file),
              "{} plumbing fixture type(s) could not be checked for visible geometry ({}); their instances are written, "
              "though Revit's export leaves out one whose type draws nothing visible (RE-363).");
    unchecked(research::partition_schema_mvp::curtain::host_panel_notes(file),
              "{} curtain panel(s) could not be checked for being the host panel of another curtain wall ({}); they are "
              "written, though Revit's export leaves a host panel out (#1975).");
    if (auto note = left_out_records::empty_panel_material_note(panel_types_with_material)) notes.push_back(std::move(*note));
}

// How the storeys were named and how the elements reached them.
void storey_notes(const IfcModel& model, std::uint64_t walker_levels, std::vector<std::string>& notes) {
    // The sentences further down speak of storey names and of elements bound to storeys, so a
    // model without storeys gets this one note and nothing more.
    if (model.storeys.empty()) {
        notes.emplace_back(
            "No Revit levels were recovered: the IFC has no storey, and its elements are contained in the building (RE-124).");
        return;
    }
    std::uint64_t named = 0, fallback = 0;
    // The name's prefix alone decides: "Elevation 12.5" counts as a fallback label, "Level 2" as a
    // recovered name.
    for (const auto& s : model.storeys) ++(s.name.starts_with("Elevation ") ? fallback : named);
    std::uint64_t by_level = 0, measured = 0, other = 0, building = 0;
    const auto parts = step_writer::aggregate_parts_of_elements(model.entities);
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const Element* e = model.entities[i].as<Element>();
        // Parts of an aggregate are left out of the counts, in line with geometry_gaps, which does
        // not expect a storey of their own from them either.
        if (!e || parts.contains(i)) continue;
        if (!e->storey) {
            ++building;
            continue;
        }
        // A missing property or one that is not text gives an empty source, which falls through to
        // the "other" count. An element with a storey is therefore counted even when nothing says
        // how it got there.
        const auto* v = own_property(*e, "StoreyBindSource");
        const std::string_view source = v && v->kind == Kind::Text ? std::string_view(v->text) : std::string_view{};
        if (source == "record_level_reference") ++by_level;
        else if (source == "record_top_elevation" || source == "record_base_elevation") ++measured;
        else ++other;
    }
    // Each counted element went into exactly one of the four tallies, so their sum is the number
    // of elements and by_level == all means the other three are zero.
    const std::uint64_t all = by_level + measured + other + building;
    static constexpr std::string_view kPhrase =
        "reached their storey through the Level ElementId their own element record names (#219, RE-27; the base "
        "constraint where it names two, RE-59)";
    if (named != 0 && by_level != 0) {
        std::string sentence;
        if (by_level == all) {
            sentence = fmt::format("all {} element(s) {}.", by_level, kPhrase);
        } else {
            // The clauses are collected first because their number decides the punctuation. With 7
            // by level, 2 measured and 1 in the building, the list is "7 of the 10 ...", "2
            // through ..." and "1 reached no storey ...".
            std::vector<std::string> p{fmt::format("{} of the {} element(s) {}", by_level, all, kPhrase)};
            if (measured) p.push_back(fmt::format("{} through a measured elevation match (#213)", measured));
            if (other) p.push_back(fmt::format("{} through another rule", other));
            if (building) p.push_back(fmt::format("{} reached no storey and are contained in the building", building));
            // Taken off the list so that it can be joined with "and". Two clauses read "A and B.",
            // three or more read "A, B, and C.".
            const std::string last = std::move(p.back());
            p.pop_back();
            sentence = p.empty()       ? last + "."
                       : p.size() == 1 ? fmt::format("{} and {}.", p.front(), last)
                                       : fmt::format("{}, and {}.", join(p, ", "), last);
        }
        notes.push_back(fmt::format("{} building storey name(s) came from partition Level records; {}", named, sentence));
    } else if (named != 0) {
        notes.push_back(fmt::format("{} building storey name(s) came from partition Level-like strings (RE-15/#86 via PR "
                                    "#117); ElementId\u2194Level binding is still pending.",
                                    named));
    }
    // Independent of the branch above: a model with both kinds of storey gets a note for the named
    // ones and this one for the rest.
    if (fallback != 0)
        notes.push_back(fmt::format(
            "{} building storey(s) lack a confident partition Level name and keep elevation fallback labels.", fallback));
    // Applies when no storey has a recovered name but elements were bound by elevation. The level
    // strings the walk found are then given as a number only, since they could not be matched to
    // these storeys.
    if (named == 0 && measured != 0)
        notes.push_back(fmt::format(
            "{} building storey elevation(s) were measured from partition element-record bounding boxes and {} building "
            "element(s) bound to them by an exact record-face elevation match (base face, or top face for slabs and "
            "shading devices) (#213, #212); the {} recovered Level name string(s) could not be paired with those "
            "elevations and are not asserted as storey names.",
            model.storeys.size(), measured, walker_levels));
}

// The walker budget at which the file's arc-wall scan stopped, when it did.
std::optional<std::string> arc_wall_budget_note(RevitFile& file) {
    // The scan is taken from the file's memos. A file without a known layout, or one with no scan
    // kept there, gives no note.
    if (!file.layout_release()) return std::nullopt;
    const auto kept = file.memos().get(kArcWallScan);
    const PartitionArcWallScan* scan = kept ? kept->scan.get() : nullptr;
    return scan ? walker::stop_note(scan->stop) : std::nullopt;
}

// The kept lists of one file-side removal, class by class.
template <typename Notes>
std::vector<LeftOutElement> kept_left_out(const std::shared_ptr<const Notes>& notes) {
    // The list is a fresh copy of the shared notes, so the caller may move from it freely while
    // the notes stay whole for file_notes, which reads them later in the run.
    std::vector<LeftOutElement> out;
    if (!notes) return out;
    for (const auto& [cls, list] : notes->left_out) out.insert(out.end(), list.begin(), list.end());
    return out;
}

std::string export_as_note(const Tally& mismatches) {
    // Copied into a vector because the tally cannot be reordered in place. The stable sort puts
    // the largest counts first and keeps the tally's order among equals, so the note's text does
    // not vary between runs.
    std::vector<std::pair<std::string, std::uint64_t>> entries(mismatches.begin(), mismatches.end());
    std::ranges::stable_sort(entries, [](const auto& a, const auto& b) { return a.second > b.second; });
    std::uint64_t total = 0;
    std::vector<std::string> parts;
    for (const auto& [key, n] : entries) {
        total += n;
        parts.push_back(fmt::format("{} {}", key, n));
    }
    return fmt::format("{} element(s) carry an \"Export to IFC As\" value the export does not apply, {} {}.", total,
                       "so each keeps its category's entity (#792):", join(parts, ", "));
}

// ---- capability gaps ----------------------------------------------------------------------

bool is_one_of(std::string_view v, std::initializer_list<std::string_view> set) { return std::ranges::find(set, v) != set.end(); }

// One pass over the elements sets the flags, and the gap calls then turn flags and counts into
// keys. The keys come out in the order of those calls, whatever the order of the entities.
std::vector<std::string> capability_gaps(const IfcModel& model, const ExportedModelDiagnostics& x, std::uint64_t property_values) {
    std::vector<std::string> out;
    auto gap = [&](bool holds, const char* key) {
        if (holds) out.emplace_back(key);
    };
    std::uint64_t building = x.placed_elements, with_geometry = x.elements_with_geometry;
    bool unlayered = false, unresolved_slab = false, unhosted = false, schema_walls = false;
    for (const auto& entity : model.entities) {
        const Element* e = entity.as<Element>();
        if (!e) continue;
        // The layer test works on the upper-cased class, while the slab, door and wall tests below
        // compare the name exactly as the model spells it.
        const std::string cls = support::text::to_ascii_upper(e->class_name);
        const std::string_view type = e->predefined_type ? std::string_view(*e->predefined_type) : std::string_view{};
        // Slabs that are landings, and coverings other than ceilings, are not expected to have
        // layers. A single element of the listed kinds without a layer set is enough to report the
        // gap.
        if (!e->layer_set && (is_one_of(cls, {"IFCWALLSTANDARDCASE", "IFCWALL", "IFCROOF"}) ||
                              (cls == "IFCSLAB" && type != "LANDING") || (cls == "IFCCOVERING" && type == "CEILING")))
            unlayered = true;
        if (e->class_name == "IFCSLAB") {
            // A slab without this property counts as unresolved, just like one that says false;
            // only an explicit true clears it.
            const auto* v = own_property(*e, "ThicknessResolved");
            if (!(v && v->kind == Kind::Boolean && v->flag)) unresolved_slab = true;
        }
        if ((e->class_name == "IFCDOOR" || e->class_name == "IFCWINDOW") && !e->host) unhosted = true;
        // Looks for walls that did not come with record geometry, told by their name prefix and
        // property set. The gap is reported when no such wall exists, so here finding one is the
        // good case.
        if (e->class_name == "IFCWALL" && e->name.starts_with("Wall-") &&
            (!e->property_set || e->property_set->name != "RvtElementRecordGeometry"))
            schema_walls = true;
    }
    const bool slabs = x.elements_by_class.contains("IFCSLAB");
    // Both classes must be present. A model with doors but no windows reports the discrimination
    // gap and not the host gap, because the two calls below exclude each other.
    const bool doors_and_windows = x.elements_by_class.contains("IFCDOOR") && x.elements_by_class.contains("IFCWINDOW");
    gap(model.unit_assignments.empty(), "project_units_from_revit_bytes");
    gap(model.storeys.empty(), "revit_levels_to_ifc_storeys");
    gap(with_geometry == 0, "real_file_element_geometry");
    // Excludes the gap before it: with 120 placed elements, 0 with geometry gives the first key,
    // 90 gives this one and 120 gives neither.
    gap(with_geometry != 0 && with_geometry < building, "partial_element_geometry");
    gap(unlayered, "revit_compound_assemblies_and_walltype_widths");
    gap(model.materials.empty(), "revit_material_display_names");
    gap(slabs && unresolved_slab, "floor_slab_extrusion_thickness");
    gap(!slabs, "floor_plan_loop_slab_export");
    gap(!doors_and_windows, "typed_door_window_discrimination_and_host_binding");
    gap(doors_and_windows && unhosted, "door_window_host_wall_binding");
    gap(!schema_walls, "schema_field_wall_instances");
    // This condition and the next are opposites, so exactly one of the two parameter gaps is in
    // each result.
    gap(property_values != 0, "partial_revit_element_parameters");
    gap(property_values == 0, "revit_element_parameters_to_ifc_property_sets");
    return out;
}

}  // namespace

// The result holds positions in the given list, so it is valid only for that same list. Direct
// parts alone are looked at: a part that is itself a bodiless whole does not count as a body.
std::set<std::size_t> wholes_carried_by_parts(const std::vector<entities::IfcEntity>& list) {
    std::set<std::size_t> out;
    for (const auto& entity : list) {
        const auto* a = entity.as<entities::Aggregate>();
        if (!a) continue;
        for (const auto part : a->parts) {
            // A part index beyond the list, or one that names something other than an element, is
            // treated as having no body.
            const Element* e = part < list.size() ? list[part].as<Element>() : nullptr;
            if (e && has_body(*e)) {
                out.insert(a->whole);
                break;
            }
        }
    }
    return out;
}

SourceCoverageDiagnostics SourceCoverageDiagnostics::measure(std::uint64_t walker, std::uint64_t building,
                                                             std::uint64_t geometry, bool declared_available,
                                                             std::uint64_t declared) {
    SourceCoverageDiagnostics c;
    std::vector<std::string> notes;
    // Has no guard of its own; each call below stands behind a test that its divisor is not zero.
    auto ratio = [](std::uint64_t a, std::uint64_t b) { return static_cast<float>(a) / static_cast<float>(b); };
    // The cases are ordered so that the division comes last: table missing, nothing declared,
    // nothing walked, more walked than declared. With 600 declared ids, 450 walked elements give
    // 0.75, while 700 leave the fraction null and add a note.
    if (!declared_available)
        notes.emplace_back("decoded_element_fraction left null: Global/ElemTable declared ElementIds unavailable.");
    else if (declared == 0)
        notes.emplace_back("decoded_element_fraction left null: Global/ElemTable declares no ElementIds.");
    else if (walker == 0)
        c.decoded_element_fraction = 0.0f;
    else if (walker > declared)
        notes.push_back(fmt::format("decoded_element_fraction left null: production walker recovered {} elements but "
                                    "Global/ElemTable declares only {} ElementIds (do not invent a ratio).",
                                    walker, declared));
    else
        c.decoded_element_fraction = ratio(walker, declared);
    // Nothing limits this ratio to 1: 300 placed elements against 200 walked ones give 1.5.
    if (walker == 0) notes.emplace_back("exported_element_fraction left null: production_walker_elements is 0.");
    else c.exported_element_fraction = ratio(building, walker);
    if (building == 0) notes.emplace_back("geometry_element_fraction left null: exported building_elements is 0.");
    else c.geometry_element_fraction = ratio(geometry, building);
    // A decoded fraction of 0.0 is a set value. No walked elements against 500 declared ids
    // therefore does not end here, although both counts are zero. When it does end here, the one
    // sentence replaces the notes collected so far.
    if (building == 0 && walker == 0 && !c.decoded_element_fraction) {
        c.note = "Export source-coverage fractions are unset: no trustworthy denominator was available; fields stay null.";
        c.status = 0;
        return c;
    }
    notes.insert(notes.begin(),
                 "Measured from export diagnostics counts only (production walker, exported building elements, ElementIds "
                 "declared by Global/ElemTable). Not a converter-grade completeness claim.");
    c.note = join(notes, " ");
    // Past the early return at least one fraction has been set, which is what tells status 2 from
    // status 0.
    c.status = 2;
    return c;
}

namespace {

// What the file says of itself: its release, build, name and title, and
// which of its streams are there.
struct InputReleases {
    // Kept apart from the layout's release because add_notes compares the two and writes a note
    // when both are known and differ.
    std::optional<std::uint32_t> info_release;
    std::optional<std::uint32_t> layout;
    bool titled = false;  // the model or PartAtom gives a title
};

// The title the model carries on its project entity, when it has one.
std::optional<std::string> model_source_text(const IfcModel& model) {
    // The first project entity ends the search even when its title is absent.
    for (const auto& entity : model.entities)
        if (const auto* p = entity.as<entities::ProjectInformation>()) return p->title;
    return std::nullopt;
}

// Has to run before the other steps: they take the release from its result, and the notes and the
// confidence read what it puts into the input record.
InputReleases read_inputs(RevitFile& file, const IfcModel& model, ExportDiagnostics& d) {
    // 1. and 17. Inputs.
    std::optional<std::uint32_t> info_release;
    auto& in = d.input;
    // Each stage can fail on its own, reading the stream or parsing it, and then leaves the build,
    // file name and release absent with the read flag untouched.
    if (auto bytes = file.read_stream("BasicFileInfo")) {
        if (auto info = BasicFileInfo::from_bytes(*bytes)) {
            in.basic_file_info_read = true;
            info_release = info->release_year;
            in.build_text = info->build;
            if (info->recorded_path) {
                const auto& path = *info->recorded_path;
                // Either kind of separator ends a folder name, and a path with none is taken
                // whole. "C:\Jobs\Tower.rvt" gives "Tower.rvt"; a path that ends in a separator
                // gives an empty name, which is not stored.
                const auto cut = path.find_last_of("\\/");
                const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
                if (!name.empty()) in.file_name = name;
            }
        }
    }
    d.release_year = in.basic_file_info_release = info_release;
    const auto layout_release = file.layout_release();
    const std::optional<std::uint32_t> layout =
        layout_release ? std::optional<std::uint32_t>(*layout_release) : std::nullopt;
    in.source_title = model_source_text(model);
    if (auto bytes = file.read_stream("PartAtom")) {
        if (auto atom = PartAtom::from_bytes(*bytes)) {
            in.part_atom_read = true;
            // The title on the model's project entity goes first, and PartAtom's fills in only
            // when there is none. part_atom_read is set in both cases, since it tells that the
            // stream was parsed and not that its title was used.
            if (!in.source_title) in.source_title = atom->title;
        }
    }
    const bool titled = in.source_title.has_value();
    // Support is looked up for the layout's release when it is known, else for the stated one. A
    // support entry therefore implies that one of the two exists, which add_notes relies on when
    // it prints the release.
    if (const auto release = layout ? std::optional<std::uint32_t>(*layout) : info_release) {
        auto entry = capability::release_support(*release);
        if (!entry.first.empty()) in.support_entry = std::move(entry);
    }
    const auto names = file.stream_names();
    in.stream_count = names.size();
    in.has_formats_latest = std::ranges::find(names, "Formats/Latest") != names.end();
    in.has_global_latest = std::ranges::find(names, "Global/Latest") != names.end();
    return {info_release, layout, titled};
}

// The elements of the production walk below the confidence threshold,
// left out with their decisions; gives back their ids.
std::set<std::uint32_t> left_out_low_confidence(WalkResults& walk, ExportDiagnostics& d,
                                                std::vector<ExportDecision>& decisions) {
    std::set<std::uint32_t> low_confidence_ids;
    // The ids must be gathered before the list is moved into the decisions below. An element
    // without an id still gets its decision but cannot be in this set.
    for (const auto& e : walk.low_confidence)
        if (e.element_id) low_confidence_ids.insert(*e.element_id);
    {
        auto low = left_out_decisions("below_min_element_confidence", std::nullopt, std::move(walk.low_confidence));
        // The row is counted from the decisions, so it has to be made before they are moved to the
        // common list.
        if (auto row = counted_item("below_min_element_confidence", std::nullopt, low, Breakdown::None))
            d.skipped.push_back(std::move(*row));
        std::ranges::move(low, std::back_inserter(decisions));
    }
    return low_confidence_ids;
}

// The schema scan's candidates, left out of the document export.
void left_out_schema_candidates(ExportMode mode, const DiagnosticProxyCandidates& candidates, ExportDiagnostics& d,
                                std::vector<ExportDecision>& decisions) {
    // In the other modes the candidates are not recorded as left out, and no row means no
    // "Suppressed" note in add_notes either.
    if (mode == ExportMode::RevitDocument && !candidates.candidates.empty()) {
        SkippedExportItem row;
        row.reason = "low_confidence_schema_scan_candidate";
        row.count = candidates.candidates.size();
        // Copies the class tally from the diagnostics, which the builder must have filled from
        // these same candidates before this call.
        row.breakdown = d.proxy_candidate_classes;
        for (const auto& c : candidates.candidates) {
            // The cap applies to the examples; the count and the decisions cover each candidate. A
            // class "Wall" with id 512 reads "Wall-512", and one without an id at byte 4096 reads
            // "Wall-offset-1000", as the offset is hexadecimal.
            if (row.examples.size() < kExamples)
                row.examples.push_back(c.element_id ? fmt::format("{}-{}", c.class_name, *c.element_id)
                                                    : fmt::format("{}-offset-{:x}", c.class_name, c.byte_start));
            ExportDecision dec;
            dec.key = row.reason;
            dec.record_offset = c.byte_start;
            dec.class_name = c.class_name;
            dec.stream = "Global/Latest";
            dec.element_id = c.element_id;
            decisions.push_back(std::move(dec));
        }
        d.skipped.push_back(std::move(row));
    }
}

// The model's geometry gaps, each a skipped row; gives back their
// "reason=count" texts.
std::vector<std::string> left_out_geometry_gaps(const IfcModel& model, ExportDiagnostics& d,
                                                std::vector<ExportDecision>& decisions) {
    std::vector<std::string> reported_gaps;
    for (auto& bucket : geometry_gaps(model)) {
        if (bucket.count == 0) continue;
        reported_gaps.push_back(fmt::format("{}={}", bucket.reason, bucket.count));
        // The row is filled by position, so a change in the order of the item's fields must be
        // repeated here. The bucket's lists are moved out, which is why the text with the reason
        // and count is made first.
        d.skipped.push_back({bucket.reason, std::move(bucket.examples), std::nullopt, bucket.count, std::move(bucket.classes)});
        std::ranges::move(bucket.decisions, std::back_inserter(decisions));
    }
    return reported_gaps;
}

// What a notes pass reads besides the file and the model.
struct NoteFacts {
    ExportMode mode;
    // The reference members name locals of the builder, so a NoteFacts is good for the duration of
    // the add_notes call and must not be stored.
    const InputReleases& releases;
    const std::set<std::uint32_t>& panel_types_with_material;
    const std::vector<std::string>& reported_gaps;
    const ProjectUnitsResult& units;
    const WalkResults& walk;
    std::uint64_t without_id;
    std::uint64_t proxies;
};

// The notes, in their order.
void add_notes(RevitFile& file, const IfcModel& model, const NoteFacts& n, ExportDiagnostics& d) {
    const ExportMode mode = n.mode;
    const auto& [info_release, layout, titled] = n.releases;
    const auto& in = d.input;
    const auto& reported_gaps = n.reported_gaps;
    const auto& units = n.units;
    const auto& walk = n.walk;
    const std::uint64_t without_id = n.without_id, proxies = n.proxies;
    file_notes(file, mode, n.panel_types_with_material, d.notes);
    if (auto note = arc_wall_budget_note(file)) d.notes.push_back(std::move(*note));
    // A model without placed elements gets the scaffold note in place of the release note, which
    // describes how elements were read and would mislead there.
    if (d.exported.placed_elements == 0) {
        d.notes.emplace_back(kScaffoldOnlyNote);
    } else if (layout) {
        if (const auto clauses = release_clauses(*layout)) d.notes.push_back(release_note(*layout, *clauses));
    }
    if (info_release && layout && *info_release != *layout)
        d.notes.push_back(fmt::format("Saved by Revit {0} but keeps Revit {1}'s schema, so its records are read as Revit {1}'s (#421).",
                                      *info_release, *layout));
    if (const auto table = elem_table::layout(file); table && !table->detected)
        d.notes.emplace_back(
            "Global/ElemTable's records fit neither its 28- nor its 40-byte layout, so the declared ElementIds are not known "
            "and no element record is read (#421).");
    // The fallback to the stated release may be dereferenced unchecked, because read_inputs stores
    // a support entry only when one of the two releases is known.
    if (in.support_entry && in.support_entry->first == "experimental")
        d.notes.push_back(fmt::format(
            "Revit {} is read experimentally ({} in docs/support-matrix.json): too few files of this release are measured "
            "against Revit's own export to rely on its elements, which may be missing, extra or of another class.",
            layout ? *layout : *info_release, in.support_entry->second.value_or("no row")));
    if (d.exported.placed_elements != 0 && d.exported.elements_with_geometry == 0)
        d.notes.emplace_back(
            "No exported building elements include decoded geometry; see skipped diagnostics for missing "
            "curve/profile/dimension data.");
    if (!reported_gaps.empty())
        d.notes.push_back(fmt::format("Unsupported or incomplete geometry was reported: {}.", join(reported_gaps, ", ")));
    if (model.unit_assignments.empty())
        d.notes.emplace_back(
            "No Revit display units were recovered; the IFC declares the SI units its values are written in.");
    if (units.read_error) d.notes.push_back(fmt::format("The project's display units were not read: {} (RE-445).", *units.read_error));
    if (!units.unsupported.empty())
        d.notes.push_back(
            fmt::format("Revit display units with no IFC unit were preserved in diagnostics: {}", join(units.unsupported, ", ")));
    {
        // Uses find and not the index operator, which would add an empty "Level" entry to the
        // class tally that is reported.
        const auto levels = d.walker_classes.find("Level");
        storey_notes(model, levels != d.walker_classes.end() ? levels->second : 0, d.notes);
    }
    {
        std::uint64_t thin = 0;
        for (const auto& entity : model.entities) {
            const Element* e = entity.as<Element>();
            if (!e || !e->name.starts_with("ArcWall-")) continue;
            const auto* v = own_property(*e, "ThicknessResolved");
            // Only an explicit false counts here, so an arc wall without the property is not
            // reported as thin. The slab test in capability_gaps takes the opposite view of a
            // missing property.
            if (v && v->kind == Kind::Boolean && !v->flag) ++thin;
        }
        if (thin != 0)
            d.notes.push_back(fmt::format(
                "{} ArcWall records lack recovered thickness; RE-15/#88 falsified exact inch widths in the standard trailer, "
                "so IFC depth uses an unresolved placeholder pending WallType width join.",
                thin));
    }
    // Reads the row that left_out_schema_candidates made, so the skipped rows must be complete
    // before the notes are written.
    for (const auto& row : d.skipped)
        if (row.reason == "low_confidence_schema_scan_candidate")
            d.notes.push_back(fmt::format("Suppressed {} low-confidence schema scan candidates from default export.", row.count));
    // Goes to the very front, ahead of the notes already there, because it warns that the model
    // itself may be incomplete.
    if (without_id != 0)
        d.notes.insert(d.notes.begin(),
                       fmt::format("{} element record(s) in this file belong to ElementIds its element table does not "
                                   "declare, so they are not exported. On the one model compared with Revit's export of the "
                                   "same save, such records were elements deleted since the file's last Save As (#1838); if "
                                   "nothing was deleted, the model is likely incomplete (RE-30, RE-35).",
                                   without_id));
    if (mode == ExportMode::Diagnostic && proxies != 0)
        d.notes.emplace_back("Diagnostic proxy elements are low-confidence scan candidates, not validated model elements.");
    // In placeholder mode this sentence takes the place of the override mismatches, which would
    // concern elements that are not written.
    if (mode == ExportMode::Placeholder)
        d.notes.emplace_back("Placeholder export mode omits decoded elements by design.");
    else if (!walk.export_as_mismatches.empty())
        d.notes.push_back(export_as_note(walk.export_as_mismatches));
    if (d.formats_latest_integrity && d.formats_latest_integrity->status == 1)
        d.notes.push_back(fmt::format("Formats/Latest multipage integrity uncertain (checksum-page strip disabled; {}).",
                                      d.formats_latest_integrity->note.value_or("RVT_FORMATS_MULTIPAGE_UNVERIFIED")));
}

// The exported elements against the element table's declared ids.
SourceCoverageDiagnostics coverage_of(RevitFile& file, const ExportDiagnostics& d) {
    // A table that cannot be parsed leaves the declared count at zero, and has_value() tells
    // measure that this zero means "unknown". Records whose declared id is 0 declare nothing and
    // are not counted.
    const auto table = elem_table::parse_records(file);
    std::uint64_t declared = 0;
    if (table)
        for (const auto& r : *table) declared += r.declared_id() != 0 ? 1 : 0;
    return SourceCoverageDiagnostics::measure(d.walker_elements, d.exported.placed_elements, d.exported.elements_with_geometry,
                                              table.has_value(), declared);
}

}  // namespace

// The steps depend on one another through the shared diagnostics: skipped rows feed the notes, the
// notes' number feeds the confidence, and the walk's counts feed the coverage. Reordering them
// changes the result without any error.
std::pair<ExportDiagnostics, std::vector<ExportDecision>> build_export_diagnostics_and_decisions(RevitFile& file,
                                                                                                 const IfcModel& model,
                                                                                                 ExportMode mode,
                                                                                                 const WalkScanLimits& limits) {
    ExportDiagnostics d;
    std::vector<ExportDecision> decisions;

    // 1. and 17. Inputs.
    const InputReleases releases = read_inputs(file, model, d);
    const auto& [info_release, layout, titled] = releases;

    // 2. and 3. Proxy candidates, the exported side and the model's markers.
    auto candidates = collect_diagnostic_walker_proxy_candidates(file, limits);
    // These messages enter the list before add_notes runs, so they stand ahead of its notes,
    // except for the one it inserts at the front.
    for (auto& note : candidates.messages) d.notes.push_back(std::move(note));
    d.exported = exported_model_diagnostics(model);
    const std::uint64_t proxies = diagnostic_proxy_count(model);
    for (const auto& entity : model.entities)
        if (const Element* e = entity.as<Element>(); e && e->name.starts_with("ArcWall-")) ++d.arc_wall_entities;

    // 4. and 5. The production walk and its low-confidence elements.
    for (const auto& c : candidates.candidates) ++d.proxy_candidate_classes[c.class_name];
    d.proxy_candidates = candidates.candidates.size();
    WalkResults walk = read_walk(file, limits, d);
    // The returned ids are used again by the record stages, which need to know which elements were
    // left out here.
    const auto low_confidence_ids = left_out_low_confidence(walk, d, decisions);

    // 6. The schema scan's candidates, left out of the document export.
    left_out_schema_candidates(mode, candidates, d, decisions);

    // 7. Geometry gaps.
    const std::vector<std::string> reported_gaps = left_out_geometry_gaps(model, d, decisions);

    // 8. Element records that carry no ElementId.
    std::uint64_t without_id = 0;
    // Without a known release the records are not searched and the count stays 0, so neither the
    // leading note nor the confidence is affected.
    if (const auto release = known_release(file, info_release)) {
        auto records = records_without_element_id(file, *release);
        // The size is taken before the list is moved on the next line.
        without_id = records.size();
        record_left_out(d.skipped, decisions, "element_record_without_element_id", std::nullopt, std::move(records),
                        Breakdown::ByClass);
    }

    record_unknown_layout(file, d);

    // 9. Element record stages.
    if (mode != ExportMode::Placeholder) record_stages(file, model, low_confidence_ids, d, decisions);

    // 10. Element records left out on purpose, then areas without a proven body.
    const auto panel_types_with_material =
        left_out_records::report_left_out_records(file, layout ? std::optional<std::uint32_t>(*layout) : std::nullopt,
                                                  d.skipped, decisions);
    // Each detail gets its own call, so the refused areas are recorded together with the reason
    // that applied to them.
    if (const auto area = research::partition_area_records::area_notes(file))
        for (const auto& [detail, list] : area->refused)
            record_left_out(d.skipped, decisions, "area_without_proven_body", detail, list, Breakdown::ByDetail);

    // 11. Project units.
    const ProjectUnitsResult units = recover_project_units(file);
    // These texts come from the units the model really declares, while the two fields after them
    // come from what was recovered from the file.
    for (const auto& u : model.unit_assignments) d.unit_texts.push_back(u.unit_identifier);
    d.units_without_ifc_unit = units.unsupported;
    d.units_by_spec = units.units_by_spec;

    // 12. What the file-side removals left out.
    namespace types = research::partition_schema_mvp::types;
    // The three removals below differ in their reason and source; a source that kept no notes
    // passes an empty list.
    record_left_out(d.skipped, decisions, "element_record_family_space_without_body", std::nullopt,
                    kept_left_out(types::bodiless_space_notes(file)), Breakdown::ByClass);
    record_left_out(d.skipped, decisions, "element_record_family_type_draws_nothing", std::nullopt,
                    kept_left_out(types::invisible_fixture_notes(file)), Breakdown::ByClass);
    record_left_out(d.skipped, decisions, "element_record_curtain_host_panel", std::nullopt,
                    kept_left_out(research::partition_schema_mvp::curtain::host_panel_notes(file)), Breakdown::ByClass);

    // 14. Formats/Latest.
    if (auto bytes = file.read_stream("Formats/Latest"))
        d.formats_latest_integrity = compression::diagnose_formats_latest_integrity(*bytes);

    // 15. Notes, in their order.
    add_notes(file, model, {mode, releases, panel_types_with_material, reported_gaps, units, walk, without_id, proxies}, d);

    // 16. Confidence.
    d.property_values = pset_property_value_count(model);
    // Takes the number of notes, so it must follow add_notes; a note pushed after this line has no
    // part in the confidence. A stated release or a title is enough for the third argument to be
    // true.
    d.confidence = export_confidence_summary(mode, d.exported, info_release.has_value() || titled, proxies, d.notes.size(),
                                             without_id);

    // 18. Coverage against the element table's declared ids.
    d.coverage = coverage_of(file, d);

    // 19. Capability gaps.
    d.capability_gaps = capability_gaps(model, exported_model_diagnostics(model), d.property_values);

    // 20. Finish.
    if (const auto room = file.room_phase_fallback())
        d.room_phase_fallback = RoomPhaseFallback{room->name ? *room->name : fmt::format("ElementId {}", room->id),
                                                  file.memoised_phase_filter()->fallback_room_count};
    // Asked for at the end, once the steps above have done their reading, so that streams and
    // budgets they ran into are covered too.
    record_unread_streams(d, file.unread_streams());
    record_work_budget_stops(d, file.budget_stops());
    d.mode = mode;
    d.version = 1;
    return {std::move(d), std::move(decisions)};
}

}  // namespace rvt::ifc
