// The data store section: payload markers, data-segment records, pending
// handles, blob segment headers and attaching payloads to entities.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace dwg_reader;
using Bytes = std::vector<std::byte>;

// The 20 bytes that end a SAB stream. Each word follows a tag byte and a byte equal to its length,
// such as 3 before "End". The literal is split because a hex escape runs on through following hex
// digits, so the E of "End" would join the number before it.
constexpr std::string_view kSabAsmEnd{"\x0E\x03" "End\x0E\x02" "of\x0E\x03" "ASM\x0D\x04" "data", 20};

Bytes text(std::string_view s) {
    Bytes b;
    for (char c : s) b.push_back(static_cast<std::byte>(c));
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Overwrites n existing bytes, low byte first, and never grows the vector, so the caller must have
// sized b to at least at + n. With n above 8 the shift would exceed the width of v.
void put_le(Bytes& b, std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}
AcdsPayload payload_of(const Bytes& b) {
    AcdsPayload p;
    for (auto x : b) p.push_back(std::to_integer<std::uint8_t>(x));
    return p;
}

// A SAB payload with a recognisable body.
Bytes sab(std::string_view body) { return cat({text("ASM BinaryFile"), text(body), text(kSabAsmEnd)}); }

// A "_data_" segment with one record per (handle, bytes).
Bytes data_segment(const std::vector<std::pair<std::uint32_t, Bytes>>& records) {
    const std::size_t count = records.size();
    // The records' bytes start behind a 48-byte header and 20 bytes per index entry, rounded up to
    // 16. Adding 12 is enough because 20 * count is a multiple of 4: two records take 40 bytes,
    // (40 + 12) / 16 * 16 = 48, so area is 96.
    const std::size_t area = 48 + ((20 * count + 12) / 16) * 16;
    Bytes seg(area, std::byte{0x62});
    std::copy_n(text(std::string_view("\xAC\xD5_data_", 8)).begin(), 8, seg.begin());
    put_le(seg, 8, 2, 4);
    put_le(seg, 12, 0, 4);
    put_le(seg, 24, 1, 4);
    put_le(seg, 28, 0, 8);
    // The start of the records' bytes is stored in units of 16 bytes, which is why area has to be
    // a multiple of 16.
    put_le(seg, 36, area / 16, 4);
    for (int i = 40; i < 48; ++i) seg[i] = std::byte{0x55};
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = 48 + 20 * i;
        put_le(seg, e, 20, 4);
        put_le(seg, e + 4, 1, 4);
        put_le(seg, e + 8, records[i].first, 8);
        // Offsets count from area, not from the segment start, and include the 4-byte length
        // before each payload. After sab("first") with 14 + 5 + 20 = 39 bytes, the second record
        // has offset 43.
        put_le(seg, e + 16, offset, 4);
        Bytes len(4);
        put_le(len, 0, records[i].second.size(), 4);
        seg.insert(seg.end(), len.begin(), len.end());
        seg.insert(seg.end(), records[i].second.begin(), records[i].second.end());
        offset += static_cast<std::uint32_t>(4 + records[i].second.size());
    }
    seg.resize((seg.size() + 15) / 16 * 16, std::byte{0x70});
    // The size field covers the padding too, so it can be filled in only after the resize.
    put_le(seg, 16, seg.size(), 8);
    return seg;
}

TEST(DwgAcds, EndMarkersAndRanges) {
    // The text end marker before the SAB end marker wins.
    const Bytes both = cat({text("ACIS BinaryFile xx End-of-ACIS-data yy"), text(kSabAsmEnd)});
    // "ACIS BinaryFile" and " xx " put the text marker at 15 + 4 = 19. It ends at 35, which is why
    // a limit of 30 cuts it off below.
    auto end = find_acds_end(both, 0, both.size());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->position, 19u);
    EXPECT_EQ(end->length, 16u);
    // A marker reaching past the limit is not found.
    EXPECT_FALSE(find_acds_end(both, 0, 30));

    const Bytes data = cat({text("junk"), sab("one"), text("gap"), sab("two"), text("ACIS BinaryFile no end")});
    const auto ranges = extract_acds_sab_blob_ranges(data);
    ASSERT_EQ(ranges.size(), 2u);
    // A range is a start and an exclusive end: sab("one") has 37 bytes, so it spans 4 to 41. The
    // last start marker in data has no end and adds no range.
    EXPECT_EQ(ranges[0], (std::pair<std::size_t, std::size_t>{4, 4 + sab("one").size()}));
    const auto blobs = extract_acds_sab_blobs(data);
    ASSERT_EQ(blobs.size(), 2u);
    EXPECT_EQ(blobs[1], payload_of(sab("two")));
    // A start marker whose end lies beyond the next start marker has none.
    EXPECT_TRUE(extract_acds_sab_blobs(cat({text("ASM BinaryFile a ASM BinaryFile b")})).empty());
}

TEST(DwgAcds, RecordBlobs) {
    const Bytes section = cat({Bytes(128, std::byte{0}), data_segment({{0x2F, sab("first")}, {0x1A, sab("second")}}),
                               data_segment({{0x99, sab("lonely")}})});
    // No candidates are passed, so the pairs must come from the records themselves. They keep the
    // record order, 0x2F before 0x1A, and are not sorted by handle.
    const auto pairs = extract_acds_record_blobs(section, {});
    ASSERT_EQ(pairs.size(), 2u);  // the one-record segment is ignored
    EXPECT_EQ(pairs[0].first, Handle(0x2F));
    EXPECT_EQ(pairs[0].second, payload_of(sab("first")));
    EXPECT_EQ(pairs[1].first, Handle(0x1A));
    EXPECT_EQ(pairs[1].second, payload_of(sab("second")));
}

TEST(DwgAcds, PendingHandlesTakeFreePayloadsOnlyWhenTheCountsMatch) {
    const HandleSet candidates = {Handle(0x30), Handle(0x31)};
    // None of these records holds SAB data, so their handles remain without a payload. 0x32 is not
    // a candidate and does not count, which leaves two handles for the payloads that follow the
    // segment.
    const Bytes records = data_segment({{0x30, text("thumbnail")}, {0x31, text("thumbnail")}, {0x32, text("x")}});
    const Bytes two = cat({records, sab("a"), sab("b")});
    const auto paired = extract_acds_record_blobs(two, candidates);
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired[0].first, Handle(0x30));
    EXPECT_EQ(paired[0].second, payload_of(sab("a")));
    EXPECT_EQ(paired[1].first, Handle(0x31));
    // Three free payloads for two handles leave the pairing ambiguous, so no pair is made at all,
    // not even for the first two.
    EXPECT_TRUE(extract_acds_record_blobs(cat({records, sab("a"), sab("b"), sab("c")}), candidates).empty());
}

TEST(DwgAcds, FillDropsBlobSegmentHeaders) {
    auto blob_header = [](std::uint32_t kind) {
        Bytes h(80, std::byte{0x11});
        // The signature literal is split before "blob01" because b is a hex digit and would extend
        // the escape. In "_data_" above, the underscore ends the escape by itself.
        std::copy_n(text(std::string_view("\xAC\xD5" "blob01", 8)).begin(), 8, h.begin());
        put_le(h, 12, kind, 4);
        put_le(h, 16, 48, 8);
        for (int i = 40; i < 48; ++i) h[i] = std::byte{0x55};
        return h;
    };
    // The 80 header bytes fall in the middle of the body, so the expected payload is part1 and
    // part2 joined with no gap.
    const Bytes split = cat({text("ASM BinaryFile part1"), blob_header(1), text("part2"), text(kSabAsmEnd)});
    AcisData data;
    data.sat = "old";
    acds_fill(data, payload_of(split));
    EXPECT_EQ(data.sab, payload_of(cat({text("ASM BinaryFile part1part2"), text(kSabAsmEnd)})));
    EXPECT_TRUE(data.sat.empty());
    EXPECT_TRUE(data.is_binary);
    // A signature whose RL at +12 is 2 is part of the payload.
    const Bytes kept = cat({text("ASM BinaryFile"), blob_header(2), text(kSabAsmEnd)});
    acds_fill(data, payload_of(kept));
    EXPECT_EQ(data.sab, payload_of(kept));
}

CadDocument drawing_with_modelers() {
    CadDocument doc;
    for (std::uint64_t h : {0x40, 0x41}) {
        Solid3D s = Solid3D::make();
        // The handles are fixed here so that the tests can name the entities. The line at 0x42 is
        // there as an entity that cannot hold a model.
        s.common.handle = Handle(h);
        EXPECT_TRUE(doc.add_entity(EntityType(std::move(s))));
    }
    Line line;
    line.common.handle = Handle(0x42);
    EXPECT_TRUE(doc.add_entity(EntityType(line)));
    return doc;
}

// The handle must name a Solid3D in doc, as neither lookup is checked. The reference points into
// doc and must not outlive it.
const Solid3D& solid(const CadDocument& doc, std::uint64_t h) { return *doc.get_entity(Handle(h))->get_if<Solid3D>(); }

TEST(DwgAcds, AttachByHandleAndInOrder) {
    const AcdsPayload a = payload_of(sab("a"));
    const AcdsPayload b = payload_of(sab("b"));
    {
        CadDocument doc = drawing_with_modelers();
        doc.acds_entity_handles = {Handle(0x41)};
        const std::vector<std::pair<Handle, AcdsPayload>> pairs = {{Handle(0x41), a}, {Handle(0x42), b}, {Handle(7), b}};
        EXPECT_EQ(attach_acds_record_blobs(doc, pairs), 1u);  // a line takes nothing, 7 names nothing
        EXPECT_EQ(solid(doc, 0x41).acis_data.sab, a);
        EXPECT_TRUE(solid(doc, 0x40).acis_data.empty());
        EXPECT_TRUE(doc.acds_entity_handles.empty());
    }
    {
        // The recorded data-store handles decide the order.
        CadDocument doc = drawing_with_modelers();
        doc.acds_entity_handles = {Handle(0x41), Handle(0x40)};
        // One payload for two recorded handles goes to the first of them, 0x41, although 0x40
        // comes first in the document. The list is emptied even though 0x40 got nothing.
        EXPECT_EQ(attach_acds_sab_blobs(doc, std::vector<AcdsPayload>{a}), 1u);
        EXPECT_EQ(solid(doc, 0x41).acis_data.sab, a);
        EXPECT_TRUE(solid(doc, 0x40).acis_data.empty());
        EXPECT_TRUE(doc.acds_entity_handles.empty());
    }
    {
        // Without them, the modeler entities in document order.
        CadDocument doc = drawing_with_modelers();
        // The third payload finds no modeler left and is dropped, so the count is 2.
        EXPECT_EQ(attach_acds_sab_blobs(doc, std::vector<AcdsPayload>{a, b, a}), 2u);
        EXPECT_EQ(solid(doc, 0x40).acis_data.sab, a);
        EXPECT_EQ(solid(doc, 0x41).acis_data.sab, b);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
