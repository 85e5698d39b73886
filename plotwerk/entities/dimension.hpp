/*
 * Holds the data of a dimension as one variant, Dimension, over plain structs that each embed a
 * DimensionBase named base. That common member name is what lets base() and common() reach the
 * shared fields without knowing the kind. Measurements are computed from the kind's own points on
 * request, while base.actual_measurement is a stored copy that changes only when written. Angles
 * used in the calculations are radians; only Dimension::measurement returns degrees.
 */
#pragma once
// Dimensions: nine kinds sharing one block of data, DimensionBase.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

struct DimensionBase {
    EntityCommon common;
    std::string text_override;
    // Optional, so that an absent replacement differs from an empty one.
    std::optional<std::string> replacement_text;
    std::string style_name = "Standard";
    std::string block_name;
    Vector3 definition_point{};
    Vector3 text_middle_point{};
    Vector3 clone_insertion_point{};
    // Defines the OCS in which linear and ordinate dimensions measure. Angular ones use it as the
    // turning axis only if both directions are perpendicular to it.
    Vector3 normal{0, 0, 1};
    double text_rotation = 0;
    // Radians; turns the measuring axes of an ordinate dimension about the normal.
    double horizontal_direction = 0;
    // Set by the make functions of the kinds and by refresh_measurement. Editing a point leaves it
    // stale until it is written again, and it takes part in the comparison.
    double actual_measurement = 0;
    double line_spacing_factor = 1.0;
    std::array<double, 3> insertion_scale{1, 1, 1};
    double insertion_rotation = 0;
    std::uint8_t line_spacing_style = 1;
    bool newer_flag = false;
    bool flip_arrow1 = false;
    bool flip_arrow2 = false;
    bool user_positioned_text = false;
    std::uint8_t attachment_point = 5;
    // Each kind's initializer sets it, and it is not the variant index: an aligned dimension has
    // code 1 but index 0. Nothing ties it to the kind afterwards, so code that overwrites a base
    // must keep it.
    std::uint8_t kind_code = 0;
    std::uint8_t version = 0;
    std::uint8_t flag_byte = 1;

    static DimensionBase make(std::uint8_t kind_code) {
        DimensionBase b;
        b.kind_code = kind_code;
        return b;
    }
    // Compares fields exactly, without tolerance; a NaN in one of the double fields makes an
    // object unequal to its own copy.
    friend bool operator==(const DimensionBase&, const DimensionBase&) = default;
};

struct DimensionAligned {
    DimensionBase base = DimensionBase::make(1);
    // This definition_point is separate from base.definition_point; writing one does not change
    // the other. The same holds for the linear and arc kinds.
    Vector3 first_point{}, second_point{}, definition_point{};
    double oblique_angle = 0;
    static DimensionAligned make(Vector3 first, Vector3 second);
    friend bool operator==(const DimensionAligned&, const DimensionAligned&) = default;
};

struct DimensionLinear {
    DimensionBase base = DimensionBase::make(0);
    Vector3 first_point{}, second_point{}, definition_point{};
    // Radians, from the OCS x axis to the line onto which the two points are projected. The
    // oblique angle does not enter the measurement.
    double rotation = 0;
    double oblique_angle = 0;
    static DimensionLinear make(Vector3 first, Vector3 second);
    friend bool operator==(const DimensionLinear&, const DimensionLinear&) = default;
};

struct DimensionRadius {
    DimensionBase base = DimensionBase::make(4);
    Vector3 chord_point{}, center{};
    double leader_length = 0;
    static DimensionRadius make(Vector3 center, Vector3 chord_point);
    friend bool operator==(const DimensionRadius&, const DimensionRadius&) = default;
};

struct DimensionDiameter {
    DimensionBase base = DimensionBase::make(3);
    // The two ends of the diameter. The centre is not stored, and make puts chord_point in
    // base.definition_point as well.
    Vector3 chord_point{}, far_chord_point{};
    double leader_length = 0;
    static DimensionDiameter make(Vector3 far_chord_point, Vector3 chord_point);
    friend bool operator==(const DimensionDiameter&, const DimensionDiameter&) = default;
};

struct DimensionAngular2Ln {
    DimensionBase base = DimensionBase::make(2);
    // Selects which of the sectors between the two lines is measured, so moving it can change the
    // value from 45 to 135 degrees.
    Vector3 dimension_arc{};
    Vector3 first_start{}, first_end{}, second_start{}, second_end{};
    double measurement_radians() const noexcept;
    friend bool operator==(const DimensionAngular2Ln&, const DimensionAngular2Ln&) = default;
};

struct DimensionAngular3Pt {
    DimensionBase base = DimensionBase::make(5);
    Vector3 dimension_arc{};
    // A point that coincides with the vertex leaves no direction, and the measurement is then 0.
    Vector3 first_point{}, second_point{}, vertex{};
    double measurement_radians() const noexcept;
    friend bool operator==(const DimensionAngular3Pt&, const DimensionAngular3Pt&) = default;
};

struct DimensionOrdinate {
    DimensionBase base = DimensionBase::make(6);
    // The measurement is the offset of feature_location from origin along one axis;
    // leader_endpoint shapes only the leader.
    Vector3 origin{}, feature_location{}, leader_endpoint{};
    bool is_ordinate_type_x = false;
    static DimensionOrdinate make(Vector3 feature_location, Vector3 leader_endpoint, bool x_type);
    double measurement() const noexcept;
    void refresh_measurement() noexcept { base.actual_measurement = measurement(); }
    // Four world points of the leader path (see the .cpp for the rule).
    std::array<Vector3, 4> leader_polyline(std::uint64_t selector, double jog_distance, double start_offset,
                                           double fixed_length) const noexcept;
    friend bool operator==(const DimensionOrdinate&, const DimensionOrdinate&) = default;
};

struct DimensionArc {
    DimensionBase base = DimensionBase::make(8);
    Vector3 definition_point{}, first_point{}, second_point{}, arc_center{};
    // Radians, swept from start to end in the positive sense. When they are equal the sweep comes
    // from first_point and second_point. The radius is the distance from arc_center to
    // first_point.
    double start_angle = 0, end_angle = 0;
    Vector3 leader1_point{}, leader2_point{};
    bool is_partial = false;
    bool has_leader = false;
    friend bool operator==(const DimensionArc&, const DimensionArc&) = default;
};

struct DimensionLargeRadial {
    DimensionBase base = DimensionBase::make(9);
    Vector3 center{}, chord_point{};
    double jog_angle = 0;
    // Neither point affects the measurement, which stays the distance from center to chord_point.
    Vector3 jog_point{}, override_center{};
    friend bool operator==(const DimensionLargeRadial&, const DimensionLargeRadial&) = default;
};

struct Dimension {
    using Kind = std::variant<DimensionAligned, DimensionLinear, DimensionRadius, DimensionDiameter,
                              DimensionAngular2Ln, DimensionAngular3Pt, DimensionOrdinate, DimensionArc,
                              DimensionLargeRadial>;
    // The order of the alternatives is also the order of the name table in Dimension::entity_type;
    // a kind added or moved here must be added or moved there.
    Kind kind;

    Dimension() : kind(DimensionAligned{}) {}
    // Keeps the template away from Dimension itself and from types the variant cannot hold, so
    // that convertibility checks on Dimension answer correctly.
    template <typename K>
        requires(!std::is_same_v<std::decay_t<K>, Dimension> && std::is_constructible_v<Kind, K>)
    Dimension(K k) : kind(std::move(k)) {}  // NOLINT: implicit from a kind

    // The reference points into kind and is dead once another kind is assigned.
    const DimensionBase& base() const noexcept {
        return std::visit([](const auto& k) -> const DimensionBase& { return k.base; }, kind);
    }
    DimensionBase& base_mut() noexcept {
        return std::visit([](auto& k) -> DimensionBase& { return k.base; }, kind);
    }
    const EntityCommon& common() const noexcept { return base().common; }
    EntityCommon& common_mut() noexcept { return base_mut().common; }
    std::string_view entity_type() const noexcept;
    // Lengths in drawing units, angles in degrees.
    double measurement() const noexcept;
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

// The opening angle of the sector, among the four that the two lines
// through the vertex make, that holds the arc point; nothing when the
// input is degenerate.
std::optional<double> selected_line_sector_radians(Vector3 vertex, Vector3 d1, Vector3 d2, Vector3 arc_point,
                                                   Vector3 normal) noexcept;

}  // namespace plotwerk
