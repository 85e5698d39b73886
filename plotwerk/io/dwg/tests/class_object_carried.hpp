#pragma once
// What a DWG record of one version carries of a class-backed object's
// value: the fields the version has no room for read back as defaults.

#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::testing {

inline ClassObjectData as_carried(ClassObjectData v, DxfVersion version) {
    namespace c = objects::class_object;
    if (auto* s = std::get_if<c::RenderSettings>(&v); s && version < DxfVersion::AC1027) s->predefined = false;
    if (auto* s = std::get_if<c::SectionSettings>(&v); s && version < DxfVersion::AC1015)
        for (c::SectionTypeSettings& t : s->type_settings)
            for (c::SectionGeometrySettings& g : t.geometry_settings) g.line_weight = 0;
    auto view_style = [&](c::ModelDocViewStyle& b) {
        if (version < DxfVersion::AC1032) b.display_name.clear(), b.flags = 0;
        else if (b.display_name.empty()) b.display_name = b.description;
    };
    if (auto* s = std::get_if<c::DetailViewStyle>(&v)) view_style(s->base);
    if (auto* s = std::get_if<c::SectionViewStyle>(&v)) view_style(s->base);
    return v;
}

}  // namespace plotwerk::io::dwg::testing
