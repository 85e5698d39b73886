// LIGHT, and the drawing-view annotations SECTIONLINE (section symbol) and
// DRAWINGVIEW (view border).

#include <algorithm>

#include "plotwerk/io/dxf/entity_groups.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/surface_readers.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

Handle handle_or_null(const DxfCodePair& p) { return p.as_handle().value_or(Handle{}); }

// A 32-bit value for a 16-bit field of the model, kept when the pair has
// no integer.
void set_narrowed(const DxfCodePair& p, std::int16_t& field) {
    if (auto v = p.as_i32()) field = support::saturating_cast<std::int16_t>(*v);
}

// The photometric vector: our writer puts it as 43, 53 and 63 in a row,
// and the list value of slot 53 later on its own; a 53 belongs to the
// vector only right after its 43.
struct PhotometricVector {
    std::optional<double> x, y, z;
    bool open = false;
    bool take(const DxfCodePair& p) {
        if (p.code == 43) {
            x = p.as_double();
            open = true;
        } else if (p.code == 53 && open) {
            y = p.as_double();
        } else if (p.code == 63) {
            // A 16-bit group: a whole number, or a real in text files.
            z = p.as_double();
            if (auto v = p.as_i16()) z = *v;
            else if (!z) z = parse_decimal_double(p.value);
            open = false;
        } else {
            return false;
        }
        return true;
    }
    Vector3 get() const {
        if (!x || !y) return {1, 1, 1};
        return {*x, *y, z.value_or(0.0)};
    }
};

// The reading side of the photometric tables: the field of the pair's
// code takes its value (0 or false for a value of the wrong kind).
struct PhotometricTake {
    const DxfCodePair& p;
    bool taken = false;
    void operator()(std::int32_t code, bool& v) { take(code, [&] { v = set_or_nonzero(p); }); }
    void operator()(std::int32_t code, std::string& v) { take(code, [&] { v = p.value; }); }
    void operator()(std::int32_t code, std::int16_t& v) { take(code, [&] { v = short_or_zero(p); }); }
    void operator()(std::int32_t code, double& v) { take(code, [&] { v = real_or_zero(p); }); }
    template <typename Set>
    void take(std::int32_t code, Set&& set) {
        if (taken || p.code != code) return;
        set();
        taken = true;
    }
};

bool take_photometric(LightPhotometricData& d, PhotometricVector& vector, const DxfCodePair& p) {
    if (vector.take(p)) return true;
    PhotometricTake io{p};
    group_table::walk(io, d, entity_groups::kPhotometricHead);
    group_table::walk(io, d, entity_groups::kPhotometricTail);
    return io.taken;
}

bool take_light(Light& l, const DxfCodePair& p) {
    switch (p.code) {
        case 1: l.name = p.value; return true;
        case 90:
            if (auto v = p.as_i32()) l.class_version = *v;
            return true;
        case 70: set_narrowed(p, l.light_type); return true;
        case 72: set_narrowed(p, l.attenuation_type); return true;
        case 73: set_narrowed(p, l.shadow_type); return true;
        case 40: return set_real(p, l.intensity);
        case 41: return set_real(p, l.attenuation_start);
        case 42: return set_real(p, l.attenuation_end);
        // The angles stay as the file gives them.
        case 50: return set_real(p, l.hotspot_angle);
        case 51: return set_real(p, l.falloff_angle);
        case 63: {
            const auto v = p.as_i16();
            l.color = v ? Color::from_index(*v) : Color::by_layer();
            return true;
        }
        case 280:
            l.shadow_map_softness = static_cast<std::uint8_t>(std::clamp<std::int16_t>(short_or_zero(p), 0, 255));
            return true;
        case 290: l.is_on = set_or_nonzero(p); return true;
        default: return false;
    }
}

}  // namespace

DxfResult<Light> read_light_entity(SectionReader& section) {
    PointBuilder position{10}, target{11};
    PhotometricVector vector;
    LightPhotometricData photometric;
    bool photometric_section = false, photometric_present = false;
    auto light = read_record(section, Light::make(), [&](Light& l, const DxfCodePair& p) {
        if (position.take(p) || target.take(p)) return true;
        switch (p.code) {
            case 100: return true;  // the light's markers carry nothing
            case 295:
                photometric_section = true;
                photometric_present = set_or_nonzero(p);
                return true;
            case 91:
                if (auto v = p.as_i16()) l.shadow_map_size = *v;
                return true;
            case 291: l.plot_glyph = set_or_nonzero(p); return true;
            case 292: l.use_attenuation_limits = set_or_nonzero(p); return true;
            case 293: l.cast_shadows = set_or_nonzero(p); return true;
            case 421: l.color = true_color_of(p).value_or(Color::rgb(0, 0, 0)); return true;
            default: break;
        }
        return photometric_section ? take_photometric(photometric, vector, p) : take_light(l, p);
    });
    if (!light) return light;
    position.apply(light->position);
    target.apply(light->target);
    // The section says whether the light has photometric data; "295 0" (a
    // light of a drawing with photometric lighting units that has none)
    // carries none.
    if (photometric_section) light->has_photometric_data = true;
    if (photometric_present) {
        photometric.point43 = vector.get();
        light->photometric_data = std::move(photometric);
    }
    return light;
}

// Groups under the kind's own markers that the kind does not use are
// dropped; before them every group goes to the common codes.
template <typename Entity, typename Own>
DxfResult<Entity> read_marked_record(SectionReader& section, Entity start, Own&& own) {
    std::string marker;
    Entity e = std::move(start);
    LentPair lent(section.stream);
    CommonGraphics graphics;
    for (;;) {
        auto more = next_record_pair(section.stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
            graphics.finish(e.common);
            return e;
        }
        const DxfCodePair& p = lent.get();
        if (graphics.take(p)) continue;
        if (p.code == 100) {
            marker = p.value;
            continue;
        }
        if (own(e, marker, p)) continue;
        if (auto r = try_read_common_entity_code(section, p, e.common); !r) return std::unexpected(std::move(r.error()));
    }
}

DxfResult<ViewBorder> read_view_border(SectionReader& section) {
    std::size_t ys = 0, reals = 0;
    return read_marked_record(section, ViewBorder::make(), [&](ViewBorder& v, const std::string& marker,
                                                               const DxfCodePair& p) {
        if (marker != "AcDbViewBorder") return false;
        Vector2* corner = ys == 0 ? &v.first_corner : ys == 1 ? &v.second_corner : nullptr;
        switch (p.code) {
            case 10:
                if (corner) corner->x = real_or_zero(p);
                break;
            case 20:
                if (corner) corner->y = real_or_zero(p);
                ys = std::min<std::size_t>(ys + 1, 2);
                break;
            case 40:
                if (reals < 4) v.values[reals++] = real_or_zero(p);
                break;
            case 70: v.flags = short_or_zero(p); break;
            case 330: v.soft_reference = handle_or_null(p); break;
            case 340: v.hard_reference = handle_or_null(p); break;
            default: break;
        }
        return true;
    });
}

DxfResult<SectionSymbol> read_section_symbol(SectionReader& section) {
    std::size_t view_values = 0, section_values = 0;
    auto symbol = read_marked_record(section, SectionSymbol::make(), [&](SectionSymbol& s, const std::string& marker,
                                                                        const DxfCodePair& p) {
        if (marker == "AcDbViewSymbol") {
            switch (p.code) {
                case 40: s.scale = p.as_double().value_or(1.0); break;
                case 70:
                    if (view_values < 2) s.symbol_flags[view_values++] = short_or_zero(p);
                    break;
                case 330: s.soft_reference = handle_or_null(p); break;
                case 340: s.hard_reference = handle_or_null(p); break;
                default: break;
            }
            return true;
        }
        if (marker != "AcDbSectionSymbol") return false;
        switch (p.code) {
            case 10: {
                SectionSymbolPoint point;
                point.position.x = real_or_zero(p);
                s.points.push_back(std::move(point));
                return true;
            }
            case 70: s.section_flags = short_or_zero(p); return true;
            case 90:
                // The third count is only a size hint, which is not taken:
                // the list grows with the points the file really holds.
                if (section_values < 3) s.section_values[section_values++] = p.as_i32().value_or(0);
                return true;
            default: break;
        }
        if (s.points.empty()) return true;
        SectionSymbolPoint& point = s.points.back();
        switch (p.code) {
            case 1: point.label = p.value; break;
            case 20: point.position.y = real_or_zero(p); break;
            case 30: point.position.z = real_or_zero(p); break;
            case 11: point.second_point.x = real_or_zero(p); break;
            case 21: point.second_point.y = real_or_zero(p); break;
            case 31: point.second_point.z = real_or_zero(p); break;
            case 40: point.value = real_or_zero(p); break;
            case 280: point.flags = static_cast<std::uint8_t>(static_cast<std::uint16_t>(short_or_zero(p)) & 0xFF); break;
            default: break;
        }
        return true;
    });
    if (symbol && !symbol->points.empty()) symbol->sync_display_fields();
    return symbol;
}

}  // namespace plotwerk::io::dxf::reader
