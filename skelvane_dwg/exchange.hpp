#pragma once
// The exchange JSON of the desktop application (format "skelvane-exchange",
// version 1): the validated in-memory records and the reader entry point.
//
// `read_text` and `read_file` check the whole document; the first violation
// ends the read with one message and no document. Items that can be left
// out without harm (unknown entity kinds, degenerate geometry, viewports of
// no size) are counted by reason in `Document::skipped` instead, and the
// entities moved to layer "0" in `Document::moved_to_layer_0`.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

namespace skelvane_dwg::exchange {

using Point3 = std::array<double, 3>;
using Point2 = std::array<double, 2>;

// ---- Tables ----------------------------------------------------------------

// A line type reference: by layer, continuous, or a linetype by its index.
struct Dashes {
    enum class Kind { ByLayer, Continuous, Linetype };
    Kind kind = Kind::ByLayer;
    std::size_t index = 0;  // into Document::linetypes when kind is Linetype

    static Dashes by_layer() { return {}; }
    static Dashes continuous() { return {Kind::Continuous, 0}; }
    static Dashes linetype(std::size_t i) { return {Kind::Linetype, i}; }
    friend bool operator==(const Dashes&, const Dashes&) = default;
};

struct Linetype {
    std::string name;
    std::string description;
    std::vector<double> dashes;  // 1 to 12 pattern elements
};

struct Layer {
    std::string name;
    std::optional<std::size_t> linetype;  // none: continuous
    std::optional<std::uint32_t> color;   // packed, see Entity::color
    std::optional<std::int16_t> lineweight;
    double transparency = 0;  // percent, 0 to 90
    bool visible = true;
    bool off = false;  // read only when not visible
    bool locked = false;
};

struct TextStyle {
    std::string name;
    std::string key;  // the raw name upper-cased in ASCII
    std::string font;
    std::string file;
    double width_factor = 1;
    double oblique = 0;  // degrees
    double height = 0;
    bool bold = false;
    bool italic = false;
};

enum class Ends { Arrow, Tick, Dot, None };

struct DimensionStyle {
    std::string name;
    std::string text_style;  // ASCII upper-cased key; empty when absent
    double text_height = 0;
    double end_size = 0;
    double extension_offset = 0;
    double extension_beyond = 0;
    double gap = 0;
    double length_factor = 1;
    char separator = '.';
    std::int16_t decimals = 0;
    std::int16_t length_format = 2;
    bool text_above = false;
    bool text_level = false;
    bool first_extension = true;
    bool second_extension = true;
    Ends ends = Ends::Arrow;
};

// ---- Entities --------------------------------------------------------------

enum class Align { Left, Center, Right };
enum class Attach { Top, Middle, Bottom };

struct Look {
    std::string style;  // ASCII upper-cased; empty when none given
    double width_factor = 1;
    double oblique = 0;  // degrees
};

struct TextPlane {
    Point3 normal{};     // unit
    Point3 direction{};  // unit
};

struct Field {
    std::string tag;
    std::string prompt;
    std::string value;
    Point3 position{};
    double height = 0;
    double rotation = 0;  // degrees
    Align align = Align::Left;
    bool invisible = false;
    Look look;
};

struct PatternLine {
    double angle = 0;  // degrees
    Point2 origin{};
    Point2 offset{};
    std::vector<double> dashes;
};

using PlanLoop = std::vector<Point2>;

struct Line {
    Point3 start{};
    Point3 end{};
};
struct Polyline {
    std::vector<Point3> points;
    std::vector<double> bulges;  // empty or one per point
    bool closed = false;
    double width = 0;
};
struct Circle {
    Point3 center{};
    double radius = 0;
    Point3 normal{0, 0, 1};
};
struct Arc {
    Point3 center{};
    double radius = 0;
    double start_angle = 0;  // degrees, unchanged
    double end_angle = 0;
    Point3 normal{0, 0, 1};
};
struct Ellipse {
    Point3 center{};
    Point3 major{};
    double ratio = 1;
    double start_param = 0;
    double end_param = 0;
    Point3 normal{0, 0, 1};
};
struct Text {
    Point3 position{};
    double height = 0;
    double rotation = 0;
    std::string text;
    Align align = Align::Left;
    Look look;
    std::optional<TextPlane> plane;
};
struct MText {
    Point3 position{};
    double height = 0;
    double rotation = 0;
    std::string text;
    Align align = Align::Left;
    Attach attach = Attach::Top;
    double width = 0;
    double line_spacing = 1;
    Look look;
    std::optional<TextPlane> plane;
    std::optional<std::string> codes;
    std::optional<double> mask;
};
struct Hatch {
    std::vector<PlanLoop> loops;
    double elevation = 0;
    bool solid = false;
    std::string pattern;
    std::vector<PatternLine> lines;
};
struct Wipeout {
    PlanLoop loop;
    double elevation = 0;
};
struct Insert {
    std::size_t block = 0;
    Point3 position{};
    Point3 scale{1, 1, 1};
    double rotation = 0;
    std::vector<Field> attributes;
};
struct Mesh {
    std::vector<Point3> positions;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};
struct Point {
    Point3 position{};
};
struct XLine {
    Point3 point{};
    Point3 direction{};  // unit
    bool ray = false;
};

enum class DimensionKind { OrdinateY, OrdinateX, Linear, Aligned, Radius, Diameter, Angular, Arc, Jogged };

struct Entity;

struct Dimension {
    DimensionKind kind = DimensionKind::Linear;
    double rotation = 0;
    double measurement = 0;
    std::optional<std::string> text;
    std::size_t style = 0;  // into Document::dimension_styles
    Point3 start{};
    Point3 end{};
    Point3 line{};
    Point3 vertex{};
    Point3 text_at{};
    std::vector<Entity> parts;
    // The block that draws the dimension; set by the drawing builder when it
    // lifts the parts into a block of their own.
    std::optional<std::size_t> block;
};

struct Image {
    std::string source;
    std::vector<Point2> clip;  // empty, or at least 3 corners in the unit square
    Point3 origin{};
    Point3 u{};
    Point3 v{};
    std::uint32_t pixel_width = 0;
    std::uint32_t pixel_height = 0;
    std::uint8_t fade = 0;
};

// A record held on the heap, with value semantics: copies copy the record.
// The larger shapes are kept so, which keeps every entity record small: a
// drawing holds millions of records, most of them lines and polylines. It
// converts to a reference of its record, so a visitor taking `const Text&`
// takes a `Boxed<Text>` as well.
template <typename T>
class Boxed {
public:
    Boxed() : record_(std::make_unique<T>()) {}
    Boxed(T record) : record_(std::make_unique<T>(std::move(record))) {}  // NOLINT: implicit by design
    Boxed(const Boxed& other) : record_(std::make_unique<T>(*other.record_)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) record_ = std::make_unique<T>(*other.record_);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;

    operator T&() { return *record_; }               // NOLINT: implicit by design
    operator const T&() const { return *record_; }  // NOLINT
    T& operator*() { return *record_; }
    const T& operator*() const { return *record_; }
    T* operator->() { return record_.get(); }
    const T* operator->() const { return record_.get(); }

private:
    std::unique_ptr<T> record_;
};

using Shape = std::variant<Line, Polyline, Circle, Arc, Ellipse, Boxed<Text>, Boxed<MText>, Hatch, Wipeout, Insert, Mesh,
                           Point, XLine, Boxed<Dimension>, Boxed<Image>>;

namespace detail {
template <typename T>
constexpr bool boxed_in_shape = std::is_same_v<T, Text> || std::is_same_v<T, MText> || std::is_same_v<T, Dimension> ||
                                std::is_same_v<T, Image>;
template <typename T>
using shape_alternative = std::conditional_t<boxed_in_shape<T>, Boxed<T>, T>;
}  // namespace detail

// The record of kind T in a shape, or null; T is the record type whether or
// not the shape keeps it boxed.
template <typename T>
T* get_if(Shape* shape) {
    auto* held = std::get_if<detail::shape_alternative<T>>(shape);
    if constexpr (detail::boxed_in_shape<T>) return held ? &**held : nullptr;
    else return held;
}
template <typename T>
const T* get_if(const Shape* shape) {
    const auto* held = std::get_if<detail::shape_alternative<T>>(shape);
    if constexpr (detail::boxed_in_shape<T>) return held ? &**held : nullptr;
    else return held;
}
// The record of kind T in a shape; std::bad_variant_access when it holds another.
template <typename T>
const T& get(const Shape& shape) {
    return std::get<detail::shape_alternative<T>>(shape);
}
template <typename T>
bool holds(const Shape& shape) {
    return std::holds_alternative<detail::shape_alternative<T>>(shape);
}

struct Entity {
    std::size_t layer = 0;  // into Document::layers
    // Red in bits 0-7, green 8-15, blue 16-23, colour index 24-31.
    std::optional<std::uint32_t> color;
    Dashes linetype;
    std::optional<std::int16_t> lineweight;
    double linetype_scale = 1;
    Shape shape;
};

// ---- Blocks, layouts, document --------------------------------------------

struct Block {
    std::string name;
    std::vector<Entity> entities;
    std::vector<Field> attributes;
};

struct Viewport {
    Point2 center{};
    double width = 0;
    double height = 0;
    double view_height = 0;
    Point3 target{};
    double twist = 0;  // degrees
    bool frame = false;
    std::vector<std::size_t> frozen;  // layer indices
};

struct Layout {
    std::string name;
    Point2 paper{};  // millimetres
    std::vector<Viewport> viewports;
    std::vector<Entity> entities;
};

// The entities put on layer "0" because the file does not define the layer
// they name, by that name, in the order met: at most 16 names, the
// entities of further names are counted together.
struct LayerMove {
    std::string layer;  // as written, at most its first 1000 bytes
    std::uint64_t count = 0;
    std::vector<std::string> first;  // the locations of the first few
};
struct LayerMoves {
    std::vector<LayerMove> layers;
    std::uint64_t further = 0;  // entities of names beyond those listed
    bool empty() const { return layers.empty(); }
    // One line per name for standard error, then one for the further ones.
    std::vector<std::string> lines() const;
};

// The reason that counts the records skipped for reasons past the first
// kMaxSkipReasons, which are counted each by its own.
inline constexpr std::string_view kOtherReasons = "other";

struct Document {
    std::int16_t units = 0;           // INSUNITS
    std::int16_t length_format = 2;   // LUNITS
    std::int16_t length_precision = 4;
    double linetype_scale = 1;
    std::size_t current_layer = 0;
    std::vector<Linetype> linetypes;
    std::vector<Layer> layers;  // element 0 is layer "0"
    std::vector<TextStyle> text_styles;
    std::vector<DimensionStyle> dimension_styles;
    std::vector<Block> blocks;
    std::vector<std::size_t> block_order;  // every block after the blocks it inserts
    // Model space. A deque, so the drawing builder can release each record's
    // storage as soon as it has converted it (a vector would hold all of
    // them until the whole list is done).
    std::deque<Entity> entities;
    std::vector<Layout> layouts;
    std::map<std::string, std::uint64_t, std::less<>> skipped;  // ordered by reason bytes
    LayerMoves moved_to_layer_0;
};

// ---- Entry points and shared rules -----------------------------------------

// Reads exchange JSON text into a document. The text must be one JSON
// value, only white space after it, nested at most 128 deep, else the
// error is "the JSON is not valid: {}"; a key given twice in one object
// counts with its last value. Then the root is checked member by member;
// entity records are read one at a time from the text, so the reader holds
// the values of one record at most.
std::expected<Document, std::string> read_text(std::string_view text);

// read_text over a whole file of at most max_bytes; a file that cannot be
// read gives "cannot read {}: {}".
std::expected<Document, std::string> read_file(const std::filesystem::path& path, std::uint64_t max_bytes);

struct Pictures;  // exchange_store.hpp

// Takes model space's records one at a time while the document is read, so
// that they are never all held at once. `begin` comes once the tables and
// blocks are read, before any record of model space: `pictures` holds the
// parts of each accepted dimension of model space, in the list's order, in
// byte form. Then `add` takes each accepted record of model space in order
// (a dimension without its parts, which are in the pictures), moving from
// it what it keeps; the caller lets the record go. A read that
// fails after `begin` has no document, and what the receiver made of the
// records must be dropped.
class ModelSpace {
public:
    virtual ~ModelSpace() = default;
    virtual void begin(Document& doc, Pictures pictures) = 0;
    virtual void add(Entity&& entity) = 0;
};

// read_text and read_file with model space handed to `model` instead of
// kept in Document::entities (which stays empty), with the same messages.
// read_file maps the file rather than copying it, and gives back the pages
// of model space's list as its records are read. A file that changes while
// it is read gives "cannot read {}: the file changed while it was read".
std::expected<Document, std::string> read_text(std::string_view text, ModelSpace& model);
std::expected<Document, std::string> read_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                               ModelSpace& model);

// Hands the model space of a document read whole to `model` as a read with
// a receiver would, and empties Document::entities.
void hand_over(Document& doc, ModelSpace& model);

// The position of a record in a list, shown as list[index]. The list name
// must outlive the value.
struct At {
    std::string_view list;
    std::size_t index = 0;
    std::string text() const;
};

// A name the drawing tables accept: trimmed, reserved characters replaced,
// at most 255 characters, never empty.
std::string symbol_name(std::string_view raw);

// The names taken in one table, upper-cased, with a note per name stem of
// the suffix numbers already found taken, so that many equal names cost
// linear time.
struct UsedNames {
    UsedNames() = default;
    UsedNames(std::initializer_list<std::string_view> seeds);
    absl::flat_hash_set<std::string> upper;
    absl::flat_hash_map<std::string, std::size_t> next_suffix;
};

// Makes a sanitised name unique within one table, ignoring case: the name
// itself when free, else the first free of name_2, name_3, ... (cut so that
// the result keeps at most 255 characters). The result is added to `used`.
std::string unique_name(std::string_view name, UsedNames& used);

// INSUNITS code of a "units" text.
std::optional<std::int16_t> insunits_code(std::string_view units);

// The unit vector of v, or nothing for the zero vector; scaled first, so
// huge components do not overflow.
std::optional<Point3> unit(const Point3& v);

}  // namespace skelvane_dwg::exchange
