// Boundary loops, hatches, wipeouts, images and dimensions.

#include <algorithm>
#include <cmath>

#include "skelvane_dwg/exchange_reader.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"
#include "support/try.hpp"

namespace skelvane_dwg::exchange {

namespace {

constexpr std::size_t kMaxLoops = 100000;
// This limit holds for one loop, while kMaxBoundaryPoints holds for the sum over the loops of one
// object; plan_loops applies both.
constexpr std::size_t kMaxLoopPoints = 1000000;
constexpr std::size_t kMaxBoundaryPoints = 10000000;
constexpr std::size_t kMaxPatternLines = 64;
constexpr std::size_t kMaxPatternDashes = 64;
constexpr std::size_t kMaxSourceBytes = 4096;
constexpr std::uint64_t kMaxPixels = 1000000;
constexpr std::size_t kMaxClipCorners = 10000;
constexpr std::size_t kMaxParts = 1000;
constexpr std::size_t kMaxDimensionTextChars = 1000;
constexpr double kDegrees = 0.017453292519943295;

// The boundary without z, repeated points collapsed and the closing point
// implied; nothing when fewer than 3 points remain.
std::optional<PlanLoop> plan_loop(const std::vector<Point3>& points) {
    // Traced on (0,0), (0,0), (4,0), (4,3), (0,0): the repeated first point collapses, leaving
    // four, then the closing point goes and three remain, so the loop is kept. A list running
    // (0,0), (4,0), (0,0) ends with two points and gives nothing.
    PlanLoop loop;
    loop.reserve(points.size());
    for (const Point3& p : points) {
        const Point2 q{p[0], p[1]};
        // The comparison is on x and y alone, so neighbours that differ only in z collapse too.
        if (loop.empty() || loop.back() != q) loop.push_back(q);
    }
    // Must come before the closing test, since front and back need a point to look at.
    if (loop.size() < 2) return std::nullopt;
    // One removal is enough: neighbours already differ, so the new last point cannot equal the
    // first.
    if (loop.back() == loop.front()) loop.pop_back();
    if (loop.size() < 3) return std::nullopt;
    return loop;
}

// Gives nothing for any malformed member, and hatch turns that into its single message about the
// expected form. Angle and origin may be left out and stay zero; the offset is required, because
// it separates the lines of the family.
std::optional<PatternLine> pattern_line(const Value& value) {
    if (!value.is_object()) return std::nullopt;
    PatternLine line;
    if (const Value* angle = present(value, "angle")) {
        const auto a = number(*angle);
        if (!a) return std::nullopt;
        line.angle = *a;
    }
    if (const Value* origin = present(value, "origin")) {
        const auto o = plan_point(*origin);
        if (!o) return std::nullopt;
        line.origin = *o;
    }
    const Value* offset = present(value, "offset");
    const auto o = offset != nullptr ? plan_point(*offset) : std::nullopt;
    if (!o) return std::nullopt;
    line.offset = *o;
    if (const Value* dashes = member(value, "dashes")) {
        if (!dashes->is_array() || dashes->size() > kMaxPatternDashes) return std::nullopt;
        line.dashes.reserve(dashes->size());
        for (const Value& d : *dashes) {
            const auto v = number(d);
            if (!v) return std::nullopt;
            line.dashes.push_back(*v);
        }
    }
    return line;
}

// The lines of one family must not coincide.
bool has_spacing(const PatternLine& line) {
    // Compares the two products of the cross product of the line direction (cos a, sin a) and the
    // offset; when they are equal, stepping by the offset slides a line along itself. At angle 0
    // the offset (5,0) compares 0 with 0 and has no spacing, while (0,3) compares 3 with 0 and
    // has.
    const double a = line.angle * kDegrees;
    return line.offset[1] * std::cos(a) != line.offset[0] * std::sin(a);
}

double length(const Point3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Shared by hatch and wipeout. A malformed list fails the read, but a well-formed loop that
// collapses below three points is just left out, so the result may hold no loops and the callers
// must test for that.
Result<PlanLoops> plan_loops(const Value& object, std::string_view at) {
    const Value* loops = member(object, "loops");
    if (loops == nullptr || !loops->is_array()) return fail("{}: \"loops\" must be an array of point lists", at);
    if (loops->size() > kMaxLoops) return fail("{}: more than {} loops", at, kMaxLoops);
    PlanLoops out;
    std::size_t total = 0;
    for (const Value& element : *loops) {
        auto pts = TRY(points(&element, "loops", kMaxLoopPoints, at));
        total += pts.size();
        // The total counts points as read, before collapsing, so repeated points use up the
        // allowance as well.
        if (total > kMaxBoundaryPoints) return fail("{}: more than {} boundary points", at, kMaxBoundaryPoints);
        // Loops are flat, so one z stands for the whole boundary: that of the first point of the
        // first non-empty list, even when that list is then dropped as degenerate. It stays unset
        // if each list is empty, and the callers then use 0.
        if (!out.elevation && !pts.empty()) out.elevation = pts.front()[2];
        if (auto loop = plan_loop(pts)) out.loops.push_back(std::move(*loop));
    }
    return out;
}

// Has three outcomes: an error for malformed input, an empty optional for a hatch that is well
// formed but cannot be drawn, and a shape. The pattern lines are checked even when the hatch is
// solid, so a bad one still fails the read.
ShapeResult hatch(const Value& object, std::string_view at) {
    Hatch shape;
    auto solid = TRY(flag(object, "solid", at));
    shape.solid = solid;
    if (const Value* pattern = member(object, "pattern")) {
        if (!pattern->is_string()) return fail("{}: \"pattern\" must be a string", at);
        shape.pattern = pattern->text();
    }
    auto loops = TRY(plan_loops(object, at));
    if (const Value* lines = member(object, "lines")) {
        if (!lines->is_array()) return fail("{}: \"lines\" must be an array", at);
        if (lines->size() > kMaxPatternLines) return fail("{}: more than {} pattern lines", at, kMaxPatternLines);
        shape.lines.reserve(lines->size());
        for (const Value& element : *lines) {
            auto line = pattern_line(element);
            if (!line) {
                return fail(
                    "{}: a pattern line must be {{\"angle\": degrees, \"origin\": [x, y], \"offset\": [x, y], "
                    "\"dashes\": [...]}} with finite numbers and at most {} dashes",
                    at, kMaxPatternDashes);
            }
            shape.lines.push_back(std::move(*line));
        }
    }
    // The emptiness test is needed because all_of is true for an empty list. One family without
    // spacing makes the whole pattern unusable, and the hatch then survives only if it is solid.
    const bool patterned = !shape.lines.empty() && std::ranges::all_of(shape.lines, has_spacing);
    if (loops.loops.empty() || !(shape.solid || patterned)) return std::optional<Shape>{};
    shape.loops = std::move(loops.loops);
    shape.elevation = loops.elevation.value_or(0);
    return Shape{std::move(shape)};
}

// The record has room for one loop, so the first that survives plan_loops is kept and later ones
// are dropped.
ShapeResult wipeout(const Value& object, std::string_view at) {
    auto loops = TRY(plan_loops(object, at));
    if (loops.loops.empty()) return std::optional<Shape>{};
    return Shape{Wipeout{std::move(loops.loops.front()), loops.elevation.value_or(0)}};
}

ShapeResult image(const Value& object, std::string_view at) {
    Image shape;
    const Value* source = member(object, "source");
    if (source == nullptr || !source->is_string()) return fail("{}: \"{}\" must be a string", at, "source");
    // The length is tested before the text is taken, so an overlong source is never copied into
    // the record.
    if (source->bytes_up_to(kMaxSourceBytes) > kMaxSourceBytes) {
        return fail("{}: \"source\" is longer than {} bytes", at, kMaxSourceBytes);
    }
    shape.source = source->text();
    auto origin = TRY(point(object, "origin", at));
    auto u = TRY(point(object, "u", at));
    auto v = TRY(point(object, "v", at));
    shape.origin = origin;
    shape.u = u;
    shape.v = v;
    auto fade = TRY(number_or(object, "fade", at, 0));
    if (fade < 0 || fade > 90) return fail("{}: \"fade\" must be from 0 to {}", at, 90);
    // The range check above keeps the value within 0 to 90, which fits the byte; halves round away
    // from zero, so 12.5 is stored as 13.
    shape.fade = support::saturating_cast<std::uint8_t>(std::round(fade));
    if (const Value* pixels = member(object, "pixels")) {
        // Zero passes here and is replaced further down, together with the other dimension.
        const auto whole = [](const Value& p) { return p.is_unsigned() && p.unsigned_value() <= kMaxPixels; };
        if (!pixels->is_array() || pixels->size() != 2 || !whole((*pixels)[0]) || !whole((*pixels)[1])) {
            return fail("{}: \"pixels\" must be [width, height], whole numbers up to {}", at, kMaxPixels);
        }
        shape.pixel_width = static_cast<std::uint32_t>((*pixels)[0].unsigned_value());
        shape.pixel_height = static_cast<std::uint32_t>((*pixels)[1].unsigned_value());
    }
    if (const Value* clip = member(object, "clip")) {
        if (!clip->is_array() || clip->size() > kMaxClipCorners) {
            return fail("{}: \"clip\" must be at most {} corners", at, kMaxClipCorners);
        }
        shape.clip.reserve(clip->size());
        for (const Value& corner : *clip) {
            const auto c = plan_point(corner);
            if (!c || (*c)[0] < 0 || (*c)[0] > 1 || (*c)[1] < 0 || (*c)[1] > 1) {
                return fail("{}: \"clip\" must hold [x, y] corners from 0 to 1", at);
            }
            shape.clip.push_back(*c);
        }
    }
    const Point3 cross{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
    // The squared length of the cross product is zero when u and v are parallel or either is zero,
    // so the image has no area and is skipped. Writing the test as not greater than zero also
    // catches NaN, which a plain comparison with zero would let through.
    if (!(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2] > 0)) return std::optional<Shape>{};
    // Without a usable pixel size, a width of 1000 is assumed and the height follows from the
    // proportions of the edges: u of length 4 and v of length 3 give 1000 x 750. The clamp keeps a
    // very flat image at one pixel or more. The division relies on the area test above having
    // ruled out a zero u.
    if (shape.pixel_width == 0 || shape.pixel_height == 0) {
        shape.pixel_width = 1000;
        const double h = std::round(1000 * length(v) / length(u));
        shape.pixel_height = support::saturating_cast<std::uint32_t>(std::clamp(h, 1.0, 1000000.0));
    }
    // Fewer than three corners enclose nothing, so the clip is dropped and the image stays
    // unclipped.
    if (shape.clip.size() < 3) shape.clip.clear();
    return Shape{std::move(shape)};
}

// Reads the dimension's own members first, then its parts through read_entity. While the parts are
// read, parts_of names this dimension and part_moves_ gathers their moves to layer "0"; these are
// passed on only once the dimension is accepted.
ShapeResult Reader::dimension(const Value& object, std::string_view at) {
    Dimension shape;
    const Value* kind = member(object, "kind");
    if (kind == nullptr || !kind->is_string()) return fail("{}: \"{}\" must be a string", at, "kind");
    {
        struct Entry {
            std::string_view name;
            DimensionKind kind;
        };
        static constexpr Entry kKinds[] = {
            {"linear", DimensionKind::Linear},   {"aligned", DimensionKind::Aligned},
            {"radius", DimensionKind::Radius},   {"diameter", DimensionKind::Diameter},
            {"angular", DimensionKind::Angular}, {"ordinate", DimensionKind::OrdinateX},
            {"arc", DimensionKind::Arc},         {"jogged", DimensionKind::Jogged},
        };
        const auto found = std::ranges::find(kKinds, kind->text(), &Entry::name);
        if (found == std::end(kKinds)) {
            return fail(
                "{}: \"kind\" must be \"linear\", \"aligned\", \"radius\", \"diameter\", \"angular\", \"ordinate\", "
                "\"arc\" or \"jogged\"",
                at);
        }
        shape.kind = found->kind;
        // The table maps "ordinate" to the X kind; only an axis of exactly "y" changes it, and a
        // missing or different axis is no error.
        if (shape.kind == DimensionKind::OrdinateX) {
            const Value* axis = member(object, "axis");
            if (axis != nullptr && axis->is_string() && axis->text() == "y") {
                shape.kind = DimensionKind::OrdinateY;
            }
        }
    }
    auto rotation = TRY(number_or(object, "rotation", at, 0));
    shape.rotation = rotation;
    auto measurement = TRY(required_number(object, "measurement", at));
    shape.measurement = measurement;
    if (const Value* text_value = member(object, "text")) {
        if (!text_value->is_string()) return fail("{}: \"text\" must be a string", at);
        shape.text = without_controls(text_value->text(), kMaxDimensionTextChars);
    }
    const Value* style = member(object, "style");
    if (style == nullptr || !style->is_string()) return fail("{}: \"{}\" must be a string", at, "style");
    const auto found = dimension_style_names.find(style->text());
    if (found == dimension_style_names.end()) {
        return fail("{}: there is no dimension style \"{}\"", at, style->text());
    }
    shape.style = found->second;
    auto start = TRY(point(object, "start", at));
    auto end = TRY(point(object, "end", at));
    auto line = TRY(optional_point(object, "line", at));
    auto vertex = TRY(optional_point(object, "vertex", at));
    auto text_at = TRY(point(object, "textAt", at));
    shape.start = start;
    shape.end = end;
    // Both fallbacks use points already required above, so the record always has a full set of
    // points.
    shape.line = line.value_or(end);
    shape.vertex = vertex.value_or(start);
    shape.text_at = text_at;

    const Value* parts = present(object, "parts");
    if (parts == nullptr || !parts->is_array() || parts->size() > kMaxParts) {
        return fail("{}: \"parts\" must be an array of at most {} entities", at, kMaxParts);
    }
    shape.parts.reserve(parts->size());
    std::string where;
    // Clears what an earlier dimension may have left, since the failing and skipping exits below
    // do not empty the list.
    part_moves_.clear();
    parts_of = at;
    for (std::size_t j = 0; j < parts->size(); ++j) {
        const Value& part = (*parts)[j];
        const Value* type = part.is_object() ? member(part, "type") : nullptr;
        // Dimensions are not among the allowed types, so this method is not re-entered through its
        // parts and the shared part state belongs to one dimension at a time.
        const bool allowed = type != nullptr && type->is_string() && [&] {
            const std::string_view t = type->text();
            return t == "line" || t == "polyline" || t == "text" || t == "mtext" || t == "hatch";
        }();
        // The lambda gives the early returns, including those of TRY, a place to land, so that
        // parts_of is reset below before the error leaves the method.
        auto entity = [&]() -> Result<std::optional<Entity>> {
            if (!allowed) return fail("{}: parts[{}] must be a line, polyline, text or hatch", at, j);
            TRY(count_entities(1));
            return read_entity(part, location(where, "parts", j));
        }();
        if (!entity) {
            parts_of = {};
            return std::unexpected(std::move(entity.error()));
        }
        // An empty result is a part that was skipped without error; the dimension goes on with the
        // others.
        if (*entity) shape.parts.push_back(std::move(**entity));
    }
    parts_of = {};
    // Tested after the parts, so a malformed part fails the read even in a dimension that is then
    // skipped. Returning before the loop below keeps the layer moves of a skipped dimension out of
    // the document's count. Exactly 360 or -360 is accepted.
    if (std::fabs(shape.rotation) > 360) return std::optional<Shape>{};
    for (auto& [layer, location] : part_moves_) moved_to_layer_0(layer, location);
    part_moves_.clear();
    return Shape{std::move(shape)};
}

}  // namespace skelvane_dwg::exchange
