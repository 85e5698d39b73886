#pragma once
// Solid, 3D face, modeler geometry (3D solid, region, body), surface,
// light, extended and unknown entities.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/entities/box.hpp"
#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/multileader.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/objects/arch_entity.hpp"
#include "plotwerk/objects/semantic_property.hpp"

namespace plotwerk {

struct Solid {
    EntityCommon common;
    Vector3 first_corner{}, second_corner{}, third_corner{}, fourth_corner{};
    Vector3 normal{0, 0, 1};
    double thickness = 0;
    bool is_trace = false;  // DXF name "TRACE"
    static Solid make(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        Solid s;
        s.first_corner = a, s.second_corner = b, s.third_corner = c, s.fourth_corner = d;
        return s;
    }
    // Three corners when the third and fourth coincide, else four.
    std::vector<Vector3> corners() const;
    friend bool operator==(const Solid&, const Solid&) = default;
};

struct Face3D {
    EntityCommon common;
    Vector3 first_corner{}, second_corner{}, third_corner{}, fourth_corner{};
    std::uint8_t invisible_edges = 0;  // bit 1 first edge ... 8 fourth
    static Face3D make(Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        Face3D f;
        f.first_corner = a, f.second_corner = b, f.third_corner = c, f.fourth_corner = d;
        return f;
    }
    // One to four distinct corners.
    std::vector<Vector3> corners() const;
    friend bool operator==(const Face3D&, const Face3D&) = default;
};

struct Wire {
    std::uint8_t kind = 0;
    std::int32_t selection_marker = 0;
    Color color = Color::by_layer();
    std::int32_t acis_index = 0;
    std::vector<Vector3> points;
    bool has_transform = false;
    Vector3 x_axis{}, y_axis{}, z_axis{}, translation{}, scale{};
    bool has_rotation = false, has_reflection = false, has_shear = false;
    friend bool operator==(const Wire&, const Wire&) = default;
};

struct Silhouette {
    std::int64_t viewport_id = 0;
    Vector3 viewport_target{}, viewport_direction{}, viewport_up{};
    bool perspective = false;
    bool second_flag = false;
    std::vector<Wire> wires;
    friend bool operator==(const Silhouette&, const Silhouette&) = default;
};

// The one record layout of 3D solids, regions and bodies.
struct ModelerGeometry {
    EntityCommon common;
    AcisData acis_data{};
    std::optional<Handle> history_handle;  // 3D solids only
    std::string identifier;                // DXF code 2
    Vector3 reference_point{};
    std::vector<Wire> wires;
    std::vector<Silhouette> silhouettes;
    // Not 0 for modeler data a surface holds as one of its curves in the
    // ACIS form: the number that goes with it in place of a DWG body.
    std::uint32_t acis_kind = 0;
    friend bool operator==(const ModelerGeometry&, const ModelerGeometry&) = default;
};

struct Solid3D : ModelerGeometry {
    static Solid3D make() { return {}; }
};
struct Region : ModelerGeometry {
    static Region make() { return {}; }
};
struct Body : ModelerGeometry {
    static Body make() { return {}; }
};

enum class SurfaceKind : std::uint8_t {
    Generic = 0,
    Plane = 1,
    Extruded = 2,
    Lofted = 3,
    Revolved = 4,
    Swept = 5,
    Nurbs = 6,
};
SurfaceKind surface_kind_from_dxf_name(std::string_view name);
std::string_view surface_kind_dxf_name(SurfaceKind kind) noexcept;

using Matrix16 = std::array<double, 16>;  // row by row

struct SweepOptions {
    double draft_angle = 0;
    double draft_start_distance = 0, draft_end_distance = 0;
    double twist_angle = 0;
    double scale_factor = 1.0;
    double align_angle = 0;
    Matrix16 sweep_transform = kIdentityMatrix16;
    Matrix16 path_transform = kIdentityMatrix16;
    bool solid = false;
    std::int16_t sweep_alignment = 0;
    std::int16_t alignment_option = 0;
    bool align_start = false, bank = false, base_point_set = false;
    bool sweep_transform_computed = false, path_transform_computed = false;
    Vector3 reference_vector{0, 0, 1};
    friend bool operator==(const SweepOptions&, const SweepOptions&) = default;
};

struct LoftOptions {
    std::int16_t normal_option = 0;
    double start_draft_angle = 0, end_draft_angle = 0;
    double start_draft_magnitude = 0, end_draft_magnitude = 0;
    bool arc_length_parameterization = false, no_twist = false, align_direction = false;
    bool simple_surfaces = false, closed_surfaces = false, solid = false, ruled_surface = false;
    bool virtual_guide = false;
    friend bool operator==(const LoftOptions&, const LoftOptions&) = default;
};

struct EntityType;  // an embedded profile or curve (see entity.hpp)

// A shared, immutable embedded entity (a surface's profile or curve).
using EmbeddedEntity = std::shared_ptr<const EntityType>;
// Whether both hold equal entities (or both none).
bool same_embedded(const EmbeddedEntity& a, const EmbeddedEntity& b);

struct ExtrudedSurfaceData {
    EmbeddedEntity profile;
    Vector3 sweep_vector{};
    Matrix16 extrusion_transform = kIdentityMatrix16;
    SweepOptions sweep{};
    bool operator==(const ExtrudedSurfaceData&) const;
};

struct LoftedSurfaceData {
    Matrix16 loft_transform = kIdentityMatrix16;
    std::vector<Handle> cross_section_handles;
    std::vector<Handle> guide_handles;
    Handle path_handle{};
    std::vector<EmbeddedEntity> cross_sections;
    std::vector<EmbeddedEntity> guides;
    EmbeddedEntity path;
    LoftOptions options{};
    bool operator==(const LoftedSurfaceData&) const;
};

struct RevolvedSurfaceData {
    EmbeddedEntity profile;
    std::int32_t profile_id1 = 0, profile_id2 = 0;
    Vector3 axis_point{};
    Vector3 axis_vector{};
    double revolve_angle = 0, start_angle = 0;
    Matrix16 revolve_transform = kIdentityMatrix16;
    double draft_angle = 0, start_draft_distance = 0, end_draft_distance = 0, twist_angle = 0;
    bool solid = false, close_to_axis = false;
    bool operator==(const RevolvedSurfaceData&) const;
};

struct SweptSurfaceData {
    EmbeddedEntity profile;
    EmbeddedEntity path_profile;
    Matrix16 sweep_entity_transform = kIdentityMatrix16;
    Matrix16 path_entity_transform = kIdentityMatrix16;
    SweepOptions sweep{};
    std::optional<std::int32_t> leading_value;  // the 90 some files put before the sweep curve
    bool operator==(const SweptSurfaceData&) const;
};

struct NurbsSurfaceData {
    std::int16_t value170 = 0;
    bool flag290 = false;
    Vector3 v10{}, v11{}, v12{}, v13{};
    friend bool operator==(const NurbsSurfaceData&, const NurbsSurfaceData&) = default;
};

using SurfaceData = std::variant<std::monostate, ExtrudedSurfaceData, LoftedSurfaceData, RevolvedSurfaceData,
                                 SweptSurfaceData, NurbsSurfaceData>;

struct Surface {
    EntityCommon common;
    SurfaceKind kind = SurfaceKind::Generic;
    AcisData acis_data{};
    std::uint16_t u_isolines = 4, v_isolines = 4;
    SurfaceData surface_data{};
    std::vector<Wire> wires;
    std::vector<Silhouette> silhouettes;
    Vector3 wireframe_point{};
    std::optional<std::int32_t> plane_value;  // PLANESURFACE's 90, as the DXF record gives it
    std::optional<Handle> history_handle;
    static Surface make(SurfaceKind kind);
    friend bool operator==(const Surface&, const Surface&) = default;
};

struct LightPhotometricData {
    bool has_web = false;
    std::string web_file;
    std::int16_t value70 = 0;
    double value40 = 0, value41 = 0;
    std::int16_t value71 = 0;
    double value42 = 0;
    std::int16_t value72 = 0;
    Vector3 point43{};
    std::int16_t value73 = 0;
    double value46 = 0, value47 = 0, value48 = 0;
    std::int16_t value74 = 0, value75 = 0, value76 = 0;
    double value49 = 0, value50 = 0, value51 = 0, value52 = 0, value53 = 0, value54 = 0;
    std::int16_t value77 = 0;
    friend bool operator==(const LightPhotometricData&, const LightPhotometricData&) = default;
};

struct Light {
    EntityCommon common;
    std::int32_t class_version = 1;
    std::string name;
    std::int16_t light_type = 2;
    bool is_on = true;
    Color color = Color::index(7);
    bool plot_glyph = false;
    double intensity = 1.0;
    Vector3 position{}, target{};
    std::int16_t attenuation_type = 0;
    bool use_attenuation_limits = false;
    double attenuation_start = 0, attenuation_end = 0;
    double hotspot_angle = 0, falloff_angle = 0;
    bool cast_shadows = false;
    std::int16_t shadow_type = 0;
    std::int16_t shadow_map_size = 0;
    std::uint8_t shadow_map_softness = 0;
    bool has_photometric_data = false;
    std::optional<LightPhotometricData> photometric_data;
    static Light make() { return {}; }
    friend bool operator==(const Light&, const Light&) = default;
};

// The geometry of the extended-entity classes that boxes and transforms
// use; their other fields stay in the raw groups.
struct SectionObjectGeometry {
    std::vector<Vector3> vertices;
    std::vector<Vector3> back_line_vertices;
    Vector3 vertical_direction{0, 0, 1};
    friend bool operator==(const SectionObjectGeometry&, const SectionObjectGeometry&) = default;
};

struct ArcAlignedTextGeometry {
    Vector3 center{};
    Vector3 normal{0, 0, 1};
    double start_angle = 0, end_angle = 0;  // radians, in the OCS of normal
    // The six lengths: arc radius, text height, character spacing, offset
    // from the arc, right and left offsets.
    double radius = 0, text_height = 0, char_spacing = 0, offset_from_arc = 0, right_offset = 0, left_offset = 0;
    friend bool operator==(const ArcAlignedTextGeometry&, const ArcAlignedTextGeometry&) = default;
};

struct RemoteTextGeometry {
    Vector3 insertion_point{};
    Vector3 normal{0, 0, 1};
    double rotation = 0;  // radians, in the OCS of normal
    double height = 0;
    friend bool operator==(const RemoteTextGeometry&, const RemoteTextGeometry&) = default;
};

struct GeoPositionMarkerGeometry {
    Vector3 position{};
    double radius = 0, landing_gap = 0;
    std::optional<Box<MText>> mtext;
    friend bool operator==(const GeoPositionMarkerGeometry&, const GeoPositionMarkerGeometry&) = default;
};

struct CoordinationModelGeometry {
    Matrix4 placement{};
    friend bool operator==(const CoordinationModelGeometry&, const CoordinationModelGeometry&) = default;
};

struct PointCloudGeometry {
    Vector3 origin{};
    Vector3 second_point{};
    Vector3 extents_min{}, extents_max{};  // groups 11 and 12
    Vector3 x_axis{1, 0, 0}, y_axis{0, 1, 0}, z_axis{0, 0, 1};
    friend bool operator==(const PointCloudGeometry&, const PointCloudGeometry&) = default;
};

struct PointCloudExGeometry {
    Vector3 location{};
    Vector3 x_axis{1, 0, 0}, y_axis{0, 1, 0}, z_axis{0, 0, 1};  // the orientation
    Vector3 extents_min{}, extents_max{};
    friend bool operator==(const PointCloudExGeometry&, const PointCloudExGeometry&) = default;
};

// Which alternative a variant uses is fixed by the variant (a section
// object keeps SectionObjectGeometry ...); a mismatch counts as none.
using ExtendedGeometry =
    std::variant<std::monostate, SectionObjectGeometry, ArcAlignedTextGeometry, RemoteTextGeometry,
                 GeoPositionMarkerGeometry, CoordinationModelGeometry, PointCloudGeometry, PointCloudExGeometry>;

// A list of an entity's groups built from a record that held more entries
// than the 16-bit group counting them holds (a DWG record read): what the
// list holds ("entries of group 92"), the entries the record held and
// those the groups keep.
struct GroupListCut {
    std::string what;
    std::size_t count = 0;
    std::size_t kept = 0;
    friend bool operator==(const GroupListCut&, const GroupListCut&) = default;
};

// The entity classes without a kind of their own. The readers and writers
// fill their data; the model keeps the class and the raw groups.
struct ExtendedEntityData {
    enum class Variant : std::uint8_t {
        Camera,
        SectionObject,
        ArcAlignedText,
        RemoteText,
        PositionMarker,
        CoordinationModel,
        PointCloud,
        PointCloudEx,
        ProxyEntity,
        OleObject,
        LayoutPrintConfig,
        Format,
        RepeatControl,       // sub-kind 0..3
        DynamicBlockEntity,  // sub-kind 0..14
        Named,               // carries its class name as text
        RegisteredClass,     // a registered-class entity: dxf_name, class_name, properties, proxy_payload
    };
    Variant variant = Variant::Camera;
    std::uint8_t sub_kind = 0;
    std::string class_name;  // for Named
    std::vector<CodeTextPair> pairs;
    // The lists `pairs` holds short of the record they were built from,
    // which a write of them says.
    std::vector<GroupListCut> lists_cut;
    std::vector<std::uint8_t> payload;
    std::vector<std::vector<Vector3>> arch_point_lists;  // architecture data
    ExtendedGeometry geometry{};
    // The variant's geometry when it holds the alternative its class uses.
    template <typename G>
    const G* geometry_if() const noexcept {
        return std::get_if<G>(&geometry);
    }
    template <typename G>
    G* geometry_if_mut() noexcept {
        return std::get_if<G>(&geometry);
    }
    std::string dxf_name;  // the type name as read (registered-class entities)
    std::vector<objects::semantic_property::SemanticProperty> properties;
    objects::semantic_property::ProxyPayload proxy_payload;
    // What the payload of a registered-class entity refers to.
    std::vector<ProxyObjectReference> references;
    // Of an architectural entity read with its DWG record (variant Named,
    // an architectural class name): the record and what is decoded from it.
    LazyBox<classes::arch::ArchEntityData> arch;
    friend bool operator==(const ExtendedEntityData&, const ExtendedEntityData&) = default;
};

struct ExtendedEntity {
    EntityCommon common;
    ExtendedEntityData data{};
    // The DXF class name of the variant (or the stored text).
    std::string_view class_name() const noexcept;
    friend bool operator==(const ExtendedEntity&, const ExtendedEntity&) = default;
};

struct UnknownEntity {
    EntityCommon common;
    std::string dxf_name;
    std::optional<std::vector<CodeTextPair>> raw_pairs;
    std::optional<std::vector<std::uint8_t>> raw_record;
    std::uint64_t raw_record_bits = 0;
    std::int16_t class_number = 0;
    std::uint8_t dwg_version = 255;
    static UnknownEntity make(std::string dxf_name) {
        UnknownEntity u;
        u.dxf_name = std::move(dxf_name);
        return u;
    }
    friend bool operator==(const UnknownEntity&, const UnknownEntity&) = default;
};

}  // namespace plotwerk
