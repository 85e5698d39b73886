// Entity lists, the keys every entity carries, and the curve, point and
// mesh kinds.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/text.hpp"
#include "support/try.hpp"

namespace skelvane_dwg::exchange {

namespace {

// Turns the entity objects of a document into Entity values: the keys common to all kinds, plus a
// shape. A list arrives either as an array already in the tree or as a kept list whose elements
// are parsed one at a time into the shared record_. Both ways lead to read_entity, which reads the
// common keys, finds the kind and calls the function for its shape. Results have three outcomes:
// an error ends the whole read, an empty optional leaves out one entity with a note, and a value
// is kept.
constexpr std::size_t kMaxPolylinePoints = 1000000;
constexpr std::size_t kMaxMeshPositions = 3000000;
// Counts triangles, not indices: the array may hold three million indices, enough to use each of
// kMaxMeshPositions positions once.
constexpr std::size_t kMaxTriangles = 1000000;
// A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle and this limit is
// very nearly a full one. The error text in polyline spells the number out and has to change with
// it.
constexpr double kMaxBulge = 1e6;
constexpr std::size_t kMaxTypeChars = 32;

// A new kind needs an entry in kKinds and a case in read_entity. Without the entry it is noted as
// an unknown type, without the case as degenerate.
enum class Kind { Line, Polyline, Circle, Arc, Ellipse, Text, MText, Hatch, Wipeout, Insert, Mesh, Point, XLine, Ray,
                  Dimension, Image };

// The match is exact and case-sensitive: "line" is found, "Line" is not.
std::optional<Kind> kind_of(std::string_view type) {
    struct Entry {
        std::string_view type;
        Kind kind;
    };
    static constexpr Entry kKinds[] = {
        {"line", Kind::Line},       {"polyline", Kind::Polyline}, {"circle", Kind::Circle},
        {"arc", Kind::Arc},         {"ellipse", Kind::Ellipse},   {"text", Kind::Text},
        {"mtext", Kind::MText},     {"hatch", Kind::Hatch},       {"wipeout", Kind::Wipeout},
        {"insert", Kind::Insert},   {"mesh", Kind::Mesh},         {"point", Kind::Point},
        {"xline", Kind::XLine},     {"ray", Kind::Ray},           {"dimension", Kind::Dimension},
        {"image", Kind::Image},
    };
    for (const Entry& e : kKinds) {
        if (e.type == type) return e.kind;
    }
    return std::nullopt;
}

// The type is quoted only if it is short and has no control characters, which keeps document text
// from bloating or garbling the note. A type of 33 characters gives just "unknown type".
std::string unknown_type_reason(std::string_view type) {
    const bool plain = support::text::count_code_points(type) <= kMaxTypeChars &&
                       std::ranges::none_of(support::text::code_points(type),
                                            [](const support::text::CodePoint& cp) { return is_control(cp.value); });
    return plain ? fmt::format("unknown type \"{}\"", type) : std::string("unknown type");
}

ShapeResult line(const Value& object, std::string_view at) {
    auto start = TRY(point(object, "start", at));
    auto end = TRY(point(object, "end", at));
    return Shape{Line{start, end}};
}

ShapeResult point_shape(const Value& object, std::string_view at) {
    auto position = TRY(point(object, "position", at));
    return Shape{Point{position}};
}

// Serves both kinds, told apart by the ray flag. The direction is stored as a unit vector; one
// that cannot be normalized makes the entity degenerate, not an error.
ShapeResult xline(const Value& object, std::string_view at, bool ray) {
    auto base = TRY(point(object, "point", at));
    auto direction = TRY(point(object, "direction", at));
    const auto u = unit(direction);
    if (!u) return std::optional<Shape>{};
    return Shape{XLine{base, *u, ray}};
}

}  // namespace

// Serves circles and arcs. Without a "normal" the shape faces along +Z; a normal that cannot be
// normalized makes it degenerate.
ShapeResult circle(const Value& object, std::string_view at, bool arc) {
    auto center = TRY(point(object, "center", at));
    auto radius = TRY(required_number(object, "radius", at));
    auto normal = TRY(optional_point(object, "normal", at));
    const std::optional<Point3> n = normal ? unit(*normal) : std::optional<Point3>(Point3{0, 0, 1});
    if (!arc) {
        if (!(radius > 0) || !n) return std::optional<Shape>{};
        return Shape{Circle{center, radius, *n}};
    }
    // The angles are read before the radius is judged, so an arc with a missing angle is an error
    // even when its radius is 0.
    auto start = TRY(required_number(object, "startAngle", at));
    auto end = TRY(required_number(object, "endAngle", at));
    if (!(radius > 0) || !n) return std::optional<Shape>{};
    return Shape{Arc{center, radius, start, end, *n}};
}

ShapeResult ellipse(const Value& object, std::string_view at) {
    auto center = TRY(point(object, "center", at));
    auto major = TRY(point(object, "major", at));
    auto ratio = TRY(required_number(object, "ratio", at));
    auto start = TRY(required_number(object, "startParam", at));
    auto end = TRY(required_number(object, "endParam", at));
    auto normal = TRY(optional_point(object, "normal", at));
    const std::optional<Point3> n = normal ? unit(*normal) : std::optional<Point3>(Point3{0, 0, 1});
    const bool zero_major = major[0] == 0 && major[1] == 0 && major[2] == 0;
    // The ratio is that of the minor to the major axis, so it lies in (0, 1]: 1 is a circle and is
    // kept, 1.5 is degenerate.
    if (!n || !(ratio > 0) || ratio > 1 || zero_major) return std::optional<Shape>{};
    return Shape{Ellipse{center, major, ratio, start, end, *n}};
}

// Malformed keys are errors whatever the number of points; only a well-formed polyline with fewer
// than two points counts as degenerate.
ShapeResult polyline(const Value& object, std::string_view at) {
    auto pts = TRY(points(member(object, "points"), "points", kMaxPolylinePoints, at));
    auto closed = TRY(flag(object, "closed", at));
    Polyline shape;
    if (const Value* bulges = member(object, "bulges")) {
        // Bulges pair with points by index, so the counts must match, and for an open polyline the
        // last point needs one too.
        if (!bulges->is_array() || bulges->size() != pts.size()) {
            return fail("{}: \"bulges\" must be an array with one number per point", at);
        }
        shape.bulges.reserve(bulges->size());
        for (const Value& b : *bulges) {
            const auto d = number(b);
            if (!d || std::fabs(*d) > kMaxBulge) return fail("{}: \"bulges\" must hold finite numbers of at most 1e6", at);
            shape.bulges.push_back(*d);
        }
    }
    if (const Value* width = member(object, "width")) {
        const auto w = number(*width);
        if (!w || *w < 0) return fail("{}: \"width\" must be a finite number of at least 0", at);
        shape.width = *w + 0.0;  // -0 becomes 0
    }
    if (pts.size() < 2) return std::optional<Shape>{};
    shape.points = std::move(pts);
    shape.closed = closed;
    return Shape{std::move(shape)};
}

// Checks each index against the positions, drops triangles that repeat a corner and keeps the rest
// in order. Positions that no triangle uses stay, so the indices need no renumbering.
ShapeResult mesh(const Value& object, std::string_view at) {
    auto positions = TRY(points(member(object, "positions"), "positions", kMaxMeshPositions, at));
    const Value* triangles = member(object, "triangles");
    if (triangles == nullptr || !triangles->is_array()) {
        return fail("{}: \"triangles\" must be an array of vertex indices", at);
    }
    if (triangles->size() % 3 != 0) return fail("{}: \"triangles\" must hold three indices per triangle", at);
    if (triangles->size() / 3 > kMaxTriangles) return fail("{}: more than {} triangles", at, kMaxTriangles);
    Mesh shape;
    shape.triangles.reserve(triangles->size() / 3);
    const std::size_t count = positions.size();
    for (std::size_t t = 0; t < triangles->size(); t += 3) {
        std::array<std::uint32_t, 3> tri{};
        for (std::size_t k = 0; k < 3; ++k) {
            const Value& index = (*triangles)[t + k];
            // With 4 positions, 3 is the highest index allowed. A negative number or one written
            // with a point, such as 1.0, is refused. The bound also keeps the cast below from
            // cutting off bits.
            if (!index.is_unsigned() || index.unsigned_value() >= count) {
                return fail("{}: a triangle index is not a whole number below {}", at, count);
            }
            tri[k] = static_cast<std::uint32_t>(index.unsigned_value());
        }
        // A triangle such as 0, 1, 1 has no area. Indices are compared, not coordinates, so two
        // positions at the same place do not drop a triangle.
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) continue;
        shape.triangles.push_back(tri);
    }
    if (shape.triangles.empty()) return std::optional<Shape>{};
    shape.positions = std::move(positions);
    return Shape{std::move(shape)};
}

// Collects into a new vector; after an error the entities read so far are discarded.
Result<std::vector<Entity>> Reader::read_entities(const Value* value, std::string_view name) {
    std::vector<Entity> out;
    if (auto r = read_entities_into(value, name, out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

// Appends the entities of one list to out, whichever form the list has. A missing or null list
// adds nothing. After an error, out may already hold the entities before the bad one.
template <typename List>
Result<void> Reader::read_entities_into(const Value* value, std::string_view name, List& out) {
    // A vector can reserve and a deque cannot, so this is settled at compile time for each list
    // type.
    constexpr bool kReserves = requires(List& l) { l.reserve(std::size_t{}); };
    if (value == nullptr || value->is_null()) return {};
    std::string at;
    // All paths are built with the one string at, so a path should be used before the next is
    // asked for.
    auto at_index = [&](std::size_t i) { return location(at, name, i); };
    // The elements of a kept list were only skimmed for their bounds earlier, so a JSON fault
    // inside one first shows up here.
    if (value->is_list()) {
        ElementCursor cursor(value->list());
        // The count is tested before room is reserved, so a list that is refused takes no memory
        // for its entities.
        TRY(count_entities(cursor.size()));
        if constexpr (kReserves) out.reserve(cursor.size());
        std::optional<Entity> entity;
        // The index advances for left-out entities too, so paths keep the numbering of the
        // document: if element 1 is skipped, the next is still called 2.
        for (std::size_t i = 0; TRY(read_next(cursor, at_index(i), entity)); ++i)
            if (entity) out.push_back(std::move(*entity));
        return {};
    }
    if (!value->is_array()) return fail("\"{}\" must be an array", name);
    TRY(count_entities(value->size()));
    if constexpr (kReserves) out.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        auto entity = TRY(read_entity((*value)[i], at_index(i)));
        if (entity) out.push_back(std::move(*entity));
    }
    return {};
}

// The template's body is in this source file, so other files can link only to the list types named
// here. A further type needs its own line.
template Result<void> Reader::read_entities_into(const Value*, std::string_view, std::vector<Entity>&);
template Result<void> Reader::read_entities_into(const Value*, std::string_view, std::deque<Entity>&);

// Reads the element the cursor last stepped to, so its next() must have returned one before. The
// parse replaces what record_ held, and with it any Value or text still pointing there.
Result<std::optional<Entity>> Reader::read_element(const ElementCursor& cursor, std::string_view at) {
    TRY(cursor.read(*record_));
    return read_entity(record_->root(), at);
}

// The result tells whether there was another element, not whether it gave an entity: true with an
// empty entity means that the element was left out.
Result<bool> Reader::read_next(ElementCursor& cursor, std::string_view at, std::optional<Entity>& entity) {
    // An optional stays engaged after its content is moved out, so without this the caller could
    // take the emptied previous entity for a new one.
    entity.reset();
    if (!TRY(cursor.read_next(*record_))) return false;
    entity = TRY(read_entity(record_->root(), at));
    return true;
}

// Reads the common keys first, so a bad color or layer is an error even on an entity whose type is
// unknown. An empty result means that the entity was noted and left out.
Result<std::optional<Entity>> Reader::read_entity(const Value& value, std::string_view at) {
    if (!value.is_object()) return fail("{}: an entity must be an object", at);
    const Value* type_value = member(value, "type");
    if (type_value == nullptr || !type_value->is_string()) return fail("{}: \"{}\" must be a string", at, "type");
    const std::string_view type = type_value->text();

    Entity entity;
    // A layer the file does not define: the entity goes to layer "0", and
    // an accepted one is noted as moved.
    const Value* unknown_layer = nullptr;
    if (const Value* layer = member(value, "layer")) {
        if (!layer->is_string()) return fail("{}: \"layer\" must be a string", at);
        const auto it = layer_names.find(layer->text());
        if (it != layer_names.end()) entity.layer = it->second;
        else unknown_layer = layer;
    }
    auto packed = TRY(color(value, at));
    entity.color = packed;
    auto linetype = TRY(dashes(value, at, true));
    entity.linetype = linetype;
    auto weight = TRY(lineweight(value, at));
    entity.lineweight = weight;
    if (const Value* scale = member(value, "linetypeScale")) {
        const auto s = number(*scale);
        // Zero, negative and non-numeric scales are errors; a missing key leaves the default of
        // Entity in place.
        if (!s || !(*s > 0)) return fail("{}: \"linetypeScale\" must be a number greater than 0", at);
        entity.linetype_scale = *s;
    }

    const auto kind = kind_of(type);
    if (!kind) {
        skip(unknown_type_reason(type));
        return std::optional<Entity>{};
    }
    ShapeResult shape = [&]() -> ShapeResult {
        switch (*kind) {
            case Kind::Line: return line(value, at);
            case Kind::Polyline: return polyline(value, at);
            case Kind::Circle: return circle(value, at, false);
            case Kind::Arc: return circle(value, at, true);
            case Kind::Ellipse: return ellipse(value, at);
            case Kind::Text: return text(value, at);
            case Kind::MText: return mtext(value, at);
            case Kind::Hatch: return hatch(value, at);
            case Kind::Wipeout: return wipeout(value, at);
            case Kind::Insert: return insert(value, at, block_names);
            case Kind::Mesh: return mesh(value, at);
            case Kind::Point: return point_shape(value, at);
            case Kind::XLine: return xline(value, at, false);
            case Kind::Ray: return xline(value, at, true);
            case Kind::Dimension: return dimension(value, at);
            case Kind::Image: return image(value, at);
        }
        return std::optional<Shape>{};
    }();
    if (!shape) return std::unexpected(std::move(shape.error()));
    // The outer result carries an error, the inner optional says whether there is anything to
    // draw, so both need a test before the shape is taken.
    if (!*shape) {
        skip(fmt::format("degenerate {}", type));
        return std::optional<Entity>{};
    }
    entity.shape = std::move(**shape);
    // Done last, so that an entity left out above is not also noted as moved.
    if (unknown_layer != nullptr) {
        // While parts_of is set, the move is held in part_moves_ instead of being noted at once.
        // Its path gets the prefix, so "a" and "b[2]" give "a.b[2]", and the layer name is cut to
        // a fixed number of bytes to bound what is stored.
        if (parts_of.empty()) moved_to_layer_0(unknown_layer->text(), at);
        else part_moves_.emplace_back(unknown_layer->text().substr(0, kMaxMovedLayerBytes), fmt::format("{}.{}", parts_of, at));
    }
    return std::optional<Entity>{std::move(entity)};
}

}  // namespace skelvane_dwg::exchange
