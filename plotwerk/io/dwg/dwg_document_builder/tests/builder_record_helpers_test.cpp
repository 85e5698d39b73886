// The builder's helpers for single records: viewport layer override
// names, owned vertex handle lists, MText from decoded data, section
// symbols and the payload bits of registered classes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "plotwerk/io/dwg/dwg_document_builder/record_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::builder {
namespace {

// Checks the record helpers mostly by writing a few fields with DwgBitWriter, reading them back
// through the helper and comparing the result, edge cases included. reader_of joins the two sides:
// it empties the writer into a shared buffer and sets a merged reader on it, with the version
// family that belongs to the DXF version. Reads move the reader on, so where a test calls a helper
// twice on one reader, the order of the calls is part of the test. The RawDataStore tests need no
// reader: they fill chunks, append them to one store and compare what drain hands out.
DwgMergedReader reader_of(DwgBitWriter& w, DxfVersion v) {
    // take() moves the bytes out of the writer, so everything has to be written before this call.
    auto bytes = std::make_shared<const std::vector<std::byte>>(w.take());
    return DwgMergedReader(DwgBitReader(bytes, v, testing::family_of(v)));
}

TEST(BuilderRecordHelpers, ViewportOverrideBaseLayer) {
    // The suffix counts only as " @ " followed by nothing but digits, with a name before it. Just
    // the last suffix goes, so "X @ 1 @ 23" keeps its first one. An empty base, missing digits, a
    // letter after the digits or missing spaces all give no base layer.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"A @ 1", "A"},      {"Walls @ 12", "Walls"}, {"X @ 1 @ 23", "X @ 1"}, {" @ 1", std::nullopt},
        {"A @ ", std::nullopt}, {"A @ 1b", std::nullopt}, {"A@1", std::nullopt},  {"Plain", std::nullopt},
    };
    for (const auto& [name, base] : cases) EXPECT_EQ(viewport_override_base_layer(name), base) << name;
}

TEST(BuilderRecordHelpers, OwnedVertexHandles) {
    DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
    // The null handle in the middle shows that a null is kept in its place and does not end the
    // list.
    for (std::uint64_t h : {0x41u, 0u, 0x43u}) w.write_handle(4, h);
    auto r = reader_of(w, DxfVersion::AC1018);
    // A negative count must read nothing: the next call uses the same reader and still expects all
    // three handles.
    EXPECT_TRUE(read_owned_vertex_handles(r, -5).empty());
    // This uses up the stream, so the call below starts at its end. Its first read already fails,
    // and the one entry it returns stands for that read, not for the 16777216 asked for.
    EXPECT_EQ(read_owned_vertex_handles(r, 3), (std::vector<Handle>{Handle(0x41), Handle(0), Handle(0x43)}));
    // A count beyond the stream ends at the first read past it.
    EXPECT_EQ(read_owned_vertex_handles(r, 16777216).size(), 1u);
}

TEST(BuilderRecordHelpers, MTextFromData) {
    HandleMaps names;
    names.text_styles[Handle(0x11)] = "Notes";
    object_reader::entities::MTextData d;
    d.text = "line";
    d.x_axis_direction = {0, 1, 0};
    // Attachment 10, drawing direction 2 and line spacing style 0 all have to come out as 1.
    // Attachment 9, used further down, is kept as it is.
    d.attachment = 10;
    d.drawing_direction = 2;
    d.line_spacing_style = 0;
    // A height of zero comes out as no defined height at all, while 0.5 below is carried over.
    d.rectangle_height = 0;
    d.style = Handle(0x11);
    MText m = mtext_from_data(d, EntityCommon::make(), names);
    // acos(0) is a quarter turn in radians, the angle of the direction (0, 1, 0) against the x
    // axis.
    EXPECT_DOUBLE_EQ(m.rotation, std::acos(0.0));
    EXPECT_EQ(m.attachment_point, 1);
    EXPECT_EQ(m.drawing_direction, 1);
    EXPECT_EQ(m.line_spacing_style, 1);
    EXPECT_FALSE(m.defined_height);
    EXPECT_EQ(m.style, "Notes");
    d.rectangle_height = 0.5;
    d.attachment = 9;
    // This handle is not in names, so the style falls back to "Standard".
    d.style = Handle(0x99);
    m = mtext_from_data(d, EntityCommon::make(), names);
    EXPECT_EQ(m.defined_height, 0.5);
    EXPECT_EQ(m.attachment_point, 9);
    EXPECT_EQ(m.style, "Standard");
}

TEST(BuilderRecordHelpers, SectionSymbol) {
    // The count is passed apart from the labels, so that a record can claim more points than it
    // holds.
    auto write = [](DwgBitWriter& w, std::int32_t count, std::vector<const char*> labels) {
        w.write_bit_short(1);
        w.write_handle(5, 0x20);
        w.write_bit_double(2.0);
        w.write_handle(4, 0x21);
        w.write_bit_short(2);
        w.write_bit_short(3);
        w.write_bit_long(4);
        w.write_bit_long(5);
        w.write_bit_long(count);
        for (const char* label : labels) {
            w.write_3bit_double({1, 2, 0});
            w.write_bit_double(0.5);
            w.write_variable_text(label);
            w.write_3bit_double({1, 7, 0});
            w.write_byte(1);
        }
    };
    DwgBitWriter w(DwgVersion::AC24, DxfVersion::AC1027);
    // The first label is empty on purpose: the symbol takes its label from the first point that
    // has one, hence "B" and neither "" nor "C".
    write(w, 3, {"", "B", "C"});
    auto r = reader_of(w, DxfVersion::AC1027);
    auto s = decode_section_symbol(r);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->points.size(), 3u);
    EXPECT_EQ(s->label, "B");
    EXPECT_EQ(s->hard_reference, Handle(0x20));
    EXPECT_EQ(s->soft_reference, Handle(0x21));

    // Claims 1000001 points with none behind them. The decoder must return no symbol, not one with
    // an empty or partial list.
    DwgBitWriter big(DwgVersion::AC24, DxfVersion::AC1027);
    write(big, 1000001, {});
    auto br = reader_of(big, DxfVersion::AC1027);
    EXPECT_FALSE(decode_section_symbol(br));
}

TEST(BuilderRecordHelpers, RegisteredPayloadBits) {
    DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
    // Thirteen bits end inside a byte. The first eight give 0xFF and the other five fill the top
    // of the second byte, 11111000 or 0xF8, with zeros below.
    for (int i = 0; i < 13; ++i) w.write_bit(true);
    auto bytes = std::make_shared<const std::vector<std::byte>>(w.take());
    DwgMergedReader r(DwgBitReader(bytes, DxfVersion::AC1018, DwgVersion::AC18));
    // The buffer holds whole bytes, so without this limit the three padding bits could be read as
    // payload. main_end is set to the same position.
    r.main().set_end_bit_limit(13);
    r.main_end = 13;
    // The handles get a stream of their own, apart from the payload bits. No count is written: the
    // list ends with the stream, and the reference kind follows the handle code, 3 for HardOwner
    // and 5 for HardPointer.
    DwgBitWriter h(DwgVersion::AC18, DxfVersion::AC1018);
    h.write_handle(3, 0x30);
    h.write_handle(5, 0x31);
    r.handles.emplace(std::make_shared<const std::vector<std::byte>>(h.take()), DxfVersion::AC1018, DwgVersion::AC18);
    const RegisteredPayload p = read_registered_payload(r, Handle(0x10));
    EXPECT_EQ(p.payload.bit_count, 13u);
    EXPECT_EQ(p.payload.data(), (std::vector<std::uint8_t>{0xFF, 0xF8}));
    ASSERT_EQ(p.references.size(), 2u);
    EXPECT_EQ(p.references[0], (ProxyObjectReference{Handle(0x30), ReferenceKind::HardOwner}));
    EXPECT_EQ(p.references[1].kind, ReferenceKind::HardPointer);
}

TEST(BuilderRecordHelpers, ContextDictionaryFlag) {
    DwgBitWriter w(DwgVersion::AC24, DxfVersion::AC1024);
    w.write_bit(false);
    auto r = reader_of(w, DxfVersion::AC1024);
    // For AC21 the flag is true without a read, which the position of 0 confirms. This call has to
    // come first, as the AC24 one reads the single false bit.
    EXPECT_TRUE(read_context_file_dictionary_flag(r, DwgVersion::AC21));
    EXPECT_EQ(r.main().position_in_bits(), 0);
    EXPECT_FALSE(read_context_file_dictionary_flag(r, DwgVersion::AC24));
}

}  // namespace
}  // namespace plotwerk::io::dwg::builder

namespace plotwerk::io::dwg::builder {
namespace {

using RawBlocks = std::vector<std::pair<Handle, std::vector<std::byte>>>;

// The bytes are given as ints to keep the tests short and must lie within 0 to 255, since the cast
// drops anything higher. An empty list makes a block without bytes.
RawBlocks raw_blocks(std::initializer_list<std::pair<std::uint64_t, std::vector<int>>> list) {
    RawBlocks out;
    for (const auto& [app, bytes] : list) {
        std::vector<std::byte> b;
        for (int v : bytes) b.push_back(std::byte(v));
        out.emplace_back(Handle(app), std::move(b));
    }
    return out;
}

// The blocks of a record as (application, bytes) pairs.
std::vector<std::pair<std::uint64_t, std::vector<int>>> listed(
    const std::vector<RawDataStore::Block>& blocks) {
    // Copies the bytes out as ints, so the result can be compared after drain has ended.
    std::vector<std::pair<std::uint64_t, std::vector<int>>> out;
    for (const RawDataStore::Block& b : blocks)
        out.push_back({b.app.value, std::vector<int>(b.bytes.begin(), b.bytes.end())});
    return out;
}

// Records added over two chunks, one of them undone and one added again in
// the later chunk: drained, each record comes once, in the order of the
// handles, with its own blocks (the later ones for the handle added twice);
// an empty block comes back as it went in, and the store ends empty.
TEST(BuilderRecordHelpers, RawDataStoreHandsBackEachRecordOnce) {
    // Added out of handle order, so that the sorting by drain shows in the result.
    RawDataStore first;
    first.add(Handle(0x30), raw_blocks({{0x12, {1, 2, 3}}, {0x13, {}}}));
    first.add(Handle(0x20), raw_blocks({{0x12, {4}}}));
    first.add(Handle(0x31), raw_blocks({{0x14, {9, 9}}}));
    first.drop_last(Handle(0x30));  // not the last record: stays
    // Works because the call before changed nothing, which leaves 0x31 as the last record added.
    first.drop_last(Handle(0x31));
    RawDataStore later;
    later.add(Handle(0x40), raw_blocks({{0x16, {7}}}));
    // The same handle as in the first chunk, with another application and other bytes. This chunk
    // is appended second, so {5, 6} has to replace {4}.
    later.add(Handle(0x20), raw_blocks({{0x15, {5, 6}}}));
    RawDataStore all;
    all.append(std::move(first));
    all.append(std::move(later));
    EXPECT_TRUE(later.empty());

    using Listed = std::vector<std::pair<std::uint64_t, std::vector<int>>>;
    std::vector<std::pair<std::uint64_t, Listed>> drained;
    all.drain([&](Handle h, const std::vector<RawDataStore::Block>& blocks) {
        drained.emplace_back(h.value, listed(blocks));
    });
    EXPECT_EQ(drained,
              (std::vector<std::pair<std::uint64_t, Listed>>{
                  {0x20, {{0x15, {5, 6}}}}, {0x30, {{0x12, {1, 2, 3}}, {0x13, {}}}}, {0x40, {{0x16, {7}}}}}));
    EXPECT_TRUE(all.empty());
}

// Records with the same bytes, in one chunk and over two, held once: each
// still comes back whole, also when a record sharing them is undone, when
// bytes of their own are undone and the same added again, and for a record
// larger than a run's page.
TEST(BuilderRecordHelpers, RawDataStoreRecordsWithTheSameBytes) {
    // Added once in each chunk, so the large record goes through the sharing over chunks as well.
    const std::vector<int> big(9000, 7);
    RawDataStore first;
    first.add(Handle(0x10), raw_blocks({{0x12, {1, 2}}}));
    first.add(Handle(0x11), raw_blocks({{0x12, {1, 2}}}));
    first.drop_last(Handle(0x11));  // shared the bytes of 0x10
    // Same bytes again after a sharer was undone: 0x10 must still have them and this record must
    // find them.
    first.add(Handle(0x12), raw_blocks({{0x12, {1, 2}}}));
    first.add(Handle(0x13), raw_blocks({{0x12, {3}}, {0x14, {}}}));
    first.drop_last(Handle(0x13));  // bytes of its own
    // Repeats what 0x13 held before it was undone, so it must not come back with bytes that went
    // away with that record.
    first.add(Handle(0x14), raw_blocks({{0x12, {3}}, {0x14, {}}}));
    first.add(Handle(0x15), raw_blocks({{0x13, big}}));
    RawDataStore later;
    later.add(Handle(0x16), raw_blocks({{0x12, {1, 2}}}));
    // Joined together, these two blocks have the same bytes and application as the single block
    // {1, 2} of 0x16. They must still come back as two blocks.
    later.add(Handle(0x17), raw_blocks({{0x12, {1}}, {0x12, {2}}}));
    later.add(Handle(0x18), raw_blocks({{0x13, big}}));
    RawDataStore all;
    all.append(std::move(first));
    all.append(std::move(later));

    using Listed = std::vector<std::pair<std::uint64_t, std::vector<int>>>;
    std::vector<std::pair<std::uint64_t, Listed>> drained;
    all.drain([&](Handle h, const std::vector<RawDataStore::Block>& blocks) {
        drained.emplace_back(h.value, listed(blocks));
    });
    // 0x11 and 0x13 are missing because they were undone. Every other record lists its bytes in
    // full, whether they were shared or not.
    EXPECT_EQ(drained, (std::vector<std::pair<std::uint64_t, Listed>>{{0x10, {{0x12, {1, 2}}}},
                                                                      {0x12, {{0x12, {1, 2}}}},
                                                                      {0x14, {{0x12, {3}}, {0x14, {}}}},
                                                                      {0x15, {{0x13, big}}},
                                                                      {0x16, {{0x12, {1, 2}}}},
                                                                      {0x17, {{0x12, {1}}, {0x12, {2}}}},
                                                                      {0x18, {{0x13, big}}}}));
}

}  // namespace
}  // namespace plotwerk::io::dwg::builder
