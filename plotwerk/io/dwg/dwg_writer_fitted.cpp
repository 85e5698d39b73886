// Values a DWG file holds only as the nearest of a few it can name: line
// weights by an index into the standard widths, plot views by their view.
// Said in one line each, so that nothing changes unsaid.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"
#include "plotwerk/reference_blocks.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_writer {

namespace {

// The listed pairs of one line; past them the line ends with "…".
constexpr std::size_t kListedWeights = 20;

std::string weight_text(LineWeight w) {
    switch (w.kind()) {
    case LineWeight::Kind::ByLayer: return "ByLayer";
    case LineWeight::Kind::ByBlock: return "ByBlock";
    case LineWeight::Kind::Default: return "Default";
    case LineWeight::Kind::Value: break;
    }
    return std::to_string(w.width());
}

// The weights met that a DWG file does not hold, each kind of change once
// in the order met, and how many there were.
class MovedWeights {
public:
    void take(LineWeight w) {
        const LineWeight held = w.nearest_standard();
        if (held == w) return;
        ++count_;
        const std::pair<LineWeight, LineWeight> moved{w, held};
        for (const auto& m : moved_)
            if (m == moved) return;
        if (moved_.size() <= kListedWeights) moved_.push_back(moved);
    }
    void say(NotificationCollection& notes) const {
        if (count_ == 0) return;
        std::string listed;
        for (std::size_t i = 0; i < moved_.size(); ++i) {
            if (i == kListedWeights) {
                listed += ", …";
                break;
            }
            listed += fmt::format("{}{} as {}", i == 0 ? "" : ", ", weight_text(moved_[i].first),
                                  weight_text(moved_[i].second));
        }
        notes.notify_summary(count_ == 1
                                 ? fmt::format("Wrote a line weight that no DWG file holds as the nearest one that "
                                               "does: {}",
                                               listed)
                                 : fmt::format("Wrote {} line weights that no DWG file holds as the nearest ones that "
                                               "do: {}",
                                               count_, listed));
    }

private:
    std::uint64_t count_ = 0;
    std::vector<std::pair<LineWeight, LineWeight>> moved_;
};

}  // namespace

void say_line_weights_fitted(const CadDocument& doc, bool entities, NotificationCollection* notes) {
    if (!notes) return;
    MovedWeights moved;
    moved.take(LineWeight::from_dxf(doc.header.celweight));
    for (const Layer& layer : doc.layers) moved.take(layer.line_weight);
    if (entities) {
        // What a reference's block lists is not written.
        const absl::flat_hash_set<const EntityType*> referenced = reference_block_entities(doc);
        for (const SharedEntity& e : doc.entities)
            if (!is_block_marker(*e) && !referenced.contains(e.get()))
                for_each_line_weight(*e, [&](LineWeight w) { moved.take(w); });
    }
    moved.say(*notes);
}

void say_plot_views_unnamed(const CadDocument& doc, NotificationCollection* notes) {
    if (!notes || doc.version < DxfVersion::AC1018) return;
    // By handle: the objects' own order need not be.
    std::vector<std::pair<Handle, std::string>> found;
    auto take = [&](std::string_view kind, Handle h, const std::string& name, Handle view) {
        if (name.empty() || doc.views.get(name) || (!view.is_null() && doc.views.with_handle(view))) return;
        found.emplace_back(h, fmt::format("{} {:X} {}", kind, h.value, support::text::quoted(name)));
    };
    for (const auto& [h, o] : doc.objects) {
        if (const Layout* l = o.get_if<Layout>()) take("LAYOUT", h, l->plot_view_name, l->paper.plot_view_handle);
        else if (const PlotSettings* p = o.get_if<PlotSettings>())
            take("PLOTSETTINGS", h, p->plot_view_name, p->paper.plot_view_handle);
    }
    if (found.empty()) return;
    std::sort(found.begin(), found.end());
    std::vector<std::string> unnamed;
    for (auto& [h, text] : found) unnamed.push_back(std::move(text));
    notes->notify_summary(fmt::format("Plot views that name no view of the drawing are left unset, as a DWG file names "
                                      "a plot view by its view: {}",
                                      fmt::join(unnamed, ", ")));
}

}  // namespace plotwerk::io::dwg::dwg_writer
