#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "plotwerk/entities/box.hpp"
#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::class_object {
namespace {

namespace c = class_object;
using objects::read_h;

// Each accepted name and the kind it selects; the first name of a kind (and
// variant) is the one it is written under. `variant` tells apart the kinds
// one value holds: which of the three class-version-only objects, or the
// extended form of a point-cloud definition or reactor.
struct Named {
    std::string_view name;
    std::size_t index;
    std::uint8_t variant = 0;
};

template <typename T>
constexpr Named named(std::string_view name, std::uint8_t variant = 0) {
    return {name, detail::record_index<T, ClassObjectData>(), variant};
}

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
    named<c::DataLink>("DATALINK"),
    named<c::ContextDataManager>("CONTEXTDATAMANAGER"),
    named<c::VbaProject>("VBA_PROJECT"),
    named<c::CsacDocumentOptions>("CSACDOCUMENTOPTIONS"),
};

const Named* named_of(std::string_view class_name) {
    const std::string upper = support::text::to_upper(class_name);
    for (const Named& n : kNames)
        if (upper == n.name) return &n;
    return nullptr;
}

// A default value of the variant's alternative `index`.
template <std::size_t... I>
ClassObjectData blank(std::size_t index, std::index_sequence<I...>) {
    static constexpr ClassObjectData (*make[])() = {+[] { return ClassObjectData(std::in_place_index<I>); }...};
    return make[index]();
}

// Before R2000 a VBA project has no object of its own. A count that
// passes the check can still exceed the bytes left: the read then records
// its cut and gives none.
std::optional<ClassObjectData> read_vba_project(DwgMergedReader& r, DwgVersion dwg) {
    if (dwg < DwgVersion::AC15) return std::nullopt;
    const std::int64_t n = r.read_count();
    const std::vector<std::byte> bytes = r.main().read_bytes(static_cast<std::uint64_t>(n));
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return c::VbaProject{io::compound::StructuredStoragePayload::decode({first, bytes.size()})};
}

}  // namespace

bool is_decoded_class_object_name(std::string_view class_name) { return named_of(class_name) != nullptr; }

bool class_object_may_read_partly(std::string_view class_name) {
    const Named* n = named_of(class_name);
    return n && n->index == detail::record_index<c::DataTable, ClassObjectData>();
}

std::string_view class_object_dxf_name(const ClassObjectData& d) noexcept {
    if (std::holds_alternative<c::SpatialIndex>(d)) return "SPATIAL_INDEX";
    std::uint8_t variant = 0;
    if (const auto* v = std::get_if<c::ClassVersionOnly>(&d)) variant = v->kind < 3 ? v->kind : 0;
    if (const auto* p = std::get_if<c::PointCloudDefinition>(&d)) variant = p->extended;
    if (const auto* p = std::get_if<c::PointCloudDefinitionReactor>(&d)) variant = p->extended;
    for (const Named& n : kNames)
        if (n.index == d.index() && n.variant == variant) return n.name;
    return {};
}

std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& r, std::string_view class_name,
                                                      DwgVersion dwg, DxfVersion dxf) {
    const Named* named = named_of(class_name);
    if (!named) return std::nullopt;
    ClassObjectData value = blank(named->index, std::make_index_sequence<std::variant_size_v<ClassObjectData>>{});
    if (auto* v = std::get_if<c::ClassVersionOnly>(&value)) v->kind = named->variant;
    if (auto* p = std::get_if<c::PointCloudDefinition>(&value)) p->extended = named->variant != 0;
    if (auto* p = std::get_if<c::PointCloudDefinitionReactor>(&value)) p->extended = named->variant != 0;
    if (std::holds_alternative<c::VbaProject>(value)) return read_vba_project(r, dwg);
    if (std::holds_alternative<c::CsacDocumentOptions>(value)) {
        // Its one known value; the record itself is kept by the drawing
        // and written back as read (the writer takes the class version
        // from it at another version).
        (void)r.main().read_bit_short();
        return value;
    }
    // A data table whose cells cannot fit or with a column of an unknown
    // kind gives none; the reader then stays where the reading stopped.
    class_object_walk::Reading io{r, dwg, dxf};
    if (!class_object_walk::walk_body(io, value)) return std::nullopt;
    return value;
}

DxfResult<void> validate_data_table(const DataTable& table) {
    if (table.row_count < 0) return std::unexpected(DxfError::invalid_format("negative DATATABLE row count"));
    for (const DataTableColumn& column : table.columns) {
        if (column.kind < 1 || column.kind > 5)
            return std::unexpected(DxfError::not_implemented(fmt::format("DATATABLE cell type {}", column.kind)));
        if (column.values.size() != static_cast<std::size_t>(table.row_count))
            return std::unexpected(DxfError::invalid_format(fmt::format("DATATABLE column {} has {} rows, expected {}",
                                                                        support::text::quoted(column.name),
                                                                        column.values.size(), table.row_count)));
    }
    return {};
}

}  // namespace plotwerk::io::dwg::object_reader::class_object
