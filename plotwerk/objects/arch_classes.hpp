#pragma once
// The architectural classes the library names: the DXF name of each, the
// class name writers store for it and its kind. Names are looked up after
// trimming surrounding white space and ASCII upper-casing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace plotwerk::classes::arch {

enum class ArchKind : std::uint8_t {
    Wall, Door, Window, Opening, Stair, Railing, Slab, RoofSlab, Roof, Space, CurtainWallLayout,
    CurtainWallUnit, WindowAssembly, ColumnGrid, CeilingGrid, Polygon, MassElem, MassGroup, MvBlockRef,
    MaskBlockRef, Section2d, BdgSectionLine, BdgElevLine, DimensionGroup, ScheduleTable, LayoutCurve,
    LayoutGrid, Zone, Area, AreaGroup, Camera, Slice, EntRef, AecPoint, DisplayTheme, Member,
    Other,  // any other architectural name
};

// The kind of a DXF name in the table; nothing for another name.
std::optional<ArchKind> kind_of(std::string_view dxf_name);
// The class name of a DXF name in the table; nothing for another name.
std::optional<std::string_view> cpp_class_name(std::string_view dxf_name);

}  // namespace plotwerk::classes::arch
