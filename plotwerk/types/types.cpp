/*
 * Converts between the raw numbers of a drawing file and small value types for versions, colours,
 * transparency and line weights, and builds the matrices and boxes that geometry uses. The
 * conversions give a fallback or an empty optional for input outside their ranges. Transform
 * builders end in from_matrix or return a default Transform early, so non-finite entries never get
 * into a result. Matrices act on column vectors, so in a product the right-hand factor applies
 * first. The colour palette is the one shared state, built on first use and constant afterwards.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plotwerk/types.hpp"

namespace plotwerk {

// Upper-case hexadecimal without padding: 255 gives "0xFF" and 0 gives "0x0".
std::string Handle::to_string() const { return fmt::format("0x{:X}", value); }

std::optional<DxfVersion> parse_dxf_version(std::string_view code) noexcept {
    // The length is checked first because substr(4) throws on a shorter text, which would end the
    // program in a noexcept function.
    if (code.size() != 6) return std::nullopt;
    auto prefix = code.substr(0, 4);
    if (prefix != "AC10" && prefix != "AD10") return std::nullopt;
    static constexpr std::pair<std::string_view, DxfVersion> table[] = {
        {"09", DxfVersion::AC1009}, {"12", DxfVersion::AC1012}, {"14", DxfVersion::AC1014},
        {"15", DxfVersion::AC1015}, {"18", DxfVersion::AC1018}, {"21", DxfVersion::AC1021},
        {"24", DxfVersion::AC1024}, {"27", DxfVersion::AC1027}, {"32", DxfVersion::AC1032},
    };
    for (const auto& [suffix, v] : table)
        if (code.substr(4) == suffix) return v;
    return std::nullopt;
}

std::string_view dxf_version_name(DxfVersion v) noexcept {
    // Indexed by the enum's numeric value, so the names must stay in the enumerators' order: value
    // 4 gives "AC1015".
    static constexpr std::string_view names[] = {"Unknown", "AC1009", "AC1012", "AC1014", "AC1015",
                                                 "AC1018",  "AC1021", "AC1024", "AC1027", "AC1032"};
    auto i = static_cast<std::size_t>(v);
    return i < std::size(names) ? names[i] : "Unknown";
}

// ---- colours ----

namespace {

// Entries 1 to 9 are fixed, 10 to 249 are computed from hue, and 250 to 255 are greys. Entry 0 is
// black, and approximate_index never matches against it.
std::array<Rgb8, 256> build_palette() {
    std::array<Rgb8, 256> p{};
    p[0] = {0, 0, 0};
    const Rgb8 first[9] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},  {0, 0, 255},
                           {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    for (int i = 0; i < 9; ++i) p[static_cast<std::size_t>(i + 1)] = first[i];
    // 24 hue groups of ten: full colours at five brightness levels, each
    // followed by its half-saturated tint.
    const double brightness[5] = {255, 204, 153, 127, 76};
    for (int group = 0; group < 24; ++group) {
        double hue = group * 15.0;
        // Each sector spans 60 degrees and f is the position within it. Group 3 has hue 45, so
        // sector 0 and f 0.75; at level 0 entry 40 is (255, 191, 0), since the cast drops the
        // fraction of 191.25.
        int sector = static_cast<int>(hue / 60.0);
        double f = (hue - sector * 60.0) / 60.0;
        for (int level = 0; level < 5; ++level) {
            double v = brightness[level];
            double r = 0, g = 0, b = 0;
            switch (sector) {
            case 0: r = v, g = v * f, b = 0; break;
            case 1: r = v * (1 - f), g = v, b = 0; break;
            case 2: r = 0, g = v, b = v * f; break;
            case 3: r = 0, g = v * (1 - f), b = v; break;
            case 4: r = v * f, g = 0, b = v; break;
            default: r = v, g = 0, b = v * (1 - f); break;
            }
            auto full = [](double c) { return static_cast<std::uint8_t>(c); };
            auto tint = [v](double c) { return static_cast<std::uint8_t>(v / 2 + c / 2); };
            // Even offsets hold the full colour and the odd one after it the tint; the last pair,
            // group 23 at level 4, lands on 248 and 249.
            std::size_t idx = static_cast<std::size_t>(10 + group * 10 + level * 2);
            p[idx] = {full(r), full(g), full(b)};
            p[idx + 1] = {tint(r), tint(g), tint(b)};
        }
    }
    const std::uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
    for (int i = 0; i < 6; ++i) p[static_cast<std::size_t>(250 + i)] = {greys[i], greys[i], greys[i]};
    return p;
}

}  // namespace

const std::array<Rgb8, 256>& aci_palette() noexcept {
    // A function-local static is initialized once, even when several threads make the first call
    // together.
    static const std::array<Rgb8, 256> palette = build_palette();
    return palette;
}

Color Color::from_index(std::int16_t n) noexcept {
    // The special values 0, 256 and 257 must be taken out before the narrowing to eight bits,
    // where 256 would turn into 0.
    if (n == 0) return by_block();
    if (n == 256) return by_layer();
    if (n == 257) return by_entity();
    if (n >= 1 && n <= 255) return index(static_cast<std::uint8_t>(n));
    if (n > 257) return index(7);
    // A negative number stands for its magnitude, so -3 gives index 3; magnitudes past 254 end at
    // 255. Widening to int first keeps the negation of -32768 in range.
    int a = -static_cast<int>(n);
    if (a >= 1 && a <= 254) return index(static_cast<std::uint8_t>(a));
    return index(255);
}

// Kinds other than Rgb map back to the numbers from_index takes. An Rgb colour gets the palette
// entry with the least squared distance.
std::uint16_t Color::approximate_index() const noexcept {
    switch (kind_) {
    case Kind::ByLayer: return 256;
    case Kind::ByEntity: return 257;
    case Kind::ByBlock: return 0;
    case Kind::Index: return a_;
    case Kind::Rgb: break;
    }
    const auto& pal = aci_palette();
    std::uint16_t best = 1;
    long best_d = -1;
    for (int i = 1; i <= 255; ++i) {
        const auto& e = pal[static_cast<std::size_t>(i)];
        long dr = long{a_} - e.r, dg = long{b_} - e.g, db = long{c_} - e.b;
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equals: white gives 7, not 255. Black
        // gives 18, which holds (76, 0, 0), because entry 0 is left out of the search.
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = static_cast<std::uint16_t>(i);
            if (d == 0) break;
        }
    }
    return best;
}

Transparency Transparency::from_dxf(std::uint32_t raw) noexcept {
    std::uint32_t top = raw >> 24;
    // The low byte counts the opposite way to the level held here: 0x0200007F gives 255 - 127 =
    // 128, and to_dxf turns 128 back into 0x0200007F. A top byte of 3 is read the same way but
    // written back as 2.
    if (top == 2 || top == 3) return value(static_cast<std::uint8_t>(255 - (raw & 0xFF)));
    if (top == 1) return by_block();
    return by_layer();
}

std::optional<std::uint32_t> Transparency::to_dxf() const noexcept {
    switch (kind_) {
    case Kind::ByLayer: return std::nullopt;
    case Kind::ByBlock: return 0x1000000u;
    case Kind::Value: return 0x2000000u + (255u - level_);
    }
    return std::nullopt;
}

// A negative width becomes by-layer, and a width midway between two standard ones takes whichever
// comes first in the table.
LineWeight LineWeight::nearest_standard() const noexcept {
    if (kind_ != Kind::Value) return *this;
    if (width_ < 0) return by_layer();
    std::int16_t nearest = kStandardLineWeights[0];
    for (const std::int16_t w : kStandardLineWeights)
        if (std::abs(w - width_) < std::abs(nearest - width_)) nearest = w;
    return value(nearest);
}

std::uint8_t LineWeight::to_dwg_index() const noexcept {
    // Rounding first means the search below compares only table widths, and a negative width
    // leaves as 29, the by-layer index.
    const LineWeight held = nearest_standard();
    switch (held.kind_) {
    case Kind::ByLayer: return 29;
    case Kind::ByBlock: return 30;
    case Kind::Default: return 31;
    case Kind::Value: break;
    }
    for (std::uint8_t i = 0; i < 24; ++i)
        if (kStandardLineWeights[i] == held.width_) return i;
    return 31;
}

// ---- matrices and transforms ----

Matrix3 Matrix3::arbitrary_axis(Vector3 normal) noexcept {
    Vector3 n = normal.normalized();
    constexpr double limit = 1.0 / 64.0;
    // Near the z axis, a cross product with z would be close to zero and its direction unstable,
    // so y is the helper there.
    Vector3 w = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
    Vector3 ax = w.cross(n).normalized();
    Vector3 ay = n.cross(ax).normalized();
    return from_columns(ax, ay, n);
}

Matrix4 Matrix4::operator*(const Matrix4& o) const noexcept {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += at(i, k) * o.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

// One infinite or NaN entry discards the whole matrix and yields a default Transform, so callers
// see no error.
Transform Transform::from_matrix(const Matrix4& m) noexcept {
    Transform t;
    for (double v : m.m)
        if (!std::isfinite(v)) return t;
    t.m_ = m;
    return t;
}

Transform Transform::translation(Vector3 o) noexcept {
    // Only the last column is written; the other entries come from the default Matrix4 and must be
    // those of the identity.
    Matrix4 m;
    m.at(0, 3) = o.x;
    m.at(1, 3) = o.y;
    m.at(2, 3) = o.z;
    return from_matrix(m);
}

Transform Transform::scaling(Vector3 f) noexcept {
    Matrix4 m;
    m.at(0, 0) = f.x;
    m.at(1, 1) = f.y;
    m.at(2, 2) = f.z;
    return from_matrix(m);
}

Transform Transform::scaling_with_origin(Vector3 f, Vector3 origin) noexcept {
    // Read from the right: move the origin to zero, scale, move back. With factor 2 about x = 10,
    // x = 13 goes to 3, then 6, then 16.
    return from_matrix(translation(origin).m_ * scaling(f).m_ * translation(-origin).m_);
}

Transform Transform::from_rotation_with_origin(Vector3 axis, double angle, Vector3 origin) noexcept {
    if (!axis.is_finite() || !origin.is_finite() || !std::isfinite(angle)) return {};
    double l2 = axis.length_squared();
    // An axis shorter than about 1.5e-8 has no dependable direction and gives a default Transform.
    if (!(l2 > 2.220446049250313e-16)) return {};
    Vector3 u = axis / std::sqrt(l2);
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix4 r;
    // Rodrigues' rotation formula for the unit axis u. About z by 90 degrees, (1, 0, 0) goes to
    // (0, 1, 0).
    r.at(0, 0) = c + t * u.x * u.x;
    r.at(0, 1) = t * u.x * u.y - s * u.z;
    r.at(0, 2) = t * u.x * u.z + s * u.y;
    r.at(1, 0) = t * u.x * u.y + s * u.z;
    r.at(1, 1) = c + t * u.y * u.y;
    r.at(1, 2) = t * u.y * u.z - s * u.x;
    r.at(2, 0) = t * u.x * u.z - s * u.y;
    r.at(2, 1) = t * u.y * u.z + s * u.x;
    r.at(2, 2) = c + t * u.z * u.z;
    return from_matrix(translation(origin).m_ * r * translation(-origin).m_);
}

Transform Transform::from_mirror_plane(Vector3 point, Vector3 normal) noexcept {
    if (!point.is_finite() || !normal.is_finite()) return {};
    double m = std::max({std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)});
    if (m == 0) return {};
    // Dividing by the largest component first keeps the squares inside length() from overflowing
    // or vanishing.
    Vector3 n = normal / m;
    n = n / n.length();
    double a = std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    // Signed distance of the plane from the origin along n, scaled for the same reason. For the
    // plane x = 3, d is 3 and the shift 6, so x = 5 goes to -5 + 6 = 1.
    double d = a == 0 ? 0.0 : a * ((point / a).dot(n));
    Vector3 tr{2 * d * n.x, 2 * d * n.y, 2 * d * n.z};
    if (!tr.is_finite()) return {};
    Matrix4 r;
    const double nv[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.at(i, j) = (i == j ? 1.0 : 0.0) - 2 * nv[i] * nv[j];
    r.at(0, 3) = tr.x;
    r.at(1, 3) = tr.y;
    r.at(2, 3) = tr.z;
    return from_matrix(r);
}

Transform Transform::from_mirror_line(Vector2 first, Vector2 second) noexcept {
    if (!first.is_finite() || !second.is_finite()) return {};
    double dx = second.x - first.x, dy = second.y - first.y;
    Vector2 p = first;
    // Finite coordinates of opposite sign can differ by more than a double holds. Only the
    // direction matters for the normal, so both points are scaled down and subtracted again.
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        double s = std::max({std::fabs(first.x), std::fabs(first.y), std::fabs(second.x), std::fabs(second.y)});
        Vector2 a = first * (1 / s), b = second * (1 / s);
        dx = b.x - a.x;
        dy = b.y - a.y;
    }
    // The normal is the line's direction turned by 90 degrees. Coinciding points make it zero,
    // which gives a default Transform.
    return from_mirror_plane({p.x, p.y, 0}, {-dy, dx, 0});
}

Vector3 Transform::apply_point(Vector3 p) const noexcept {
    return {m_.at(0, 0) * p.x + m_.at(0, 1) * p.y + m_.at(0, 2) * p.z + m_.at(0, 3),
            m_.at(1, 0) * p.x + m_.at(1, 1) * p.y + m_.at(1, 2) * p.z + m_.at(1, 3),
            m_.at(2, 0) * p.x + m_.at(2, 1) * p.y + m_.at(2, 2) * p.z + m_.at(2, 3)};
}

// Leaves out the translation column, since directions and offsets do not move with the origin.
Vector3 Transform::apply_vector(Vector3 v) const noexcept {
    return {m_.at(0, 0) * v.x + m_.at(0, 1) * v.y + m_.at(0, 2) * v.z,
            m_.at(1, 0) * v.x + m_.at(1, 1) * v.y + m_.at(1, 2) * v.z,
            m_.at(2, 0) * v.x + m_.at(2, 1) * v.y + m_.at(2, 2) * v.z};
}

double Transform::determinant() const noexcept {
    auto a = [this](int r, int c) { return m_.at(r, c); };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// Two negative scale factors cancel: scaling by (-1, -1, 1) has determinant 1 and is a rotation,
// not a mirror.
bool Transform::is_mirror() const noexcept { return determinant() < 0; }

// The other transform acts first and this one on its result; swapping the operands would change
// the outcome.
Transform Transform::then_after(const Transform& other) const noexcept { return from_matrix(m_ * other.m_); }

// ---- boxes ----

BoundingBox3D BoundingBox3D::ocs_to_wcs(const BoundingBox3D& box, Vector3 normal) noexcept {
    if (normal == Vector3{0, 0, 1}) return box;
    Matrix3 m = Matrix3::arbitrary_axis(normal);
    BoundingBox3D out;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose max or min per axis: i = 5 takes max x, min y, max z.
        Vector3 c{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
        Vector3 w = m * c;
        if (i == 0) {
            // The first corner replaces the default box, which would otherwise count as part of
            // the result.
            out.min = out.max = w;
        } else {
            out.extend(w);
        }
    }
    return out;
}

BoundingBox3D BoundingBox3D::from_points(const Vector3* points, std::size_t count) noexcept {
    BoundingBox3D box;
    // With no points the default box is returned and the pointer is not read.
    if (count == 0) return box;
    box.min = box.max = points[0];
    for (std::size_t i = 1; i < count; ++i) box.extend(points[i]);
    return box;
}

void BoundingBox3D::extend(Vector3 p) noexcept {
    min = {nan_min(min.x, p.x), nan_min(min.y, p.y), nan_min(min.z, p.z)};
    max = {nan_max(max.x, p.x), nan_max(max.y, p.y), nan_max(max.z, p.z)};
}

}  // namespace plotwerk
