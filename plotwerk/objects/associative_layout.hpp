#pragma once
// The body layout of each associative object name, shared by the DWG
// decoders and the DXF reader so that both formats pick a name's fields the
// same way.

#include <cstdint>
#include <string_view>

namespace plotwerk::objects {

// The body layout a record of each associative name has. Several names share
// a layout and tell themselves apart by `kind` (the view object, surface and
// annotation bodies).
enum class AssociativeLayout : std::uint8_t {
    Action, Network, Variable, ConstraintGroup, Dependency, ValueDependency, GeomDependency, DimDependencyBody,
    AssocSubentManager, StaticSubentManager, ActionParam, Compound, PointRef, OsnapPointRef, Path, Object, Vertex,
    Face, Edge, AsmBody, ViewObject, ViewLabel, ViewHatchParam, ViewHatchManager, Surface, Annotation, SmartCenter,
    ViewRepBody, ArrayBody, ArrayModifyBody, ArrayParameters, DimensionAssociation,
};

struct AssociativeLayoutEntry {
    std::string_view name;  // canonical
    AssociativeLayout layout;
    std::uint8_t kind = 0;
    // The subclass marker of the name's own fields in DXF, spelled as files
    // write it, where the layout needs one.
    std::string_view dxf_marker = {};
};

// The layout of a name (through its canonical form), or none.
const AssociativeLayoutEntry* associative_layout(std::string_view name);

}  // namespace plotwerk::objects
