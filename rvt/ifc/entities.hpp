#pragma once
// The in-memory IFC entity model that the export fills and the STEP writer
// reads: property values and sets, profiles, solid shapes, the entity
// variants and the side records the model keeps in lists and maps.
//
// Model units: lengths and coordinates in feet, angles in radians, areas in
// square feet, volumes in cubic feet. References between entities are entity
// indices (positions in the model's entity list) and every reader tests them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rvt::ifc::entities {

using EntityIndex = std::size_t;

struct Point2 {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point2&) const = default;
};

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator==(const Point3&) const = default;
};
using Vector3 = Point3;

// An owned value with deep copies, for recursive shapes.
template <typename T>
class Box {
public:
    Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
    Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) p_ = std::make_unique<T>(*o.p_);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    const T& operator*() const { return *p_; }
    const T* operator->() const { return p_.get(); }
    T& operator*() { return *p_; }
    T* operator->() { return p_.get(); }

private:
    std::unique_ptr<T> p_;
};

// A variant whose copies, moves and destruction are compiled once, in
// entities.cpp, rather than in every file that stores, passes or returns one:
// the entity and shape variants hold every kind of entity and shape, and
// their copies cost each including file seconds of compile time.
template <typename Variant>
struct CompiledVariant : Variant {
    using Variant::Variant;
    using Variant::operator=;
    CompiledVariant() = default;
    CompiledVariant(const CompiledVariant&);
    CompiledVariant(CompiledVariant&&) noexcept;
    CompiledVariant& operator=(const CompiledVariant&);
    CompiledVariant& operator=(CompiledVariant&&) noexcept;
    ~CompiledVariant();
};

// ---- property values -------------------------------------------------------

struct PropertyValue {
    enum class Kind : std::uint8_t {
        Text,
        Label,
        Identifier,
        Integer,
        Real,
        Boolean,
        Logical,
        LengthFeet,
        PositiveLengthFeet,
        PlaneAngle,
        AreaSquareFeet,
        VolumeCubicFeet,
        Count,
        Time,
        MassPounds,
        ThermalTransmittance,
        VolumetricFlowRate,
        Pressure,
        Power,
        ElectricVoltage,
        ElectricCurrent,
        Ratio,
        List,
        LabelList,
    };

    Kind kind = Kind::Text;
    std::string text;                  // Text, Label, Identifier
    std::int64_t integer = 0;          // Integer, Count
    double real = 0.0;                 // Real and the measure kinds
    bool flag = false;                 // Boolean
    std::uint8_t logical = 0;          // Logical: 0 false, 1 true, 2 unknown
    std::vector<PropertyValue> items;  // List
    std::vector<std::string> labels;   // LabelList

    static PropertyValue of_text(Kind k, std::string t) {
        PropertyValue v;
        v.kind = k;
        v.text = std::move(t);
        return v;
    }
    static PropertyValue of_real(Kind k, double r) {
        PropertyValue v;
        v.kind = k;
        v.real = r;
        return v;
    }
    static PropertyValue Text(std::string t) { return of_text(Kind::Text, std::move(t)); }
    static PropertyValue Label(std::string t) { return of_text(Kind::Label, std::move(t)); }
    static PropertyValue Identifier(std::string t) { return of_text(Kind::Identifier, std::move(t)); }
    static PropertyValue Integer(std::int64_t i) {
        PropertyValue v;
        v.kind = Kind::Integer;
        v.integer = i;
        return v;
    }
    static PropertyValue Count(std::int64_t i) {
        PropertyValue v;
        v.kind = Kind::Count;
        v.integer = i;
        return v;
    }
    static PropertyValue Boolean(bool b) {
        PropertyValue v;
        v.kind = Kind::Boolean;
        v.flag = b;
        return v;
    }
    static PropertyValue Logical(std::uint8_t l) {
        PropertyValue v;
        v.kind = Kind::Logical;
        v.logical = l;
        return v;
    }
    static PropertyValue List(std::vector<PropertyValue> items) {
        PropertyValue v;
        v.kind = Kind::List;
        v.items = std::move(items);
        return v;
    }
    static PropertyValue LabelList(std::vector<std::string> labels) {
        PropertyValue v;
        v.kind = Kind::LabelList;
        v.labels = std::move(labels);
        return v;
    }
};

struct Property {
    std::string name;
    PropertyValue value;
};

struct PropertySet {
    std::string name;
    std::vector<Property> properties;
    // A set whose name begins "Qto_" (case-sensitive) holds quantities.
    bool is_quantity_set() const { return name.starts_with("Qto_"); }
};

// ---- profiles and curves ---------------------------------------------------

struct CurveSegment {
    enum class Kind : std::uint8_t { Line, Arc };
    Kind kind = Kind::Line;
    std::array<std::uint32_t, 3> positions{};  // Line uses the first two
    static CurveSegment line(std::uint32_t a, std::uint32_t b) { return {Kind::Line, {a, b, 0}}; }
    static CurveSegment arc(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return {Kind::Arc, {a, b, c}}; }
};

struct IndexedCurve {
    std::vector<Point2> points;
    std::vector<CurveSegment> segments;
};

struct ProfileDef {
    struct Rectangle { double x_dim, y_dim; };
    struct Circle { double radius; };
    struct IShape { double overall_width, overall_depth, web_thickness, flange_thickness; };
    struct TShape { double depth, flange_width, web_thickness, flange_thickness; };
    struct LShape { double depth, width, thickness; };
    struct UShape { double depth, flange_width, web_thickness, flange_thickness; };
    struct RectangleHollow { double x_dim, y_dim, wall_thickness; };
    struct CircleHollow { double radius, wall_thickness; };
    struct Polygon { std::vector<Point2> points; };
    struct PolygonWithVoids { std::vector<Point2> outer; std::vector<std::vector<Point2>> voids; };
    struct IndexedPolyCurve { IndexedCurve curve; };
    struct IndexedPolyCurveWithVoids { IndexedCurve outer; std::vector<IndexedCurve> voids; };

    using Shapes = std::variant<Rectangle, Circle, IShape, TShape, LShape, UShape, RectangleHollow, CircleHollow,
                                Polygon, PolygonWithVoids, IndexedPolyCurve, IndexedPolyCurveWithVoids>;
    CompiledVariant<Shapes> shape;
};

// An extruded body: the profile (or, without one, the rectangle length by
// width centred on the profile position) extruded by depth.
struct Extrusion {
    std::optional<ProfileDef> profile;
    double length = 0.0;
    double width = 0.0;
    double depth = 0.0;
    static Extrusion rectangle(double length, double width, double depth) {
        return Extrusion{std::nullopt, length, width, depth};
    }
};

// ---- solid shapes ----------------------------------------------------------

enum class IfcBooleanOp : std::uint8_t { Union, Difference, Intersection };

using Triangle = std::array<std::uint32_t, 3>;

struct SolidShape {
    struct RevolvedArea {
        Point3 axis_origin;
        Vector3 axis_direction;
        double angle = 0.0;
        ProfileDef profile;
    };
    struct OrientedRevolvedArea {
        Point3 origin;
        Vector3 axis;
        Vector3 reference_direction;
        double angle = 0.0;
        ProfileDef profile;
    };
    struct BooleanResult {
        IfcBooleanOp op = IfcBooleanOp::Union;
        Box<SolidShape> first;
        Box<SolidShape> second;
    };
    struct FacetedBrep {
        std::vector<Point3> vertices;
        std::vector<Triangle> triangles;
    };
    struct TriangulatedMesh {
        std::vector<Point3> vertices;
        std::vector<Triangle> triangles;
    };
    struct Extruded {
        Extrusion extrusion;
    };
    struct SweptPath {
        Vector3 reference_direction;
        ProfileDef profile;
        std::vector<Point3> directrix;
    };
    struct PlacedExtrusion {
        Point3 origin;
        Vector3 axis;
        Vector3 reference_direction;
        double depth = 0.0;
        ProfileDef profile;
    };
    struct Compound {
        std::vector<SolidShape> members;
    };

    using Shapes = std::variant<RevolvedArea, OrientedRevolvedArea, BooleanResult, FacetedBrep, TriangulatedMesh,
                                Extruded, SweptPath, PlacedExtrusion, Compound>;
    CompiledVariant<Shapes> shape;
};

// ---- entities --------------------------------------------------------------

struct PortKey {
    std::uint32_t element = 0;    // the number naming the element in port names and GlobalIds
    std::uint32_t connector = 0;  // counts the element's connectors
    auto operator<=>(const PortKey&) const = default;
};

struct Element {
    std::optional<std::size_t> storey;
    std::optional<std::size_t> material;
    std::optional<Point3> location;
    // The element has no placement record at all (location and rotation are
    // then absent too).
    bool no_placement_record = false;
    std::optional<double> rotation;
    std::optional<EntityIndex> host;
    std::optional<std::size_t> layer_set;
    std::optional<std::size_t> profile_set;
    std::optional<std::size_t> representation_map;
    std::string class_name;
    std::string name;
    std::optional<std::string> tag;
    std::optional<std::string> predefined_type;
    std::optional<PropertySet> property_set;
    std::optional<Extrusion> profile;
    std::optional<SolidShape> solid;
};

struct Aggregate {
    EntityIndex whole = 0;
    std::vector<EntityIndex> parts;
};

struct ElementPropertySet {
    PropertySet set;
    EntityIndex element = 0;
};

struct PortConnection {
    EntityIndex first_host = 0;
    EntityIndex second_host = 0;
    PortKey first;
    PortKey second;
};

struct Port {
    std::optional<Point3> position;
    std::optional<Vector3> direction;
    std::optional<std::string> predefined_type;
    std::optional<std::string> flow_direction;
    std::optional<std::string> system_type;
    EntityIndex host = 0;
    PortKey key;
};

struct System {
    std::vector<EntityIndex> members;
    std::optional<std::string> name;
    std::uint32_t number = 0;
};

struct VoidOpening {
    std::string tag;
    std::string name;
    std::vector<Point2> outline;
    EntityIndex host = 0;
    double depth = 0.0;
};

struct WallProfileOpening {
    std::string tag;
    std::string name;
    std::vector<Point2> outline;
    EntityIndex host = 0;
    double angle = 0.0;
    double offset = 0.0;
    double depth = 0.0;
};

struct SpaceContainment {
    std::vector<EntityIndex> elements;
    EntityIndex space = 0;
};

struct NumberedOpening {
    std::string tag;
    std::string name;
    std::vector<Point2> outline;
    EntityIndex host = 0;
    double depth = 0.0;
    std::uint32_t number = 0;
};

struct WallCutOpening {
    std::string tag;
    std::string name;
    std::vector<Point2> outline;
    std::optional<std::string> source;
    EntityIndex host = 0;
    EntityIndex source_element = 0;
    double angle = 0.0;
    double offset = 0.0;
    double depth = 0.0;
    std::uint32_t number = 0;
    bool recess = false;
    bool width_flag = false;
};

// An opening of a layered wall, built by the element mapping with the field
// layout of a wall-profile opening; written the same way.
struct LayeredWallOpening : WallProfileOpening {};

// A recess of a wall's edited profile, with the field layout of a
// wall-profile opening. Not written itself: the profile cut turns the
// pockets of walls it cuts into profile openings.
struct WallProfilePocket : WallProfileOpening {};

struct OpeningPropertySet {
    std::string set_name;
    std::vector<Property> properties;
    EntityIndex source_element = 0;
};

// The project's identity as the assembly found it; the first entity of an
// assembled model. The writer names the project from the model's fields.
struct ProjectInformation {
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> title;
};

struct IfcEntity {
    using Kinds = std::variant<Element, Aggregate, ElementPropertySet, PortConnection, Port, System, VoidOpening,
                               WallProfileOpening, SpaceContainment, NumberedOpening, WallCutOpening,
                               LayeredWallOpening, OpeningPropertySet, ProjectInformation, WallProfilePocket>;
    CompiledVariant<Kinds> value;

    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
};

// ---- side records ----------------------------------------------------------

struct OpeningCut {
    std::optional<std::pair<double, double>> z_range_feet;  // (base, height)
    double width = 0.0;
    double height = 0.0;
    double x_offset = 0.0;
    double y_offset = 0.0;
};

struct FillerSize {
    double width = 0.0;
    double height = 0.0;
    bool flag = false;  // also gates the opening's Depth quantity
};

struct StoreyProperties {
    std::optional<std::string> reference;
    std::optional<bool> entrance_level;
};

struct Classification {
    enum class System : std::uint8_t { OmniClass, Uniformat, Named };
    struct Reference {
        std::string identification;
        std::optional<std::string> name;
    };
    System system = System::OmniClass;
    std::string system_name;  // for System::Named
    std::optional<std::string> edition;
    std::vector<Reference> references;
};

struct MaterialLayer {
    std::optional<std::size_t> material;
    std::optional<std::string> name;
    double thickness = 0.0;
};

struct MaterialLayerSet {
    std::string name;
    std::vector<MaterialLayer> layers;
    std::optional<std::string> description;
};

struct MaterialProfile {
    std::string name;
    std::optional<std::string> description;
    std::optional<ProfileDef> profile;
    std::size_t material = 0;
};

struct MaterialProfileSet {
    std::string name;
    std::vector<MaterialProfile> profiles;
    std::optional<std::string> description;
};

struct MaterialConstituentSet {
    std::vector<std::size_t> materials;
    std::vector<std::string> names;
    std::vector<EntityIndex> elements;
};

struct RepresentationMap {
    std::optional<std::string> key;
    SolidShape solid;
    Point3 origin;
};

struct UnitAssignment {
    std::string unit_identifier;
    std::optional<std::string> ifc_unit;
};

}  // namespace rvt::ifc::entities
