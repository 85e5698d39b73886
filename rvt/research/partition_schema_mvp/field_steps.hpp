#pragma once
// The fields the recovery driver writes itself between the steps of the
// other recoveries: schema class names, type and family names, type text
// parameters, roof and slab marks, type materials and column joins; and the
// curtain panels it removes or renames.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "rvt/formats.hpp"
#include "rvt/memo_store.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"

namespace rvt::research::partition_schema_mvp::field_steps {

// m_revit_class from the first m_class_tag below 65,536 whose position in
// the tag-ordered table holds that tag.
void attach_schema_class_names(const formats::SchemaClasses& schema, Lists lists);
// m_type_id, m_type_name and m_family_name from the element names, the type
// resolved among the element's record references.
void attach_type_and_family_names(RevitFile& file, const partition_names::ElementNames& names, Lists lists);
// "m_type_parameter:" + name for each text parameter of the element's type,
// in byte order of the names.
void attach_type_text_parameters(const std::map<std::uint32_t, std::map<std::string, std::string>>& parameters,
                                 Lists lists);
// m_sloped_floor_quantities on the slabs whose fields hold a top plane.
void attach_sloped_floor_quantities(const RecoverySteps& steps, Lists lists);
// m_roof_cuts_wall_tops on every roof.
void attach_roof_wall_top_cuts(Lists lists);
// Removes the curtain panels of the family "Empty System Panel".
void without_empty_system_panels(ElementList& instances);
// Curtain panels that are walls take the class "CurtainPanelWall".
void mark_curtain_panel_walls(ElementList& instances);

// The elements that have no m_type_name field, list by list.
std::vector<DecodedElement*> without_type_name(Lists lists);

// Type materials: names of the element's type, and per-instance names for
// the types whose material is read per instance. The doors and windows whose
// type was not read (nothing tells whether it draws geometry) are noted.
inline constexpr NoteKey<std::set<std::uint32_t>> kUnreadTypeDoorsWindows;
void attach_type_materials(const RecoverySteps& steps, StepContext& context, Lists lists, ElementList& doors,
                           ElementList& windows, ElementList& columns, ElementList& instances);
// The ids of the columns among the lists.
std::set<std::uint64_t> column_ids(std::initializer_list<const ElementList*> lists);
// The materials of types whose material is not set.
void attach_unset_type_materials(const RecoverySteps& steps, StepContext& context, Lists lists, const ColumnJoins* joins,
                                 ElementList& columns, ElementList& walls, ElementList& instances);
// m_column_unjoined (and, for 2024, m_column_hollow_quantities), then the
// release and the cut and clean partners of each column.
void attach_column_join_fields(const ColumnJoins& joins, std::uint32_t release, ElementList& columns,
                               ElementList& instances);

}  // namespace rvt::research::partition_schema_mvp::field_steps
