// Bounding boxes of exchange records, for the drawing extents. An estimate:
// arcs and ellipses by boxes that hold the whole curve, texts by a width
// estimate, a few kinds by their defining points only.

#include <algorithm>
#include <cmath>

#include "skelvane_dwg/export_convert.hpp"

namespace skelvane_dwg::export_ {

namespace {

using plotwerk::Vector3;

// Calls f(line) for each line of the text, cut at line feeds.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
    // Calls f at least once: an empty text gives one empty line, and "a\n" gives "a" and then an
    // empty line.
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, end - start));
        start = end + 1;
    }
}

double widest_line(std::string_view text, double height) {
    double w = 0;
    for_each_line(text, [&](std::string_view line) { w = std::max(w, advance_width(line, height)); });
    return w;
}

// The four corners of a rectangle in a text's own axes, rotated by r about p.
void merge_rectangle(Box& box, Vector3 p, double r, double x0, double x1, double y0, double y1) {
    // Most texts are not rotated: cos and sin of a zero angle are 1 and the
    // angle itself (of its sign), exactly.
    const double c = r == 0 ? 1.0 : std::cos(r), s = r == 0 ? r : std::sin(r);
    // All four corners are needed, because after a rotation any of them can be the outermost on an
    // axis.
    for (double x : {x0, x1})
        for (double y : {y0, y1}) box.merge({p.x + x * c - y * s, p.y + x * s + y * c, p.z});
}

// Two opposite corners are enough for an axis-parallel cube; d is half its edge.
void merge_cube(Box& box, Vector3 p, double d) {
    box.merge({p.x - d, p.y - d, p.z - d});
    box.merge({p.x + d, p.y + d, p.z + d});
}

// A circle with unit normal n reaches radius * sqrt(1 - n²) from its centre along each axis, n
// being the normal's part on that axis. Radius 5 and normal (0, 0, 1) give 5, 5 and 0, a flat box.
// The max() keeps a normal rounded to slightly over 1 from giving the root of a negative number.
void merge_circle(Box& box, const exchange::Point3& center, double radius, const exchange::Point3& normal) {
    auto half = [radius](double n) { return radius * std::sqrt(std::max(0.0, 1 - n * n)); };
    const Vector3 e{half(normal[0]), half(normal[1]), half(normal[2])};
    const Vector3 c = vec(center);
    box.merge(c - e);
    box.merge(c + e);
}

// How far the text's left edge lies before its insertion point: for a width of 10, Center gives 5,
// Right 10 and every other alignment 0.
double align_shift(exchange::Align a, double width) noexcept {
    if (a == exchange::Align::Center) return width / 2;
    if (a == exchange::Align::Right) return width;
    return 0;
}

// Visitor with one overload for each kind of shape. Each one only widens box, and blocks is
// indexed by the block number that an Insert carries.
struct Bounds {
    std::span<const Box> blocks;
    Box& box;

    void operator()(const exchange::Line& s) const {
        box.merge(vec(s.start));
        box.merge(vec(s.end));
    }
    void operator()(const exchange::Polyline& s) const {
        for (const auto& p : s.points) box.merge(vec(p));
    }
    void operator()(const exchange::Circle& s) const { merge_circle(box, s.center, s.radius, s.normal); }
    void operator()(const exchange::Arc& s) const { merge_circle(box, s.center, s.radius, s.normal); }
    // The cube's half edge is the length of the major axis vector, so the plane of the ellipse
    // need not be worked out.
    void operator()(const exchange::Ellipse& s) const { merge_cube(box, vec(s.center), vec(s.major).length()); }
    void operator()(const exchange::Point& s) const { box.merge(vec(s.position)); }
    // The line has no end that could bound it, so only its base point counts.
    void operator()(const exchange::XLine& s) const { box.merge(vec(s.point)); }
    void operator()(const exchange::Text& s) const {
        const Vector3 p = vec(s.position);
        if (s.plane) {
            // The direction of a text with its own plane is not worked out; a cube about the
            // position stands in. Height 2.5 and width 10 give a half edge of 15.
            merge_cube(box, p, 2 * s.height + widest_line(s.text, s.height));
            return;
        }
        const double w = advance_width(s.text, s.height);
        const double shift = align_shift(s.align, w);
        // In the text's own axes the box runs from 0.3 heights below the baseline to one height
        // above it. A centred text 10 wide spans -5 to 5.
        merge_rectangle(box, p, s.rotation * kDegrees, -shift, w - shift, -0.3 * s.height, s.height);
    }
    void operator()(const exchange::MText& s) const {
        const Vector3 p = vec(s.position);
        const double wmax = widest_line(s.text, s.height);
        if (s.plane) {
            merge_cube(box, p, 2 * s.height + wmax);
            return;
        }
        const double lines = static_cast<double>(std::count(s.text.begin(), s.text.end(), '\n')) + 1;
        // A width of 0 or less sets no limit; otherwise the box is no wider than the widest line.
        const double b = s.width > 0 ? std::min(s.width, wmax) : wmax;
        // The first line takes one height and each further one 5/3 of it, times the spacing
        // factor: three lines of height 3 at spacing 1 give 3 * (1 + 2 * 5/3) = 13.
        const double h = s.height * (1 + (lines - 1) * s.line_spacing * 1.6666666666666667);
        const double shift = align_shift(s.align, b);
        // t is the top edge relative to the position. Attached at the top the box runs from -h to
        // 0, in the middle from -h/2 to h/2, at the bottom from 0 to h.
        double t = 0;
        if (s.attach == exchange::Attach::Middle) t = h / 2;
        if (s.attach == exchange::Attach::Bottom) t = h;
        merge_rectangle(box, p, s.rotation * kDegrees, -shift, b - shift, t - h, t);
    }
    void operator()(const exchange::Hatch& s) const {
        for (const auto& loop : s.loops)
            for (const auto& p : loop) box.merge({p[0], p[1], s.elevation});
    }
    void operator()(const exchange::Wipeout& s) const {
        for (const auto& p : s.loop) box.merge({p[0], p[1], s.elevation});
    }
    void operator()(const exchange::Mesh& s) const {
        // Corner indexes beyond the position list are skipped, so they add nothing to the box.
        for (const auto& tri : s.triangles)
            for (std::uint32_t i : tri)
                if (i < s.positions.size()) box.merge(vec(s.positions[i]));
    }
    void operator()(const exchange::Dimension& s) const {
        for (const auto* p : {&s.start, &s.end, &s.line, &s.vertex, &s.text_at}) box.merge(vec(*p));
    }
    // u and v are whole edges from the origin corner, and the four corners bound the image even
    // when it is turned or skewed.
    void operator()(const exchange::Image& s) const {
        const Vector3 o = vec(s.origin), u = vec(s.u), v = vec(s.v);
        box.merge(o);
        box.merge(o + u);
        box.merge(o + v);
        box.merge(o + u + v);
    }
    void operator()(const exchange::Insert& s) const {
        // A block number out of range or a block without a box adds nothing, so a block's box must
        // be filled in before its inserts are measured.
        if (s.block >= blocks.size() || !blocks[s.block].present) return;
        const Box& inner = blocks[s.block];
        const double r = s.rotation * kDegrees, c = std::cos(r), sn = std::sin(r);
        const Vector3 i = vec(s.position);
        for (double x : {inner.min.x, inner.max.x})
            for (double y : {inner.min.y, inner.max.y})
                for (double z : {inner.min.z, inner.max.z}) {
                    // Scale first, then rotate about z, then move. Corner (2, 1) with scale (3,
                    // 1), rotation 90 and position (10, 10) becomes (6, 1), then (-1, 6), then (9,
                    // 16). All eight corners go through this, since rotation or a negative scale
                    // can change which is outermost.
                    const double sx = x * s.scale[0], sy = y * s.scale[1];
                    box.merge({i.x + sx * c - sy * sn, i.y + sx * sn + sy * c, i.z + z * s.scale[2]});
                }
    }
};

}  // namespace

// Widens the box it is given and does not reset it, so one box can gather many shapes.
void entity_bounds(const exchange::Shape& shape, std::span<const Box> blocks, Box& box) {
    std::visit(Bounds{blocks, box}, shape);
}

}  // namespace skelvane_dwg::export_
