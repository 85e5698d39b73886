/*
 * Tests whether a DXF object name belongs to the dynamic-block family, and maps the family's
 * entities from DXF name to sub-kind and from sub-kind to class name. Two constant tables hold all
 * the data: the first is only searched for membership, while in the second the row position is
 * itself the sub-kind. Only the incoming name is upper-cased before the comparison, so DXF names
 * in the tables have to be written in upper case.
 */
#include "plotwerk/objects/dynamic_block_names.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "support/text.hpp"

namespace plotwerk::objects {

namespace {

// The search is linear and reports only found or not found, so the order of the entries has no
// effect.
constexpr std::string_view kObjectNames[] = {
    "BLOCKXYGRIP",
    "BLOCKFLIPGRIP",
    "BLOCKPOLARGRIP",
    "BLOCKFLIPACTION",
    "BLOCKLINEARGRIP",
    "BLOCKLOOKUPGRIP",
    "BLOCKMOVEACTION",
    "BLOCKARRAYACTION",
    "BLOCKSCALEACTION",
    "BLOCKXYPARAMETER",
    "EVALUATION_GRAPH",
    "BLOCKLOOKUPACTION",
    "BLOCKROTATEACTION",
    "BLOCKROTATIONGRIP",
    "BLOCKALIGNMENTGRIP",
    "BLOCKFLIPPARAMETER",
    "BLOCKSTRETCHACTION",
    "BLOCKUSERPARAMETER",
    "BLOCKPOINTPARAMETER",
    "BLOCKPOLARPARAMETER",
    "BLOCKREPRESENTATION",
    "BLOCKVISIBILITYGRIP",
    "BLOCKLINEARPARAMETER",
    "BLOCKLOOKUPPARAMETER",
    "BLOCKPROPERTIESTABLE",
    "ACAD_EVALUATION_GRAPH",
    "DYNAMICBLOCKPROXYNODE",
    "BLOCKROTATIONPARAMETER",
    "BLOCKALIGNMENTPARAMETER",
    "BLOCKBASEPOINTPARAMETER",
    "BLOCKPOLARSTRETCHACTION",
    "BLOCKPARAMDEPENDENCYBODY",
    "BLOCKPROPERTIESTABLEGRIP",
    "ACDB_DYNAMICBLOCKPROXYNODE",
    "BLOCKGRIPLOCATIONCOMPONENT",
    "DYNAMICBLOCKPURGEPREVENTER",
    "ACDBBLOCKPARAMDEPENDENCYBODY",
    "ACDB_BLOCKREPRESENTATION_DATA",
    "BLOCKLINEARCONSTRAINTPARAMETER",
    "BLOCKRADIALCONSTRAINTPARAMETER",
    "BLOCKALIGNEDCONSTRAINTPARAMETER",
    "BLOCKANGULARCONSTRAINTPARAMETER",
    "BLOCKVERTICALCONSTRAINTPARAMETER",
    "BLOCKDIAMETRICCONSTRAINTPARAMETER",
    "BLOCKHORIZONTALCONSTRAINTPARAMETER",
    "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
};
// Stops the build when an entry is lost or added by accident; change the number together with the
// table.
static_assert(std::size(kObjectNames) == 46);

struct EntityName {
    std::string_view dxf;  // empty: none
    std::string_view class_name;
};
// Add rows only at the end: one inserted earlier would shift the sub-kinds after it and give
// stored entities another class. Today row 0 is the alignment parameter and row 14 the XY grip.
constexpr EntityName kEntities[] = {
    {"ALIGNMENTPARAMETERENTITY", "AcDbBlockAlignmentParameterEntity"},
    {"BASEPOINTPARAMETERENTITY", "AcDbBlockBasepointParameterEntity"},
    {"FLIPPARAMETERENTITY", "AcDbBlockFlipParameterEntity"},
    {"LINEARPARAMETERENTITY", "AcDbBlockLinearParameterEntity"},
    {"POINTPARAMETERENTITY", "AcDbBlockPointParameterEntity"},
    {"ROTATIONPARAMETERENTITY", "AcDbBlockRotationParameterEntity"},
    {"VISIBILITYPARAMETERENTITY", "AcDbBlockVisibilityParameterEntity"},
    {"XYPARAMETERENTITY", "AcDbBlockXYParameterEntity"},
    {"", "AcDbBlockAngularConstraintParameterEntity"},
    {"FLIPGRIPENTITY", "AcDbBlockFlipGripEntity"},
    {"LINEARGRIPENTITY", "AcDbBlockLinearGripEntity"},
    {"POLARGRIPENTITY", "AcDbBlockPolarGripEntity"},
    {"ROTATIONGRIPENTITY", "AcDbBlockRotationGripEntity"},
    {"VISIBILITYGRIPENTITY", "AcDbBlockVisibilityGripEntity"},
    {"XYGRIPENTITY", "AcDbBlockXYGripEntity"},
};
static_assert(std::size(kEntities) == 15);

}  // namespace

bool is_dynamic_block_object_name(std::string_view name) {
    // Blanks are not trimmed, so a name with a leading space is not found.
    const std::string upper = support::text::to_ascii_upper(name);
    return std::find(std::begin(kObjectNames), std::end(kObjectNames), upper) != std::end(kObjectNames);
}

std::optional<std::uint8_t> dynamic_block_entity_from_dxf_name(std::string_view name) {
    // A row without a DXF name stores an empty one, so an empty input would otherwise match that
    // row instead of giving nothing.
    if (name.empty()) return std::nullopt;
    const std::string upper = support::text::to_ascii_upper(name);
    for (std::size_t i = 0; i < std::size(kEntities); ++i)
        if (kEntities[i].dxf == upper) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

std::optional<std::string_view> dynamic_block_entity_class_name(std::uint8_t sub_kind) noexcept {
    // With 15 rows, 14 is the last sub-kind accepted and 15 gives nothing. The returned view
    // points at a string literal and stays valid.
    if (sub_kind >= std::size(kEntities)) return std::nullopt;
    return kEntities[sub_kind].class_name;
}

}  // namespace plotwerk::objects
