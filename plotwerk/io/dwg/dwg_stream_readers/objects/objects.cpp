#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"

#include <array>
#include <bit>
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

// Little-endian numbers inside an xrecord's packed block.
class BlockCursor {
public:
    BlockCursor(std::span<const std::uint8_t> b, std::size_t p) : b_(b), p_(p) {}
    bool has(std::size_t n) const { return p_ <= b_.size() && b_.size() - p_ >= n; }
    // n (1 to 8, a constant where inlined) bytes as one load.
    std::uint64_t le(unsigned n) {
        std::uint64_t v = 0;
        std::memcpy(&v, b_.data() + p_, n);
        if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v) >> (64 - 8 * n);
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
        auto s = b_.subspan(p_, n);
        p_ += n;
        return s;
    }
    std::uint64_t peek_le(unsigned n) const { return BlockCursor(*this).le(n); }
    std::size_t pos() const { return p_; }

private:
    std::span<const std::uint8_t> b_;
    std::size_t p_;
};

// The n bytes of an xrecord's packed block, copied at most once: the
// record's own bytes when the block starts on a byte boundary, else
// `shifted`, which the caller's record holds (a buffer kept for the thread
// would hold the largest block of the drawing to the end). Empty when they
// are not all there.
std::span<const std::uint8_t> packed_block(DwgBitReader& m, std::size_t n, std::vector<std::byte>& shifted) {
    if (n == 0 || !m.require_bits(static_cast<std::uint64_t>(n) * 8)) return {};
    const std::int64_t at = m.position_in_bits();
    const std::byte* start = nullptr;
    if (at % 8 == 0) {
        start = m.bytes().data() + at / 8;
        m.set_position_in_bits(at + static_cast<std::int64_t>(n) * 8);
    } else {
        shifted.resize(n);
        m.apply_shift_to_arr(shifted);
        start = shifted.data();
    }
    return {reinterpret_cast<const std::uint8_t*>(start), n};
}

std::span<const std::byte> as_bytes(std::span<const std::uint8_t> s) {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

// The bytes the packed value of a type takes at the cursor, its length
// prefix included; 0 when its type is unknown or its length prefix is cut
// off (every value takes at least one byte). Inlined into the walk over
// the values, which asks for each.
[[gnu::always_inline]] inline std::size_t value_size(const BlockCursor& c, XRecordValueType type, bool unicode) {
    switch (type) {
    case XRecordValueType::Text: {
        if (!c.has(2)) return 0;
        const auto n = static_cast<std::size_t>(c.peek_le(2));
        return unicode ? 2 + 2 * n : 3 + n;
    }
    case XRecordValueType::Point3D: return 24;
    case XRecordValueType::Double:
    case XRecordValueType::Int64:
    case XRecordValueType::Handle:
    case XRecordValueType::ObjectReference: return 8;
    case XRecordValueType::Int8:
    case XRecordValueType::Boolean: return 1;
    case XRecordValueType::Int16: return 2;
    case XRecordValueType::Int32: return 4;
    case XRecordValueType::Binary:
        if (!c.has(1)) return 0;
        return 1 + static_cast<std::size_t>(c.peek_le(1));
    case XRecordValueType::Invalid: break;
    }
    return 0;
}

// The encoding of the last code page an xrecord's texts named: they
// nearly all name the same one.
class CodePages {
public:
    const LegacyEncoding& of(std::uint16_t page) {
        if (!last_ || page_ != page) {
            last_ = encoding_from_dwg_code_page(page);
            page_ = page;
            keeps_ascii_ = last_->keeps_ascii();
        }
        return *last_;
    }
    // The text of bytes in a page: plain ASCII, as nearly every text is,
    // comes out as its bytes where the page keeps ASCII.
    XRecordText decode(std::uint16_t page, std::span<const std::byte> bytes) {
        const LegacyEncoding& e = of(page);
        if (keeps_ascii_ && is_plain_ascii_text(bytes))
            return XRecordText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return XRecordText(decode_mif(e.decode(bytes).text));
    }

private:
    std::optional<LegacyEncoding> last_;
    std::uint16_t page_ = 0;
    bool keeps_ascii_ = false;
};

// One packed value of a known type that the block holds whole, made in
// the entry's place.
void read_xrecord_value(BlockCursor& c, XRecordValueType type, bool unicode, CodePages& pages, XRecordValue& out) {
    switch (type) {
    case XRecordValueType::Text: {
        const auto n = static_cast<std::size_t>(c.le(2));
        if (unicode) {
            out.emplace<XRecordText>(support::text::utf16le_lossy(as_bytes(c.take(2 * n))));
            return;
        }
        const auto page = static_cast<std::uint16_t>(c.le(1));
        out.emplace<XRecordText>(pages.decode(page, as_bytes(c.take(n))));
        return;
    }
    case XRecordValueType::Point3D: {
        Vector3 p;
        p.x = c.f64();
        p.y = c.f64();
        p.z = c.f64();
        out.emplace<XRecordPoint>(p);
        return;
    }
    case XRecordValueType::Double: out.emplace<XRecordReal>(c.f64()); return;
    case XRecordValueType::Int8: out.emplace<std::uint8_t>(static_cast<std::uint8_t>(c.le(1))); return;
    case XRecordValueType::Int16: out.emplace<std::int16_t>(static_cast<std::int16_t>(c.le(2))); return;
    case XRecordValueType::Int32: out.emplace<std::int32_t>(static_cast<std::int32_t>(c.le(4))); return;
    case XRecordValueType::Int64: out.emplace<XRecordInt64>(static_cast<std::int64_t>(c.le(8))); return;
    case XRecordValueType::Boolean: out.emplace<bool>(c.le(1) != 0); return;
    case XRecordValueType::Binary: {
        const auto s = c.take(static_cast<std::size_t>(c.le(1)));
        out.emplace<XRecordBytes>(std::vector<std::uint8_t>(s.begin(), s.end()));
        return;
    }
    case XRecordValueType::Handle:
    case XRecordValueType::ObjectReference: out.emplace<XRecordHandle>(Handle(c.le(8))); return;
    case XRecordValueType::Invalid: break;
    }
}

// The value type of a group code, from a table over the codes that have
// one (built once, read only after).
XRecordValueType value_type_of(std::int16_t code) {
    static constexpr std::size_t kCodes = 1072;
    static const auto table = [] {
        std::array<XRecordValueType, kCodes> t{};
        for (std::size_t c = 0; c < kCodes; ++c) t[c] = xrecord_value_type_from_code(static_cast<std::int32_t>(c));
        return t;
    }();
    if (code >= 0 && static_cast<std::size_t>(code) < kCodes) return table[static_cast<std::size_t>(code)];
    return xrecord_value_type_from_code(code);
}

// The whole values at the start of a packed block: each one's code and
// type handed to `value` with the cursor on its bytes; returns where they
// end. Code 0 would start a new record in a DXF file: no xrecord holds it,
// so the values end there as damaged (a zeroed block reads as such), as
// they do at a value cut short or of an unknown type.
template <typename F>
std::size_t walk_values(std::span<const std::uint8_t> block, bool unicode, F&& value) {
    std::size_t p = 0;
    while (p + 2 <= block.size()) {
        BlockCursor c(block, p);
        const auto code = static_cast<std::int16_t>(c.le(2));
        const XRecordValueType type = code == 0 ? XRecordValueType::Invalid : value_type_of(code);
        const std::size_t size = value_size(c, type, unicode);
        if (size == 0 || !c.has(size)) break;
        p = c.pos() + size;
        value(code, type, c);
    }
    return p;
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
    d.data = packed_block(m, static_cast<std::size_t>(length), d.shifted);
    d.data_size = static_cast<std::int32_t>(std::min<std::size_t>(d.data.size(), std::numeric_limits<std::int32_t>::max()));
    const DxfVersion version = m.version();
    if (version >= DxfVersion::AC1015) d.cloning_flag = m.read_bit_short();

    const bool unicode = version >= DxfVersion::AC1021;
    // Counted first: the entries are kept with the drawing, so they are
    // made in place without room left over from growing.
    std::size_t count = 0;
    walk_values(d.data, unicode, [&](std::int16_t, XRecordValueType, BlockCursor&) { ++count; });
    d.entries.reserve(count);
    CodePages pages;
    const std::size_t end = walk_values(d.data, unicode, [&](std::int16_t code, XRecordValueType type, BlockCursor& c) {
        XRecordEntry& e = d.entries.emplace_back();
        e.code = code;
        read_xrecord_value(c, type, unicode, pages, e.value);
    });
    d.complete = end == d.data.size();

    while (!r.main().has_error() && !(r.text && r.text->has_error()) && !(r.handles && r.handles->has_error()) &&
           r.handle_remaining_bits() >= 8) {
        const DwgHandleReference ref = r.read_handle_reference(r.own_handle);
        if (ref.handle == 0) break;
        d.references.push_back({Handle(ref.handle), reference_kind_of_code(ref.code)});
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
