// One exchange record into drawing entities: the shared properties, the
// geometric kinds and the adding to the drawing.

#include <cmath>

#include <fmt/format.h>

#include "skelvane_dwg/export_convert.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::EntityType;
using plotwerk::Vector3;

// The properties every entity of one record receives.
struct Shared {
    plotwerk::InternedName layer;
    plotwerk::Color color;
    plotwerk::InternedName linetype;
    plotwerk::LineWeight lineweight;
    double linetype_scale = 1;
};

// Resolves the record's indexes and unset values to drawing properties. An entity inside a block
// on layer index 0 takes unset ones from the insert (ByBlock); elsewhere they come from the layer.
// So an uncoloured line in a block is ByBlock on layer 0 but ByLayer on layer 3, and a colour set
// in the record wins in both cases.
Shared shared_properties(const exchange::Entity& e, const Names& names, bool in_block) {
    const bool by_block = in_block && e.layer == 0;
    Shared s;
    // Built on the first call and reused, so the names are not interned again for each entity.
    static const plotwerk::InternedName kByBlock("ByBlock"), kContinuous("Continuous"), kLayerZero("0");
    s.layer = e.layer < names.layers.size() ? names.layers[e.layer] : kLayerZero;
    if (e.color)
        s.color = cad_color(*e.color);
    else
        s.color = by_block ? plotwerk::Color::by_block() : plotwerk::Color::by_layer();
    switch (e.linetype.kind) {
    case exchange::Dashes::Kind::ByLayer:
        // In other cases the linetype keeps its default-constructed value, as it also does for an
        // index beyond the table.
        if (by_block) s.linetype = kByBlock;
        break;
    case exchange::Dashes::Kind::Continuous: s.linetype = kContinuous; break;
    case exchange::Dashes::Kind::Linetype:
        if (e.linetype.index < names.linetypes.size()) s.linetype = names.linetypes[e.linetype.index];
        break;
    }
    if (e.lineweight)
        s.lineweight = plotwerk::LineWeight::value(*e.lineweight);
    else
        s.lineweight = by_block ? plotwerk::LineWeight::by_block() : plotwerk::LineWeight::by_layer();
    s.linetype_scale = e.linetype_scale;
    return s;
}

EntityType line(const exchange::Line& l) { return plotwerk::Line::between(vec(l.start), vec(l.end)); }

EntityType point(const exchange::Point& p) {
    plotwerk::Point out = plotwerk::Point::make();
    out.location = vec(p.position);
    return out;
}

EntityType xline(const exchange::XLine& x) {
    Vector3 d = vec(x.direction);
    const double l2 = d.length_squared();
    // Scales the direction to length 1: (3, 4, 0) has a squared length of 25 and becomes (0.6,
    // 0.8, 0). A zero vector, or one whose squared length overflows, stays as it is, since
    // dividing would give NaN or zeros.
    if (l2 > 0 && std::isfinite(std::sqrt(l2))) d = d / std::sqrt(l2);
    if (x.ray) {
        plotwerk::Ray r;
        r.base_point = vec(x.point);
        r.direction = d;
        return r;
    }
    plotwerk::XLine out;
    out.base_point = vec(x.point);
    out.direction = d;
    return out;
}

EntityType circle(const exchange::Circle& c) {
    plotwerk::Circle out = plotwerk::Circle::make();
    out.normal = vec(c.normal);
    // The centre is stored in the coordinate system of the normal, so the normal has to be set
    // before this.
    out.center = to_ocs(vec(c.center), out.normal);
    out.radius = c.radius;
    return out;
}

EntityType arc(const exchange::Arc& a) {
    plotwerk::Arc out = plotwerk::Arc::make();
    out.normal = vec(a.normal);
    out.center = to_ocs(vec(a.center), out.normal);
    out.radius = a.radius;
    // Only the unit changes here, from degrees to radians; unlike the centre, the angles are not
    // turned into the normal's system.
    out.start_angle = a.start_angle * kDegrees;
    out.end_angle = a.end_angle * kDegrees;
    return out;
}

EntityType ellipse(const exchange::Ellipse& e) {
    plotwerk::Ellipse out = plotwerk::Ellipse::make();
    out.center = vec(e.center);
    out.major_axis = vec(e.major);
    out.minor_axis_ratio = e.ratio;
    out.normal = vec(e.normal);
    // Tests whether the sweep is a whole number of turns. 0 to 360, or two equal parameters,
    // leaves a remainder of 0 and is written as the full ellipse from 0 to 2 pi. 350 to 10 leaves
    // -340, so 20, and stays an arc whose end parameter is below its start.
    double d = std::fmod(e.end_param - e.start_param, 360.0);
    if (d < 0) d += 360;
    if (d == 0) {
        out.start_parameter = 0;
        out.end_parameter = 6.283185307179586;
    } else {
        out.start_parameter = e.start_param * kDegrees;
        out.end_parameter = e.end_param * kDegrees;
    }
    return out;
}

EntityType polyline(exchange::Polyline p, const std::string& layer) {
    // The first point's height serves as the elevation of a light polyline. A polyline without
    // points counts as planar and takes elevation 0.
    const double z0 = p.points.empty() ? 0 : p.points[0][2];
    if (is_planar(p)) {
        std::vector<plotwerk::Vector2> plan;
        plan.reserve(p.points.size());
        for (const auto& pt : p.points) plan.push_back({pt[0], pt[1]});
        plotwerk::LwPolyline out = plotwerk::LwPolyline::from_points(plan);
        if (p.closed) out.flags |= 1;
        out.elevation = z0;
        out.constant_width = p.width;
        // The bulge list may be shorter or longer than the vertex list: vertices without a bulge
        // keep their default, and surplus bulges are ignored.
        const std::size_t n = std::min(p.bulges.size(), out.vertices.size());
        for (std::size_t i = 0; i < n; ++i) out.vertices[i].bulge = p.bulges[i];
        return out;
    }
    // With differing heights each point keeps its own z; bulges and width are not carried over.
    std::vector<Vector3> points;
    points.reserve(p.points.size());
    for (const auto& pt : p.points) points.push_back(vec(pt));
    plotwerk::Polyline3D out = plotwerk::Polyline3D::from_points(std::move(points));
    out.flags.closed = p.closed;
    // Every vertex has a record with a layer of its own, so the layer is set on each of them here.
    // The name is interned once for all vertices.
    const plotwerk::InternedName on(layer);
    for (auto& v : out.vertices) v.record.layer = on;
    return out;
}

EntityType wipeout(const exchange::Wipeout& w) {
    std::vector<plotwerk::Vector2> plan;
    plan.reserve(w.loop.size());
    for (const auto& pt : w.loop) plan.push_back({pt[0], pt[1]});
    return plotwerk::Wipeout::polygonal(plan, w.elevation);
}

using Produced = std::expected<std::vector<EntityType>, std::string>;

// The kinds whose record converts to one entity, made without a document;
// nothing for meshes and images.
struct One {
    // Both are references, so a One must not outlive the names and shared properties it was built
    // from; the callers use it as a temporary within one std::visit.
    const Names& names;
    const Shared& shared;
    std::optional<EntityType> operator()(exchange::Line& s) const { return line(s); }
    std::optional<EntityType> operator()(exchange::Point& s) const { return point(s); }
    std::optional<EntityType> operator()(exchange::XLine& s) const { return xline(s); }
    std::optional<EntityType> operator()(exchange::Circle& s) const { return circle(s); }
    std::optional<EntityType> operator()(exchange::Arc& s) const { return arc(s); }
    std::optional<EntityType> operator()(exchange::Ellipse& s) const { return ellipse(s); }
    // Moves the points out of the shape, as the Insert overload does with its record, so a shape
    // can be visited only once. That is why the overloads take non-const references.
    std::optional<EntityType> operator()(exchange::Polyline& s) const { return polyline(std::move(s), shared.layer.str()); }
    std::optional<EntityType> operator()(exchange::Wipeout& s) const { return wipeout(s); }
    std::optional<EntityType> operator()(exchange::Text& s) const { return convert_text(s, names); }
    std::optional<EntityType> operator()(exchange::MText& s) const { return convert_mtext(s, names); }
    std::optional<EntityType> operator()(exchange::Insert& s) const {
        return convert_insert(std::move(s), names, shared.layer, shared.color);
    }
    std::optional<EntityType> operator()(exchange::Hatch& s) const { return convert_hatch(s); }
    std::optional<EntityType> operator()(exchange::Dimension& s) const { return convert_dimension(s, names); }
    // A mesh can become several entities and an image needs objects in the document, so neither
    // fits a result of one entity.
    std::optional<EntityType> operator()(exchange::Mesh&) const { return std::nullopt; }
    std::optional<EntityType> operator()(exchange::Image&) const { return std::nullopt; }
};

// Takes any shape and gives a list: as many entities as convert_mesh() returns for a mesh, and one
// for every other kind. An image is the only kind that changes the document here, and the only one
// that can return an error.
Produced convert(exchange::Shape shape, plotwerk::CadDocument& doc, const Names& names, Images& images,
                 const Shared& shared) {
    std::vector<EntityType> out;
    if (auto* mesh = exchange::get_if<exchange::Mesh>(&shape)) {
        for (auto& part : convert_mesh(*mesh, shared.layer.str(), shared.color)) out.emplace_back(std::move(part));
        return out;
    }
    if (auto* image = exchange::get_if<exchange::Image>(&shape)) {
        auto made = convert_image(*image, doc, images);
        if (!made) return std::unexpected(made.error());
        out.emplace_back(std::move(*made));
        return out;
    }
    // The result can be dereferenced unchecked because meshes and images, the two kinds for which
    // One gives nothing, have returned above.
    out.push_back(*std::visit(One{names, shared}, shape));
    return out;
}

// Runs after the conversion, so these values replace whatever the converters left in the common
// properties.
void set_shared(EntityType& e, const Shared& shared) {
    plotwerk::EntityCommon& c = e.common_mut();
    c.layer = shared.layer;
    c.color = shared.color;
    c.linetype = shared.linetype;
    c.line_weight = shared.lineweight;
    c.linetype_scale = shared.linetype_scale;
}

}  // namespace

bool is_planar(const exchange::Polyline& p) noexcept {
    const double z0 = p.points.empty() ? 0 : p.points[0][2];
    bool planar = true;
    // Each height is compared with the first point's and not with its neighbour's, so small steps
    // cannot add up: 0, 8e-10, 1.6e-9 is not planar. A NaN height fails the comparison and also
    // makes the polyline non-planar.
    for (const auto& pt : p.points) planar = planar && std::fabs(pt[2] - z0) <= 1e-9;
    return planar;
}

Vector3 to_ocs(Vector3 p, Vector3 normal) noexcept {
    // The exact comparison returns the point unchanged, bit for bit, and skips building the axes
    // for plain flat drawings.
    if (normal.x == 0 && normal.y == 0 && normal.z == 1) return p;
    const plotwerk::Matrix3 axes = plotwerk::Matrix3::arbitrary_axis(normal);
    // The dot products with the axes give the point's coordinates along them. For the normal (0,
    // 0, -1) the axes are (-1, 0, 0), (0, 1, 0) and the normal itself, so (2, 3, 5) becomes (-2,
    // 3, -5).
    return {p.dot(axes.column(0)), p.dot(axes.column(1)), p.dot(axes.column(2))};
}

// Measured from the system's x axis, from -pi to pi. The direction need not have length 1, as
// atan2 depends only on the ratio and signs of the two parts.
double ocs_angle(Vector3 direction, Vector3 normal) noexcept {
    const plotwerk::Matrix3 axes = plotwerk::Matrix3::arbitrary_axis(normal);
    return std::atan2(direction.dot(axes.column(1)), direction.dot(axes.column(0)));
}

std::expected<std::vector<EntityType>, std::string> make_entities(plotwerk::CadDocument& doc, const Names& names,
                                                                 Images& images, exchange::Entity entity,
                                                                 bool in_block) {
    // Read while the entity is still whole; the next step moves its shape away.
    const Shared shared = shared_properties(entity, names, in_block);
    auto produced = convert(std::move(entity.shape), doc, names, images, shared);
    if (!produced) return std::unexpected(produced.error());
    // Every part of a mesh receives the same properties.
    for (auto& e : *produced) set_shared(e, shared);
    return produced;
}

// Needs neither the document nor the image table, so it can run apart from the thread that fills
// the document. An empty result means a mesh or an image, which has to go through make_entities()
// instead.
std::optional<EntityType> make_one_entity(const Names& names, exchange::Entity entity, bool in_block) {
    const Shared shared = shared_properties(entity, names, in_block);
    std::optional<EntityType> made = std::visit(One{names, shared}, entity.shape);
    if (made) set_shared(*made, shared);
    return made;
}

// Adds in order and stops at the first refusal; the entities added before it stay in the drawing.
// Without a layout name the document's plain add_entity() is used.
std::expected<void, std::string> add_made(plotwerk::CadDocument& doc, std::vector<EntityType> made,
                                          std::optional<std::string_view> layout) {
    for (auto& e : made) {
        auto added = layout ? doc.add_entity_to_layout(std::move(e), *layout) : doc.add_entity(std::move(e));
        if (!added) return std::unexpected(fmt::format("cannot add an entity: {}", added.error().to_string()));
    }
    return {};
}

// Converts the whole record before adding, so a failed conversion adds none of its entities.
std::expected<void, std::string> add_entity(plotwerk::CadDocument& doc, const Names& names, Images& images,
                                            exchange::Entity entity, bool in_block,
                                            std::optional<std::string_view> layout) {
    auto made = make_entities(doc, names, images, std::move(entity), in_block);
    if (!made) return std::unexpected(std::move(made.error()));
    return add_made(doc, std::move(*made), layout);
}

}  // namespace skelvane_dwg::export_
