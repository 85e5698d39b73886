#pragma once
// Internals of the exchange reader shared by its source files: the value
// rules, the reader state and the table, block and entity readers.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "skelvane_dwg/exchange.hpp"
#include "skelvane_dwg/exchange_json.hpp"

template <>
struct fmt::formatter<skelvane_dwg::exchange::At> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const skelvane_dwg::exchange::At& at, Context& ctx) const {
        return fmt::format_to(ctx.out(), "{}[{}]", at.list, at.index);
    }
};

namespace skelvane_dwg::exchange {

template <typename T>
using Result = std::expected<T, std::string>;

template <typename... Args>
std::unexpected<std::string> fail(fmt::format_string<Args...> format, Args&&... args) {
    return std::unexpected(fmt::format(format, std::forward<Args>(args)...));
}

// ---- Limits ------------------------------------------------------------------

inline constexpr double kNumberLimit = 1e15;
inline constexpr std::size_t kMaxNameChars = 255;
inline constexpr std::size_t kMaxLayers = 100000;
inline constexpr std::size_t kMaxLinetypes = 10000;
inline constexpr std::size_t kMaxDashes = 12;
inline constexpr std::size_t kMaxTextStyles = 4000;
inline constexpr std::size_t kMaxDimensionStyles = 4000;
inline constexpr std::size_t kMaxBlocks = 100000;
inline constexpr std::size_t kMaxBlockDepth = 256;
inline constexpr std::size_t kMaxLayouts = 1000;
inline constexpr std::size_t kMaxViewports = 1000;
inline constexpr std::size_t kMaxSkipReasons = 16;
inline constexpr std::uint64_t kMaxEntities = 10000000;
inline constexpr std::size_t kMaxMovedLayers = 16;
inline constexpr std::size_t kMaxMovedLayerBytes = 1000;
inline constexpr std::size_t kMovedLocations = 5;

// The location `list[index]`, written into `out`, which a loop reuses from
// record to record.
inline std::string_view location(std::string& out, std::string_view list, std::size_t index) {
    out.assign(list);
    out.push_back('[');
    char digits[20];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, index).ptr);
    out.push_back(']');
    return out;
}

// ---- Value rules ---------------------------------------------------------------

// The member, or nullptr when absent; `present` keeps null, `member` treats
// null as absent.
inline const Value* present(const Value& object, std::string_view key) { return object.find(key); }
inline const Value* member(const Value& object, std::string_view key) {
    const Value* value = object.find(key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

bool is_control(char32_t c) noexcept;

// The messages of the rules below, made out of line.
[[gnu::cold]] std::unexpected<std::string> bad_number(std::string_view at, std::string_view key);
[[gnu::cold]] std::unexpected<std::string> missing(std::string_view at, std::string_view key);
[[gnu::cold]] std::unexpected<std::string> bad_point(std::string_view at, std::string_view key);

// The rules every record reads most of its members with, inline: a JSON
// number of any form as a double, finite and at most 1e15 in magnitude.
inline std::optional<double> number(const Value& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.as_double();
    if (!(std::fabs(d) <= kNumberLimit)) return std::nullopt;  // NaN and infinities fail too
    return d;
}
inline std::optional<Point3> point_value(const Value& value) {
    if (!value.is_array() || value.size() != 3) return std::nullopt;
    Point3 p{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = number(value[i]);
        if (!d) return std::nullopt;
        p[i] = *d;
    }
    return p;
}

// A member read by `parse`: absent or null gives nothing (or "is missing"
// when required), a value that does not parse the message of `bad`.
using Bad = std::unexpected<std::string> (*)(std::string_view at, std::string_view key);
template <typename T, std::optional<T> (*parse)(const Value&)>
Result<std::optional<T>> optional_member(const Value& object, std::string_view key, std::string_view at, Bad bad) {
    const Value* value = member(object, key);
    if (value == nullptr) return std::optional<T>{};
    if (auto v = parse(*value)) return v;
    return bad(at, key);
}
template <typename T, std::optional<T> (*parse)(const Value&)>
Result<T> required_member(const Value& object, std::string_view key, std::string_view at, Bad bad) {
    auto v = optional_member<T, parse>(object, key, at, bad);
    if (!v) return std::unexpected(std::move(v.error()));
    if (!*v) return missing(at, key);
    return **v;
}

inline Result<std::optional<double>> optional_number(const Value& object, std::string_view key, std::string_view at) {
    return optional_member<double, number>(object, key, at, bad_number);
}
inline Result<double> required_number(const Value& object, std::string_view key, std::string_view at) {
    return required_member<double, number>(object, key, at, bad_number);
}
// Absent or null gives the default.
inline Result<double> number_or(const Value& object, std::string_view key, std::string_view at, double fallback) {
    auto v = optional_number(object, key, at);
    if (!v) return std::unexpected(std::move(v.error()));
    return v->value_or(fallback);
}
inline Result<std::optional<Point3>> optional_point(const Value& object, std::string_view key, std::string_view at) {
    return optional_member<Point3, point_value>(object, key, at, bad_point);
}
inline Result<Point3> point(const Value& object, std::string_view key, std::string_view at) {
    return required_member<Point3, point_value>(object, key, at, bad_point);
}
// Two or three valid numbers; the third is dropped.
std::optional<Point2> plan_point(const Value& value);
Result<std::vector<Point3>> points(const Value* value, std::string_view key, std::size_t limit, std::string_view at);

Result<bool> flag(const Value& object, std::string_view key, std::string_view at, bool fallback = false);
Result<std::optional<std::uint32_t>> color(const Value& object, std::string_view at);
Result<std::optional<std::int16_t>> lineweight(const Value& object, std::string_view at);

// LUNITS code of an optional length-format value; path prefixes messages.
Result<std::int16_t> length_format(const Value* value, std::string_view path);
// The elements of an optional array member (null when absent); `name` is
// used in the message.
Result<const Value*> array_or_empty(const Value* value, std::string_view name);

// Text clean-ups: control characters to spaces (line feeds kept on request),
// or removed with at most `max_chars` kept.
std::string controls_to_spaces(std::string_view s, bool keep_line_feed = false);
std::string without_controls(std::string_view s, std::size_t max_chars);

// An optional text member stripped of control characters and capped at 255
// characters ("description", "font", "file").
Result<std::string> table_text(const Value& object, std::string_view key, std::string_view at);

// ---- Reader ------------------------------------------------------------------------

// Names looked up by views of the text they were read from.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return absl::Hash<std::string_view>{}(s); }
};
struct NameEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};
using NameMap = absl::flat_hash_map<std::string, std::size_t, NameHash, NameEq>;

// Outcome of a kind reader: a shape, nothing for degenerate geometry, or a
// message that ends the import.
using ShapeResult = Result<std::optional<Shape>>;

// What reading records did to a reader beyond the records themselves:
// the reasons skipped, the entities moved to layer "0" (layer, location)
// and the entities counted, in order, so that another reader can be made
// to have read them too.
struct Effects {
    std::vector<std::string> skips;
    std::vector<std::pair<std::string, std::string>> moves;
    std::size_t counted = 0;
    bool empty() const noexcept { return skips.empty() && moves.empty() && counted == 0; }
};

class Reader {
public:
    Reader() = default;
    // A copy reads on its own: it shares no tree with the original.
    Reader(const Reader& other);
    Reader& operator=(const Reader&) = delete;

    // Gives back the memory of a stretch of the text that is read for the
    // last time; empty when the caller owns the text.
    std::function<void(std::string_view)> give_back;
    NameMap layer_names;
    NameMap block_names;
    NameMap linetype_names;  // keys upper-cased
    NameMap dimension_style_names;
    std::map<std::string, std::uint64_t, std::less<>> skipped;
    std::uint64_t entity_count = 0;
    LayerMoves moved;

    void skip(std::string_view reason);
    // Notes an entity at `at` whose layer the file does not define.
    void moved_to_layer_0(std::string_view layer, std::string_view at);

    Result<std::vector<Linetype>> read_linetypes(const Value* value);
    Result<std::vector<Layer>> read_layers(const Value* value);
    Result<Dashes> dashes(const Value& object, std::string_view at, bool allow_by_layer) const;

    Result<std::vector<Block>> read_blocks(const Value* value);
    Result<std::vector<Layout>> read_layouts(const Value* value);

    // Reads one entity list; `name` is its location text.
    Result<std::vector<Entity>> read_entities(const Value* value, std::string_view name);
    // The same into a list of the caller's (a vector or a deque).
    template <typename List>
    Result<void> read_entities_into(const Value* value, std::string_view name, List& out);
    // Accepted entity, or nothing when it was skipped (and counted).
    Result<std::optional<Entity>> read_entity(const Value& value, std::string_view at);
    // The element of a list kept as text that `cursor` returned last, read
    // and checked.
    Result<std::optional<Entity>> read_element(const ElementCursor& cursor, std::string_view at);
    // The next element of a list kept as text, read and checked; false
    // after the last. The entity is nothing when it was skipped.
    Result<bool> read_next(ElementCursor& cursor, std::string_view at, std::optional<Entity>& entity);

    ShapeResult dimension(const Value& object, std::string_view at);

    // Reads the root's entity list into `model`: the pictures of its
    // dimensions first, then each record as it is read.
    Result<void> read_model_space(const Value* value, Document& doc, ModelSpace& model);

    // Adds `n` entities to the document's count, failing above the limit.
    Result<void> count_entities(std::size_t n);

    // While set, what reading does to this reader is noted in `effects` as
    // well.
    void note_effects(Effects* effects) noexcept { effects_ = effects; }
    // Does what reading did to the reader that noted `effects`.
    void take_effects(const Effects& effects);

private:
    // The values of the record being read; one per reader.
    std::unique_ptr<Tree> record_ = std::make_unique<Tree>();
    // While a dimension's parts are read: its location, and the parts moved
    // to layer "0" (layer, location), noted once the dimension is accepted.
    std::string_view parts_of;
    std::vector<std::pair<std::string, std::string>> part_moves_;
    Effects* effects_ = nullptr;
};

// ---- Reading the text record by record ------------------------------------------

// The document from the root of checked text, whose entity lists are kept
// as text. With a receiver, model space goes to it (see ModelSpace).
std::expected<Document, std::string> read_root(const Value& root, ModelSpace* model = nullptr,
                                               std::function<void(std::string_view)> give_back = {});

// ---- Kind readers --------------------------------------------------------------

Result<std::vector<TextStyle>> text_styles(const Value* value);
Result<std::vector<DimensionStyle>> dimension_styles(const Value* value, NameMap& names);
Result<std::vector<std::size_t>> block_order(const std::vector<Block>& blocks);

Result<Look> look(const Value& object, std::string_view at);
Result<std::optional<TextPlane>> text_plane(const Value& object, std::string_view at);
Result<std::vector<Field>> fields(const Value* value, std::string_view at);

ShapeResult circle(const Value& object, std::string_view at, bool arc);
ShapeResult ellipse(const Value& object, std::string_view at);
ShapeResult polyline(const Value& object, std::string_view at);
ShapeResult mesh(const Value& object, std::string_view at);
ShapeResult text(const Value& object, std::string_view at);
ShapeResult mtext(const Value& object, std::string_view at);
ShapeResult insert(const Value& object, std::string_view at, const NameMap& blocks);
ShapeResult hatch(const Value& object, std::string_view at);
ShapeResult wipeout(const Value& object, std::string_view at);
ShapeResult image(const Value& object, std::string_view at);

struct PlanLoops {
    std::vector<PlanLoop> loops;
    std::optional<double> elevation;
};
Result<PlanLoops> plan_loops(const Value& object, std::string_view at);

}  // namespace skelvane_dwg::exchange
