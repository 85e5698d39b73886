// The partition curve, profile, join, parameter and material scanners over
// arbitrary bytes. The first byte picks a scanner: the low selectors run the
// per-window readers on the rest of the input; the others build a file whose
// one partition stream (and element table) is the rest, and run a scan of
// every partition with the ids the input's next bytes name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "fuzz/partition_input.hpp"
#include "rvt/elements.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/element_record_column_cuts.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/element_record_wall_joins.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_column_nodes.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_curve_fields.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_parameters.hpp"
#include "rvt/research/partition_pipe_axes.hpp"
#include "rvt/research/partition_roof_edge_slopes.hpp"
#include "rvt/research/partition_roof_slopes.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_sketch_lists.hpp"
#include "rvt/research/partition_stairs.hpp"
#include "rvt/research/partition_type_materials.hpp"
#include "rvt/research/partition_type_parameters.hpp"

namespace {

using fuzz_partitions::Bytes;
using fuzz_partitions::f64_at;
using fuzz_partitions::ids_from;
namespace research = rvt::research;

// Most ids given to these readers are small constants such as 1, 2 and 3 instead of values from
// the input, so a window has to contain those very numbers to get past an id check.
void readers(unsigned which, Bytes b) {
    namespace pba = research::partition_beam_axes;
    switch (which) {
        case 0:
            (void)research::partition_instance_transforms::first_transform(b);
            (void)pba::first_bounded_line(b);
            (void)pba::first_bounded_arc(b);
            (void)pba::first_circle(b);
            (void)pba::first_sketch_curve(b);
            // A spline found in the window is also evaluated, at a parameter made from the
            // window's own first double. That may be NaN, infinite or far outside the curve's
            // range, and point() has to cope with it.
            if (auto s = pba::first_bounded_spline(b)) (void)s->point(f64_at(b, 0));
            break;
        case 1: {
            const auto objects = research::partition_data_objects::data_objects(b);
            // The step is odd, so successive positions fall on different alignments: 0, 97 and 194
            // are 0, 1 and 2 modulo 8. It also limits the lookups, to 11 for a 1,000-byte window.
            // Positions need not lie inside any object.
            for (std::uint64_t p = 0; p < b.size(); p += 97) (void)research::partition_data_objects::owning_object(objects, p);
            (void)research::partition_data_objects::utf16_entry(b, 0);
            (void)rvt::partition_room_parameters::counted_text_at(b, 0, 256);
            break;
        }
        // Only the sketch record reader takes its ids from the window, again clamped to its
        // length. The layer list reader runs for two releases, 2016 and 2026, over the same bytes.
        case 2:
            (void)research::partition_sketch_lists::sketch_record_at(b, 0, b.size(), ids_from(b.first(std::min<std::size_t>(b.size(), 16))));
            (void)research::partition_sketch_lists::own_curve_list_32(b);
            (void)research::partition_compound_structure::layer_list_in(b, 2016, {1, 2}, {3});
            (void)research::partition_compound_structure::layer_list_in(b, 2026, {1, 2}, {3});
            (void)research::partition_compound_structure::wall_join_lists(b, 16, {1, 2, 3});
            (void)research::partition_compound_structure::wall_joined_entries(b, 2024, 5, {1, 2, 3});
            break;
        // Readers that take a range get the whole window, from 0 to its size, so the end of the
        // range is also the end of the memory they may read.
        case 3:
            (void)research::partition_roof_slopes::arrow_in(b, 0, b.size());
            (void)research::partition_roof_slopes::fascia_depth_in(b, 0, b.size());
            (void)research::partition_roof_slopes::edge_slope_32_in(b);
            (void)research::partition_roof_slopes::fascia_depth_32_in(b);
            (void)research::partition_roof_slopes::rafter_cut_32_in(b);
            (void)research::partition_materials::name_at(b, 2024);
            (void)research::partition_materials::name_32(b, 2010);
            (void)research::partition_materials::name_32(b, 2016);
            break;
        case 4: {
            namespace ptp = research::partition_type_parameters;
            // The marks are found in the same window that owned_blocks then reads; marks from
            // another window would not fit its bytes.
            const auto marks = ptp::block_marks(b);
            // These starts are fixed and not checked against the window, so in a 100-byte input
            // the last one lies past the end. They are passed by address and must outlive the
            // call.
            const std::vector<std::uint64_t> starts{16, 64, 256};
            (void)ptp::owned_blocks(b, marks, {1, 2});
            (void)ptp::bounded_value_blocks(b, {1, 2}, &starts);
            (void)ptp::owned_blocks_32(b, {1, 2});
            (void)ptp::text_at(b, 0);
            (void)research::partition_type_materials::scan_partition_with(b, {1, 2}, {3, 4}, research::partition_type_materials::layout_for(2024));
            (void)research::partition_type_materials::scan_partition_with(b, {1, 2}, {3, 4}, research::partition_type_materials::layout_for(2010));
            break;
        }
        case 5:
            // Each position has at least four bytes after it. The test adds to p because b.size()
            // - 4 would wrap around for an input under four bytes; as written, such an input skips
            // the loop. At most 64 positions are tried, each with the run reader and three
            // component kinds.
            for (std::uint64_t p = 0; p + 4 <= b.size() && p < 64; ++p) {
                (void)research::partition_stairs::run_type_at(b, p);
                for (auto kind : {research::partition_stairs::ComponentKind::Stair, research::partition_stairs::ComponentKind::Landing,
                                  research::partition_stairs::ComponentKind::Support})
                    (void)research::partition_stairs::component_type_at(b, p, kind);
            }
            (void)research::partition_id_objects::find_id_objects(b, {1, 2, 3});
            break;
        case 6: {
            // Plan geometry from the input's doubles.
            std::vector<research::element_record_plan_profiles::Line2> lines;
            // Each line takes four doubles, and the test asks for the last of them, so no line is
            // built from a partial group. An input of 100 bytes holds 12 whole doubles and gives
            // three lines. The cap of 64 lines is reached at 2,048 bytes.
            for (std::size_t k = 0; 4 * k + 3 < b.size() / 8 && lines.size() < 64; ++k)
                lines.push_back({{f64_at(b, 4 * k), f64_at(b, 4 * k + 1)}, {f64_at(b, 4 * k + 2), f64_at(b, 4 * k + 3)}});
            if (auto p = research::element_record_plan_profiles::plan_profile_from_lines(lines)) {
                // Takes the profile through its field form and back, so the field reader sees
                // well-formed fields as well. The two profiles are not compared.
                auto fields = p->fields();
                (void)research::element_record_plan_profiles::plan_profile_from_fields(fields);
                // Uses the first end of the first line, with the profile already built. front()
                // needs a non-empty list, so this relies on plan_profile_from_lines giving no
                // profile for an empty one.
                research::element_record_plan_profiles::tag_voids(*p, {{1, lines.front().first, true}}, nullptr);
            }
            // The two directions are fixed unit vectors at right angles and the last triple is
            // zero; only the three plain numbers vary with the input.
            const pba::BoundedArc arc{f64_at(b, 0), f64_at(b, 1), {1, 0, 0}, {0, 1, 0}, f64_at(b, 2), {0, 0, 0}};
            (void)research::element_record_plan_profiles::arc_points(arc);
            // Nothing sorts or checks these six doubles, so bounds may be reversed, infinite or
            // NaN. The body calls below take two more triples from doubles 6 to 11, so 96 bytes
            // are needed to fill everything from the input.
            const pba::Box box{f64_at(b, 0), f64_at(b, 1), f64_at(b, 2), f64_at(b, 3), f64_at(b, 4), f64_at(b, 5)};
            (void)pba::beam_body_in_box(box, {f64_at(b, 6), f64_at(b, 7), f64_at(b, 8)}, {f64_at(b, 9), f64_at(b, 10), f64_at(b, 11)});
            (void)research::partition_pipe_axes::pipe_body(box, {f64_at(b, 6), f64_at(b, 7), f64_at(b, 8)}, {f64_at(b, 9), f64_at(b, 10), f64_at(b, 11)});
            (void)research::partition_column_nodes::boxes(b, 0);
            (void)research::element_record_column_cuts::grid(box, {box}, 2);
            std::vector<research::partition_curve_fields::Box> boxes{box};
            std::vector<std::pair<std::uint32_t, research::partition_curve_fields::Box>> candidates{{1, box}};
            (void)research::partition_curve_fields::candidate_grid(candidates);
            break;
        }
        default: {
            // Walls from the input's doubles.
            namespace wj = research::element_record_wall_joins;
            std::vector<wj::WallLine> walls;
            // Walls are six doubles, or 48 bytes, apart. An input of 200 bytes holds 25 doubles
            // and gives four walls, as a fifth would need double 29. The cap of 16 keeps the
            // joining of walls with one another cheap.
            for (std::size_t k = 0; 6 * k + 5 < b.size() / 8 && walls.size() < 16; ++k) {
                wj::WallLine w;
                // Ids run from 0 to 4 and then repeat, so with six or more walls some share an id:
                // the walls at k = 0 and k = 5 are both 0. The small range also lets walls match
                // the partner and entry tables below.
                w.id = static_cast<std::uint32_t>(k % 5);
                w.start = {f64_at(b, 6 * k), f64_at(b, 6 * k + 1)};
                w.end = {f64_at(b, 6 * k + 2), f64_at(b, 6 * k + 3)};
                w.thickness = f64_at(b, 6 * k + 4);
                // The exterior direction is the same for every wall, whatever way its line runs,
                // so it need not be at right angles to the wall.
                w.exterior = {0, 1};
                // Two equal layers, so their sum agrees with the thickness: 0.5 gives 0.25 and
                // 0.25. A negative or NaN thickness passes into the layers as well.
                w.layers = {{w.thickness / 2, 1}, {w.thickness / 2, 2}};
                w.top = 10;
                walls.push_back(w);
            }
            // Partners are given in one direction only: 0 names 1 and 2 names 3, but not the
            // reverse, and 4 has none. With few walls the tables name ids that no wall has.
            const wj::Partners partners{{0, {1}}, {2, {3}}};
            // The entry under 1 lists 1 itself beside 2, so the join code also meets an entry that
            // refers to its own key.
            const wj::JoinedEntries entries{{1, {{0, {1, 2}}}}};
            (void)wj::butt_joins(walls, &partners, &entries);
            break;
        }
    }
}

// The default group dereferences ids.begin(), so the caller must pass at least one id, and a file
// pointer that is not null. The other groups only hand the ids on.
void scans(unsigned group, std::uint32_t release, const std::set<std::uint32_t>& ids, rvt::RevitFile* f) {
    switch (group) {
        // The layer scan gets the same ids for all three of its sets, so one id can match in any
        // of the roles.
        case 0: {
            namespace pba = research::partition_beam_axes;
            (void)research::partition_instance_transforms::scan_transforms_in_layout(*f, release, ids);
            (void)pba::scan_first_records<pba::BoundedLine>(*f, release, ids, pba::first_bounded_line, pba::Copies::Current, "bounded_line");
            (void)pba::scan_sketch_curves(*f, release, ids);
            (void)research::partition_sketch_lists::scan_sketch_curve_lists(*f, release, ids);
            (void)research::partition_compound_structure::scan_type_layers(*f, release, ids, ids, ids);
            break;
        }
        // No release check guards the scans ending in 32, so each has to cope with whatever
        // release the caller picked.
        case 1:
            (void)research::partition_compound_structure::scan_wall_join_partners(*f, release, ids, ids);
            (void)research::partition_compound_structure::scan_wall_joined_entries(*f, release, ids, ids);
            (void)research::partition_roof_slopes::scan_arrow_heights(*f, release, ids);
            (void)research::partition_roof_slopes::scan_fascia_depths(*f, release, ids);
            (void)research::partition_roof_slopes::scan_edge_slopes_32(*f, release, ids);
            (void)research::partition_roof_slopes::scan_fascia_depths_32(*f, release, ids);
            (void)research::partition_roof_slopes::scan_rafter_cuts_32(*f, release, ids);
            (void)research::partition_sketch_lists::scan_own_curve_lists_32(*f, release, ids);
            (void)rvt::partition_room_parameters::scan_room_parameter_entries(*f, release, ids);
            break;
        // The scans by id come first; the type material scans after them take only the file and
        // the release, so they do not depend on the ids drawn from the input.
        case 2:
            (void)research::partition_materials::scan_materials_32(*f, release, ids);
            (void)research::partition_materials::scan_material_names(*f, release, ids);
            (void)research::partition_materials::scan_material_appearances(*f, release, ids);
            (void)research::partition_materials::scan_category_material(*f, release, -2000032);
            (void)research::partition_type_materials::type_material_names(*f, release);
            (void)research::partition_type_materials::type_material_names_32(*f, release);
            (void)research::partition_type_materials::unset_material_types(*f, release);
            break;
        default: {
            namespace ptp = research::partition_type_parameters;
            (void)ptp::type_lengths_at(*f, ids, ids, {-1001301, -1001300}, true, release < 2024);
            (void)ptp::type_named_lengths_at(*f, release, ids, true);
            (void)ptp::type_text_parameters(*f, release);
            (void)research::partition_parameters::scan_parameter_entries(*f, release, ids, {{-1001405, research::partition_parameters::EntryKind::Text},
                                                                                           {-1002000, research::partition_parameters::EntryKind::Number}});
            (void)research::partition_parameters::find_parameter_definitions(*f, release);
            (void)research::partition_stairs::scan_run_types(*f, ids);
            (void)research::partition_column_nodes::column_nodes(*f, {{*ids.begin(), {0, 0, 0, 1, 1, 1}}});
            // One hand-made element stands for a decoded floor. The layer step below receives a
            // pointer into this vector, so it must not grow or be destroyed before that call.
            std::vector<rvt::DecodedElement> elements(1);
            elements[0].class_name = "Floor";
            // The type id goes into the upper 32 bits of the reference: id 5 becomes 5 << 32, or
            // 21,474,836,480. It is widened to 64 bits first, because shifting a 32-bit value by
            // 32 is undefined.
            elements[0].fields.emplace_back("m_type_id", rvt::InstanceField::reference(std::uint64_t{*ids.begin()} << 32));
            research::partition_schema_mvp::layers::attach_slab_layers(*f, release, {&elements[0]});
            // A single pipe with id 1 and ends at (0, 0, 0) and (1, 1, 1), filed under a stream
            // name. None of it comes from the input; only the file and the release vary.
            research::partition_pipe_axes::PipeEnds pipes{{"Partitions/1", {{1, {0, 0, 0}, {1, 1, 1}}}}};
            (void)research::partition_pipe_axes::scan_pipe_end_keys(*f, release, pipes);
            break;
        }
    }
}

}  // namespace

// Uses the same dispatch as the record target, with this file's own callbacks. Both must keep the
// parameter lists dispatch expects, and a new case is reached only if dispatch can pass its
// number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_partitions::dispatch(data, size, readers, scans);
}
