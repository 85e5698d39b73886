/*
 * Walks the records of the requested types and maps each duct type to the shape that the class
 * name of its only sweep-profile object stands for.
 */
#include "rvt/research/native_duct_shapes.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace rvt::research::native_duct_shapes {

namespace {

std::optional<DuctShape> profile_shape(std::string_view cls) {
    static constexpr std::array<std::pair<std::string_view, DuctShape>, 3> kProfiles{{
        {"AbsSysRectSweepProfile", DuctShape::Rectangular},
        {"AbsSysCircSweepProfile", DuctShape::Round},
        {"AbsSysOvalSweepProfile", DuctShape::Oval},
    }};
    for (const auto& [name, shape] : kProfiles)
        if (cls == name) return shape;
    return std::nullopt;
}

}  // namespace

std::expected<std::map<std::uint64_t, DuctShape>, rvt::error::Error> duct_type_shapes(RevitFile& file,
                                                                                      const native_graph_reads::Ids& types,
                                                                                      const native_graph_reads::RecordWalk& walk) {
    std::map<std::uint64_t, DuctShape> out;
    auto walked = walk(file, native_graph_reads::walk_options(types, {2015, 2027}), [&](native_graph_reads::Record r) {
        // A record without a completely decoded graph is passed over, since a profile object could
        // be missing from it.
        if (r.class_name != "AbsDuctType" || !r.graph) return;
        std::optional<DuctShape> shape;
        for (const auto& o : r.graph->objects) {
            const auto found = profile_shape(o.class_name);
            if (!found) continue;
            // Returns from the visitor only, so the walk goes on with the next record. Two
            // profiles of the same shape also count as undecided.
            if (shape) return;  // a second profile object leaves the shape undecided
            shape = found;
        }
        if (shape) out.insert_or_assign(r.element_id, *shape);
    });
    // A failed walk discards the shapes gathered so far.
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_duct_shapes
