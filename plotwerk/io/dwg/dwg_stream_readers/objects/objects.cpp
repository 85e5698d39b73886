#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"

#include <cstring>
#include <limits>

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/code_page.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }

void read_entries(DwgMergedReader& r, std::int64_t count, std::vector<DictionaryEntry>& out) {
    for (std::int64_t i = 0; i < count; ++i) {
        DictionaryEntry e;
        e.name = clean_dict_key(read_record_text(r));
        e.handle = read_h(r);
        out.push_back(std::move(e));
    }
}

// The kind of an xrecord or payload reference from its handle code.
std::uint8_t reference_kind(std::uint8_t code) {
    switch (code) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    default: return 255;
    }
}

// Little-endian numbers inside an xrecord's packed block.
class BlockCursor {
public:
    BlockCursor(const std::vector<std::uint8_t>& b, std::size_t p) : b_(b), p_(p) {}
    bool has(std::size_t n) const { return p_ <= b_.size() && b_.size() - p_ >= n; }
    std::uint64_t le(unsigned n) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{b_[p_ + i]} << (8 * i);
        p_ += n;
        return v;
    }
    double f64() {
        const std::uint64_t bits = le(8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        auto s = std::span<const std::uint8_t>(b_).subspan(p_, n);
        p_ += n;
        return s;
    }
    std::size_t pos() const { return p_; }

private:
    const std::vector<std::uint8_t>& b_;
    std::size_t p_;
};

std::span<const std::byte> as_bytes(std::span<const std::uint8_t> s) {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

// One packed xrecord value; nothing when it does not fit the block or its
// type is unknown.
std::optional<XRecordValue> read_xrecord_value(BlockCursor& c, std::int32_t code, bool unicode) {
    switch (xrecord_value_type_from_code(code)) {
    case XRecordValueType::Text: {
        if (!c.has(2)) return std::nullopt;
        const auto n = static_cast<std::size_t>(c.le(2));
        if (unicode) {
            if (!c.has(2 * n)) return std::nullopt;
            return support::text::utf16le_lossy(as_bytes(c.take(2 * n)));
        }
        if (!c.has(1 + n)) return std::nullopt;
        const auto page = static_cast<std::uint16_t>(c.le(1));
        const auto text = encoding_from_dwg_code_page(page).decode(as_bytes(c.take(n))).text;
        return decode_cif_escapes(decode_mif_escapes(text));
    }
    case XRecordValueType::Point3D:
        if (!c.has(24)) return std::nullopt;
        {
            Vector3 p;
            p.x = c.f64();
            p.y = c.f64();
            p.z = c.f64();
            return p;
        }
    case XRecordValueType::Double:
        if (!c.has(8)) return std::nullopt;
        return c.f64();
    case XRecordValueType::Int8:
        if (!c.has(1)) return std::nullopt;
        return static_cast<std::uint8_t>(c.le(1));
    case XRecordValueType::Int16:
        if (!c.has(2)) return std::nullopt;
        return static_cast<std::int16_t>(c.le(2));
    case XRecordValueType::Int32:
        if (!c.has(4)) return std::nullopt;
        return static_cast<std::int32_t>(c.le(4));
    case XRecordValueType::Int64:
        if (!c.has(8)) return std::nullopt;
        return static_cast<std::int64_t>(c.le(8));
    case XRecordValueType::Boolean:
        if (!c.has(1)) return std::nullopt;
        return c.le(1) != 0;
    case XRecordValueType::Binary: {
        if (!c.has(1)) return std::nullopt;
        const auto n = static_cast<std::size_t>(c.le(1));
        if (!c.has(n)) return std::nullopt;
        const auto s = c.take(n);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    }
    case XRecordValueType::Handle:
    case XRecordValueType::ObjectReference:
        if (!c.has(8)) return std::nullopt;
        return Handle(c.le(8));
    case XRecordValueType::Invalid: break;
    }
    return std::nullopt;
}

}  // namespace

std::string clean_dict_key(std::string key) {
    for (std::size_t i = 0; i < key.size(); ++i)
        if (static_cast<unsigned char>(key[i]) < 32) {
            key.resize(i);
            break;
        }
    return key;
}

DictionaryData read_dictionary(DwgMergedReader& r, DwgVersion dwg) {
    DictionaryData d;
    DwgBitReader& m = r.main();
    const std::int64_t count = r.read_count();
    if (m.version() == DxfVersion::AC1014) {
        d.hard_owner = m.read_byte() != 0;
    } else if (dwg >= DwgVersion::AC15) {
        d.cloning_flag = m.read_bit_short();
        d.hard_owner = m.read_byte() != 0;
    }
    read_entries(r, count, d.entries);
    return d;
}

DictionaryWithDefaultData read_dictionary_with_default(DwgMergedReader& r) {
    DictionaryWithDefaultData d;
    DwgBitReader& m = r.main();
    const std::int64_t count = r.read_count();
    d.cloning_flag = m.read_bit_short();
    d.hard_owner = m.read_byte() != 0;
    read_entries(r, count, d.entries);
    d.default_entry = read_h(r);
    return d;
}

DictionaryVariableData read_dictionary_variable(DwgMergedReader& r) {
    DictionaryVariableData d;
    d.schema = r.main().read_byte();
    d.value = read_record_text(r);
    return d;
}

XRecordData read_xrecord(DwgMergedReader& r) {
    XRecordData d;
    DwgBitReader& m = r.main();
    const std::int64_t length = r.checked_main_count(m.read_bit_long(), 8);
    const std::vector<std::byte> bytes = m.read_bytes(static_cast<std::uint64_t>(length));
    d.data.assign(reinterpret_cast<const std::uint8_t*>(bytes.data()), reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size());
    d.data_size = static_cast<std::int32_t>(std::min<std::size_t>(d.data.size(), std::numeric_limits<std::int32_t>::max()));
    const DxfVersion version = m.version();
    if (version >= DxfVersion::AC1015) d.cloning_flag = m.read_bit_short();

    const bool unicode = version >= DxfVersion::AC1021;
    std::size_t p = 0;
    bool complete = true;
    while (p + 2 <= d.data.size()) {
        BlockCursor c(d.data, p);
        const auto code = static_cast<std::int16_t>(c.le(2));
        // Code 0 would start a new record in a DXF file: no xrecord holds it,
        // so its data ends there as damaged (a zeroed block reads as such).
        auto value = code == 0 ? std::nullopt : read_xrecord_value(c, code, unicode);
        if (!value) {
            complete = false;
            break;
        }
        d.entries.push_back({code, std::move(*value)});
        p = c.pos();
    }
    d.complete = complete && p == d.data.size();

    while (!r.main().has_error() && !(r.text && r.text->has_error()) && !(r.handles && r.handles->has_error()) &&
           r.handle_remaining_bits() >= 8) {
        const DwgHandleReference ref = r.read_handle_reference(r.own_handle);
        if (ref.handle == 0) break;
        d.references.push_back({Handle(ref.handle), reference_kind(ref.code)});
    }
    std::size_t next = 0;
    for (XRecordEntry& e : d.entries) {
        if (next == d.references.size()) break;
        if (e.code >= 330 && e.code <= 369) e.value = d.references[next++].handle;
    }
    return d;
}

PlotSettingsData read_plot_settings_data(DwgMergedReader& r, DwgVersion dwg) {
    PlotSettingsData d;
    DwgBitReader& m = r.main();
    d.page_setup_name = read_record_text(r);
    d.printer_name = read_record_text(r);
    d.plot_layout_flags = m.read_bit_short();
    d.margin_left = m.read_bit_double();
    d.margin_bottom = m.read_bit_double();
    d.margin_right = m.read_bit_double();
    d.margin_top = m.read_bit_double();
    d.paper_width = m.read_bit_double();
    d.paper_height = m.read_bit_double();
    d.paper_size = read_record_text(r);
    d.plot_origin = m.read_2bit_double();
    d.paper_units = m.read_bit_short();
    d.plot_rotation = m.read_bit_short();
    d.plot_type = m.read_bit_short();
    d.window_lower = m.read_2bit_double();
    d.window_upper = m.read_2bit_double();
    if (dwg == DwgVersion::AC12 || dwg == DwgVersion::AC15) d.plot_view_name = read_record_text(r);
    d.real_world_units = m.read_bit_double();
    d.drawing_units = m.read_bit_double();
    d.style_sheet = read_record_text(r);
    d.scale_type = m.read_bit_short();
    d.scale_factor = m.read_bit_double();
    d.paper_image_origin = m.read_2bit_double();
    if (dwg >= DwgVersion::AC18) {
        d.shade_plot_mode = m.read_bit_short();
        d.shade_plot_resolution_level = m.read_bit_short();
        d.shade_plot_custom_dpi = m.read_bit_short();
        d.plot_view = read_h(r);
        if (dwg >= DwgVersion::AC21) d.visual_style = read_h(r);
    }
    return d;
}

LayoutData read_layout(DwgMergedReader& r, DwgVersion dwg) {
    LayoutData d;
    DwgBitReader& m = r.main();
    d.plot_settings = read_plot_settings_data(r, dwg);
    d.name = read_record_text(r);
    d.tab_order = m.read_bit_short();
    d.layout_flags = m.read_bit_short();
    d.ucs_origin = m.read_3bit_double();
    d.limits_lower = m.read_2raw_double();
    d.limits_upper = m.read_2raw_double();
    d.insertion_base = m.read_3bit_double();
    d.ucs_x_axis = m.read_3bit_double();
    d.ucs_y_axis = m.read_3bit_double();
    d.elevation = m.read_bit_double();
    d.ortho_view_type = m.read_bit_short();
    d.extents_lower = m.read_3bit_double();
    d.extents_upper = m.read_3bit_double();
    if (dwg >= DwgVersion::AC18) d.viewport_count = static_cast<std::int32_t>(r.read_count());
    d.block_record = read_h(r);
    d.last_active_viewport = read_h(r);
    d.base_ucs = read_h(r);
    d.named_ucs = read_h(r);
    for (std::int32_t i = 0; i < d.viewport_count; ++i) d.viewports.push_back(read_h(r));
    return d;
}

GroupData read_group(DwgMergedReader& r) {
    GroupData d;
    DwgBitReader& m = r.main();
    d.description = read_record_text(r);
    d.unnamed = m.read_bit_short();
    d.selectable = m.read_bit_short() != 0;
    const std::int64_t n = r.read_count();
    for (std::int64_t i = 0; i < n; ++i) d.entities.push_back(read_h(r));
    return d;
}

ScaleData read_scale(DwgMergedReader& r) {
    ScaleData d;
    DwgBitReader& m = r.main();
    d.flags = m.read_bit_short();
    d.name = read_record_text(r);
    d.paper_units = m.read_bit_double();
    d.drawing_units = m.read_bit_double();
    d.unit_scale = m.read_bit();
    return d;
}

SortEntitiesTableData read_sort_entities_table(DwgMergedReader& r) {
    SortEntitiesTableData d;
    const std::int64_t n = r.read_count();
    std::vector<Handle> sort_handles;
    // The sort handles lie in the data stream, coded like handle references.
    for (std::int64_t i = 0; i < n; ++i) sort_handles.emplace_back(r.read_main_handle());
    d.block_owner = read_h(r);
    for (std::int64_t i = 0; i < n; ++i) d.entries.push_back({sort_handles[static_cast<std::size_t>(i)], read_h(r)});
    return d;
}

ImageDefinitionData read_image_definition(DwgMergedReader& r) {
    ImageDefinitionData d;
    DwgBitReader& m = r.main();
    d.class_version = m.read_bit_long();
    d.size_in_pixels = m.read_2raw_double();
    d.file_path = read_record_text(r);
    d.loaded = m.read_bit();
    d.resolution_units = m.read_byte();
    d.pixel_size = m.read_2raw_double();
    return d;
}

RasterVariablesData read_raster_variables(DwgMergedReader& r) {
    RasterVariablesData d;
    DwgBitReader& m = r.main();
    d.class_version = m.read_bit_long();
    d.image_outline_display = m.read_bit_short();
    d.display_quality = m.read_bit_short();
    d.units = m.read_bit_short();
    return d;
}

std::int16_t read_wipeout_variables(DwgMergedReader& r) { return r.main().read_bit_short(); }

UnderlayDefinitionData read_underlay_definition(DwgMergedReader& r) {
    UnderlayDefinitionData d;
    d.file_name = read_record_text(r);
    d.item_name = read_record_text(r);
    return d;
}

SpatialFilterData read_spatial_filter(DwgMergedReader& r) {
    SpatialFilterData d;
    DwgBitReader& m = r.main();
    const std::int64_t n = r.checked_count(m.read_bit_short());
    for (std::int64_t i = 0; i < n; ++i) d.boundary.push_back(m.read_2raw_double());
    d.extrusion = m.read_3bit_double();
    d.clip_origin = m.read_3bit_double();
    d.display_boundary = m.read_bit_short() != 0;
    if (m.read_bit_short() != 0) d.front_clip = m.read_bit_double();
    if (m.read_bit_short() != 0) d.back_clip = m.read_bit_double();
    for (double& v : d.inverse_block_transform) v = m.read_bit_double();
    for (double& v : d.clip_transform) v = m.read_bit_double();
    return d;
}

BookColorData read_book_color(DwgMergedReader& r) {
    BookColorData d;
    DwgBitReader& m = r.main();
    const std::int16_t index = m.read_bit_short();
    if (m.version() < DxfVersion::AC1018) {
        d.color = Color::from_index(index);
        return d;
    }
    const auto word = static_cast<std::uint32_t>(m.read_bit_long());
    const std::uint8_t flags = m.read_byte();
    if (flags & 1) d.color_name = read_record_text(r);
    if (flags & 2) d.book_name = read_record_text(r);
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    switch (word >> 24) {
    case 0xC0: d.color = Color::by_layer(); break;
    case 0xC1: d.color = Color::by_block(); break;
    case 0xC3: d.color = low == 0 ? Color::by_block() : Color::index(low); break;
    case 0xC8: d.color = Color::by_entity(); break;
    default:
        d.color = Color::rgb(static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8), low);
        break;
    }
    return d;
}

MLineStyleData read_mlinestyle(DwgMergedReader& r, DxfVersion dxf) {
    MLineStyleData d;
    DwgBitReader& m = r.main();
    d.name = read_record_text(r);
    d.description = read_record_text(r);
    d.flags = m.read_bit_short();
    d.fill_color = r.read_cm_color_with_names().color;
    d.start_angle = m.read_bit_double();
    d.end_angle = m.read_bit_double();
    const unsigned count = m.read_byte();
    for (unsigned i = 0; i < count && !m.has_error(); ++i) {
        MLineStyleElementData e;
        e.offset = m.read_bit_double();
        e.color = r.read_cm_color_with_names().color;
        if (dxf >= DxfVersion::AC1032)
            e.line_type = static_cast<std::int64_t>(r.read_handle());
        else
            e.line_type = m.read_bit_short();
        d.elements.push_back(e);
    }
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::objects
