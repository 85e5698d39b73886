// Entities that place outside content: IMAGE (a raster image with its
// clip boundary), WIPEOUT (a masking image), the PDF, DWF and DGN underlays and OLE2FRAME (an embedded
// compound file given as hexadecimal 310 texts).

#include <algorithm>
#include <type_traits>

#include "plotwerk/io/dxf/reader/annotation_readers.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/handle_text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// A 16-bit value clamped to 0..100 (image brightness, contrast and fade).
bool set_percent(const DxfCodePair& p, std::uint8_t& field) {
    if (auto v = p.as_i16()) field = static_cast<std::uint8_t>(std::clamp<std::int16_t>(*v, 0, 100));
    return true;
}

// A clip vertex: its x (x_code) opens a vertex, its y (x_code + 10) sets
// the last one opened; false for other codes.
template <typename Vertex>
bool take_clip_vertex(const DxfCodePair& p, std::int32_t x_code, std::vector<Vertex>& vertices) {
    if (p.code == x_code) {
        if (auto x = p.as_double()) vertices.push_back({*x, 0});
    } else if (p.code == x_code + 10) {
        if (auto y = p.as_double(); y && !vertices.empty()) vertices.back().y = *y;
    } else {
        return false;
    }
    return true;
}

// Images and wipeouts share their groups; a wipeout's brightness,
// contrast and fade are percentages, an image's keep the low byte.
template <typename Image>
struct ImageState {
    Image image = [] {
        if constexpr (std::is_same_v<Image, Wipeout>) return Wipeout::make();
        else return RasterImage::make({}, {}, 1, 1);
    }();
    EntityCommon common;
    PointBuilder insertion{10}, u{11}, v{12};
};

template <typename Image>
bool take_image(ImageState<Image>& s, const DxfCodePair& p) {
    Image& w = s.image;
    if (s.insertion.take(p) || s.u.take(p) || s.v.take(p)) return true;
    if (take_clip_vertex(p, 14, w.clip_vertices)) return true;
    auto level = [&](std::uint8_t& field) {
        if constexpr (std::is_same_v<Image, Wipeout>) return set_percent(p, field);
        if (auto v = p.as_i16()) field = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFF);
        return true;
    };
    switch (p.code) {
        case 8: s.common.layer = InternedName(p.value); return true;
        case 13: return set_real(p, w.image_size.x);
        case 23: return set_real(p, w.image_size.y);
        // The colour is set directly, so that it and a true colour of code
        // 420 replace each other in file order.
        case 62: return set_index_color(p, s.common.color);
        case 70:
            if (auto x = p.as_i16()) w.display_flags = static_cast<std::uint16_t>(*x & 15);
            return true;
        case 71:
            if (auto x = p.as_i16()) w.clip_boundary_type = *x == 2 ? 2 : 1;
            return true;
        case 90:
            if (auto x = p.as_i32()) w.class_version = *x;
            return true;
        case 91: w.clip_vertices.clear(); return true;
        case 280:
            if (auto x = p.as_i16()) w.clipping_enabled = *x != 0;
            return true;
        case 281: return level(w.brightness);
        case 282: return level(w.contrast);
        case 283: return level(w.fade);
        case 290:
            if (auto x = p.as_bool()) w.clip_inverted = *x;
            return true;
        case 340:
        case 360:
            if (const Handle h = parse_dxf_handle(p.value); !h.is_null())
                (p.code == 340 ? w.image_definition_handle : w.definition_reactor_handle) = h;
            return true;
        default: return false;
    }
}

template <typename Image>
DxfResult<Image> read_image_entity(SectionReader& section) {
    auto read = read_record(section, ImageState<Image>{}, take_image<Image>);
    if (!read) return std::unexpected(std::move(read.error()));
    ImageState<Image>& s = *read;
    Image& w = s.image;
    w.common = std::move(s.common);
    w.insertion_point = s.insertion.get().value_or(Vector3{});
    w.u_vector = s.u.get().value_or(Vector3{1, 0, 0});
    w.v_vector = s.v.get().value_or(Vector3{0, 1, 0});
    return std::move(w);
}

struct UnderlayState {
    Underlay underlay;
    EntityCommon common;
    PointBuilder insertion{10}, normal{210};
};

bool take_underlay(UnderlayState& s, const DxfCodePair& p) {
    Underlay& u = s.underlay;
    if (s.insertion.take(p) || s.normal.take(p) || take_clip_vertex(p, 11, u.clip_vertices)) return true;
    switch (p.code) {
        case 8: s.common.layer = InternedName(p.value); return true;
        case 41: return set_real(p, u.scale.x);
        case 42: return set_real(p, u.scale.y);
        case 43: return set_real(p, u.scale.z);
        case 50: return set_angle(p, u.rotation);
        case 62: return set_index_color(p, s.common.color);
        case 280:
            if (auto x = p.as_i16()) {
                u.flags = static_cast<std::uint8_t>(*x & 31);
                u.clip_inverted = (*x & 16) != 0;
            }
            return true;
        case 281:
        case 282:
            if (auto x = p.as_i16()) (p.code == 281 ? u.contrast : u.fade) = static_cast<std::uint8_t>(*x & 0xFF);
            return true;
        case 340:
            if (auto h = handle_value(p.value)) u.definition_handle = *h;
            return true;
        case 370:
            if (auto x = p.as_i16()) s.common.line_weight = LineWeight::from_dxf(*x);
            return true;
        default: return false;
    }
}

struct OleState {
    Ole2Frame frame = Ole2Frame::make();
    EntityCommon common;
    std::vector<std::uint8_t> data;
};

bool take_ole(OleState& s, const DxfCodePair& p) {
    Ole2Frame& f = s.frame;
    switch (p.code) {
        case 1:
        case 90: return true;
        case 3: f.user_type = p.value; return true;
        case 10: return set_real(p, f.upper_left.x);
        case 20: return set_real(p, f.upper_left.y);
        case 30: return set_real(p, f.upper_left.z);
        case 11: return set_real(p, f.lower_right.x);
        case 21: return set_real(p, f.lower_right.y);
        case 31: return set_real(p, f.lower_right.z);
        case 70:
            // The version is a signed value; the record keeps its 16 bits.
            if (auto x = p.as_i16()) f.version = static_cast<std::uint16_t>(*x);
            return true;
        case 71:
            if (auto x = p.as_i16()) f.object_type = (*x == 1 || *x == 3) ? static_cast<std::uint16_t>(*x) : 2;
            return true;
        case 72:
            if (auto x = p.as_i16()) {
                f.tile_mode = *x != 0 ? 1 : 0;
                f.tile_mode_flag = *x != 0;
            }
            return true;
        case 73:
            if (auto x = p.as_i16()) f.value_73 = static_cast<std::uint8_t>(std::clamp<std::int16_t>(*x, 0, 255));
            return true;
        case 310: append_hex_bytes(s.data, p.value); return true;
        default: return false;
    }
}

}  // namespace

DxfResult<Wipeout> read_wipeout(SectionReader& section) { return read_image_entity<Wipeout>(section); }

// The image keeps the file of its definition, which the IMAGEDEF object
// names, empty.
DxfResult<RasterImage> read_raster_image(SectionReader& section) {
    return read_image_entity<RasterImage>(section);
}

DxfResult<Underlay> read_underlay(SectionReader& section, std::string_view type_name) {
    UnderlayState start;
    start.underlay = Underlay::make(type_name == "DWFUNDERLAY"   ? UnderlayKind::Dwf
                                    : type_name == "DGNUNDERLAY" ? UnderlayKind::Dgn
                                                                 : UnderlayKind::Pdf);
    auto read = read_record(section, std::move(start), take_underlay);
    if (!read) return std::unexpected(std::move(read.error()));
    UnderlayState& s = *read;
    Underlay& u = s.underlay;
    u.common = std::move(s.common);
    s.insertion.apply(u.insertion_point);
    s.normal.apply(u.normal);
    return std::move(u);
}

DxfResult<Ole2Frame> read_ole2frame(SectionReader& section) {
    auto read = read_record(section, OleState{}, take_ole);
    if (!read) return std::unexpected(std::move(read.error()));
    OleState& s = *read;
    Ole2Frame& f = s.frame;
    f.common = std::move(s.common);
    Ole2Frame::Decoded decoded = Ole2Frame::decode_payload(s.data);
    f.payload = std::move(decoded.payload);
    f.envelope = std::move(decoded.envelope);
    // The frame header holds the corners as binary reals; the 10 and 11
    // groups hold them as rounded text. Keeping the header's values lets
    // the payload be written back byte for byte.
    if (f.envelope.kind == OleFrameEnvelope::Kind::Structured) {
        f.upper_left = decoded.upper_left;
        f.lower_right = decoded.lower_right;
    }
    return std::move(f);
}

}  // namespace plotwerk::io::dxf::reader
