#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"
#include "plotwerk/io/dxf/writer/hatch_context_groups.hpp"
#include "plotwerk/io/dxf/writer/multileader_groups.hpp"

namespace plotwerk::io::dwg::object_reader {
namespace {

using dxf::reader::ClassDxfFields;

// The groups of a kept object filed by their subclass marker, the
// reactor and extension-dictionary groups left out.
ClassDxfFields fields_of(const PreservedPairs& pairs) {
    ClassDxfFields f;
    std::string marker;
    bool in_group = false;
    for (const auto& [code, value] : pairs) {
        if (code == 102) {
            in_group = value != "}";
            continue;
        }
        if (in_group && (code == 330 || code == 360)) continue;
        if (code == 100) {
            marker = value;
            continue;
        }
        f.push(marker, code, value);
    }
    return f;
}

constexpr std::array<std::string_view, 6> kDimensionClasses = {
    "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS",  "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS",  "ACDB_RADIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS",
};
constexpr std::array<const char*, 6> kDimensionMarkers = {
    "AcDbAlignedDimensionObjectContextData",  "AcDbAngularDimensionObjectContextData",
    "AcDbDiametricDimensionObjectContextData", "AcDbRadialDimensionObjectContextData",
    "AcDbRadialDimensionLargeObjectContextData", "AcDbOrdinateDimensionObjectContextData",
};
// Diametric, radial large and ordinate contexts carry a second point.
bool has_second_point(std::size_t subtype) { return subtype == 2 || subtype == 4 || subtype == 5; }

constexpr const char* kObjectMarker = "AcDbObjectContextData";
constexpr const char* kScaleMarker = "AcDbAnnotScaleObjectContextData";
constexpr const char* kHatchViewMarker = "AcDbHatchViewContextData";
constexpr std::int64_t kListCap = 100000;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// ---- the DWG record ----

namespace cd = context_data;

// Whether a reading took the record's main data whole: no stream ran out
// and no bit is left over.
bool read_whole(const DwgMergedReader& r) { return !r.has_error() && r.main_remaining_bits() == 0; }

// A context record of R2010 or later read with the file-dictionary flag
// (the layout our DWG writer writes) and, when that reading does not take
// the record whole, without it: the authoring application writes records
// that hold no such flag. The reading without it is taken only when it
// takes the record whole; otherwise the first reading stands, with its
// error. `read` reads from the reader it is given, with the flag or not.
template <typename Read>
auto read_either_layout(DwgMergedReader& r, DwgVersion dwg, Read&& read) {
    if (dwg < DwgVersion::AC24) return read(r, true);
    DwgMergedReader without = r;
    auto with_flag = read(r, true);
    if (read_whole(r)) return with_flag;
    auto no_flag = read(without, false);
    if (!read_whole(without)) return with_flag;
    r = std::move(without);
    return no_flag;
}

// A multileader context record after its class version: the
// file-dictionary flag when `with_flag` (and the version stores one; it has
// no DXF group and is written set again), the default flag, the scale and
// the annotation context.
struct MultiLeaderContextRecord {
    bool is_default = false;
    Handle scale{};
    MultiLeaderAnnotContext context;
};

MultiLeaderContextRecord read_multileader_context_record(DwgMergedReader& r, DwgVersion dwg, bool with_flag) {
    MultiLeaderContextRecord out;
    if (with_flag && dwg >= DwgVersion::AC24) (void)r.main().read_bit();
    out.is_default = r.main().read_bit();
    out.scale = Handle(r.read_handle());
    out.context = entities::read_multileader_annotation_context(r, dwg, true);
    return out;
}

// ---- the DXF groups ----

using dxf::reader::ClassDxfFields;

// The two directions of the DXF groups of a context's values: from the
// groups filed under their markers, and into a group list.
struct GroupsFrom {
    static constexpr bool kReads = true;
    ClassDxfFields& f;
    std::string_view at;  // the marker the values are filed under
    void marker(std::string_view name) { at = name; }
    // The marker, or the scale marker when it holds no value of `code`.
    void marker_holding(std::string_view name, std::int32_t code) {
        at = f.has(name, code) ? name : std::string_view(kScaleMarker);
    }
    void integer(std::int32_t code, std::uint8_t& v) { v = static_cast<std::uint8_t>(f.i16(at, code) & 0xFF); }
    void integer(std::int32_t code, std::int16_t& v) { v = f.i16(at, code); }
    void integer(std::int32_t code, std::int32_t& v) { v = f.i32(at, code); }
    void real(std::int32_t code, double& v) { v = f.f64(at, code); }
    void degrees(std::int32_t code, double& radians) { radians = f.f64(at, code) * kRadiansPerDegree; }
    void point(std::int32_t code, Vector3& v) { v = f.point3(at, code); }
    void point2(std::int32_t code, Vector2& v) { v = f.point2(at, code); }
    // A value always written as zero, not read.
    void zero(std::int32_t) {}
    void flag(std::int32_t code, bool& v) { v = f.i32(at, code) != 0; }
    void handle(std::int32_t code, Handle& v) { v = f.handle(at, code); }
    // At most `n` (and kListCap) values, while the groups back them.
    void reals(std::int32_t code, std::vector<double>& v, std::int64_t n) {
        for (std::int64_t i = 0, cap = std::min<std::int64_t>(n, kListCap); i < cap && f.may_add_entry(at, code); ++i)
            v.push_back(f.f64(at, code));
    }
    // The points a count of `count_code` gives, while the groups back them.
    void points(std::int32_t count_code, std::int32_t code, std::vector<Vector3>& v) {
        const std::int64_t n = std::clamp<std::int64_t>(f.i32(at, count_code), 0, kListCap);
        for (std::int64_t i = 0; i < n && f.may_add_entry(at, code); ++i) v.push_back(f.point3(at, code));
    }
};

struct GroupsTo {
    static constexpr bool kReads = false;
    Groups& g;
    void marker(const char* name) { g.marker(name); }
    void marker_holding(const char* name, std::int32_t) { g.marker(name); }
    void integer(std::int32_t code, std::int64_t v) { g.integer(code, v); }
    void real(std::int32_t code, double v) { g.real(code, v); }
    void degrees(std::int32_t code, double radians) { g.real(code, radians / kRadiansPerDegree); }
    void point(std::int32_t code, const Vector3& v) { g.point(code, v); }
    void point2(std::int32_t code, const Vector2& v) { g.point2(code, v); }
    void zero(std::int32_t code) { g.real(code, 0.0); }
    void flag(std::int32_t code, bool v) { g.flag(code, v); }
    void handle(std::int32_t code, Handle v) { g.handle(code, v); }
    void reals(std::int32_t code, const std::vector<double>& v, std::int64_t) {
        for (double x : v) g.real(code, x);
    }
    void points(std::int32_t count_code, std::int32_t code, const std::vector<Vector3>& v) {
        g.integer(count_code, static_cast<std::int64_t>(v.size()));
        for (const Vector3& p : v) g.point(code, p);
    }
};

// A multi-line text context: any column type but 0 brings the column
// settings; the reader takes the heights only for column type 2 without
// automatic height, the writer writes those it has.
template <typename Io>
void mtext_context_fields(Io& io, cd::MTextContext& c) {
    io.integer(70, c.attachment), io.point(10, c.insertion), io.point(11, c.x_direction);
    io.real(40, c.rectangle_width), io.real(41, c.rectangle_height);
    io.real(42, c.extents_width), io.real(43, c.extents_height);
    io.integer(71, c.column_type);
    if (c.column_type == 0) return;
    cd::MTextColumns k = c.columns.value_or(cd::MTextColumns{});
    io.integer(72, k.count), io.real(44, k.width), io.real(45, k.gutter);
    io.flag(73, k.auto_height), io.flag(74, k.flow_reversed);
    if (!Io::kReads || (k.count >= 1 && !k.auto_height && c.column_type == 2)) io.reals(46, k.heights, k.count);
    if constexpr (Io::kReads) c.columns = std::move(k);
}

template <typename Io>
void text_fields(Io& io, cd::Text& t) {
    io.integer(70, t.horizontal_mode), io.real(50, t.rotation);
    io.point2(10, t.insertion), io.point2(11, t.alignment);
}

// The groups of each kind after the common part, but for the attribute
// kind (whose embedded text the reader finds by other markers than the
// writer writes); `subtype` is a dimension's.
template <typename Io>
void context_groups(Io&, cd::ScaleOnly&, std::size_t) {}
template <typename Io>
void context_groups(Io& io, cd::BlockReference& b, std::size_t) {
    io.marker("AcDbBlkRefObjectContextData");
    io.real(50, b.rotation), io.point(10, b.insertion);
    io.real(41, b.scale.x), io.real(42, b.scale.y), io.real(43, b.scale.z);
}
template <typename Io>
void context_groups(Io& io, cd::Text& t, std::size_t) {
    io.marker("AcDbTextObjectContextData");
    text_fields(io, t);
}
template <typename Io>
void context_groups(Io& io, cd::MText& t, std::size_t) {
    io.marker_holding("AcDbMTextObjectContextData", 70);
    mtext_context_fields(io, t.context);
}
template <typename Io>
void context_groups(Io& io, cd::Dimension& d, std::size_t subtype) {
    io.marker("AcDbDimensionObjectContextData");
    // The text location is a 2D point; its 30 is always zero.
    io.handle(2, d.block), io.flag(293, d.f293), io.point2(10, d.text_location), io.zero(30);
    io.flag(294, d.f294);
    io.real(140, d.v140), io.flag(298, d.f298), io.flag(291, d.f291), io.flag(70, d.f70);
    io.flag(292, d.f292), io.flag(71, d.f71), io.integer(280, d.v280);
    io.flag(295, d.f295), io.flag(296, d.f296), io.flag(297, d.f297);
    io.marker(kDimensionMarkers[subtype]);
    const std::int32_t first = subtype == 4 ? 12 : 11;
    io.point(first, d.first_point);
    if (has_second_point(subtype)) io.point(first + 1, d.second_point);
}
template <typename Io>
void context_groups(Io& io, cd::Leader& l, std::size_t) {
    io.marker_holding("AcDbLeaderObjectContextData", 70);
    io.points(70, 10, l.points);
    io.point(11, l.horizontal), io.flag(290, l.hook_line);
    io.point(12, l.block_offset), io.point(13, l.annotation_offset);
}
template <typename Io>
void context_groups(Io& io, cd::Tolerance& t, std::size_t) {
    io.marker("AcDbFcfObjectContextData");
    io.point(10, t.insertion), io.point(11, t.x_direction);
}
// The hatch itself is the model's; only a view's viewport part has groups.
template <typename Io>
void context_groups(Io& io, cd::Hatch& h, std::size_t) {
    if (!h.view) return;
    io.marker(kHatchViewMarker);
    io.handle(330, h.view->viewport), io.point(10, h.view->point);
    io.degrees(51, h.view->angle), io.flag(290, h.view->flag);
}

cd::MTextContext mtext_context_from(ClassDxfFields& f, std::string_view marker) {
    cd::MTextContext c;
    GroupsFrom io{f, marker};
    mtext_context_fields(io, c);
    return c;
}

cd::Text text_from(ClassDxfFields& f, std::string_view marker) {
    cd::Text t;
    GroupsFrom io{f, marker};
    text_fields(io, t);
    return t;
}

void mtext_context_groups(Groups& g, const cd::MTextContext& c) {
    cd::MTextContext copy = c;
    GroupsTo io{g};
    mtext_context_fields(io, copy);
}

void text_groups(Groups& g, const cd::Text& t) {
    cd::Text copy = t;
    GroupsTo io{g};
    text_fields(io, copy);
}

}  // namespace

namespace context_data {

std::optional<std::size_t> dimension_subtype(std::string_view name) noexcept {
    const auto it = std::ranges::find(kDimensionClasses, name);
    if (it == kDimensionClasses.end()) return std::nullopt;
    return static_cast<std::size_t>(it - kDimensionClasses.begin());
}

bool dimension_has_second_point(std::string_view name) noexcept {
    const std::optional<std::size_t> subtype = dimension_subtype(name);
    return subtype && has_second_point(*subtype);
}

std::optional<Body> body_of_class(std::string_view name) {
    if (name == "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS" || name == "ACDB_OBJECTCONTEXTDATA_CLASS") return ScaleOnly{};
    if (name == "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS") return BlockReference{};
    if (name == "ACDB_TEXTOBJECTCONTEXTDATA_CLASS") return Text{};
    if (name == "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS") return MText{};
    if (dimension_subtype(name)) return Dimension{};
    if (name == "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS") return MTextAttribute{};
    if (name == "ACDB_LEADEROBJECTCONTEXTDATA_CLASS") return Leader{};
    if (name == "ACDB_FCFOBJECTCONTEXTDATA_CLASS") return Tolerance{};
    if (name == "ACDB_HATCHSCALECONTEXTDATA_CLASS") return Hatch{};
    if (name == "ACDB_HATCHVIEWCONTEXTDATA_CLASS") return Hatch{{}, HatchView{}};
    return std::nullopt;
}

HatchScaleContext read_hatch_scale_context_data(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    HatchScaleContext c;
    const std::int64_t lines = r.checked_count(m.read_bit_short());
    for (std::int64_t i = 0; i < lines && !r.has_error(); ++i) {
        HatchPatternLine& l = c.pattern_lines.emplace_back();
        l.angle = m.read_bit_double();
        l.base_point.x = m.read_bit_double();
        l.base_point.y = m.read_bit_double();
        l.offset.x = m.read_bit_double();
        l.offset.y = m.read_bit_double();
        const std::int64_t dashes = r.checked_count(m.read_bit_short());
        for (std::int64_t d = 0; d < dashes && !r.has_error(); ++d) l.dash_lengths.push_back(m.read_bit_double());
    }
    c.first_real = m.read_bit_double();
    const auto point = m.read_3bit_double();
    c.first_point = {point.x, point.y, point.z};
    const std::int64_t loops = r.read_count();
    for (std::int64_t i = 0; i < loops && !r.has_error(); ++i) {
        HatchLoopContext& loop = c.loops.emplace_back();
        loop.flags = m.read_bit_long();
        loop.no_path = m.read_bit();
        if (loop.no_path) continue;
        loop.path = entities::boundary_path_from_dwg(
            entities::read_hatch_boundary_path_contents(r, dwg, static_cast<std::uint32_t>(loop.flags), false));
    }
    return c;
}

std::optional<Values> read_context_values(DwgMergedReader& r, std::string_view name, DwgVersion dwg, DxfVersion dxf) {
    std::optional<Body> kind = body_of_class(name);
    if (!kind) return std::nullopt;
    const bool second_point = dimension_has_second_point(name);
    return read_either_layout(r, dwg, [&](DwgMergedReader& from, bool with_flag) {
        Values v;
        v.body = *kind;
        v.holds_dictionary_flag = with_flag;
        object_walk::Reading io{from, dwg, dxf};
        object_walk::walk(io, v, second_point);
        // The hatch part follows in the main data; a view's viewport part
        // after it, its handle after the scale's.
        if (auto* hatch = std::get_if<Hatch>(&v.body)) {
            hatch->context = read_hatch_scale_context_data(from, dwg);
            if (hatch->view) {
                DwgBitReader& m = from.main();
                const auto point = m.read_3bit_double();
                hatch->view->point = {point.x, point.y, point.z};
                hatch->view->angle = m.read_bit_double();
                hatch->view->flag = m.read_bit();
                hatch->view->viewport = Handle(from.read_handle());
            }
        }
        return std::optional<Values>(std::move(v));
    });
}

std::int16_t context_class_version(const ObjectContextData& o) {
    return fields_of(o.data.pairs).i16(kObjectMarker, 70);
}

std::optional<Values> context_values_from_groups(const ObjectContextData& o) {
    std::optional<Body> kind = body_of_class(o.class_name);
    if (!kind) return std::nullopt;
    ClassDxfFields f = fields_of(o.data.pairs);
    Values v;
    v.body = std::move(*kind);
    v.class_version = f.i16(kObjectMarker, 70);
    (void)f.i32(kObjectMarker, 290);
    v.is_default = o.is_default;
    v.scale = o.scale_handle;
    (void)f.handle(kScaleMarker, 340);
    auto holds_70 = [&](std::string_view marker) { return f.has(marker, 70) ? marker : std::string_view(kScaleMarker); };
    const std::size_t subtype = dimension_subtype(o.class_name).value_or(0);
    std::visit(
        [&](auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, MTextAttribute>) {
                b.text = text_from(f, holds_70("AcDbTextObjectContextData"));
                constexpr std::string_view a = "AcDbMTextAttributeObjectContextData";
                b.has_embedded = f.i32(f.has(a, 290) ? a : std::string_view(kScaleMarker), 290) != 0;
                if (b.has_embedded && f.has(kObjectMarker, 70)) {
                    EmbeddedMText e;
                    e.class_version = f.i16(kObjectMarker, 70);
                    e.is_default = f.i32(kObjectMarker, 290) != 0;
                    e.scale = f.handle(kScaleMarker, 340);
                    e.context = mtext_context_from(f, kScaleMarker);
                    b.embedded = std::move(e);
                }
            } else {
                if constexpr (std::is_same_v<T, Hatch>) {
                    if (o.hatch) b.context = *o.hatch;
                }
                GroupsFrom io{f, {}};
                context_groups(io, b, subtype);
            }
        },
        v.body);
    return v;
}

PreservedPairs context_data_groups(const Values& v, std::string_view name, const std::vector<Handle>& reactors,
                                   const std::optional<Handle>& xdictionary, DxfVersion dxf) {
    Groups g = head_groups(reactors, xdictionary);
    g.marker(kObjectMarker);
    g.integer(70, v.class_version), g.flag(290, v.is_default);
    g.marker(kScaleMarker);
    g.handle(340, v.scale);
    const std::size_t subtype = dimension_subtype(name).value_or(0);
    Body body = v.body;
    std::visit(
        [&](auto& b) {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, MTextAttribute>) {
                g.marker("AcDbTextObjectContextData");
                text_groups(g, b.text);
                g.marker("AcDbMTextAttributeObjectContextData");
                g.flag(290, b.has_embedded && b.embedded);
                if (b.has_embedded && b.embedded) {
                    g.marker(kObjectMarker);
                    g.integer(70, b.embedded->class_version), g.flag(290, b.embedded->is_default);
                    g.marker(kScaleMarker);
                    g.handle(340, b.embedded->scale);
                    mtext_context_groups(g, b.embedded->context);
                }
            } else {
                if constexpr (std::is_same_v<T, Hatch>)
                    for (auto& pair : dxf::writer::hatch_scale_context_groups(b.context, dxf))
                        g.out.push_back(std::move(pair));
                GroupsTo io{g};
                context_groups(io, b, subtype);
            }
        },
        body);
    return std::move(g.out);
}

PreservedPairs read_multileader_context_groups(DwgMergedReader& r, ObjectContextData& out, DwgVersion dwg,
                                               DxfVersion dxf) {
    const std::int16_t class_version = r.main().read_bit_short();
    // The authoring application writes records of R2010 and later without
    // the file-dictionary flag (which has no DXF group either); ours hold
    // it. The reading without the flag comes first and is taken when it
    // takes the record whole: one that merely runs into no error is no proof,
    // since a record with the flag read one bit early often runs through
    // its data too. Otherwise the record is read with the flag, and only
    // when that reading fails does one without the flag that did not fail
    // stand in for it.
    MultiLeaderContextRecord read;
    bool flagless = false;
    if (dwg >= DwgVersion::AC24) {
        DwgMergedReader without = r;
        MultiLeaderContextRecord first = read_multileader_context_record(without, dwg, false);
        flagless = read_whole(without);
        if (!flagless) {
            read = read_multileader_context_record(r, dwg, true);
            flagless = r.has_error() && !without.has_error();
        }
        if (flagless) {
            r = std::move(without);
            read = std::move(first);
        }
    } else {
        read = read_multileader_context_record(r, dwg, true);
    }
    out.without_dictionary_flag = flagless;
    out.is_default = read.is_default;
    out.scale_handle = read.scale;
    Groups g = head_groups(out.reactors, out.xdictionary_handle);
    g.marker(kObjectMarker);
    g.integer(70, class_version), g.flag(290, out.is_default);
    g.marker(kScaleMarker);
    g.handle(340, out.scale_handle);
    g.marker("AcDbMLeaderObjectContextData");
    for (auto& pair : dxf::writer::multileader_context_groups(read.context, dxf)) g.out.push_back(std::move(pair));
    return std::move(g.out);
}

}  // namespace context_data
}  // namespace plotwerk::io::dwg::object_reader
