#pragma once
// Conversions of single exchange records into drawing entities, shared by
// the entity conversion's source files.

#include <expected>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "skelvane_dwg/exchange.hpp"
#include "skelvane_dwg/export.hpp"

namespace skelvane_dwg::export_ {

inline plotwerk::Vector3 vec(const exchange::Point3& p) noexcept { return {p[0], p[1], p[2]}; }

// A world point in the object coordinate system of a normal; unchanged when
// the normal is exactly (0, 0, 1).
plotwerk::Vector3 to_ocs(plotwerk::Vector3 p, plotwerk::Vector3 normal) noexcept;
// The angle of a direction in the object coordinate system of a normal, in
// radians.
double ocs_angle(plotwerk::Vector3 direction, plotwerk::Vector3 normal) noexcept;

// Whether a polyline's points share one elevation (within 1e-9), so that it
// becomes a light polyline rather than a 3D polyline with vertices.
bool is_planar(const exchange::Polyline& polyline) noexcept;

plotwerk::Text convert_text(const exchange::Text& text, const Names& names);
plotwerk::MText convert_mtext(const exchange::MText& text, const Names& names);
// Attributes take the insert's layer name and colour.
plotwerk::Insert convert_insert(exchange::Insert insert, const Names& names, const plotwerk::InternedName& layer,
                               plotwerk::Color color);

plotwerk::Hatch convert_hatch(const exchange::Hatch& hatch);
// Vertices and faces take the record's layer name and colour.
std::vector<plotwerk::PolyfaceMesh> convert_mesh(const exchange::Mesh& mesh, const std::string& layer,
                                                 plotwerk::Color color);
plotwerk::Dimension convert_dimension(const exchange::Dimension& dimension, const Names& names);
// Adds the image's dictionary, definition and reactor objects; the image
// carries its preset handle.
std::expected<plotwerk::RasterImage, std::string> convert_image(const exchange::Image& image,
                                                                plotwerk::CadDocument& cad, Images& images);

}  // namespace skelvane_dwg::export_
