#pragma once
// Internals of the exchange reader shared by its source files: the value
// rules, the reader state and the table, block and entity readers.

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
#include <nlohmann/json.hpp>

#include "skelvane_dwg/exchange.hpp"

template <>
struct fmt::formatter<skelvane_dwg::exchange::At> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const skelvane_dwg::exchange::At& at, Context& ctx) const {
        return fmt::format_to(ctx.out(), "{}[{}]", at.list, at.index);
    }
};

namespace skelvane_dwg::exchange {

using json = nlohmann::json;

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

// ---- Value rules ---------------------------------------------------------------

// The member, or nullptr when absent; `present` keeps null, `member` treats
// null as absent.
const json* present(const json& object, std::string_view key);
const json* member(const json& object, std::string_view key);
// Moves a member out of an object (null when absent).
json take(json& object, std::string_view key);

bool is_control(char32_t c) noexcept;

// A JSON number of any form as a double, finite and at most 1e15 in magnitude.
std::optional<double> number(const json& value);
Result<std::optional<double>> optional_number(const json& object, std::string_view key, std::string_view at);
Result<double> required_number(const json& object, std::string_view key, std::string_view at);
// Absent or null gives the default.
Result<double> number_or(const json& object, std::string_view key, std::string_view at, double fallback);

std::optional<Point3> point_value(const json& value);
Result<std::optional<Point3>> optional_point(const json& object, std::string_view key, std::string_view at);
Result<Point3> point(const json& object, std::string_view key, std::string_view at);
// Two or three valid numbers; the third is dropped.
std::optional<Point2> plan_point(const json& value);
Result<std::vector<Point3>> points(const json* value, std::string_view key, std::size_t limit, std::string_view at);

Result<bool> flag(const json& object, std::string_view key, std::string_view at, bool fallback = false);
Result<std::optional<std::uint32_t>> color(const json& object, std::string_view at);
Result<std::optional<std::int16_t>> lineweight(const json& object, std::string_view at);

// LUNITS code of an optional length-format value; path prefixes messages.
Result<std::int16_t> length_format(const json* value, std::string_view path);
// The elements of an optional array member; `name` is used in the message.
Result<json::array_t> array_or_empty(json value, std::string_view name);

// Text clean-ups: control characters to spaces (line feeds kept on request),
// or removed with at most `max_chars` kept.
std::string controls_to_spaces(std::string_view s, bool keep_line_feed = false);
std::string without_controls(std::string_view s, std::size_t max_chars);

// An optional text member stripped of control characters and capped at 255
// characters ("description", "font", "file").
Result<std::string> table_text(const json& object, std::string_view key, std::string_view at);

// ---- Reader ------------------------------------------------------------------------

using NameMap = absl::flat_hash_map<std::string, std::size_t>;

// Outcome of a kind reader: a shape, nothing for degenerate geometry, or a
// message that ends the import.
using ShapeResult = Result<std::optional<Shape>>;

class Reader {
public:
    // The text that entity lists kept as text point into (see parse_frame).
    std::string_view source;
    // Gives back the memory of a stretch of the source that is read for the
    // last time; empty when the caller owns the text.
    std::function<void(std::string_view)> give_back;
    // Keeps the source alive (a mapped file), or null when the caller owns it.
    std::shared_ptr<const void> source_owner;
    NameMap layer_names;
    NameMap block_names;
    NameMap linetype_names;  // keys upper-cased
    NameMap dimension_style_names;
    std::map<std::string, std::uint64_t, std::less<>> skipped;
    std::uint64_t entity_count = 0;

    void skip(std::string_view reason);

    Result<std::vector<Linetype>> read_linetypes(const json* value);
    Result<std::vector<Layer>> read_layers(const json* value);
    Result<Dashes> dashes(const json& object, std::string_view at, bool allow_by_layer) const;

    Result<std::vector<Block>> read_blocks(json value);
    Result<std::vector<Layout>> read_layouts(json value);

    // Reads one entity list; `name` is its location text.
    Result<std::vector<Entity>> read_entities(json value, std::string_view name);
    // The same into a list of the caller's (a vector or a deque).
    template <typename List>
    Result<void> read_entities_into(json value, std::string_view name, List& out);
    // Accepted entity, or nothing when it was skipped (and counted).
    Result<std::optional<Entity>> read_entity(json& value, std::string_view at);

    ShapeResult dimension(json& object, std::string_view at);

    // Reads the root's entity list into `model`: the pictures of its
    // dimensions first, then each record as it is read.
    Result<void> read_model_space(json value, Document& doc, ModelSpace& model);

    // Adds `n` entities to the document's count, failing above the limit.
    Result<void> count_entities(std::size_t n);
};

// ---- Reading the text record by record ------------------------------------------

// The nesting limit of parse: "the JSON is not valid: nesting is deeper ...".
Result<void> check_depth(std::string_view text);
// The text is one JSON value followed by white space only; nothing is kept.
Result<void> check_json(std::string_view text);
// After both checks, the root's value tree with every entity list (the
// root's, and each block's and layout's) left as a reference to its text.
Result<json> parse_frame(std::string_view text);
// The text of an entity list left by parse_frame, or nothing for any other value.
std::optional<std::string_view> list_text(const json& value, std::string_view source);
// The elements of a JSON array's text, one at a time.
class ElementCursor {
public:
    explicit ElementCursor(std::string_view list);
    // The next element's text, or nothing after the last.
    std::optional<std::string_view> next();

private:
    std::string_view list_;
    std::size_t pos_ = 0;
    bool done_ = false;
};
// The number of elements of a JSON array's text.
std::size_t count_elements(std::string_view list);
// Parses the elements of a JSON array's text one at a time, in order.
Result<void> for_each_element(std::string_view list, const std::function<Result<void>(json)>& visit);
// The text of each element of a JSON array's text, in order.
Result<void> for_each_element_text(std::string_view list, const std::function<Result<void>(std::string_view)>& visit);
// One element's text as a value.
Result<json> parse_element(std::string_view text);

// The document from a root value; entity lists left as text point into
// source. With a receiver, model space goes to it (see ModelSpace).
std::expected<Document, std::string> read_root(json root, std::string_view source, ModelSpace* model = nullptr,
                                               std::function<void(std::string_view)> give_back = {},
                                               std::shared_ptr<const void> source_owner = {});

// ---- Kind readers --------------------------------------------------------------

Result<std::vector<TextStyle>> text_styles(const json* value);
Result<std::vector<DimensionStyle>> dimension_styles(const json* value, NameMap& names);
Result<std::vector<std::size_t>> block_order(const std::vector<Block>& blocks);

Result<Look> look(const json& object, std::string_view at);
Result<std::optional<TextPlane>> text_plane(const json& object, std::string_view at);
Result<std::vector<Field>> fields(const json* value, std::string_view at);

ShapeResult circle(const json& object, std::string_view at, bool arc);
ShapeResult ellipse(const json& object, std::string_view at);
ShapeResult polyline(const json& object, std::string_view at);
ShapeResult mesh(const json& object, std::string_view at);
ShapeResult text(const json& object, std::string_view at);
ShapeResult mtext(const json& object, std::string_view at);
ShapeResult insert(const json& object, std::string_view at, const NameMap& blocks);
ShapeResult hatch(const json& object, std::string_view at);
ShapeResult wipeout(const json& object, std::string_view at);
ShapeResult image(const json& object, std::string_view at);

struct PlanLoops {
    std::vector<PlanLoop> loops;
    std::optional<double> elevation;
};
Result<PlanLoops> plan_loops(const json& object, std::string_view at);

}  // namespace skelvane_dwg::exchange
