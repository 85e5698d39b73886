/*
 * Maps class-object names to alternatives of ClassObjectData and back through one constant table.
 * A lookup by name yields a row, blank turns that row into a default value, and name_of searches
 * the same rows in the other direction. The trip need not return the same spelling:
 * POINTCLOUDDEFEX gives an extended PointCloudDefinition, which name_of reports as
 * ACDBPOINTCLOUDDEF_EX, the first row with that index and variant. The table is constant and
 * nothing else is shared, so the calls can come in any order.
 */
#include "plotwerk/io/dxf/class_object_names.hpp"

#include <string>
#include <utility>
#include <variant>

#include "plotwerk/entities/box.hpp"
#include "support/text.hpp"

namespace plotwerk::io::class_object_names {
namespace {

namespace c = objects::class_object;

// Builds a row from the type, so the index is worked out at compile time and no row carries a
// hand-written position in the variant. The initializer is positional and has to follow the member
// order of Named.
template <typename T>
constexpr Named named(std::string_view name, std::uint8_t variant = 0, bool dwg = true) {
    return {name, detail::record_index<T, ClassObjectData>(), variant, dwg};
}

// Row order matters where a kind has several names: name_of stops at the first row with the same
// index and variant, so moving an alias up changes the name that is written. IblBackground is
// therefore written as RAPIDRTRENDERENVIRONMENT, while IBL_BACKGROUND still finds the same kind.
// Names must be upper case, or find could not match them.
constexpr Named kNames[] = {
    named<c::GradientBackground>("GRADIENT_BACKGROUND"),
    named<c::GroundPlaneBackground>("GROUND_PLANE_BACKGROUND"),
    named<c::IblBackground>("RAPIDRTRENDERENVIRONMENT"),
    named<c::IblBackground>("IBL_BACKGROUND"),
    named<c::ImageBackground>("IMAGE_BACKGROUND"),
    named<c::SkyBackground>("SKYLIGHT_BACKGROUND"),
    named<c::SolidBackground>("SOLID_BACKGROUND"),
    named<c::Sun>("SUN"),
    named<c::SunStudy>("SUNSTUDY"),
    named<c::LightList>("LIGHTLIST"),
    named<c::SectionManager>("SECTION_MANAGER"),
    named<c::SectionSettings>("SECTION_SETTINGS"),
    named<c::DetailViewStyle>("ACDBDETAILVIEWSTYLE"),
    named<c::DetailViewStyle>("DETAILVIEWSTYLE"),
    named<c::SectionViewStyle>("ACDBSECTIONVIEWSTYLE"),
    named<c::SectionViewStyle>("SECTIONVIEWSTYLE"),
    named<c::LayerFilter>("LAYERFILTER"),
    named<c::PersistentSubentityManager>("ACDBPERSSUBENTMANAGER"),
    named<c::PersistentSubentityManager>("PERSUBENTMGR"),
    named<c::PartialViewingIndex>("PARTIAL_VIEWING_INDEX"),
    named<c::GeoMapImage>("GEOMAPIMAGE"),
    named<c::MotionPath>("ACDBMOTIONPATH"),
    named<c::MotionPath>("MOTIONPATH"),
    named<c::CurvePath>("ACDBCURVEPATH"),
    named<c::CurvePath>("CURVEPATH"),
    named<c::PointPath>("ACDBPOINTPATH"),
    named<c::PointPath>("POINTPATH"),
    named<c::TvDeviceProperties>("TVDEVICEPROPERTIES"),
    named<c::NavisworksModelDefinition>("NAVISWORKSMODELDEF"),
    named<c::NavisworksModelDefinition>("COORDINATION_MODEL_DEFINITION"),
    named<c::ClassVersionOnly>("ACMECOMMANDHISTORY", 0),
    named<c::ClassVersionOnly>("ACMESCOPE", 1),
    named<c::ClassVersionOnly>("ACMESTATEMGR", 2),
    named<c::RenderSettings>("RENDERSETTINGS"),
    named<c::MentalRayRenderSettings>("MENTALRAYRENDERSETTINGS"),
    named<c::RapidRtRenderSettings>("RAPIDRTRENDERSETTINGS"),
    named<c::RenderEnvironment>("RENDERENVIRONMENT"),
    named<c::RenderEntry>("RENDERENTRY"),
    named<c::RenderGlobal>("RENDERGLOBAL"),
    named<c::ViewRep>("ACDBVIEWREP"),
    named<c::ViewRepSourceManager>("ACDBVIEWREPSOURCEMGR"),
    named<c::ViewRepStandard>("ACDBVIEWREPSTANDARD"),
    named<c::ViewRepOrientationDefinition>("ACDBVIEWREPORIENTATIONDEF"),
    named<c::ViewRepOrientation>("ACDBVIEWREPORIENTATION"),
    named<c::ViewRepSectionDefinition>("ACDBVIEWREPSECTIONDEFINITION"),
    named<c::ViewRepModelSpaceSource>("ACDBVIEWREPMODELSPACESOURCE"),
    named<c::ViewRepModelSpaceViewSelectionSet>("ACDBSYMODELSPACEVIEWSELSET"),
    named<c::PointCloudDefinition>("ACDBPOINTCLOUDDEF"),
    named<c::PointCloudDefinition>("POINTCLOUDDEF"),
    named<c::PointCloudDefinition>("ACDBPOINTCLOUDDEF_EX", 1),
    named<c::PointCloudDefinition>("ACDBPOINTCLOUDDEFEX", 1),
    named<c::PointCloudDefinition>("POINTCLOUDDEFEX", 1),
    named<c::PointCloudDefinitionReactor>("ACDBPOINTCLOUDDEF_REACTOR"),
    named<c::PointCloudDefinitionReactor>("POINTCLOUDDEF_REACTOR"),
    named<c::PointCloudDefinitionReactor>("ACDBPOINTCLOUDDEF_REACTOR_EX", 1),
    named<c::PointCloudDefinitionReactor>("POINTCLOUDDEF_REACTOR_EX", 1),
    named<c::PointCloudColorMap>("ACDBPOINTCLOUDCOLORMAP"),
    named<c::PointCloudColorMap>("POINTCLOUDCOLORMAP"),
    named<c::DataTable>("DATATABLE"),
    named<c::DataTable>("ACDBDATATABLE", 0, false),
    named<c::DataLink>("DATALINK"),
    named<c::ContextDataManager>("CONTEXTDATAMANAGER"),
    named<c::VbaProject>("VBA_PROJECT"),
    named<c::CsacDocumentOptions>("CSACDOCUMENTOPTIONS"),
    // Read from DXF only.
    named<c::SpatialIndex>("SPATIAL_INDEX", 0, false),
};

// A default value of the variant's alternative `index`.
template <std::size_t... I>
ClassObjectData blank_at(std::size_t index, std::index_sequence<I...>) {
    // Turns a run-time index into a compile-time one: the pack expands to one function per
    // alternative, and the unary plus makes each captureless lambda a plain function pointer.
    // Index 2 calls the lambda built with in_place_index<2>. The index is not range-checked, so it
    // must be below the variant's size.
    static constexpr ClassObjectData (*make[])() = {+[] { return ClassObjectData(std::in_place_index<I>); }...};
    return make[index]();
}

}  // namespace

// The result points into the constant table, so it stays valid and is not to be freed. A row with
// dwg false is returned like the others; the caller has to look at the flag.
const Named* find_exact(std::string_view name) noexcept {
    for (const Named& n : kNames)
        if (name == n.name) return &n;
    return nullptr;
}

// Finds "sun" as SUN, which find_exact would miss. The result refers to the table and not to the
// upper-cased text.
const Named* find(std::string_view name) { return find_exact(support::text::to_upper(name)); }

ClassObjectData blank(const Named& named) {
    ClassObjectData value = blank_at(named.index, std::make_index_sequence<std::variant_size_v<ClassObjectData>>{});
    // The value holds one alternative, so at most one of these three steps applies; other kinds
    // keep their plain defaults. ACMESTATEMGR, with variant 2, gives a ClassVersionOnly whose kind
    // is 2.
    if (auto* v = std::get_if<c::ClassVersionOnly>(&value)) v->kind = named.variant;
    if (auto* p = std::get_if<c::PointCloudDefinition>(&value)) p->extended = named.variant != 0;
    if (auto* p = std::get_if<c::PointCloudDefinitionReactor>(&value)) p->extended = named.variant != 0;
    return value;
}

// Works out the variant number that blank would have started from, then looks for the first row
// matching both it and the index.
std::string_view name_of(const ClassObjectData& value) noexcept {
    std::uint8_t variant = 0;
    // A kind outside the three named ones falls back to 0, so a value with kind 7 is named
    // ACMECOMMANDHISTORY instead of matching no row.
    if (const auto* v = std::get_if<c::ClassVersionOnly>(&value)) variant = v->kind < 3 ? v->kind : 0;
    if (const auto* p = std::get_if<c::PointCloudDefinition>(&value)) variant = p->extended;
    if (const auto* p = std::get_if<c::PointCloudDefinitionReactor>(&value)) variant = p->extended;
    for (const Named& n : kNames)
        if (n.index == value.index() && n.variant == variant) return n.name;
    // An empty name means that no row covers the value's alternative, so callers have to allow for
    // it.
    return {};
}

}  // namespace plotwerk::io::class_object_names
