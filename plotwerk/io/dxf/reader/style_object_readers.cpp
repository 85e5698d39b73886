// The style objects: visual styles in their three layouts, multileader
// styles, table styles and materials with their maps and textures.

#include <algorithm>
#include <cmath>
#include <limits>

#include "plotwerk/io/dxf/reader/annotation_groups.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"
#include "plotwerk/io/dxf/style_object_groups.hpp"
#include "plotwerk/objects/visual_style_settings.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::reader {

using tables::read_record_pairs;
using tables::record_handle;
using tables::set_if;

namespace {

using Value = VisualStylePropertyValue;

// A value that does not parse becomes 0 and overwrites the field, unlike the set_if calls, which
// leave the field as it was.
std::int16_t short_or_zero(const DxfCodePair& p) noexcept { return p.as_i16().value_or(0); }
std::int32_t long_or_zero(const DxfCodePair& p) noexcept { return p.as_i32().value_or(0); }

// A 32-bit value; a real gives its whole part where the legacy layout keeps
// an integer under a real's code.
std::int32_t long_or_truncated(const DxfCodePair& p) noexcept {
    if (auto v = p.as_i32()) return *v;
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2; a real beyond the 32-bit
    // range is held at its nearest limit.
    if (auto d = p.as_double()) return support::saturating_cast<std::int32_t>(std::trunc(*d));
    return 0;
}

// A colour number; outside the counted layout a value that is no 16-bit
// integer is read again from its text.
Color index_color(const DxfCodePair& p, bool from_text) noexcept {
    std::optional<std::int16_t> v = p.as_i16();
    if (!v && from_text) v = parse_decimal_integer<std::int16_t>(p.value);
    // A value that cannot be read even from its text falls back to by-layer instead of index 0.
    return v ? Color::from_index(*v) : Color::by_layer();
}

Color true_color_or_black(const DxfCodePair& p) noexcept {
    if (auto v = p.as_i32()) {
        // The value is packed as 0xRRGGBB and its top byte is ignored: 665510 is 0x0A141E, which
        // gives red 10, green 20, blue 30.
        const auto bits = static_cast<std::uint32_t>(*v);
        return Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                          static_cast<std::uint8_t>(bits));
    }
    return Color::rgb(0, 0, 0);
}

// The legacy layout: one group per property, each at its place of the
// 24-entry list.
struct LegacySlot {
    std::int32_t code;
    std::uint8_t index;
    char kind;  // D real, C colour, L 32-bit, S 16-bit, T 32-bit from a truncated real, B flag
};
// The indexes cover 0 to 23 once each, and the reader writes to legacy[index] directly, so the
// starting list needs at least 24 entries. The kind decides the type stored in the property: 'L'
// and 'S' both hold whole numbers but of different widths, so changing a kind changes what users
// of the list find there.
constexpr LegacySlot kLegacySlots[] = {
    {40, 0, 'D'},   {41, 1, 'D'},   {63, 2, 'C'},   {64, 3, 'C'},   {65, 4, 'C'},   {75, 5, 'L'},
    {42, 6, 'D'},   {92, 7, 'L'},   {66, 8, 'C'},   {43, 9, 'D'},   {76, 10, 'S'},  {77, 11, 'S'},
    {78, 12, 'L'},  {67, 13, 'C'},  {79, 14, 'S'},  {170, 15, 'L'}, {171, 16, 'S'}, {290, 17, 'B'},
    {174, 18, 'S'}, {175, 19, 'S'}, {93, 20, 'L'},  {44, 21, 'T'},  {173, 22, 'L'}, {45, 23, 'D'},
};

// A reactor or extension-dictionary group; any other 102 group is dropped
// with its opening pair only.
template <typename R>
DxfResult<void> take_owner_group(DxfStreamReader& stream, const DxfCodePair& p, R& r) {
    auto read = read_owner_group(stream, p, r);
    if (!read) return std::unexpected(std::move(read.error()));
    return {};
}


// ---- materials ----

// A byte: the low eight bits of a 16-bit integer, or a boolean.
std::uint8_t material_byte(const DxfCodePair& p) noexcept {
    // The cast to unsigned keeps the low bits of a negative number: 258 gives 2, -1 gives 255, and
    // a value that does not parse gives 0.
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.as_i16().value_or(0)) & 0xFF);
}

// A colour value: any integer of the signed or unsigned 32-bit range.
std::optional<std::uint32_t> material_color_value(const DxfCodePair& p) noexcept {
    const auto i = p.as_i64();
    // Writers may store the same four bytes signed or unsigned, so -1 and 4294967295 both give
    // 0xFFFFFFFF. Anything outside the two ranges gives no colour instead of a wrapped one.
    if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*i);
}

// Reads the next pair when it has the code; any other pair is pushed back.
DxfResult<std::optional<DxfCodePair>> take_code(DxfStreamReader& stream, std::int32_t code) {
    // An empty result means either the end of the data or a pair with another code; in the second
    // case that pair is still the next one in the stream, so callers can try another code or
    // return.
    auto pair = stream.read_pair();
    if (!pair || !*pair) return pair;
    if ((*pair)->code != code) {
        stream.push_back(std::move(**pair));
        return std::optional<DxfCodePair>{};
    }
    return pair;
}

// Reads a colour as a run of optional groups in the fixed order method (m), factor (f), value (v).
// The first one missing ends the run, with the remaining members at their defaults and the
// unmatched pair left for the caller.
DxfResult<MaterialColor> read_texture_color(DxfStreamReader& stream, std::int32_t m, std::int32_t f, std::int32_t v) {
    MaterialColor c;
    auto method = take_code(stream, m);
    if (!method) return std::unexpected(std::move(method.error()));
    if (!*method) return c;
    c.method = material_byte(**method);
    auto factor = take_code(stream, f);
    if (!factor) return std::unexpected(std::move(factor.error()));
    if (!*factor) return c;
    c.factor = (*factor)->as_double().value_or(0.0);
    // A value group belongs to method 1 alone; for another method nothing more is consumed.
    if (c.method != 1) return c;
    auto value = take_code(stream, v);
    if (!value) return std::unexpected(std::move(value.error()));
    if (*value)
        if (auto n = (*value)->as_i32()) c.value = static_cast<std::uint32_t>(*n);
    return c;
}

// Textures nest in named lists; a deeper one reads as none, unread.
constexpr int kMaxTextureDepth = 32;

// Reads one texture from its 277 group on, calling itself for the entries of a list. No result
// means that no 277 came next or that the nesting is too deep, and in both cases nothing has been
// consumed. Groups that do not belong to the texture are pushed back for the caller's loop.
DxfResult<std::optional<MaterialTexture>> read_texture(DxfStreamReader& stream, int depth) {
    using Out = std::optional<MaterialTexture>;
    // The outermost texture has depth 0, so depths 0 to 32 are read. At 33 the empty result also
    // ends the list that asked for the entry.
    if (depth > kMaxTextureDepth) return Out{};
    auto head = take_code(stream, 277);
    if (!head) return std::unexpected(std::move(head.error()));
    if (!*head) return Out{};
    MaterialTexture t;
    t.kind = (*head)->as_i16().value_or(0);
    if (t.kind == 0 || t.kind == 1) {
        // Kinds 0 and 1 have the same shape, two colours, but use different codes. For kind 0 the
        // first colour reads 278, 460, 95 and the second 279, 461, 96. The second is tried even
        // when the first was incomplete, since a missing group leaves the stream where it was.
        const bool wood = t.kind == 0;
        auto first = read_texture_color(stream, wood ? 278 : 280, wood ? 460 : 465, wood ? 95 : 97);
        if (!first) return std::unexpected(std::move(first.error()));
        auto second = read_texture_color(stream, wood ? 279 : 281, wood ? 461 : 466, wood ? 96 : 98);
        if (!second) return std::unexpected(std::move(second.error()));
        t.first = *first, t.second = *second;
        return Out{std::move(t)};
    }
    // For kinds other than 0, 1 and 2 just the number is kept, and the groups that follow are left
    // to the caller.
    if (t.kind != 2) return Out{std::move(t)};
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return Out{std::move(t)};
    // Refers into next, which this call owns, so the reads of further pairs below do not disturb
    // it.
    DxfCodePair& p = **next;
    switch (p.code) {
    case 291: t.value = p.as_bool().value_or(false); break;
    case 271: t.value = p.as_i16().value_or(0); break;
    case 469: t.value = p.as_double().value_or(0.0); break;
    case 420: t.value = true_color_or_black(p); break;
    case 301: t.value = std::move(p.value); break;
    case 62: {
        const auto index = p.as_i16();
        // 256 is the DXF number for by-layer, used when the index does not parse. A 420 group
        // directly after it replaces the indexed colour; any other pair goes back.
        Color c = Color::from_index(index.value_or(256));
        auto rgb = take_code(stream, 420);
        if (!rgb) return std::unexpected(std::move(rgb.error()));
        if (*rgb) c = true_color_or_black(**rgb);
        t.value = c;
        break;
    }
    case 300: {
        // A list alternates names and textures: 300 "A", 277 and its groups, 300 "B", 277 and its
        // groups, 292. This gives the entries A and B and takes the flag from 292. Another code in
        // place of 300 or 292 ends the list too, but is pushed back.
        MaterialTextureList list;
        std::string name = std::move(p.value);
        for (;;) {
            auto entry = read_texture(stream, depth + 1);
            if (!entry) return std::unexpected(std::move(entry.error()));
            // A name with no texture after it is dropped and ends the list.
            if (!*entry) break;
            list.entries.push_back({std::move(name), std::move(**entry)});
            auto after = stream.read_pair();
            if (!after) return std::unexpected(std::move(after.error()));
            if (!*after) break;
            if ((*after)->code == 300) {
                name = std::move((*after)->value);
                continue;
            }
            if ((*after)->code == 292) list.flag = (*after)->as_bool().value_or(false) ? 1 : 0;
            else stream.push_back(std::move(**after));
            break;
        }
        t.value = std::move(list);
        break;
    }
    // The group is no texture value, so it goes back to be read as part of the material, and the
    // texture keeps its kind with a default value.
    default: stream.push_back(std::move(p)); break;
    }
    return Out{std::move(t)};
}

// The seven codes of a map: file, blend, transform, source, projection,
// tiling, auto transform.
struct MapCodes {
    std::int32_t file, blend, transform, source, projection, tiling, auto_transform;
};

constexpr MapCodes kDiffuseMap{3, 42, 43, 72, 73, 74, 75};
// Must stay in the same order as other_maps in read_material_object, which is indexed side by side
// with this table. The codes of the maps do not overlap, so the order of trying them does not
// matter.
constexpr MapCodes kOtherMaps[] = {
    {4, 46, 47, 77, 78, 79, 170},      // specular
    {6, 48, 49, 171, 172, 173, 174},   // reflection
    {7, 141, 142, 175, 176, 177, 178}, // opacity
    {8, 143, 144, 179, 270, 271, 272}, // bump
    {9, 146, 147, 273, 274, 275, 276}, // refraction
};

}  // namespace

// The layout is found while reading, from three flags that are set and not cleared again. The
// first 70 gives the style type and opens the legacy groups, 177 sets marker, and a further 70
// after it sets counted. Without 177 the result is the default legacy list with the file's values
// put over it; with it, the list is built from the values that a 176 group closes.
DxfResult<VisualStyle> read_visual_style_object(DxfStreamReader& stream) {
    VisualStyle s;
    std::vector<VisualStyleProperty> legacy = VisualStyle{}.legacy_properties();
    std::vector<VisualStyleProperty> collected;
    std::optional<Value> pending;
    bool marker = false, type_seen = false, counted = false;
    std::int16_t declared = 0;
    std::optional<std::size_t> last_colour;

    auto close_pending = [&](const DxfCodePair& p) {
        // A 176 with no value waiting adds nothing, and of two values before one 176 the later is
        // kept. The reset matters because a moved-from optional still counts as holding a value.
        if (!marker || !pending) return;
        collected.push_back({std::move(*pending), short_or_zero(p)});
        pending.reset();
    };
    // The groups of every layout.
    auto header = [&](DxfCodePair& p) -> DxfResult<void> {
        switch (p.code) {
        case 2: s.description = std::move(p.value); break;
        case 5: set_if(s.handle, record_handle(p)); break;
        case 330: set_if(s.owner_handle, record_handle(p)); break;
        case 70:
            // The same code has two meanings by position: the style type the first time, the
            // number of properties after 177. A repeated 70 without 177 before it is ignored.
            if (!type_seen) {
                s.style_type = short_or_zero(p);
                type_seen = true;
            } else if (marker) {
                // A negative count becomes 0, which keeps the later cast to size_t and the resize
                // in range.
                declared = std::max<std::int16_t>(short_or_zero(p), 0);
                counted = true;
            }
            break;
        case 71: s.face_lighting_model = short_or_zero(p); break;
        case 72: s.face_lighting_quality = short_or_zero(p); break;
        case 73: s.face_color_mode = short_or_zero(p); break;
        case 90: s.face_modifiers = long_or_zero(p); break;
        case 74: s.edge_style_model = long_or_zero(p); break;
        case 91: s.edge_style = long_or_zero(p); break;
        case 102: return take_owner_group(stream, p, s);
        case 176: close_pending(p); break;
        case 177:
            s.flags = short_or_zero(p);
            marker = true;
            break;
        case 291: s.internal_use = p.as_bool().value_or(false); break;
        default: break;
        }
        // After 177 these groups are properties of the list as well as fields of the style, so the
        // value also waits for its 176.
        if (marker && (p.code == 71 || p.code == 72 || p.code == 73 || p.code == 74 || p.code == 90 || p.code == 91))
            pending = Value(long_or_zero(p));
        return {};
    };
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        const std::int32_t c = p.code;
        // Tested before marker, which is still true here. In this layout the code gives the type
        // of the value, not the property, so 90 is any 32-bit property and must not reach
        // header(), which would store it as the face modifiers.
        if (counted) {
            switch (c) {
            case 1: pending = Value(p.value); return {};
            case 40: pending = Value(p.as_double().value_or(0.0)); return {};
            case 62: pending = Value(index_color(p, false)); return {};
            case 90: pending = Value(long_or_zero(p)); return {};
            case 290: pending = Value(p.as_bool().value_or(false)); return {};
            case 420: pending = Value(true_color_or_black(p)); return {};
            case 176: close_pending(p); return {};
            default: return header(p);
            }
        }
        if (marker) {
            // Without a count each property still has its own code, and the value waits for the
            // 176 that follows it. The codes then go on to header() as well, which handles 176 and
            // the groups shared by the layouts.
            if (c >= 40 && c <= 44) pending = Value(p.as_double().value_or(0.0));
            else if (c >= 63 && c <= 67) pending = Value(index_color(p, true));
            else if ((c >= 75 && c <= 79) || c == 92 || c == 93 || c == 170 || c == 171 || c == 173 || c == 175)
                pending = Value(long_or_zero(p));
            else if (c == 290) {
                pending = Value(p.as_bool().value_or(false));
                return {};
            } else if (c == 420) {
                pending = Value(true_color_or_black(p));
                return {};
            }
            return header(p);
        }
        if (type_seen) {
            if (c >= 420 && c <= 427) {
                // A true colour belongs to the colour slot read last, whichever of the eight codes
                // it has. After 63 has filled place 2, a 421 replaces the colour at place 2; one
                // that comes before any colour slot is ignored.
                if (last_colour) legacy[*last_colour].value = true_color_or_black(p);
            } else {
                for (const LegacySlot& slot : kLegacySlots) {
                    if (slot.code != c) continue;
                    Value v;
                    switch (slot.kind) {
                    case 'D': v = p.as_double().value_or(0.0); break;
                    case 'C':
                        v = index_color(p, true);
                        last_colour = slot.index;
                        break;
                    case 'L': v = long_or_zero(p); break;
                    case 'S': v = short_or_zero(p); break;
                    case 'T': v = long_or_truncated(p); break;
                    default: v = p.as_bool().value_or(false); break;
                    }
                    // This layout has no 176 group to give the second member, so a property read
                    // from the file gets 1.
                    legacy[slot.index] = {std::move(v), 1};
                    break;
                }
            }
        }
        return header(p);
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // Properties beyond the declared count are dropped: with 2 declared and 3 closed, the third
    // goes. A list shorter than declared is left as it is.
    if (counted && collected.size() > static_cast<std::size_t>(declared)) collected.resize(declared);
    if (!marker) {
        s.stored_properties = std::move(legacy);
        return s;
    }
    // The fixed settings follow their places in the list.
    s.stored_properties = std::move(collected);
    // Reads the list just stored, so it has to come after the assignment; settings taken from
    // single groups may be replaced here.
    take_visual_style_settings(s);
    return s;
}

// Several codes change meaning on the way: 90 depends on the ambient method read before it, and
// 270 to 273, 465 and the diffuse map's codes depend on whether the advanced part has begun. The
// groups therefore have to be handled strictly in file order.
DxfResult<Material> read_material_object(DxfStreamReader& stream) {
    Material m;
    bool advanced = false, ambient_value_taken = false;
    // A procedural map whose texture did not follow its source: our writer
    // puts the texture after the map's transform.
    MaterialMap* awaiting_texture = nullptr;
    // The number of matrix entries read so far for each map: slot 0 is the diffuse map, 1 to 5 are
    // other_maps in order, and 6 is the normal map.
    std::array<std::size_t, 7> matrix_filled{};
    MaterialMap* other_maps[] = {&m.specular_map, &m.reflection_map, &m.opacity_map, &m.bump_map,
                                 &m.refraction_map};
    // Applies a map code; false when the code is none of the map's.
    auto map_code = [&](MaterialMap& map, std::size_t slot, const MapCodes& codes,
                        const DxfCodePair& p) -> DxfResult<bool> {
        const std::int32_t c = p.code;
        if (c == codes.file) map.file_name = p.value;
        else if (c == codes.blend) map.blend_factor = p.as_double().value_or(0.0);
        else if (c == codes.transform) {
            // A matrix comes as 16 groups with the same code, so the count gives the place: the
            // first goes to entry 0, the second to entry 1. From the seventeenth on they are
            // dropped.
            if (matrix_filled[slot] < 16) map.transform[matrix_filled[slot]++] = p.as_double().value_or(0.0);
        } else if (c == codes.projection) map.projection = material_byte(p);
        else if (c == codes.tiling) map.tiling = material_byte(p);
        else if (c == codes.auto_transform) map.auto_transform = material_byte(p);
        else if (c == codes.source) {
            map.source = material_byte(p);
            // Source 2 is the procedural one. Its texture is read at once when it follows
            // directly; otherwise read_texture gives the pair back and the map is remembered for a
            // later 277.
            if (p.as_i64() && map.source == 2 && p.as_i16()) {
                auto texture = read_texture(stream, 0);
                if (!texture) return std::unexpected(std::move(texture.error()));
                map.texture = std::move(*texture);
                if (!map.texture) awaiting_texture = &map;
            }
        } else return false;
        return true;
    };
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        const std::int32_t c = p.code;
        // The codes used below end at 468; higher ones, extended data included, are skipped before
        // they are compared with the map codes. A texture's 469 does not come through here, as
        // read_texture reads it from the stream itself.
        if (c > 468) return {};
        switch (c) {
        case 1: m.name = p.value; return {};
        case 2: m.description = p.value; return {};
        case 5: set_if(m.handle, record_handle(p)); return {};
        case 330: set_if(m.owner_handle, record_handle(p)); return {};
        case 102: return take_owner_group(stream, p, m);
        case 277:
            if (awaiting_texture) {
                // read_texture expects to take the 277 itself, so the pair has to go back first.
                // The pointer is cleared afterwards, and a 277 that no map waits for is ignored.
                stream.push_back(std::move(p));
                auto texture = read_texture(stream, 0);
                if (!texture) return std::unexpected(std::move(texture.error()));
                awaiting_texture->texture = std::move(*texture);
                awaiting_texture = nullptr;
            }
            return {};
        case 70: m.ambient.method = material_byte(p); return {};
        case 40: m.ambient.factor = p.as_double().value_or(0.0); return {};
        case 90:
            // With ambient method 1 the first 90 is the ambient colour and a later one the
            // self-illumination: 70 = 1, 90 = 255, 90 = 5 gives the colour value 255 and an
            // illumination of 5.0. With any other method the first 90 is already the illumination.
            if (m.ambient.method == 1 && !ambient_value_taken) {
                m.ambient.value = material_color_value(p);
                ambient_value_taken = true;
            } else {
                m.self_illumination = static_cast<double>(long_or_zero(p));
            }
            return {};
        case 71: m.diffuse.method = material_byte(p); return {};
        case 41: m.diffuse.factor = p.as_double().value_or(0.0); return {};
        case 91: m.diffuse.value = material_color_value(p); return {};
        case 44: m.gloss = p.as_double().value_or(0.0); return {};
        case 76: m.specular.method = material_byte(p); return {};
        case 45: m.specular.factor = p.as_double().value_or(0.0); return {};
        case 92: m.specular.value = material_color_value(p); return {};
        case 140: m.opacity = p.as_double().value_or(0.0); return {};
        case 145: m.refraction_index = p.as_double().value_or(0.0); return {};
        case 148: m.translucence = p.as_double().value_or(0.0); return {};
        case 149: m.self_illumination = p.as_double().value_or(0.0); return {};
        case 468: m.reflectivity = p.as_double().value_or(0.0); return {};
        case 93: m.illumination_model = long_or_zero(p); return {};
        case 94: m.channel_flags = long_or_zero(p); return {};
        case 282: m.mode = short_or_zero(p); return {};
        case 290:
        case 293:
            (c == 290 ? m.two_sided : m.flag_293) = p.as_bool().value_or(false) ? 1 : 0;
            // From here on the codes shared with the earlier part take their advanced meaning; the
            // flag is not cleared again.
            advanced = m.advanced = true;
            return {};
        case 460: case 461: case 462: case 463: case 464:
            // 460 to 464 fill places 0 to 4 and open the advanced part by themselves. 465 fills
            // place 5, but only once that part is open.
            m.advanced_scales[static_cast<std::size_t>(c - 460)] = p.as_double().value_or(0.0);
            advanced = m.advanced = true;
            return {};
        case 465:
            if (advanced) m.advanced_scales[5] = p.as_double().value_or(0.0);
            return {};
        default: break;
        }
        // Has to come before the map codes: 270 to 272 also belong to the bump map and 273 to the
        // refraction map, which would take them otherwise.
        if (advanced && c >= 270 && c <= 273) {
            m.advanced_modes[static_cast<std::size_t>(c - 270)] = short_or_zero(p);
            return {};
        }
        // Once the advanced part has begun the diffuse map's codes name the
        // normal map.
        auto done = map_code(advanced ? m.normal_map : m.diffuse_map, advanced ? 6 : 0, kDiffuseMap, p);
        if (!done) return std::unexpected(std::move(done.error()));
        // Stops at the first map that takes the code; a code that none takes is ignored.
        for (std::size_t i = 0; i < std::size(kOtherMaps) && !*done; ++i) {
            done = map_code(*other_maps[i], i + 1, kOtherMaps[i], p);
            if (!done) return std::unexpected(std::move(done.error()));
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return m;
}

namespace {

// One pair of an MLEADERSTYLE by its group's rule; a value that does not
// parse leaves the field as it was.
void take_multileader_style_group(MultiLeaderStyle& s, const style_object_groups::Group& g, const DxfCodePair& p) {
    using K = style_object_groups::Kind;
    using style_object_groups::value;
    // The type given to value<> must be that of the field the table's group names, so a new kind
    // needs both to agree.
    switch (g.kind) {
    case K::Short: return set_if(value<std::int16_t>(s, g), p.as_i16());
    case K::Choice:
        if (auto v = p.as_i16()) {
            // allowed has one bit per permitted number: with a mask of 0b0111, 2 is kept and 3
            // becomes g.otherwise. The range test comes first because shifting by a negative
            // number is undefined.
            const bool kept = *v >= 0 && *v < 16 && ((g.allowed >> *v) & 1u) != 0;
            value<std::int16_t>(s, g) = kept ? *v : g.otherwise;
        }
        return;
    case K::Order:
        if (auto v = p.as_i16()) value<bool>(s, g) = *v != 0;
        return;
    case K::Long: return set_if(value<std::int32_t>(s, g), p.as_i32());
    case K::Real: return set_if(value<double>(s, g), p.as_double());
    case K::Flag: return set_if(value<bool>(s, g), p.as_bool());
    case K::Text:
    case K::SomeText: value<std::string>(s, g) = p.value; return;
    case K::Color: return set_if(value<Color>(s, g), packed_color(p));
    case K::LineWeight:
        // Read as 32 bits, then cut to the 16 that from_dxf is given here.
        if (auto v = p.as_i32()) value<LineWeight>(s, g) = LineWeight::from_dxf(static_cast<std::int16_t>(*v));
        return;
    case K::Handle:
    case K::LineType:
        if (auto h = record_handle(p)) value<std::optional<Handle>>(s, g) = *h;
        return;
    case K::Component: {
        Vector3& v = value<Vector3>(s, g);
        // A vector comes as three separate groups, so each sets one coordinate and leaves the
        // other two: component 0 is x, 1 is y, anything else z.
        return set_if(g.component == 0 ? v.x : g.component == 1 ? v.y : v.z, p.as_double());
    }
    }
}

}  // namespace

DxfResult<MultiLeaderStyle> read_multileader_style_object(DxfStreamReader& stream) {
    MultiLeaderStyle s;
    // These two values stand when the file has no group that sets them.
    s.description = "Standard";
    s.draw_multileader_order = false;
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        // The handle and owner codes are handled before the table is searched; a code the table
        // does not know is dropped.
        if (p.code == 5) set_if(s.handle, record_handle(p));
        else if (p.code == 330) set_if(s.owner_handle, record_handle(p));
        else if (const style_object_groups::Group* g = style_object_groups::find(p.code))
            take_multileader_style_group(s, *g, p);
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return s;
}

// Style-wide groups come first, then up to three rows, each opened by a 7 group and filled by the
// groups after it. What the file leaves out keeps the values of TableStyle::make.
DxfResult<TableStyle> read_table_style_object(DxfStreamReader& stream) {
    TableStyle s = TableStyle::make("Standard");
    PreservedPairs raw;
    std::vector<RowCellStyle> rows;
    bool description_seen = false, in_annotative = false;
    std::optional<std::int16_t> annotative;
    auto on = [](const DxfCodePair& p) { return p.as_i16().value_or(0) != 0; };
    auto read = read_record_pairs(stream, [&](DxfCodePair& p) -> DxfResult<void> {
        // Copied before any branch can return, so the preserved pairs include the groups that are
        // also read into fields and those that no case knows.
        raw.emplace_back(p.code, p.value);
        // Looked up anew for each pair, since adding a row can move the vector's storage and leave
        // an older pointer dangling.
        RowCellStyle* row = rows.empty() ? nullptr : &rows.back();
        TableCellBorder* borders[6] = {};
        if (row) {
            // The order is that of the four code runs starting at 274, 284, 64 and 422, so the
            // offset in the run picks the border: 276, 286, 66 and 424 all give offset 2, the
            // bottom one.
            TableCellBorder* order[] = {&row->top,  &row->inside_horizontal, &row->bottom,
                                        &row->left, &row->inside_vertical,   &row->right};
            std::copy(std::begin(order), std::end(order), borders);
        }
        const std::int32_t c = p.code;
        switch (c) {
        case 5: set_if(s.handle, record_handle(p)); return {};
        case 330: set_if(s.owner_handle, record_handle(p)); return {};
        case 3:
            s.description = p.value;
            description_seen = true;
            return {};
        case 280:
            // 280 is the style version before the description and the title flag after it, so the
            // place of group 3 decides which one is read.
            if (!description_seen) {
                if (auto v = p.as_i16()) s.style_version = static_cast<std::uint8_t>(*v);
            } else {
                s.title_suppressed = on(p);
            }
            return {};
        case 281: s.header_suppressed = on(p); return {};
        case 70:
            // Any number other than 1 is stored as 0.
            if (auto v = p.as_i16()) s.flow_direction = *v == 1 ? 1 : 0;
            return {};
        case 71: set_if(s.flags, p.as_i16()); return {};
        case 40: set_if(s.horizontal_margin, p.as_double()); return {};
        case 41: set_if(s.vertical_margin, p.as_double()); return {};
        // The style keeps its extended data among its groups; the last
        // 16-bit value of "AcadAnnotative" is the annotative flag.
        case 1001: in_annotative = p.value == "AcadAnnotative"; return {};
        case 1070:
            if (in_annotative) annotative = p.as_i16();
            return {};
        case 7:
            // The limit matches the three row slots filled at the end; a further 7 opens no row.
            if (rows.size() < 3) {
                RowCellStyle r;
                r.text_style_name = p.value;
                // The fill colour until a 63 or 421 group of this row replaces it.
                r.fill_color = Color::index(7);
                rows.push_back(std::move(r));
            }
            return {};
        default: break;
        }
        // A cell group before the first 7 has no row to go to; it is kept in raw alone.
        if (!row) return {};
        // 257 is the special kind (no colour), as the writers write it.
        auto colour_number = [](std::int16_t v) {
            // Larger numbers keep their low byte, so 300 becomes 44, while 256 and 257 pass
            // unchanged.
            if (v > 257) v = static_cast<std::int16_t>(v & 0xFF);
            return Color::from_index(v);
        };
        if (c >= 274 && c <= 279) {
            if (auto v = p.as_i16()) borders[c - 274]->line_weight = LineWeight::from_dxf(*v);
        } else if (c >= 284 && c <= 289) {
            // The group tells whether the border is visible, so the sense is reversed: 0 hides it.
            if (auto v = p.as_i16()) borders[c - 284]->hidden = *v == 0;
        } else if (c >= 64 && c <= 69) {
            if (auto v = p.as_i16()) borders[c - 64]->color = Color::from_index(*v);
        } else if (c >= 422 && c <= 427) {
            // The indexed and the true colour share one field, so whichever group comes later in
            // the file wins.
            set_if(borders[c - 422]->color, tables::true_color(p));
        } else {
            switch (c) {
            case 1: row->format_string = p.value; break;
            case 140: set_if(row->text_height, p.as_double()); break;
            case 170:
                // Alignments run from 1 to 9; a number outside, such as 12, becomes 5, the middle
                // centre.
                if (auto v = p.as_i16()) row->alignment = *v >= 1 && *v <= 9 ? *v : 5;
                break;
            case 62:
                if (auto v = p.as_i16()) row->text_color = colour_number(*v);
                break;
            case 63:
                if (auto v = p.as_i16()) row->fill_color = colour_number(*v);
                break;
            case 420: set_if(row->text_color, tables::true_color(p)); break;
            case 421: set_if(row->fill_color, tables::true_color(p)); break;
            case 283: row->background_fill = on(p); break;
            case 90: set_if(row->data_type, p.as_i32()); break;
            case 91: set_if(row->unit_type, p.as_i32()); break;
            default: break;
            }
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    // The rows come as data, title, header.
    RowCellStyle* slots[] = {&s.data_row, &s.title_row, &s.header_row};
    // With fewer than three rows the remaining ones stay as TableStyle::make set them.
    for (std::size_t i = 0; i < rows.size(); ++i) *slots[i] = std::move(rows[i]);
    // The suppression can come from the flag bits of 71 or from 280 and 281, and either is enough.
    // With flags 2 and 281 = 0 the header is still suppressed; with flags 0 and a title flag of 1
    // the flags become 1. Folding the booleans into the bits before reading them back leaves both
    // forms in agreement.
    if (s.title_suppressed) s.flags |= 1;
    if (s.header_suppressed) s.flags |= 2;
    s.title_suppressed = (s.flags & 1) != 0;
    s.header_suppressed = (s.flags & 2) != 0;
    s.annotative = annotative.value_or(0) != 0;
    s.preserved_pairs = std::move(raw);
    return s;
}

}  // namespace plotwerk::io::dxf::reader
