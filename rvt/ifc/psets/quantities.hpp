#pragma once
// Base quantities ("Qto_" sets) and the common properties that go with them
// for walls, curtain walls, columns, beams, slabs, ceilings, doors, windows,
// stairs and railings, built from the element's record box, body shape and
// instance fields. Values keep the units of the fields (feet, square and
// cubic feet, radians); the writer converts. The builders never fail and never change the element: a value
// they cannot trust is left out.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/psets/element_sets.hpp"

namespace rvt::ifc::export_content {

// The element's record box: its plan extents and height (feet), its plan or
// section profile and the further profiles of a multi-piece outline.
struct RecordBox {
    std::optional<entities::ProfileDef> profile;
    double extent_x = 0.0, extent_y = 0.0, extent_z = 0.0;
    std::vector<entities::ProfileDef> pieces;
};
// The box the element record stores ("m_bboxWidth", "m_bboxDepth",
// "m_bboxHeight"), with the profile and pieces the mapping drew from it.
std::optional<RecordBox> record_box_from_fields(mapping::Fields fields, std::optional<entities::ProfileDef> profile,
                                                std::vector<entities::ProfileDef> pieces);

// Signed area and length of a curve of lines and three-point arcs; none
// when a segment names a missing point or an arc's points lie on a line.
std::optional<std::pair<double, double>> curve_area_length(const entities::IndexedCurve& curve);
// The area of a rectangle, closed polyline or polyline with its voids taken
// off; none for any other kind, and none unless positive and finite.
std::optional<double> profile_area(const entities::ProfileDef& profile);
// The same of a record box's profile, or without one of its x by y extent.
std::optional<double> profile_area(const RecordBox& box);
// The area of the outer ring of a polyline with voids (voids ignored), and
// the perimeter of a closed polyline whose corners are all square (more than
// three of them); nothing unless positive and finite.
std::optional<double> profile_outline_area(const entities::ProfileDef& profile);
std::optional<double> profile_outline_length(const entities::ProfileDef& profile);

std::optional<std::vector<entities::Property>> prism_quantities(const RecordBox& box, double width);

void add_wall_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
void add_wall_height(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box);
void add_wall_areas_and_volumes(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                                const entities::PropertySet* geometry_set);
void add_curtain_wall_length(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
void add_extend_to_structure(SetList& sets, std::string_view ifc_class, const DecodedElement& e);

void add_body_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                         const entities::SolidShape* body);
void add_tube_beam_quantities(SetList& sets, std::string_view ifc_class, const entities::SolidShape* body);

void add_slab_pitch(SetList& sets, double angle);
void add_slab_gross_area(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                         bool allow, bool shape_edit);
void add_ceiling_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                            bool no_body_shape);
void add_covering_finish(SetList& sets, std::string_view ifc_class, const DecodedElement& e);

// Doors and windows, stairs, stair flights and railings, from the drawn
// symbol sizes and the stair and railing values the recovery read.
void add_door_window_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
void add_stair_flight_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
// "Pset_StairFlightCommon" of a stair run or "Pset_StairCommon" of a stair;
// none without a value. Written as a set of its own, not merged.
std::optional<entities::PropertySet> stair_property_set(const DecodedElement& e);
void add_railing_height(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
void add_railing_length(SetList& sets, std::string_view ifc_class, const DecodedElement& e);

// Beams: the length along the recovered axis or the location line, and the
// span, slope and roll that follow from it.
void add_beam_length(SetList& sets, std::string_view ifc_class, const entities::PropertySet* geometry_set,
                     const DecodedElement& e);
// Adds one property to the element's "Pset_BeamCommon".
void add_beam_common(SetList& sets, entities::Property property);
void add_beam_span(SetList& sets, std::string_view ifc_class);
void add_beam_slope(SetList& sets, std::string_view ifc_class, const DecodedElement& e);
void add_beam_roll(SetList& sets, std::string_view ifc_class, const DecodedElement& e);

}  // namespace rvt::ifc::export_content
