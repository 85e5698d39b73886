#pragma once
// Steps of the drawing builder that live in their own source files.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "skelvane_dwg/exchange.hpp"
#include "skelvane_dwg/export.hpp"

namespace skelvane_dwg::export_ {

template <typename... Args>
std::unexpected<std::string> fail(fmt::format_string<Args...> format, Args&&... args) {
    return std::unexpected(fmt::format(format, std::forward<Args>(args)...));
}

// Linetypes, text styles, layers and the current layer; fills the layer,
// linetype and text style names.
std::expected<void, std::string> add_tables(const exchange::Document& doc, plotwerk::CadDocument& cad, Names& names);

// Dimension styles, after the block records (a style names its arrowhead
// block); fills the dimension style names.
std::expected<void, std::string> add_dimension_styles(const exchange::Document& doc, plotwerk::CadDocument& cad,
                                                      Names& names);

// The paper-space layouts with their page setup, entities and viewports.
std::expected<void, std::string> add_layouts(plotwerk::CadDocument& cad, const Names& names, Images& images,
                                             std::vector<exchange::Layout> layouts);

// Sets the extents to the model-space box and zooms the active viewport.
void frame(plotwerk::CadDocument& cad, const Box& box);

}  // namespace skelvane_dwg::export_
