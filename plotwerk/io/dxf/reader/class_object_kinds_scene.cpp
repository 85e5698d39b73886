// Sun, sun study, light list, render records, render settings, render
// environments and backgrounds from their collected groups, each by the
// walk its group writer shares.

#include "plotwerk/io/dxf/reader/class_object_kinds.hpp"
#include "plotwerk/io/dxf/reader/class_object_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace c = objects::class_object;
using class_kinds::walked;

c::RenderSettings class_dxf_render_settings(ClassDxfFields& fields, bool read_predefined, bool plus_one_at_ac1027,
                                            DxfVersion version) {
    c::RenderSettings s;
    class_kinds::Reading io{fields, version};
    class_object_fields::render_settings(io, s, plus_one_at_ac1027, read_predefined);
    return s;
}

namespace {

constexpr class_kinds::NamedKind kKinds[] = {
    {"SUN", walked<c::Sun>},
    {"SUNSTUDY", walked<c::SunStudy>},
    {"LIGHTLIST", walked<c::LightList>},
    {"RENDERENTRY", walked<c::RenderEntry>},
    {"RENDERGLOBAL", walked<c::RenderGlobal>},
    {"RENDERSETTINGS", walked<c::RenderSettings>},
    {"MENTALRAYRENDERSETTINGS", walked<c::MentalRayRenderSettings>},
    {"RAPIDRTRENDERSETTINGS", walked<c::RapidRtRenderSettings>},
    {"RENDERENVIRONMENT", walked<c::RenderEnvironment>},
    {"RAPIDRTRENDERENVIRONMENT", walked<c::IblBackground>},
    {"IBL_BACKGROUND", walked<c::IblBackground>},
    {"GRADIENT_BACKGROUND", walked<c::GradientBackground>},
    {"GROUND_PLANE_BACKGROUND", walked<c::GroundPlaneBackground>},
    {"IMAGE_BACKGROUND", walked<c::ImageBackground>},
    {"SKYLIGHT_BACKGROUND", walked<c::SkyBackground>},
    {"SOLID_BACKGROUND", walked<c::SolidBackground>},
};

}  // namespace

std::span<const class_kinds::NamedKind> class_kinds::scene_kinds() noexcept { return kKinds; }

}  // namespace plotwerk::io::dxf::reader
