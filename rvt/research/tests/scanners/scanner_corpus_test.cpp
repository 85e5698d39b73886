// The partition scanners over the real Revit files of the shared corpus:
// every scan runs to its end on every file, and what they find is printed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_parameters.hpp"
#include "rvt/research/partition_roof_slopes.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_sketch_lists.hpp"
#include "rvt/research/partition_stairs.hpp"
#include "rvt/research/partition_type_materials.hpp"
#include "rvt/research/partition_type_parameters.hpp"

namespace {

namespace research = rvt::research;
namespace pba = research::partition_beam_axes;

// Directory iteration has no fixed order, so the paths are sorted to keep the printed lines in the
// same order from run to run. An empty corpus setting, or a directory without an rvt folder, gives
// an empty list, which the test turns into a skip.
std::vector<std::filesystem::path> corpus_files() {
    const std::string dir = SKELVANE_CORPUS_DIR;
    std::vector<std::filesystem::path> paths;
    if (!dir.empty() && std::filesystem::exists(dir + "/rvt"))
        for (auto& e : std::filesystem::directory_iterator(dir + "/rvt")) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Joins the first n entries in the map's own order. Each entry brings its own leading space, so
// the text can follow a colon directly and is empty for an empty map. String values are appended
// after the id; for other value types only the id is shown.
template <typename Map>
std::string some(const Map& m, std::size_t n = 3) {
    std::string out;
    for (const auto& [id, v] : m) {
        // The comparison uses the value before the decrement: with n = 3 the entries see 3, 2 and
        // 1, and the fourth sees 0 and ends the loop.
        if (n-- == 0) break;
        out += ' ';
        out += std::to_string(id);
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
            out += '=';
            out += v;
        }
    }
    return out;
}

TEST(ScannerCorpus, EveryScanRunsOnEveryFile) {
    const auto paths = corpus_files();
    if (paths.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : paths) {
        // The trace puts the file name into each failure message. It matters because a failed
        // ASSERT leaves the whole test, so the files sorted after that one are not scanned.
        SCOPED_TRACE(path.filename().string());
        auto opened = rvt::RevitFile::open_with_limits(path, {});
        ASSERT_TRUE(opened) << opened.error().text();
        auto& f = *opened;
        // The store for value sources has to exist before the first scan runs, because the check
        // after the printout looks up the ids of the transforms in it.
        f.value_sources().emplace();
        const auto layout = f.layout_release();
        ASSERT_TRUE(layout) << layout.error().text();
        const std::uint32_t release = *layout;
        const auto records = rvt::elem_table::parse_records(f);
        ASSERT_TRUE(records);
        const auto declared = rvt::elem_table::declared_ids(*records);

        const auto transforms = research::partition_instance_transforms::scan_transforms_in_layout(f, release, declared);
        // One generic scan serves four kinds of curve: the function passed in reads the shape from
        // a record, and the Copies value sets how several copies of one element are treated.
        // Circles come back in the same type as arcs.
        const auto lines = pba::scan_first_records<pba::BoundedLine>(f, release, declared, pba::first_bounded_line, pba::Copies::Agreeing, "bounded_line");
        const auto arcs = pba::scan_first_records<pba::BoundedArc>(f, release, declared, pba::first_bounded_arc, pba::Copies::Agreeing, "bounded_arc");
        const auto circles = pba::scan_first_records<pba::BoundedArc>(f, release, declared, pba::first_circle, pba::Copies::Current, "sketch_circle");
        const auto splines = pba::scan_first_records<pba::BoundedSpline>(f, release, declared, pba::first_bounded_spline, pba::Copies::Current, "sketch_spline");
        // The sketch scan takes the ids of the lines and arcs found above, so it has to run after
        // both. An id found as a line and as an arc is held once; circles and splines are not
        // passed on.
        std::set<std::uint32_t> curve_ids;
        for (const auto& [id, l] : *lines) curve_ids.insert(id);
        for (const auto& [id, a] : *arcs) curve_ids.insert(id);
        const auto sketches = research::partition_sketch_lists::scan_sketch_curve_lists(f, release, curve_ids);
        const auto materials = research::partition_schema_mvp::layers::materials_and_names(f, release, declared);
        // The layer scan below takes the material ids from this result, so the test stops here
        // when there is none.
        ASSERT_TRUE(materials);
        const auto layers = research::partition_compound_structure::scan_type_layers(f, release, declared, materials->ids, declared);
        const auto appearances = research::partition_materials::scan_material_appearances(f, release, declared);
        const auto rooms = rvt::partition_room_parameters::scan_room_parameter_entries(f, release, declared);
        const auto partners = research::partition_compound_structure::scan_wall_join_partners(f, release, declared, declared);
        const auto runs = research::partition_stairs::scan_run_types(f, declared);
        // 2024 itself takes the first reader and 2023 the second. Both must return the same type
        // for the conditional to compile.
        const auto type_names = release >= 2024 ? research::partition_type_materials::type_material_names(f, release)
                                                : research::partition_type_materials::type_material_names_32(f, release);
        const auto texts = research::partition_type_parameters::type_text_parameters(f, release);
        const auto definitions = research::partition_parameters::find_parameter_definitions(f, release);
        const auto arrows = research::partition_roof_slopes::scan_arrow_heights(f, release, declared);
        std::size_t objects = 0;
        // A partition whose object list cannot be had adds nothing to the sum and does not fail
        // the test.
        for (const auto& name : f.partition_stream_names())
            if (auto list = research::partition_data_objects::memoised_partition_data_objects(f, name)) objects += (*list)->size();
        std::string categories;
        // The numbers are Revit's built-in category ids, which are negative. Only the first pair
        // spells out its type; the other braces are converted to it. A category for which no
        // material is found is left out of the printed text.
        for (const auto& [name, category] : {std::pair{"floor", -2000032}, {"roof", -2000035}, {"ceiling", -2000038}, {"wall", -2000011}})
            if (const auto m = research::partition_materials::scan_category_material(f, release, category))
                categories += std::string(" ") + name + "=" + std::to_string(*m);
        std::size_t layered = 0, layer_count = 0;
        for (const auto& [id, list] : *layers) {
            ++layered;
            layer_count += list.size();
        }
        // The arguments must keep the order and the types of the format, with size_t for each %zu;
        // the conditional on partners therefore widens its 0u. The strings behind the c_str()
        // calls are temporaries, which live until the whole printf expression has ended.
        std::printf("%s (%u): %zu declared, %zu transforms, %zu lines, %zu arcs, %zu circles, %zu splines, %zu sketch lists, "
                    "%zu materials (%zu named:%s), %zu appearances, categories:%s, %zu layered types (%zu layers), %zu rooms:%s, "
                    "%zu join partners, %zu run types, %zu types with materials, %zu types with texts, %zu parameter definitions, "
                    "%zu slope arrows, %zu data objects\n",
                    path.filename().string().c_str(), release, declared.size(), transforms->size(), lines->size(), arcs->size(),
                    circles->size(), splines->size(), sketches.size(), materials->ids.size(), materials->names.size(),
                    some(materials->names).c_str(), appearances.size(), categories.c_str(), layered, layer_count, rooms.size(),
                    [&] {
                        std::string r;
                        std::size_t n = 3;
                        for (const auto& [id, e] : rooms)
                            if (n-- > 0) r += " " + e.number + "/" + e.name;
                        return r;
                    }().c_str(),
                    partners ? partners->size() : 0u, runs->size(), type_names.size(), texts.size(), definitions.size(), arrows->size(), objects);
        // Every value came with its source.
        for (const auto& [id, t] : *transforms) EXPECT_TRUE(f.value_sources()->contains(id));
        // A type without layers must be missing from the map, not present with an empty list. A
        // width is either exactly 0 or from 0.001 up to but not including 10, so a NaN or a double
        // taken from a wrong offset is likely to be caught here.
        for (const auto& [id, list] : *layers) {
            EXPECT_FALSE(list.empty());
            for (const auto& l : list) EXPECT_TRUE(l.width == 0 || (l.width >= 0.001 && l.width < 10));
        }
    }
}

}  // namespace
