// Paper-space layouts with their page setup, entities and viewports, and
// the drawing extents.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "skelvane_dwg/export_steps.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::CadDocument;

// The layout whose name equals `name` with ASCII letters folded.
const plotwerk::Layout* find_layout_folded(const plotwerk::CadDocument& cad, std::string_view name) {
    for (const auto& [handle, object] : cad.objects)
        if (const auto* layout = object.get_if<plotwerk::Layout>();
            layout && support::text::equals_ignore_ascii_case(layout->name, name))
            return layout;
    return nullptr;
}

// The layout of exactly that name.
plotwerk::Layout* find_layout_mut(plotwerk::CadDocument& cad, std::string_view name) {
    for (auto& [handle, object] : cad.objects)
        if (auto* layout = object.get_if_mut<plotwerk::Layout>(); layout && layout->name == name) return layout;
    return nullptr;
}

// Names the sheet after an ISO size when both sides are within half a millimetre of it, in either
// orientation. The printed numbers keep the given order: 420 by 297 gives
// "ISO_A3_(420.00_x_297.00_MM)", while 300 by 300 gives a "Custom_" name.
std::string paper_size_name(double width, double height) {
    struct Iso {
        const char* name;
        double short_side, long_side;
    };
    static constexpr Iso sizes[] = {
        {"A0", 841, 1189}, {"A1", 594, 841}, {"A2", 420, 594}, {"A3", 297, 420}, {"A4", 210, 297},
    };
    const double s = std::min(width, height), l = std::max(width, height);
    for (const auto& iso : sizes)
        if (std::fabs(iso.short_side - s) < 0.5 && std::fabs(iso.long_side - l) < 0.5)
            return fmt::format("ISO_{}_({:.2f}_x_{:.2f}_MM)", iso.name, width, height);
    return fmt::format("Custom_({:.2f}_x_{:.2f}_MM)", width, height);
}

// Limits and extents both cover the full sheet with its corner at the origin, so they have to
// change together with the paper size.
void set_page(plotwerk::Layout& layout, double width, double height) {
    layout.printer_name = "none_device";
    layout.paper_size_name = paper_size_name(width, height);
    layout.paper.paper_width = width;
    layout.paper.paper_height = height;
    layout.paper_units = 1;
    layout.plot_rotation = 0;
    layout.limits_min = {0, 0};
    layout.limits_max = {width, height};
    layout.extents_min = {0, 0, 0};
    layout.extents_max = {width, height, 0};
}

std::expected<void, std::string> add_defpoints(CadDocument& cad) {
    plotwerk::Layer layer = plotwerk::Layer::make("Defpoints");
    layer.color = plotwerk::Color::index(7);
    layer.line_type = "Continuous";
    layer.line_weight = plotwerk::LineWeight::default_weight();
    // Whatever lies on this layer shows on screen but is not plotted, which is how add_viewports
    // hides the border of a frameless viewport.
    layer.plotting = false;
    auto h = cad.allocate_handle();
    if (!h) return fail("cannot add the layer Defpoints: {}", h.error().to_string());
    layer.handle = *h;
    if (auto r = cad.layers.add(std::move(layer)); !r)
        return fail("cannot add the layer Defpoints: {}", r.error().to_string());
    return {};
}

// Expects the layout to exist, and the layer Defpoints too if a viewport has no frame; add_layouts
// sees to both beforehand. The first failure ends the loop, leaving the viewports already added in
// place.
std::expected<void, std::string> add_viewports(CadDocument& cad, const Names& names, const std::string& layout,
                                               const std::vector<exchange::Viewport>& viewports) {
    for (std::size_t k = 0; k < viewports.size(); ++k) {
        const auto& ex = viewports[k];
        plotwerk::Viewport vp = plotwerk::Viewport::make();
        // Numbering starts at 2, leaving 1 free, and stops at 32767, the largest value the 16-bit
        // field holds: the first viewport gets 2, the third gets 4.
        vp.viewport_id = static_cast<std::int16_t>(std::min<std::size_t>(k + 2, 32767));
        vp.center = {ex.center[0], ex.center[1], 0};
        vp.width = ex.width;
        vp.height = ex.height;
        vp.view_target = {ex.target[0], ex.target[1], ex.target[2]};
        vp.view_direction = {0, 0, 1};
        // The ratio of height to view_height sets the scale: a viewport 100 high showing 5000
        // units draws at 1:50.
        vp.view_height = ex.view_height;
        vp.twist_angle = ex.twist * kDegrees;
        for (std::size_t index : ex.frozen) {
            // Frozen layers come as indices into names.layers; an index out of range or a name
            // without a layer in the drawing is skipped rather than treated as an error.
            if (index >= names.layers.size()) continue;
            if (const plotwerk::Layer* l = cad.layers.get(names.layers[index])) vp.frozen_layers.push_back(l->handle);
        }
        vp.common.layer = plotwerk::InternedName(ex.frame ? "0" : "Defpoints");
        if (auto r = cad.add_entity_to_layout(std::move(vp), layout); !r)
            return fail("cannot add a viewport to \"{}\": {}", layout, r.error().to_string());
    }
    return {};
}

}  // namespace

// Handles each layout in a fixed order: find or create it, set the page, make sure of the helper
// layer, then add entities and viewports. An error returns at once and does not undo what was
// already added.
std::expected<void, std::string> add_layouts(CadDocument& cad, const Names& names, Images& images,
                                             std::vector<exchange::Layout> layouts) {
    for (auto& ex : layouts) {
        std::string name;
        if (const plotwerk::Layout* found = find_layout_folded(cad, ex.name)) {
            // The drawing's own spelling is used from here on because the later lookup is exact: a
            // source layout "LAYOUT1" that matches "Layout1" must go on as "Layout1".
            name = found->name;
        } else {
            if (auto r = cad.add_layout(ex.name); !r)
                return fail("cannot add the layout \"{}\": {}", ex.name, r.error().to_string());
            name = ex.name;
        }
        if (plotwerk::Layout* layout = find_layout_mut(cad, name)) set_page(*layout, ex.paper[0], ex.paper[1]);

        const bool frameless = std::any_of(ex.viewports.begin(), ex.viewports.end(),
                                           [](const exchange::Viewport& v) { return !v.frame; });
        // The check keeps the layer from being added twice, whether it came with the source's
        // tables or from an earlier layout.
        if (frameless && !cad.layers.get("Defpoints"))
            if (auto r = add_defpoints(cad); !r) return r;

        for (auto& e : ex.entities)
            if (auto r = add_entity(cad, names, images, std::move(e), false, std::string_view(name)); !r) return r;
        if (auto r = add_viewports(cad, names, name, ex.viewports); !r) return r;
    }
    return {};
}

void frame(CadDocument& cad, const Box& box) {
    // Without a box, the header extents and the view stay as they were.
    if (!box.present) return;
    cad.header.extmin = box.min;
    cad.header.extmax = box.max;
    const double width = box.max.x - box.min.x, height = box.max.y - box.min.y;
    const double larger = std::max(width, height);
    for (auto& vp : cad.vports) {
        // Several entries may bear this name; each of them gets the same view.
        if (!support::text::equals_ignore_ascii_case(vp.name, "*ACTIVE")) continue;
        vp.view_center = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
        vp.view_direction = {0, 0, 1};
        vp.view_target = {0, 0, 0};
        // The larger side plus a tenth is used as the height, so a wide box also fits in a window
        // at least as wide as it is high. A box from (0,0) to (200,50) gives centre (100,25) and
        // height 220; a box with no width or height falls back to 10.
        vp.view_height = larger > 0 ? 1.1 * larger : 10;
    }
}

}  // namespace skelvane_dwg::export_
