// Texts, multi-line texts, attribute fields and inserts.

#include <algorithm>
#include <cmath>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/text.hpp"
#include "support/try.hpp"

namespace skelvane_dwg::exchange {

namespace {

constexpr std::size_t kMaxTextChars = 1000;
constexpr std::size_t kMaxMTextChars = 10000;
constexpr std::size_t kMaxCodesChars = 40000;
constexpr std::size_t kMaxFields = 100;
constexpr std::size_t kMaxFieldChars = 1000;
// Scale factors smaller than this in magnitude count as zero in `insert`. Only the magnitude
// matters, so a mirroring factor of -1 is kept.
constexpr double kMinScale = 1e-12;

// "align": absent or null is left; `message` is the caller's own text.
Result<Align> alignment(const Value& object, std::string_view at, std::string_view message) {
    // A value of the wrong type and an unknown word both fall through to the same message at the
    // end.
    const Value* value = member(object, "align");
    if (value == nullptr) return Align::Left;
    if (value->is_string()) {
        const std::string_view s = value->text();
        if (s == "left") return Align::Left;
        if (s == "center") return Align::Center;
        if (s == "right") return Align::Right;
    }
    return fail("{}: {}", at, message);
}

constexpr std::string_view kAlignMessage = R"("align" must be "left", "center" or "right")";

// The "text" member: a string of at most `max_chars` characters, measured
// before it is decoded.
Result<std::string_view> text_member(const Value& object, std::string_view at, std::size_t max_chars) {
    const Value* value = member(object, "text");
    if (value == nullptr || !value->is_string()) return fail("{}: \"{}\" must be a string", at, "text");
    // A text of exactly `max_chars` characters passes.
    if (value->chars_up_to(max_chars) > max_chars) {
        return fail("{}: \"text\" is longer than {} characters", at, max_chars);
    }
    // This is a view, not a copy. `text_start` turns it into an owned string at once through
    // `controls_to_spaces`.
    return value->text();
}

}  // namespace

// Reads the style reference, width factor and oblique angle for texts, multi-line texts and
// attribute fields, and lends its range checks to `text_styles`. The style stays a folded name
// here and is not checked against the list of styles.
Result<Look> look(const Value& object, std::string_view at) {
    Look out;
    if (const Value* style = member(object, "style")) {
        if (!style->is_string()) return fail("{}: \"style\" must be a string", at);
        out.style = support::text::to_ascii_upper(style->text());
    }
    // TRY passes a failure straight back to the caller, so the lines after it work with the plain
    // value. Here an absent member counts as 1.
    auto width_factor = TRY(number_or(object, "widthFactor", at, 1));
    if (width_factor < 0.01 || width_factor > 100) return fail("{}: \"widthFactor\" must be from 0.01 to 100", at);
    out.width_factor = width_factor;
    auto oblique = TRY(number_or(object, "oblique", at, 0));
    if (std::fabs(oblique) > 85) return fail("{}: \"oblique\" must be from -85 to 85 degrees", at);
    out.oblique = oblique;
    return out;
}

// There are three outcomes: an error, success with no plane when both keys are absent, and success
// with two unit vectors. Callers must not take the empty result for a failure.
Result<std::optional<TextPlane>> text_plane(const Value& object, std::string_view at) {
    auto normal = TRY(optional_point(object, "normal", at));
    auto direction = TRY(optional_point(object, "direction", at));
    if (!normal && !direction) return std::optional<TextPlane>{};
    if (!normal || !direction) return fail("{}: a text's \"normal\" and \"direction\" go together", at);
    const auto n = unit(*normal);
    const auto d = unit(*direction);
    // `unit` gives nothing for a vector it cannot scale to length one, such as [0, 0, 0], so the
    // plane stored below holds only normalized vectors.
    if (!n || !d) return fail("{}: a text's \"normal\" and \"direction\" must not be zero", at);
    return std::optional<TextPlane>{TextPlane{*n, *d}};
}

namespace {

// The keys that texts and multi-line texts share, in their reading order.
struct TextStart {
    Point3 position{};
    double height = 0;
    double rotation = 0;
    std::string text;
    Align align = Align::Left;
};

// `text` passes false for `keep_line_feed`, so its line feeds turn into spaces, while `mtext`
// passes true and keeps its line breaks. The order of the reads decides which error is reported
// when several keys are bad.
Result<TextStart> text_start(const Value& object, std::string_view at, std::size_t max_chars, bool keep_line_feed) {
    TextStart out;
    auto position = TRY(point(object, "position", at));
    auto height = TRY(required_number(object, "height", at));
    auto rotation = TRY(number_or(object, "rotation", at, 0));
    auto raw = TRY(text_member(object, at, max_chars));
    out.text = controls_to_spaces(raw, keep_line_feed);
    auto align = TRY(alignment(object, at, kAlignMessage));
    out.position = position;
    out.height = height;
    out.rotation = rotation;
    out.align = align;
    return out;
}

// Degenerate when the height is not positive or nothing but white space is written.
// A visible ASCII character settles it without looking up white space.
bool blank(const TextStart& start) {
    // The negated comparison covers zero, negative and NaN heights alike.
    if (!(start.height > 0)) return true;
    // Text written wholly in non-ASCII letters finds no match here and is settled by the trim
    // below.
    if (std::ranges::any_of(start.text, [](char c) { return c > ' ' && c < 0x7F; })) return false;
    return support::text::trim(start.text).empty();
}

}  // namespace

// An empty optional means the record is valid but draws nothing, which is different from an error.
// The blank test comes after all the reads, so a blank text with a bad "style" or "oblique" still
// fails.
ShapeResult text(const Value& object, std::string_view at) {
    auto start = TRY(text_start(object, at, kMaxTextChars, false));
    auto text_look = TRY(look(object, at));
    auto plane = TRY(text_plane(object, at));
    if (blank(start)) return std::optional<Shape>{};
    return Shape{Text{start.position, start.height, start.rotation, std::move(start.text), start.align,
                      std::move(text_look), plane}};
}

ShapeResult mtext(const Value& object, std::string_view at) {
    auto start = TRY(text_start(object, at, kMaxMTextChars, true));
    MText shape;
    // An absent "attach" keeps the default of `MText`; an unknown word is refused rather than
    // replaced.
    if (const Value* attach = member(object, "attach")) {
        const std::string_view s = attach->text();
        if (attach->is_string() && s == "top") {
            shape.attach = Attach::Top;
        } else if (attach->is_string() && s == "middle") {
            shape.attach = Attach::Middle;
        } else if (attach->is_string() && s == "bottom") {
            shape.attach = Attach::Bottom;
        } else {
            return fail("{}: \"attach\" must be \"top\", \"middle\" or \"bottom\"", at);
        }
    }
    auto width = TRY(number_or(object, "width", at, 0));
    auto spacing = TRY(number_or(object, "lineSpacing", at, 1));
    auto text_look = TRY(look(object, at));
    auto plane = TRY(text_plane(object, at));
    // The codes are stored beside the plain text and do not count in the blank test below: an
    // entry whose "text" is only white space is dropped even if it has codes.
    if (const Value* codes = member(object, "codes")) {
        if (!codes->is_string()) return fail("{}: \"codes\" must be a text", at);
        if (codes->chars_up_to(kMaxCodesChars) > kMaxCodesChars) return fail("{}: \"codes\" are too long", at);
        shape.codes = controls_to_spaces(codes->text());
    }
    auto mask = TRY(optional_number(object, "mask", at));
    if (blank(start)) return std::optional<Shape>{};
    shape.position = start.position;
    shape.height = start.height;
    shape.rotation = start.rotation;
    shape.text = std::move(start.text);
    shape.align = start.align;
    // Out-of-range layout numbers are pulled into range instead of refused: a width of -3 becomes
    // 0, and a line spacing of 10 becomes 4.
    shape.width = std::max(width, 0.0);
    shape.line_spacing = std::clamp(spacing, 0.25, 4.0);
    shape.look = std::move(text_look);
    shape.plane = plane;
    // Without a "mask" the member stays at its default. A given one is clamped, so 0.5 is stored
    // as 1.
    if (mask) shape.mask = std::clamp(*mask, 1.0, 5.0);
    return Shape{std::move(shape)};
}

// Reads the attribute fields of an insert. An absent or null list gives no fields, and one bad
// field fails the whole list and with it the insert.
Result<std::vector<Field>> fields(const Value* value, std::string_view at) {
    std::vector<Field> out;
    if (value == nullptr || value->is_null()) return out;
    if (!value->is_array() || value->size() > kMaxFields) {
        return fail("{}: \"attributes\" must be a list of at most {} fields", at, kMaxFields);
    }
    out.reserve(value->size());
    for (const Value& element : *value) {
        if (!element.is_object()) return fail("{}: a field must be an object", at);
        Field field;
        const Value* tag = member(element, "tag");
        if (tag == nullptr || !tag->is_string()) return fail("{}: \"{}\" must be a string", at, "tag");
        if (tag->chars_up_to(kMaxFieldChars) > kMaxFieldChars) return fail("{}: a field's \"tag\" must not be empty", at);
        // The tag is tested after trimming, so one made only of white space is refused like an
        // empty one.
        const std::string_view trimmed = support::text::trim(tag->text());
        if (trimmed.empty()) return fail("{}: a field's \"tag\" must not be empty", at);
        auto align = TRY(alignment(element, at, R"(a field's "align" must be "left", "center" or "right")"));
        field.align = align;
        auto height = TRY(required_number(element, "height", at));
        if (!(height > 0)) return fail("{}: a field's \"height\" must be above 0", at);
        field.height = height;
        field.tag = controls_to_spaces(trimmed);
        // This has to follow the control clean-up, which itself produces spaces. "PART NO", with
        // either a space or a tab in the middle, becomes "PART_NO"; in the opposite order the tab
        // would end up as a space.
        std::ranges::replace(field.tag, ' ', '_');
        // Both members are optional, and an absent one leaves its field's string as it is.
        for (auto [key, target] : {std::pair{"prompt", &field.prompt}, std::pair{"value", &field.value}}) {
            const Value* text_value = member(element, key);
            if (text_value == nullptr) continue;
            if (!text_value->is_string() || text_value->chars_up_to(kMaxFieldChars) > kMaxFieldChars) {
                return fail("{}: a field's \"{}\" must be a string of at most {} characters", at, key, kMaxFieldChars);
            }
            *target = controls_to_spaces(text_value->text());
        }
        auto position = TRY(point(element, "position", at));
        field.position = position;
        auto rotation = TRY(number_or(element, "rotation", at, 0));
        field.rotation = rotation;
        auto invisible = TRY(flag(element, "invisible", at));
        field.invisible = invisible;
        auto field_look = TRY(look(element, at));
        field.look = std::move(field_look);
        out.push_back(std::move(field));
    }
    return out;
}

// Turns the block name into the index held in `blocks`, so that map must be complete for the names
// used here before inserts are read. Unlike an unknown linetype, an unknown block is an error.
ShapeResult insert(const Value& object, std::string_view at, const NameMap& blocks) {
    const Value* block = member(object, "block");
    if (block == nullptr || !block->is_string()) return fail("{}: \"{}\" must be a string", at, "block");
    const std::string_view name = block->text();
    const auto it = blocks.find(name);
    if (it == blocks.end()) return fail("{}: the block \"{}\" is not in \"blocks\"", at, name);
    Insert shape;
    shape.block = it->second;
    auto position = TRY(point(object, "position", at));
    shape.position = position;
    auto scale = TRY(optional_point(object, "scale", at));
    if (scale) shape.scale = *scale;
    auto rotation = TRY(number_or(object, "rotation", at, 0));
    shape.rotation = rotation;
    auto attributes = TRY(fields(member(object, "attributes"), at));
    shape.attributes = std::move(attributes);
    // One factor near zero on any axis flattens the block, so the whole insert is left out: [1, 1,
    // 0] yields no shape. The test comes last so that errors in the attributes are still reported.
    if (std::ranges::any_of(shape.scale, [](double s) { return std::fabs(s) < kMinScale; })) {
        return std::optional<Shape>{};
    }
    return Shape{std::move(shape)};
}

}  // namespace skelvane_dwg::exchange
