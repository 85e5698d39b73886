#pragma once
// Text, attribute, shape and tolerance entities, and the MText record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

struct Text {
    EntityCommon common;
    std::string value;
    std::string style = "Standard";
    Vector3 insertion_point{};
    std::optional<Vector3> alignment_point;
    double height = 1.0;
    double rotation = 0;
    double width_factor = 1.0;
    double oblique_angle = 0;
    Vector3 normal{0, 0, 1};
    double thickness = 0;
    std::uint16_t generation_flags = 0;  // 2 mirrored in X, 4 upside down
    std::uint8_t horizontal_alignment = 0;
    std::uint8_t vertical_alignment = 0;
    static Text make() { return {}; }
    friend bool operator==(const Text&, const Text&) = default;
};

struct AttributeFlags {
    bool invisible = false;      // 1
    bool constant = false;       // 2
    bool verify = false;         // 4
    bool preset = false;         // 8
    bool lock_position = false;  // 16
    bool flag128 = false;        // 128, carried unchanged
    static AttributeFlags from_bits(std::uint8_t bits) noexcept {
        AttributeFlags f;
        f.invisible = bits & 1;
        f.constant = bits & 2;
        f.verify = bits & 4;
        f.preset = bits & 8;
        f.lock_position = bits & 16;
        f.flag128 = bits & 128;
        return f;
    }
    std::uint8_t to_bits() const noexcept {
        return static_cast<std::uint8_t>((invisible ? 1 : 0) | (constant ? 2 : 0) | (verify ? 4 : 0) |
                                         (preset ? 8 : 0) | (lock_position ? 16 : 0) | (flag128 ? 128 : 0));
    }
    friend bool operator==(const AttributeFlags&, const AttributeFlags&) = default;
};

// The multi-line part of an attribute, kept as the writers need it: a
// multiline text of its own, whose style, direction and normal may differ
// from the attribute's.
struct AttributeMText {
    std::string value;
    std::string style = "Standard";
    Vector3 insertion_point{};
    Vector3 normal{0, 0, 1};
    double rotation = 0;              // radians
    std::optional<Vector3> direction;  // 11: the direction as stored
    double height = 0;
    double rectangle_width = 0;
    std::optional<double> defined_height;  // 46
    double horizontal_width = 0;           // 42
    double vertical_height = 0;            // 43
    double line_spacing_factor = 1.0;      // 44
    std::uint8_t line_spacing_style = 1;   // 73
    std::uint8_t attachment_point = 1;     // 71
    std::uint8_t drawing_direction = 1;    // 72
    std::vector<CodeTextPair> pairs;
    friend bool operator==(const AttributeMText&, const AttributeMText&) = default;
};

// The fields that attributes and attribute definitions share.
struct AttributeFields {
    EntityCommon common;
    std::string tag;
    std::string value;  // an attribute definition's default value
    InternedName style{"Standard"};
    Vector3 insertion_point{};
    Vector3 alignment_point{};
    double height = 2.5;
    double rotation = 0;
    double width_factor = 1.0;
    double oblique_angle = 0;
    Vector3 normal{0, 0, 1};
    AttributeFlags flags{};
    std::uint16_t generation_flags = 0;
    std::uint16_t field_length = 0;
    std::uint8_t horizontal_alignment = 0;
    std::uint8_t vertical_alignment = 0;
    std::uint8_t lock_position = 0;
    std::uint16_t version = 1;
    LazyBox<AttributeMText> mtext;  // present when allocated()
    std::uint8_t mtext_flag = 0;    // 0, or 2 (attribute) or 4 (definition) for a multi-line one
    bool is_multiline = false;
    std::uint16_t line_count = 1;   // paragraph breaks in the value, plus one

    // The value's estimated drawn width: full-width characters count 1.0,
    // others 0.6, times height and width factor.
    double estimated_width() const noexcept;
    friend bool operator==(const AttributeFields&, const AttributeFields&) = default;
};

struct AttributeEntity : AttributeFields {
    static AttributeEntity make(std::string tag, std::string value) {
        AttributeEntity a;
        a.tag = std::move(tag);
        a.value = std::move(value);
        return a;
    }
    friend bool operator==(const AttributeEntity&, const AttributeEntity&) = default;
};

struct AttributeDefinition : AttributeFields {
    std::string prompt;
    static AttributeDefinition make(std::string tag, std::string prompt, std::string default_value) {
        AttributeDefinition a;
        a.tag = std::move(tag);
        a.prompt = std::move(prompt);
        a.value = std::move(default_value);
        return a;
    }
    friend bool operator==(const AttributeDefinition&, const AttributeDefinition&) = default;
};

// Estimated width of a text drawn at a height and width factor.
double estimated_text_width(std::string_view value, double height, double width_factor) noexcept;

// A feature control frame.
struct Tolerance {
    EntityCommon common;
    std::string text;
    std::string dimension_style = "Standard";
    Vector3 insertion_point{};
    Vector3 direction{1, 0, 0};
    Vector3 normal{0, 0, 1};
    double text_height = 0.18;
    double dimension_gap = 0.09;
    std::int16_t legacy_value = 0;
    std::optional<Handle> dimension_style_handle;
    static Tolerance make() { return {}; }
    friend bool operator==(const Tolerance&, const Tolerance&) = default;
};

struct Shape {
    EntityCommon common;
    std::string name;
    Vector3 insertion_point{};
    double size = 1.0;
    double rotation = 0;
    double relative_x_scale = 1.0;
    double oblique_angle = 0;
    Vector3 normal{0, 0, 1};
    double thickness = 0;
    std::int16_t shape_number = 0;
    std::optional<Handle> style_handle;
    std::string second_text;
    static Shape make() { return {}; }
    friend bool operator==(const Shape&, const Shape&) = default;
};

// Multi-line text; the value keeps its inline format codes.
struct MText {
    EntityCommon common;
    std::optional<double> defined_height;
    std::optional<Vector3> direction;
    std::string value;
    std::string style = "Standard";
    std::vector<double> column_heights;
    double column_width = 0;
    double column_gutter = 0;
    std::int32_t column_count = 0;
    std::int16_t column_type = 0;
    bool column_flow_reversed = false;
    bool column_auto_height = false;
    Vector3 insertion_point{};
    double height = 1.0;
    double rectangle_width = 10.0;
    double rotation = 0;
    double line_spacing_factor = 1.0;
    Vector3 normal{0, 0, 1};
    double fill_box_scale = 1.5;
    double horizontal_width = 0;
    double vertical_height = 0;
    Color background_color = Color::by_layer();
    std::int32_t background_flags = 0;
    std::int32_t background_transparency = 0;
    std::uint8_t line_spacing_style = 1;
    bool annotative = false;
    std::uint8_t drawing_direction = 1;
    std::uint8_t attachment_point = 1;
    static MText make() { return {}; }
    static MText with_value(std::string value, Vector3 insertion_point) {
        MText m;
        m.value = std::move(value);
        m.insertion_point = insertion_point;
        return m;
    }
    friend bool operator==(const MText&, const MText&) = default;
};

// The fields an attribute's multi-line part shares with a multiline text,
// visited in pairs (the part's, the text's); the part of a text that an
// attribute keeps, and that part put back onto a text.
template <typename A, typename M, typename F>
void attribute_mtext_pairs(A& a, M& m, F&& f) {
    f(a.value, m.value), f(a.insertion_point, m.insertion_point), f(a.height, m.height);
    f(a.rectangle_width, m.rectangle_width), f(a.defined_height, m.defined_height);
    f(a.horizontal_width, m.horizontal_width), f(a.vertical_height, m.vertical_height);
    f(a.line_spacing_factor, m.line_spacing_factor), f(a.line_spacing_style, m.line_spacing_style);
    f(a.attachment_point, m.attachment_point), f(a.drawing_direction, m.drawing_direction);
    f(a.style, m.style), f(a.normal, m.normal), f(a.rotation, m.rotation), f(a.direction, m.direction);
}

inline AttributeMText attribute_mtext_of(const MText& m) {
    AttributeMText a;
    attribute_mtext_pairs(a, m, [](auto& part, const auto& text) { part = text; });
    return a;
}

inline void apply_attribute_mtext(const AttributeMText& a, MText& m) {
    attribute_mtext_pairs(a, m, [](const auto& part, auto& text) { text = part; });
}

}  // namespace plotwerk
