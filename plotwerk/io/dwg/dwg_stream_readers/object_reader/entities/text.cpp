/*
 * Fills plain data structs from a merged record reader, one function for each kind of text-bearing
 * body. Plain text, attributes and the class-backed entities hand the reader to the field lists in
 * entity_walk. Multi-line text goes through read_mtext_body instead, after an MTextLayout has been
 * filled in to say which optional parts the record holds. Attributes pass read_attribute_mtext as
 * a callback, which reaches the same body by way of read_embedded_mtext.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using detail::more;

// The Reading gets no version here, so the layout flags must already carry each version decision
// before this is called.
void read_mtext_body(DwgMergedReader& r, const MTextLayout& layout, MTextData& d) {
    record_walk::Reading io{r};
    entity_walk::mtext_fields(io, d, layout);
}

// The R2018 multi-line text of an attribute, with the text it gives the
// attribute; what follows it (a size, its bytes, a handle and a short
// when the size is not zero) is read and dropped.
void read_attribute_mtext(record_walk::Reading& io, AttributeData& d) {
    DwgMergedReader& r = io.r;
    DwgBitReader& m = r.main();
    d.mtext = read_embedded_mtext(r, DxfVersion::AC1032);
    const std::int16_t size = m.read_bit_short();
    // A negative size is treated like zero: nothing follows it.
    if (size > 0) {
        (void)m.read_bytes(static_cast<std::uint64_t>(size));
        (void)r.read_handle();
        (void)m.read_bit_short();
    }
    d.text.text = d.mtext->text;
}

}  // namespace

TextData read_text_entity_data(DwgMergedReader& r, DwgVersion dwg) {
    TextData d;
    record_walk::Reading io{r, dwg};
    entity_walk::text_fields(io, d);
    return d;
}

TextData read_text(DwgMergedReader& r, DwgVersion dwg) {
    TextData d;
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, d);
    return d;
}

AttributeData read_attribute_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    AttributeData d;
    record_walk::Reading io{r, dwg, dxf};
    entity_walk::attribute_fields(io, d, read_attribute_mtext);
    return d;
}

AttributeData read_attribute_definition(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    AttributeData d;
    record_walk::Reading io{r, dwg, dxf};
    entity_walk::definition_fields(io, d, read_attribute_mtext);
    return d;
}

// Two readings of one record that differ only in frame_only differ only in layout.frame_fields,
// which is what read_mtext relies on when it tries both.
MTextData read_mtext_layout(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool frame_only) {
    MTextLayout layout;
    layout.rectangle_height = dwg >= DwgVersion::AC21;
    layout.spacing = dwg >= DwgVersion::AC15;
    layout.background = dwg >= DwgVersion::AC18;
    layout.frame_fields = frame_only;
    layout.ac1032_block = dxf == DxfVersion::AC1032;
    MTextData d;
    read_mtext_body(r, layout, d);
    return d;
}

MTextData read_mtext(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    if (dxf != DxfVersion::AC1032) return read_mtext_layout(r, dwg, dxf, false);
    // Taken before the first reading moves r, so the second attempt starts from the same bit.
    DwgMergedReader copy = r;
    MTextData first = read_mtext_layout(r, dwg, dxf, false);
    // Only 0x10 set with 0x01 clear asks for the second reading: flags 0x10 go on, while 0x11,
    // 0x01 and 0 keep the first result.
    if ((first.background_flags & 0x11) != 0x10) return first;
    MTextData framed = read_mtext_layout(copy, dwg, dxf, true);
    if (copy.check_error().has_value() && copy.main_remaining_bits() == 0) {
        r = std::move(copy);
        return framed;
    }
    r.invalidate("Invalid frame-only MTEXT layout");
    return first;
}

MTextData read_embedded_mtext(DwgMergedReader& r, DxfVersion layout_version) {
    DwgBitReader& m = r.main();
    // The embedded entity's own common part, read and dropped.
    if (m.read_2bits() == 0) (void)r.read_handle();
    const std::int64_t reactors = r.read_count();
    // A count from a damaged record does not drive the loop alone; it also stops once more(r) is
    // false.
    for (std::int64_t i = 0; i < reactors && more(r); ++i) (void)r.read_handle();
    // The sense is inverted: a clear bit means that a handle follows.
    if (!m.read_bit()) (void)r.read_handle();
    (void)m.read_bit();
    if (m.read_en_color().has_book) (void)r.read_handle();
    (void)m.read_bit_double();
    (void)r.read_handle();
    for (int i = 0; i < 2; ++i)
        if (m.read_2bits() == 3) (void)r.read_handle();
    (void)m.read_byte();
    if (m.read_2bits() == 3) (void)r.read_handle();
    for (int i = 0; i < 3; ++i)
        if (m.read_bit()) (void)r.read_handle();
    (void)m.read_bit_short();
    (void)m.read_byte();

    // The embedded body has these parts whatever the record's version; layout_version decides
    // frame_fields and nothing else.
    MTextLayout layout;
    layout.rectangle_height = true;
    layout.spacing = true;
    layout.background = true;
    layout.frame_fields = layout_version == DxfVersion::AC1032;
    layout.ac1032_block = true;
    MTextData d;
    read_mtext_body(r, layout, d);
    return d;
}

RemoteTextData read_remote_text(DwgMergedReader& r) { return entity_walk::read_walked<RemoteTextData>(r); }

ArcAlignedTextData read_arc_aligned_text(DwgMergedReader& r) {
    return entity_walk::read_walked<ArcAlignedTextData>(r);
}

}  // namespace plotwerk::io::dwg::object_reader::entities
