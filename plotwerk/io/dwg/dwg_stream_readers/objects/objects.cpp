#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"

#include <cstring>
#include <limits>

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/object_walk.hpp"
#include "plotwerk/code_page.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

// A record body read by its walk.
template <typename D>
D read_body(DwgMergedReader& r, DwgVersion dwg, std::optional<DxfVersion> dxf = std::nullopt) {
    D d;
    object_walk::Reading io{r, dwg, dxf.value_or(r.main().version())};
    object_walk::walk(io, d);
    return d;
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

DictionaryData read_dictionary(DwgMergedReader& r, DwgVersion dwg) { return read_body<DictionaryData>(r, dwg); }

DictionaryWithDefaultData read_dictionary_with_default(DwgMergedReader& r) {
    return read_body<DictionaryWithDefaultData>(r, r.main().family());
}

DictionaryVariableData read_dictionary_variable(DwgMergedReader& r) {
    return read_body<DictionaryVariableData>(r, r.main().family());
}

XRecordData read_xrecord(DwgMergedReader& r) {
    XRecordData d;
    DwgBitReader& m = r.main();
    const std::int64_t length = r.checked_main_count(m.read_bit_long(), 8);
    d.data_bit = m.position_in_bits();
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
    // The entries are kept with the drawing: no room left over from growing.
    d.entries.shrink_to_fit();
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
    return read_body<PlotSettingsData>(r, dwg);
}

LayoutData read_layout(DwgMergedReader& r, DwgVersion dwg) { return read_body<LayoutData>(r, dwg); }

GroupData read_group(DwgMergedReader& r) { return read_body<GroupData>(r, r.main().family()); }

ScaleData read_scale(DwgMergedReader& r) { return read_body<ScaleData>(r, r.main().family()); }

SortEntitiesTableData read_sort_entities_table(DwgMergedReader& r) {
    return read_body<SortEntitiesTableData>(r, r.main().family());
}

ImageDefinitionData read_image_definition(DwgMergedReader& r) {
    return read_body<ImageDefinitionData>(r, r.main().family());
}

RasterVariablesData read_raster_variables(DwgMergedReader& r) {
    return read_body<RasterVariablesData>(r, r.main().family());
}

std::int16_t read_wipeout_variables(DwgMergedReader& r) { return r.main().read_bit_short(); }

UnderlayDefinitionData read_underlay_definition(DwgMergedReader& r) {
    return read_body<UnderlayDefinitionData>(r, r.main().family());
}

SpatialFilterData read_spatial_filter(DwgMergedReader& r) {
    return read_body<SpatialFilterData>(r, r.main().family());
}

BookColorData read_book_color(DwgMergedReader& r) { return read_body<BookColorData>(r, r.main().family()); }

MLineStyleData read_mlinestyle(DwgMergedReader& r, DxfVersion dxf) {
    return read_body<MLineStyleData>(r, r.main().family(), dxf);
}

}  // namespace plotwerk::io::dwg::object_reader::objects
