// The view representation objects of model documentation from their
// collected groups, each by the description its group writer shares.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::walked;

namespace {

constexpr class_kinds::NamedKind kKinds[] = {
    {"ACDBVIEWREP", walked<c::ViewRep>},
    {"ACDBVIEWREPSOURCEMGR", walked<c::ViewRepSourceManager>},
    {"ACDBVIEWREPSTANDARD", walked<c::ViewRepStandard>},
    {"ACDBVIEWREPORIENTATION", walked<c::ViewRepOrientation>},
    {"ACDBVIEWREPORIENTATIONDEF", walked<c::ViewRepOrientationDefinition>},
    {"ACDBVIEWREPSECTIONDEFINITION", walked<c::ViewRepSectionDefinition>},
    {"ACDBVIEWREPMODELSPACESOURCE", walked<c::ViewRepModelSpaceSource>},
    {"ACDBSYMODELSPACEVIEWSELSET", walked<c::ViewRepModelSpaceViewSelectionSet>},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::view_rep_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
