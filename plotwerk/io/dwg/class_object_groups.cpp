// The DXF groups of the class-backed objects after their header: the kinds
// with a fixed sequence of groups by the field descriptions the DXF reader
// and the DWG codec share (class_object_fields.hpp), the others written
// here.

#include "plotwerk/io/class_object_groups.hpp"

#include <algorithm>
#include <span>
#include <type_traits>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dxf/class_object_fields.hpp"

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace c = class_object;

// The writing direction of the shared field descriptions
// (class_object_fields.hpp): each operation appends the group made from
// its field; the DWG forms play no part. An unsigned field is written as
// the signed value of its width, as the reader takes it.
struct Writing {
    Groups& g;
    DxfVersion dxf{};

    template <typename Signed, typename T>
    static std::int64_t as(T v) {
        if constexpr (std::is_unsigned_v<T>) return static_cast<Signed>(v);
        else return v;
    }
    void marker(const char* m) { g.marker(m); }
    template <typename T>
    void bl(std::int32_t c, const T& v) { g.integer(c, as<std::int32_t>(v)); }
    template <typename T>
    void bs(std::int32_t c, const T& v) { g.integer(c, as<std::int16_t>(v)); }
    void bd(std::int32_t c, double v) { g.real(c, v); }
    void rd(std::int32_t c, double v) { g.real(c, v); }
    void b(std::int32_t c, bool v) { g.flag(c, v); }
    void rc(std::int32_t c, std::uint8_t v) { g.integer(c, v); }
    void t(std::int32_t c, const std::string& v) { g.text(c, v); }
    void t_or(std::int32_t c, const std::string& v, const std::string& fallback) {
        g.text(c, v.empty() ? fallback : v);
    }
    void cmc(std::int32_t c, const Color& v) { g.color(c, v); }
    void p3(std::int32_t c, const Vector3& v) { g.point(c, v); }
    void rd2(std::int32_t c, const Vector2& v) { g.point2(c, v); }
    void h(std::uint8_t, std::int32_t c, Handle v) { g.handle(c, v); }
    void main_h(std::uint8_t, std::int32_t c, Handle v) { g.handle(c, v); }
    void ms(std::int32_t c, std::int32_t v) { g.integer(c, v / 1000); }
    void bll(std::int32_t c, std::uint64_t v) { g.text(c, fmt::format("{}", static_cast<std::int64_t>(v))); }
    void id_bytes(std::int32_t c, std::uint64_t v) { bll(c, v); }
    void bytes8(std::int32_t c, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) g.integer(c, (v >> (8 * i)) & 0xFF);
    }
    void bl_shifted(std::int32_t c, std::int32_t v, std::uint32_t shift) {
        g.integer(c, static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + shift));
    }
    void constant(std::int32_t c, std::int32_t v) { g.integer(c, v); }
    void constant_text(std::int32_t c, std::string_view v) { g.text(c, std::string(v)); }
    bool written_if(bool written) const { return written; }

    template <typename V>
    std::int64_t count(std::int32_t c, const V& v) {
        g.integer(c, static_cast<std::int64_t>(v.size()));
        return static_cast<std::int64_t>(v.size());
    }
    template <typename V, typename F>
    void items(const V& list, std::int64_t, std::int32_t, F&& item) {
        for (const auto& e : list) item(e);
    }
    template <typename V, typename F>
    void list(std::int32_t c, const V& v, std::int32_t first, F&& item) {
        items(v, count(c, v), first, item);
    }
    template <typename V, typename F>
    void capped_list(std::int32_t c, const V& v, std::int32_t first, std::int64_t, F&& item) {
        list(c, v, first, item);
    }
};

template <typename T>
    requires requires(Writing& io, const T& v) { class_object_fields::dxf_walk(io, v); }
void body_groups(Groups& g, const T& v, DxfVersion version) {
    Writing io{g, version};
    class_object_fields::dxf_walk(io, v);
}

void body_groups(Groups& g, const c::SectionManager& s, DxfVersion) {
    g.marker("AcDbSectionManager");
    g.flag(70, s.requires_full_update), g.integer(90, static_cast<std::int64_t>(s.sections.size()));
    for (Handle h : s.sections) g.handle(330, h);
}

void body_groups(Groups& g, const c::SectionSettings& s, DxfVersion) {
    g.marker("AcDbSectionSettings");
    g.integer(90, s.section_type), g.integer(91, static_cast<std::int64_t>(s.type_settings.size()));
    for (const c::SectionTypeSettings& t : s.type_settings) {
        g.text(1, "SectionTypeSettings");
        g.integer(90, t.section_type), g.integer(91, t.generation_flags);
        g.integer(92, static_cast<std::int64_t>(t.source_objects.size()));
        for (Handle h : t.source_objects) g.handle(330, h);
        g.handle(331, t.destination_object), g.text(1, t.destination_file);
        g.integer(93, static_cast<std::int64_t>(t.geometry_settings.size()));
        for (const c::SectionGeometrySettings& s2 : t.geometry_settings) {
            g.text(2, "SectionGeometrySettings");
            g.integer(90, s2.geometry_type), g.integer(91, s2.geometry_flags), g.integer(92, s2.geometry_value);
            g.color(62, s2.color), g.text(8, s2.layer), g.text(6, s2.linetype), g.real(40, s2.linetype_scale);
            g.text(1, s2.plot_style), g.integer(370, s2.line_weight), g.integer(70, s2.face_transparency);
            g.integer(71, s2.edge_transparency), g.integer(72, s2.hatch_pattern_type);
            g.text(2, s2.hatch_pattern_name), g.real(41, s2.hatch_angle), g.real(42, s2.hatch_scale);
            g.real(43, s2.hatch_spacing);
            g.text(3, "SectionGeometrySettingsEnd");
        }
        g.text(3, "SectionTypeSettingsEnd");
    }
}

void body_groups(Groups& g, const c::ClassVersionOnly& v, DxfVersion) {
    static constexpr const char* kMarkers[] = {"AcMeCommandHistory", "AcMeScope", "AcMeStateMgr"};
    g.marker(kMarkers[v.kind < 3 ? v.kind : 0]);
}

void id_group(Groups& g, std::uint64_t v) { Writing{g}.bll(160, v); }

template <typename T, typename F>
void counted_groups(Groups& g, const c::ViewRepCountedList<T>& l, F&& item) {
    g.integer(90, static_cast<std::int64_t>(l.items.size())), g.integer(90, l.value_a), g.integer(90, l.value_b);
    for (const T& v : l.items) item(v);
}

void sketch_groups(Groups& g, const c::ViewRepSketch& s) {
    g.integer(90, s.value_a), g.integer(90, s.value_b), g.integer(90, static_cast<std::int64_t>(s.references.size()));
    for (const c::ViewRepSketchReference& r : s.references) g.handle(330, r.handle), g.flag(290, r.flag);
    g.integer(90, s.value_c), g.flag(290, s.flag_a);
    if (const auto* t = std::get_if<c::ViewRepSketchTriangle>(&s.geometry)) {
        g.integer(90, 11), g.point(10, t->point_a), g.point(10, t->point_b), g.point(10, t->point_c);
        for (double v : t->values) g.real(40, v);
    } else if (const auto* e = std::get_if<c::ViewRepSketchSegment>(&s.geometry)) {
        g.integer(90, e->kind), g.point(10, e->start), g.point(10, e->end);
    } else if (const auto* l = std::get_if<c::ViewRepSketchLists>(&s.geometry)) {
        g.integer(90, 42), g.flag(70, l->flag_a), g.flag(70, l->flag_b), g.integer(90, l->short_value);
        g.real(40, l->value);
        counted_groups(g, l->list_a, [&](double v) { g.real(40, v); });
        counted_groups(g, l->list_b, [&](double v) { g.real(40, v); });
        counted_groups(g, l->points, [&](const Vector3& p) { g.point(10, p); });
    } else {
        g.integer(90, 0);
    }
    g.flag(290, s.flag_b);
}

void body_groups(Groups& g, const c::ViewRep& v, DxfVersion version) {
    Writing io{g, version};
    g.marker("AcDbViewRep");
    for (std::int32_t x : v.header_values) g.integer(90, x);
    g.text(1, v.name), g.integer(90, v.value_a), g.integer(90, v.value_b), g.text(1, v.description);
    id_group(g, v.id_a), g.flag(290, v.flag_a), g.integer(90, v.value_c), id_group(g, v.id_b);
    class_object_fields::guid(io, v.guid);
    g.integer(280, v.byte_value);
    for (double x : v.transform) g.real(40, x);
    g.integer(90, v.value_d), id_group(g, v.id_c), g.integer(90, v.value_e), g.integer(90, v.value_f);
    g.integer(90, static_cast<std::int64_t>(v.sketches.size()));
    for (const c::ViewRepSketch& s : v.sketches) sketch_groups(g, s);
    static constexpr std::int32_t kHandleCodes[] = {330, 330, 340, 360, 360, 330, 330};
    for (int i = 0; i < 7; ++i) g.handle(kHandleCodes[i], v.handles[i]);
    g.real(10, v.point.x), g.real(20, v.point.y), g.real(40, v.scale), g.handle(340, v.handle_h);
    g.flag(290, v.flag_b), g.integer(70, v.short_value), g.handle(330, v.handle_i), g.handle(330, v.handle_j);
    g.integer(90, static_cast<std::int64_t>(v.object_paths.size()));
    for (const c::ViewRepObjectPath& p : v.object_paths) {
        g.text(1, p.name), g.integer(70, p.handles.empty() ? 0 : static_cast<std::int64_t>(p.handles.size()) - 1);
        for (Handle h : p.handles) g.handle(330, h);
    }
    g.integer(90, v.value_g);
    if (v.optional_handle) g.handle(360, *v.optional_handle);
    g.flag(290, v.flag_c), g.handle(330, v.handle_k), g.integer(90, v.value_h), g.integer(90, v.value_i);
    id_group(g, v.id_d), g.integer(90, v.value_j), g.integer(90, v.value_k), id_group(g, v.id_e);
    g.flag(290, v.block_path.has_value());
    if (const auto& b = v.block_path) {
        g.text(1, b->name), g.integer(90, b->value), g.integer(91, static_cast<std::int64_t>(b->entries.size()));
        for (const c::ViewRepBlockPathEntry& e : b->entries)
            g.integer(281, e.byte_a), g.integer(280, e.byte_b), g.handle(332, e.handle);
    }
    g.handle(340, v.handle_l);
}

void body_groups(Groups& g, const c::DataTable& t, DxfVersion) {
    g.marker("AcDbDataTable");
    g.integer(70, t.class_version), g.integer(90, static_cast<std::int64_t>(t.columns.size()));
    g.integer(91, t.row_count), g.text(1, t.name);
    for (const c::DataTableColumn& col : t.columns) {
        g.integer(92, col.kind), g.text(2, col.name);
        for (const c::DataTableValue& v : col.values) {
            switch (col.kind) {
            case 1: g.integer(93, v.integer); break;
            case 2: g.real(40, v.real); break;
            case 3: g.text(3, v.text); break;
            case 4: g.point(10, v.point); break;
            default: g.handle(331, v.handle); break;
            }
        }
    }
}

void body_groups(Groups& g, const c::VbaProject& p, DxfVersion) {
    g.marker("AcDbVbaProject");
    const std::vector<std::uint8_t> bytes = p.payload.encode();
    g.integer(90, static_cast<std::int64_t>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += 127)
        g.bytes(310, std::span(bytes).subspan(at, std::min<std::size_t>(127, bytes.size() - at)));
}

void body_groups(Groups& g, const c::SpatialIndex& x, DxfVersion) {
    g.marker("AcDbIndex");
    g.real(40, x.julian_day + x.milliseconds / 86400000.0);
    g.marker("AcDbSpatialIndex");
    for (double v : x.extents) g.real(40, v);
    g.integer(90, static_cast<std::int64_t>(x.entities.size()));
    for (Handle h : x.entities) g.handle(330, h);
}

void body_groups(Groups&, const c::CsacDocumentOptions&, DxfVersion) {}

}  // namespace

namespace class_object {

PreservedPairs class_object_groups(const ClassObjectData& body, const std::vector<Handle>& reactors,
                                   const std::optional<Handle>& xdictionary, DxfVersion version) {
    Groups g = head_groups(reactors, xdictionary);
    std::visit([&](const auto& b) { body_groups(g, b, version); }, body);
    return std::move(g.out);
}

}  // namespace class_object

}  // namespace plotwerk::io::dwg::object_reader

namespace plotwerk::io::class_object_groups {

PreservedPairs body_groups(const ClassObjectData& value, DxfVersion version) {
    return dwg::object_reader::class_object::class_object_groups(value, {}, std::nullopt, version);
}

std::string_view dxf_name(const ClassObjectData& value) noexcept {
    return dwg::object_reader::class_object::class_object_dxf_name(value);
}

}  // namespace plotwerk::io::class_object_groups
