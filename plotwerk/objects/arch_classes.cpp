/*
 * Answers both public lookups from one constant table, searched row by row through a shared
 * helper. The name is brought to the table's spelling first, and a name without a row gives an
 * empty result, not ArchKind::Other.
 */
#include "plotwerk/objects/arch_classes.hpp"

#include <iterator>
#include <string>

#include "support/text.hpp"

namespace plotwerk::classes::arch {

namespace {

// The views refer to string literals, so a class name handed out stays valid after the lookup's
// temporary key is gone.
struct ArchClass {
    std::string_view dxf_name;
    std::string_view class_name;
    ArchKind kind;
};

using K = ArchKind;
// DXF names must be in upper case here, since the key is upper-cased before the comparison and a
// lower-case letter in a row would never match. A kind does not lead back to one name: the 2D and
// 3D layout grids share LayoutGrid.
constexpr ArchClass kClasses[] = {
    {"AEC_WALL", "AecDbWall", K::Wall},
    {"AEC_DOOR", "AecDbDoor", K::Door},
    {"AEC_WINDOW", "AecDbWindow", K::Window},
    {"AEC_OPENING", "AecDbOpening", K::Opening},
    {"AEC_STAIR", "AecDbStair", K::Stair},
    {"AEC_RAILING", "AecDbRailing", K::Railing},
    {"AEC_SLAB", "AecDbSlab", K::Slab},
    {"AEC_ROOFSLAB", "AecDbRoofSlab", K::RoofSlab},
    {"AEC_ROOF", "AecDbRoof", K::Roof},
    {"AEC_SPACE", "AecDbSpace", K::Space},
    {"AEC_CURTAIN_WALL_LAYOUT", "AecDbCurtainWallLayout", K::CurtainWallLayout},
    {"AEC_CURTAIN_WALL_UNIT", "AecDbCurtainWallUnit", K::CurtainWallUnit},
    {"AEC_WINDOW_ASSEMBLY", "AecDbWindowAssembly", K::WindowAssembly},
    {"AEC_COLUMN_GRID", "AecDbColumnGrid", K::ColumnGrid},
    {"AEC_CEILING_GRID", "AecDbCeilingGrid", K::CeilingGrid},
    {"AEC_POLYGON", "AecDbPolygon", K::Polygon},
    {"AEC_MASS_ELEM", "AecDbMassElem", K::MassElem},
    {"AEC_MASS_GROUP", "AecDbMassGroup", K::MassGroup},
    {"AEC_MVBLOCK_REF", "AecDbMvBlockRef", K::MvBlockRef},
    {"AEC_MASKBLOCK_REF", "AecDbMaskBlockRef", K::MaskBlockRef},
    {"AEC_2D_SECTION", "AecDb2dSection", K::Section2d},
    {"AEC_BDG_SECTIONLINE", "AecDbBdgSectionLine", K::BdgSectionLine},
    {"AEC_BDG_ELEVLINE", "AecDbBdgElevLine", K::BdgElevLine},
    {"AEC_DIMENSION_GROUP", "AecDbDimensionGroup", K::DimensionGroup},
    {"AEC_SCHEDULE_TABLE", "AecDbScheduleTable", K::ScheduleTable},
    {"AEC_LAYOUT_CURVE", "AecDbLayoutCurve", K::LayoutCurve},
    {"AEC_LAYOUT_GRID2D", "AecDbLayoutGrid2d", K::LayoutGrid},
    {"AEC_LAYOUT_GRID3D", "AecDbLayoutGrid3d", K::LayoutGrid},
    {"AEC_ZONE", "AecDbZone", K::Zone},
    {"AEC_AREA", "AecDbArea", K::Area},
    {"AEC_AREAGROUP", "AecDbAreaGroup", K::AreaGroup},
    {"AEC_CAMERA", "AecDbCamera", K::Camera},
    {"AEC_SLICE", "AecDbSlice", K::Slice},
    {"AEC_ENT_REF", "AecDbEntRef", K::EntRef},
    {"AEC_POINT", "AecDbPoint", K::AecPoint},
    {"AEC_DISPLAYTHEME", "AecDbDisplayTheme", K::DisplayTheme},
    {"AECS_MEMBER", "AecsDbMember", K::Member},
};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(std::size(kClasses) == 37);

// The comparison is of whole names: " aec_wall " becomes "AEC_WALL" and finds the first row, while
// "AecDbWall" becomes "AECDBWALL" and gives null, as class names are not searched.
const ArchClass* find(std::string_view name) {
    const std::string key = support::text::to_ascii_upper(support::text::trim(name));
    for (const ArchClass& c : kClasses)
        if (c.dxf_name == key) return &c;
    return nullptr;
}

}  // namespace

std::optional<ArchKind> kind_of(std::string_view dxf_name) {
    const ArchClass* c = find(dxf_name);
    return c ? std::optional(c->kind) : std::nullopt;
}

// Keeps the table's mixed case whatever the case of the argument: "aec_door" gives "AecDbDoor".
std::optional<std::string_view> cpp_class_name(std::string_view dxf_name) {
    const ArchClass* c = find(dxf_name);
    return c ? std::optional(c->class_name) : std::nullopt;
}

}  // namespace plotwerk::classes::arch
