/*
 * Turns symbol-table records and control objects into plain data by reading the merged reader
 * strictly in stored order. Most records go through read_record, which takes the name and flags
 * and leaves the body to table_walk; linetypes add a pass that cuts dash texts out of a shared
 * byte area. Control objects are a count followed by that many handles.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/table_walk.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::tables {
namespace {

Handle read_h(DwgMergedReader& r) { return Handle(r.read_handle()); }

// A record's name and its packed xref flags.
template <typename D>
void read_head(table_walk::Reading& io, D& d) {
    io.t(d.name);
    table_walk::xref_flags(io, d.record_flag, d.xref_resolved, d.xref_dependent);
}

// The texts of the text dashes, from the strings area as read.
void decode_dash_texts(const DwgBitReader& m, DwgVersion dwg, const std::vector<std::byte>& area, LinetypeData& d) {
    if (dwg < DwgVersion::AC21) {
        // A fixed area of 256 bytes; each text starts at its dash's offset.
        for (LinetypeSegment& s : d.segments) {
            // Bit 2 marks a text dash; for other dashes shape_number is not a text offset, so they
            // keep an empty text.
            if (!(s.flags & 2) || area.size() != 256) continue;
            // Going through uint16 turns a negative offset into a large one, and the clamp keeps
            // subspan in range: -1 becomes 65535, then 255. A text without a zero byte ends with
            // the area.
            const std::size_t start = std::min<std::size_t>(static_cast<std::uint16_t>(s.shape_number), 255);
            std::size_t end = start;
            while (end < area.size() && area[end] != std::byte{0}) ++end;
            s.text = m.decode_legacy_text(std::span<const std::byte>(area).subspan(start, end - start));
        }
    } else {
        // 512 bytes of UTF-16 texts, each up to a zero unit.
        for (LinetypeSegment& s : d.segments) {
            const auto start = static_cast<std::uint16_t>(s.shape_number);
            // The offset counts bytes, not UTF-16 units, and 510 is the last one that leaves room
            // for a whole unit.
            if (!(s.flags & 2) || area.size() != 512 || start > 510) continue;
            std::vector<char16_t> units;
            for (std::size_t at = start; at + 1 < area.size(); at += 2) {
                const auto u = static_cast<char16_t>(static_cast<std::uint8_t>(area[at]) |
                                                     (static_cast<std::uint8_t>(area[at + 1]) << 8));
                if (u == 0) break;
                units.push_back(u);
                if (at > 508) break;
            }
            s.text = support::text::utf16_lossy(units);
        }
    }
}

}  // namespace

std::int16_t line_weight_from_index(unsigned index) noexcept {
    static constexpr std::int16_t kTable[24] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,
                                                53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    // Index 7 gives 25, that is 0.25 mm. Indices 24 to 27, 31 and anything above fall through to
    // -3, so every input has a result.
    if (index < 24) return kTable[index];
    if (index == 28 || index == 29) return -1;
    if (index == 30) return -2;
    return -3;
}

// A record's name and its packed xref flags as three flags, then
// the body its walk gives.
template <typename D>
D read_record(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    D d;
    table_walk::Reading io{r, dwg, dxf};
    read_head(io, d);
    table_walk::walk(io, d);
    return d;
}

// The header only declares the template, so a record type read from another source file needs its
// instantiation here or linking fails. AppIdData is instantiated by read_appid below.
template LayerData read_record<LayerData>(DwgMergedReader&, DwgVersion, DxfVersion);
template TextStyleData read_record<TextStyleData>(DwgMergedReader&, DwgVersion, DxfVersion);
template ViewData read_record<ViewData>(DwgMergedReader&, DwgVersion, DxfVersion);
template UcsData read_record<UcsData>(DwgMergedReader&, DwgVersion, DxfVersion);
template VPortData read_record<VPortData>(DwgMergedReader&, DwgVersion, DxfVersion);
template BlockHeaderData read_record<BlockHeaderData>(DwgMergedReader&, DwgVersion, DxfVersion);
template DimStyleData read_record<DimStyleData>(DwgMergedReader&, DwgVersion, DxfVersion);

LinetypeData read_linetype(DwgMergedReader& r, DwgVersion dwg) {
    LinetypeData d;
    table_walk::Reading io{r, dwg};
    read_head(io, d);
    std::vector<std::byte> area;
    table_walk::walk(io, d, area);
    // Must follow the walk, which supplies both the area and the dashes' offsets and flags. The
    // area is local, so the texts have to be taken out here.
    decode_dash_texts(r.main(), dwg, area, d);
    return d;
}

TableControlData read_table_control(DwgMergedReader& r) {
    TableControlData d;
    const std::int64_t n = r.read_count();
    d.count = static_cast<std::int32_t>(n);
    // The list grows one handle at a time, so the count alone does not reserve memory.
    for (std::int64_t i = 0; i < n; ++i) d.entries.push_back(read_h(r));
    return d;
}

BlockControlData read_block_control(DwgMergedReader& r) {
    BlockControlData d;
    // Fills the base part first because the two space handles come after the list; count does not
    // include them.
    static_cast<TableControlData&>(d) = read_table_control(r);
    d.model_space = read_h(r);
    d.paper_space = read_h(r);
    return d;
}

VxControlData read_vx_control(DwgMergedReader& r) {
    VxControlData d;
    // A signed count, not checked against the bits left; at most 32767.
    d.count = std::max<std::int16_t>(r.main().read_bit_short(), 0);
    for (std::int16_t i = 0; i < d.count; ++i) d.entries.push_back(read_h(r));
    return d;
}

VxTableRecordData read_vx_table_record(DwgMergedReader& r) {
    VxTableRecordData d;
    // The walk is given a fixed AC15 because this function takes no version. The name is read
    // directly, not through read_head, so the walk starts right after it.
    table_walk::Reading io{r, DwgVersion::AC15};
    io.t(d.name);
    table_walk::walk(io, d);
    return d;
}

AppIdData read_appid(DwgMergedReader& r, DwgVersion dwg) {
    return read_record<AppIdData>(r, dwg);
}

}  // namespace plotwerk::io::dwg::object_reader::tables
