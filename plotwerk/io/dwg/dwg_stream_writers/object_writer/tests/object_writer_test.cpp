// The objects-section writer: record framing, extended data, the control
// objects and the order of the handle pairs, read back with the record
// reader.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/compressor_pool.hpp"
#include "plotwerk/io/dwg/entity_parts.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/record_framing.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

// Each number is narrowed to one byte, so expected records can be spelled as hex literals or as a
// conditional such as flag ? 1u : 0u.
Bytes bytes_of(std::initializer_list<unsigned> list) {
    Bytes out;
    for (unsigned b : list) out.push_back(std::byte(b));
    return out;
}

// The characters alone, with neither length nor terminator, so the result can serve as a record
// body or be compared with the middle of an encoded string.
Bytes text_bytes(std::string_view s) {
    Bytes out;
    for (char c : s) out.push_back(std::byte(static_cast<unsigned char>(c)));
    return out;
}

// Only the version is set. The tests lean on what a default document already holds: its tables,
// their control handles and the ACAD application entry.
CadDocument drawing(DxfVersion v) {
    CadDocument doc;
    doc.version = v;
    return doc;
}

// Both records carry the body "abc" behind the length 3 and end in a two-byte checksum. The second
// form puts one more byte, 8, between length and body. The length stays 3, so it does not count
// that byte, while the checksum differs between the two.
TEST(DwgObjectWriterFraming, KnownRecords) {
    Bytes r2000;
    append_framed_record(r2000, text_bytes("abc"), false, 0);
    EXPECT_EQ(r2000, bytes_of({0x03, 0x00, 0x61, 0x62, 0x63, 0x7D, 0x46}));
    Bytes r2010;
    append_framed_record(r2010, text_bytes("abc"), true, 8);
    EXPECT_EQ(r2010, bytes_of({0x03, 0x00, 0x08, 0x61, 0x62, 0x63, 0x2A, 0x04}));

    struct Case {
        std::uint64_t value;
        bool modular_short;
        Bytes expected;
    };
    // A modular short carries 15 bits per 16-bit word, low word first, with the top bit set while
    // more follow. 40000 is 32768 + 7232, so the first word is 0x1C40 with the top bit, 0x9C40,
    // and the second is 1. A modular char does the same with 7 bits per byte: 200 is 128 + 72,
    // giving 0xC8 and then 0x01. Zero still takes one byte.
    const Case cases[] = {
        {32768, true, bytes_of({0x00, 0x80, 0x01, 0x00})}, {40000, true, bytes_of({0x40, 0x9C, 0x01, 0x00})},
        {100, false, bytes_of({0x64})},                    {200, false, bytes_of({0xC8, 0x01})},
        {0, false, bytes_of({0x00})},
    };
    for (const Case& c : cases) {
        Bytes out;
        if (c.modular_short) {
            append_modular_short(out, c.value);
        } else {
            append_unsigned_modular_char(out, c.value);
        }
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

// The version is checked when the writer is created, so no writer exists for a drawing whose
// format is unknown, and the message quotes the version's name.
TEST(DwgObjectWriter, UnknownVersionIsRefused) {
    CadDocument doc = drawing(DxfVersion::Unknown);
    auto w = DwgObjectWriter::create(doc);
    ASSERT_FALSE(w);
    EXPECT_NE(w.error().to_string().find("\"Unknown\""), std::string::npos) << w.error().to_string();
}

// A handle gets one record and one offset. Writing it again still succeeds but leaves the section,
// the offsets and the class count as they were, so success does not mean that bytes were added.
// Null handles are not treated as duplicates of one another: each such record is written, and none
// gets an offset.
TEST(DwgObjectWriter, DuplicateAndNullHandles) {
    CadDocument doc = drawing(DxfVersion::AC1015);
    auto w = DwgObjectWriter::create(doc).value();
    // The two calls belong together: the common data opens the record and register_object appends
    // it to the section. The ASSERT inside the lambda leaves only the lambda, so the test itself
    // would go on after a failure.
    auto record = [&](std::int16_t type, Handle h) {
        w.write_common_non_entity_data(type, h, Handle{}, {}, std::nullopt);
        ASSERT_TRUE(w.register_object(h));
    };
    record(500, Handle(0x40));
    // A copy, not a reference, so that the comparison below would show even a partly appended
    // duplicate.
    const Bytes once = w.objects_data;
    record(500, Handle(0x40));
    EXPECT_EQ(w.objects_data, once);
    EXPECT_EQ(w.handle_offsets.size(), 1u);
    EXPECT_EQ(w.class_instance_counts.at(500), 1u);
    record(42, Handle{});
    record(42, Handle{});
    // The section is now the first record plus the two with null handles, which together must
    // outweigh the first.
    EXPECT_GT(w.objects_data.size(), once.size() * 2);
    EXPECT_EQ(w.handle_offsets.size(), 1u);

    // The handle is taken already, so no offset is added, yet the mere attempt to register a raw
    // record clears all_records_native.
    w.register_raw_object(Handle(0x40), text_bytes("abc"), 0);
    EXPECT_FALSE(w.all_records_native);
    EXPECT_EQ(w.handle_offsets.size(), 1u);
}

TEST(WrittenHandles, NearFarAndGrowing) {
    WrittenHandles set;
    // Handle 1000 lies in word 15, well under the 4 * 10 + 4096 words allowed, so the array starts
    // with 16 words and covers handles 0 to 1023.
    set.reserve_below(1000, 10);
    // Near handles are bits, a far one goes to the hash set; a handle the
    // set took before the bits grew over it is still known there.
    EXPECT_TRUE(set.insert(Handle(1)));
    EXPECT_FALSE(set.insert(Handle(1)));
    // Handle 500,000 lies in word 7812. With two handles in the set the array may have 4 * 2 +
    // 4096 = 4104 words, so this one goes to the hash set, as the far one does.
    const Handle far(std::uint64_t{1} << 40), later(500'000);
    EXPECT_TRUE(set.insert(far));
    EXPECT_TRUE(set.insert(later));
    // The array doubles from 16 words up to 4096, and handle 262,144 and above then push it to
    // 8192 words. That now covers word 7812, where the bit for 500,000 is still clear because the
    // handle sits in the hash set.
    for (std::uint64_t h = 2; h < 400'000; h += 3) ASSERT_TRUE(set.insert(Handle(h)));
    // Here the bit test alone would report a new handle; the look into the hash set after it is
    // what refuses the second insertion.
    EXPECT_FALSE(set.insert(later));
    EXPECT_FALSE(set.insert(far));
    const std::uint64_t in[] = {1, 2, 5, 399'998, 500'000, std::uint64_t{1} << 40};
    // Neighbours of members in both stores, and 0, which was never inserted: a slip in the word or
    // bit index would show here.
    const std::uint64_t out[] = {0, 3, 399'999, 500'001, (std::uint64_t{1} << 40) + 1};
    for (std::uint64_t h : in) EXPECT_TRUE(set.contains(Handle(h))) << h;
    for (std::uint64_t h : out) EXPECT_FALSE(set.contains(Handle(h))) << h;
}

// The bytes of the one extended-data block a record writes, read back from
// the record's main stream.
TEST(DwgObjectWriterExtendedData, KnownBlocks) {
    struct Case {
        const char* name;
        DxfVersion version;
        std::vector<XDataValue> values;
        Bytes expected;
    };
    // Each value opens with its group code less 1000, so a 1070 short opens with 70, 0x46. The
    // string length counts characters: it is 3 in both string cases, though the UTF-16 form needs
    // six bytes after it. The code-page form has a one-byte length and then the code page, the
    // UTF-16 form a two-byte length and no code page. For control strings "}" gives 1, while "{"
    // and the odd "}}" both give 0.
    const Case cases[] = {
        {"code-page string and short", DxfVersion::AC1018,
         {XDataValue::string("abc"), XDataValue::integer16(5)},
         bytes_of({0x00, 0x03, 0x00, 0x1E, 0x61, 0x62, 0x63, 0x46, 0x05, 0x00})},
        {"UTF-16 string and short", DxfVersion::AC1021,
         {XDataValue::string("abc"), XDataValue::integer16(5)},
         bytes_of({0x00, 0x03, 0x00, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00, 0x46, 0x05, 0x00})},
        {"control strings", DxfVersion::AC1015,
         {XDataValue::control_string("{"), XDataValue::control_string("}"), XDataValue::control_string("}}")},
         bytes_of({0x02, 0x00, 0x02, 0x01, 0x02, 0x00})},
    };
    for (const Case& c : cases) {
        CadDocument doc = drawing(c.version);
        ExtendedDataRecord r("ACAD");
        r.values = c.values;
        auto w = DwgObjectWriter::create(doc).value();
        auto block = w.encode_xdata_record(r);
        ASSERT_TRUE(block) << c.name;
        // A block is keyed by the handle of its application, looked up by name in the drawing's
        // table, and not by the name itself.
        EXPECT_EQ(block->first, doc.app_ids.get("ACAD")->handle.value) << c.name;
        EXPECT_EQ(block->second, c.expected) << c.name;
    }
}

TEST(DwgObjectWriterExtendedData, LimitsAndPieces) {
    CadDocument doc = drawing(DxfVersion::AC1018);
    auto w = DwgObjectWriter::create(doc).value();
    ExtendedDataRecord binary("ACAD");
    // 600 bytes are split into pieces of 255, 255 and 90, each with a code byte and a length byte
    // in front: 600 + 3 * 2 = 606. The pieces start at 0, 257 and 514, so their lengths stand at
    // 1, 258 and 515.
    binary.values.push_back(XDataValue::binary_data(std::vector<std::uint8_t>(600, 7)));
    const Bytes pieces = w.encode_xdata_record(binary)->second;
    ASSERT_EQ(pieces.size(), 606u);
    EXPECT_EQ(pieces[0], std::byte{4});
    EXPECT_EQ(pieces[1], std::byte{255});
    EXPECT_EQ(pieces[258], std::byte{255});
    EXPECT_EQ(pieces[514], std::byte{4});
    EXPECT_EQ(pieces[515], std::byte{90});

    // 32,767 bytes fit a block, 32,768 do not: 2 + 255 per full piece.
    auto sized = [](std::size_t payload) {
        ExtendedDataRecord r("ACAD");
        r.values.push_back(XDataValue::binary_data(std::vector<std::uint8_t>(payload, 1)));
        return r;
    };
    // 32,511 bytes make 127 full pieces of 257 bytes, 32,639 in all, and a last piece of 126 + 2,
    // which comes to exactly 32,767. One more byte of payload tips the block over the limit, and
    // it is refused, not cut.
    EXPECT_EQ(w.encode_xdata_record(sized(32511))->second.size(), 32767u);
    EXPECT_FALSE(w.encode_xdata_record(sized(32512)));
    // With no entry in the application table there is no handle to key the block by, so encoding
    // fails and no entry is made on the fly.
    ExtendedDataRecord unknown("NOT_REGISTERED");
    unknown.values.push_back(XDataValue::integer16(1));
    EXPECT_FALSE(w.encode_xdata_record(unknown));

    // A long code-page string is cut at 255 bytes on a character boundary.
    ExtendedDataRecord text("ACAD");
    // The text is 275 bytes as UTF-8 and would still be 273 with one byte per character, so it is
    // over the limit either way.
    text.values.push_back(XDataValue::string("a" + std::string(200, 'b') + std::string(40, 'c') + "\xc3\xa9\xc3\xa9" +
                                             std::string(30, 'd')));
    const Bytes cut = w.encode_xdata_record(text)->second;
    const std::size_t n = static_cast<std::size_t>(cut[1]);
    EXPECT_LE(n, 255u);
    // Four bytes lead the text: the code, the length and two for the code page. The exact size
    // shows that the length byte agrees with the bytes written and that the rest of the string is
    // dropped, not carried on in a second piece as binary data is.
    EXPECT_EQ(cut.size(), 4 + n);
}

TEST(DwgObjectWriterExtendedData, AnnotativeBlock) {
    CadDocument doc = drawing(DxfVersion::AC1015);
    // The entry is added only when the default table lacks it, then given a fixed handle, so that
    // the key of the block is known below.
    if (!doc.app_ids.get("AcadAnnotative")) doc.app_ids.add(AppId::make("AcadAnnotative")).value();
    doc.app_ids.get_mut("AcadAnnotative")->handle = Handle(0x99);
    // A style that holds the record already, written with its flag cleared.
    ExtendedData stored;
    stored.add_record(annotative_record(true));
    doc.object_xdata.insert_or_assign(Handle(0x11), stored);
    auto w = DwgObjectWriter::create(doc).value();
    // Nothing is stored for 0x10 and the flag is off, so there is nothing to write. A cleared flag
    // gives a block only where the drawing already holds the record, as 0x11 does.
    EXPECT_FALSE(w.annotative_eed_block_for_handle(Handle(0x10), false));
    const Bytes text = text_bytes("AnnotativeData");
    // The two ways to get a block: the flag set with nothing stored, and the flag cleared over a
    // stored record that says true. In the second the argument wins, so the block carries 0.
    for (const auto& [handle, flag] : {std::pair{Handle(0x10), true}, std::pair{Handle(0x11), false}}) {
        SCOPED_TRACE(flag);
        auto block = w.annotative_eed_block_for_handle(handle, flag);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->first, 0x99u);
        // The string "AnnotativeData" (length, code page, bytes), "{", 1,
        // the drawing's flag, "}".
        const Bytes& b = block->second;
        // 4 + 14 + 10 = 28 bytes: the string's head, its text, and two control strings of two
        // bytes around two shorts of three.
        ASSERT_EQ(b.size(), 4 + text.size() + 10);
        EXPECT_EQ((Bytes(b.begin(), b.begin() + 2)), bytes_of({0x00, 0x0E}));
        EXPECT_EQ((Bytes(b.begin() + 4, b.begin() + 4 + static_cast<std::ptrdiff_t>(text.size()))), text);
        EXPECT_EQ((Bytes(b.end() - 10, b.end())),
                  bytes_of({0x02, 0x00, 0x46, 0x01, 0x00, 0x46, flag ? 1u : 0u, 0x00, 0x02, 0x01}));
    }
}

// Turns the writer's list of handle and offset pairs into the lookup the reader takes, so records
// can be found by handle as well as by offset.
DwgObjectReader reader_of(const ObjectsSectionOutput& out, DxfVersion v) {
    DwgObjectReader::HandleOffsets offsets;
    for (const auto& [h, off] : out.handle_offsets) offsets.emplace(Handle(h), off);
    return DwgObjectReader::create(out.objects_data, v, std::move(offsets)).value();
}

// Every version writes the ten tables' control objects first, each framed
// so that the record reader finds its type, handle and entries.
TEST(DwgObjectWriter, ControlObjectsReadBack) {
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
                         DxfVersion::AC1032}) {
        CadDocument doc = drawing(v);
        ExtendedDataRecord x("ACAD");
        x.values.push_back(XDataValue::string("note"));
        // The extended data hangs on the layer table's own handle, so of the control objects
        // checked below it must turn up on the one with type 50.
        doc.object_xdata[doc.layers.handle()].add_record(x);
        const auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
        const DwgObjectReader reader = reader_of(out, v);
        ASSERT_GE(out.handle_offsets.size(), 9u);
        // From AC1018 on, four bytes precede the first record, and offsets count from the start of
        // the section, so the first one is 4 instead of 0.
        EXPECT_EQ(out.handle_offsets.front().second, v >= DxfVersion::AC1018 ? 4u : 0u);
        // Types and tables run in step, in the order the writer emits them: entry i of both must
        // match pair i of the offsets. Changing the writer's order means changing both lists.
        const std::uint16_t types[] = {48, 50, 52, 56, 60, 62, 64, 66, 68};
        const Handle tables[] = {doc.block_records.handle(), doc.layers.handle(), doc.text_styles.handle(),
                                 doc.line_types.handle(),    doc.views.handle(),  doc.ucss.handle(),
                                 doc.vports.handle(),        doc.app_ids.handle(), doc.dim_styles.handle()};
        for (std::size_t i = 0; i < std::size(types); ++i) {
            SCOPED_TRACE(std::string(dxf_version_name(v)) + " control " + std::to_string(types[i]));
            EXPECT_EQ(out.handle_offsets[i].first, tables[i].value);
            auto rec = reader.read_record_at(out.handle_offsets[i].second);
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->type_code, types[i]);
            // This has to come first: it moves the reader past the common fields, so that the next
            // long in the main stream is the entry count and the next handle is the first entry.
            NonEntityCommonData common = read_common_non_entity_data(reader, rec->reader, rec->type_code);
            EXPECT_EQ(common.common.handle, tables[i]);
            EXPECT_EQ(common.owner, Handle{});
            const std::int32_t count = rec->reader.main().read_bit_long();
            EXPECT_FALSE(rec->reader.main().has_error());
            if (types[i] == 50) {
                EXPECT_EQ(count, static_cast<std::int32_t>(doc.layers.size()));
                ASSERT_EQ(common.common.extended_data.size(), 1u);
                EXPECT_EQ(common.common.extended_data[0].first, doc.app_ids.get("ACAD")->handle);
                for (const Layer& l : doc.layers) EXPECT_EQ(Handle(rec->reader.read_handle()), l.handle);
            }
            // ByBlock and ByLayer are left out of the count but still written, in that order,
            // after the counted handles. The counted ones must therefore be read off first to
            // reach them.
            if (types[i] == 56) {
                std::size_t listed = 0;
                for (const LineType& lt : doc.line_types)
                    if (lt.name != "ByBlock" && lt.name != "ByLayer") ++listed;
                EXPECT_EQ(count, static_cast<std::int32_t>(listed));
                for (std::size_t k = 0; k < listed; ++k) rec->reader.read_handle();
                EXPECT_EQ(Handle(rec->reader.read_handle()), doc.line_types.get("ByBlock")->handle);
                EXPECT_EQ(Handle(rec->reader.read_handle()), doc.line_types.get("ByLayer")->handle);
            }
        }
    }
}

TEST(DwgObjectWriter, ApplicationsListAcadFirst) {
    CadDocument doc = drawing(DxfVersion::AC1018);
    // Emptying the table also drops its control handle, so that is set again to give the record a
    // known place.
    doc.app_ids = {};
    doc.app_ids.set_handle(Handle(0x9));
    std::uint64_t next = 0x300;
    // The names get 0x300, 0x301 and 0x302. The expected order 0x301, 0x300, 0x302 shows that
    // "acad" is found whatever its case and moved to the front, that the others keep their order,
    // and that a name merely starting with ACAD is not taken for it.
    for (const char* name : {"AcadAnnotative", "acad", "ACAD_PSTYLEMODE"}) {
        AppId a = AppId::make(name);
        a.handle = Handle(next++);
        doc.app_ids.add(a).value();
    }
    const auto out = DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(doc).value()).value();
    const DwgObjectReader reader = reader_of(out, DxfVersion::AC1018);
    auto rec = reader.read_record_at(reader.offset_of(Handle(0x9)).value()).value();
    // The result is not needed, but the call is: it moves the reader to the entry count.
    read_common_non_entity_data(reader, rec.reader, rec.type_code);
    ASSERT_EQ(rec.reader.main().read_bit_long(), 3);
    EXPECT_EQ(rec.reader.read_handle(), 0x301u);
    EXPECT_EQ(rec.reader.read_handle(), 0x300u);
    EXPECT_EQ(rec.reader.read_handle(), 0x302u);
}

// Long runs of entities are encoded in chunks on several threads: the
// section is the same as on one thread, with kinds written on the calling
// thread between the runs, a handle listed twice, extension dictionaries
// queued out of handle order and entities on changing layers.
CadDocument threaded_drawing(DxfVersion v) {
    CadDocument doc = drawing(v);
    for (const char* name : {"A", "B"}) (void)doc.layers.add(Layer::make(name));
    constexpr int kEntities = 1200;
    std::vector<Handle> dictionaries;
    // 1200 / 40 gives 30 dictionaries, exactly as many as there are entities with k % 40 == 7
    // below, so back() is never called on an empty list. Taking them from the back hands them out
    // in falling handle order.
    for (int k = 0; k < kEntities / 40; ++k) {
        const Handle h = doc.allocate_handle().value();
        doc.objects.insert_or_assign(h, ObjectType(Dictionary::make(h, Handle{})));
        dictionaries.push_back(h);
    }
    for (int k = 0; k < kEntities; ++k) {
        const double x = k * 0.5;
        EntityType e;
        // Tested before the other kinds, so k = 147 is a text although it divides by 3. This gives
        // 12 texts, at 50, 147 and so on to 1117, with at most 96 other entities between two of
        // them.
        if (k % 97 == 50) {
            Text t = Text::make();
            t.value = "between runs";
            e = t;
        } else if (k % 3 == 0) {
            e = Line::between({x, 0, 0}, {x + 1, 2, 0});
        } else if (k % 3 == 1) {
            Circle c = Circle::make();
            c.center = {x, 1, 0};
            c.radius = 1 + k % 5;
            e = c;
        } else {
            Arc a = Arc::make();
            a.center = {-x, x, 0};
            a.radius = 2;
            e = a;
        }
        e.set_layer(k % 7 < 3 ? "A" : k % 7 < 5 ? "B" : "0");
        if (k % 40 == 7) {
            e.common_mut().rare_fields_mut().xdictionary_handle = dictionaries.back();
            dictionaries.pop_back();
        }
        (void)doc.add_entity(std::move(e)).value();
    }
    BlockRecord* model = doc.block_records.get_mut("*Model_Space");
    // Entry 10 is repeated at position 600, so with small chunks the two mentions fall into
    // different ones.
    model->entity_handles.insert(model->entity_handles.begin() + 600, model->entity_handles[10]);
    return doc;
}

TEST(DwgObjectWriterThreads, SameSectionAtAnyThreadCount) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(std::string(dxf_version_name(v)));
        const CadDocument doc = threaded_drawing(v);
        // Small pages, so that the section is handed to the compressors in
        // many pages while it is written.
        constexpr std::size_t kPage = 512;
        auto write = [&](unsigned threads, PageCompressorPool* pool) {
            DwgObjectWriter w = DwgObjectWriter::create(doc).value();
            w.encode_threads = threads;
            // A run of 96 entities makes seven chunks of 13 and one of 5, so short last chunks are
            // covered too.
            w.encode_chunk = 13;
            // The blocks' lists are passed over in parts too.
            if (threads > 1) w.listing_part = 17;
            w.page_pool = pool;
            return DwgObjectWriter::write_with_class_metadata(std::move(w)).value();
        };
        // Pages are compared by their bytes alone. Inside this loop the name hides the file's own
        // bytes_of.
        const auto bytes_of = [](const std::vector<CompressedPage>& pages) {
            std::vector<std::vector<std::byte>> out;
            for (const CompressedPage& p : pages) out.push_back(p.bytes);
            return out;
        };
        // Without a pool the whole section stays in objects_data, which makes this the reference
        // for sizes, offsets and pages.
        const ObjectsSectionOutput one = write(1, nullptr);
        const auto one_pages = bytes_of(PageCompressorPool(kPage, 0).finish(one.objects_data));
        ASSERT_GT(one_pages.size(), 20u);
        for (const unsigned threads : {2u, 5u}) {
            PageCompressorPool pool(kPage, threads - 1);
            // The pool takes full pages during the write, so only the tail is left in
            // objects_data. finish() must come after the write and be given that tail.
            const ObjectsSectionOutput many = write(threads, &pool);
            // The pool was handed the section but for its end.
            EXPECT_EQ(pool.handed_over() + many.objects_data.size(), one.objects_data.size()) << threads;
            EXPECT_GT(pool.handed_over(), 0u) << threads;
            // The offsets agree although most of the bytes have left objects_data: they count from
            // the start of the section, not from what the buffer still holds.
            EXPECT_EQ(many.handle_offsets, one.handle_offsets) << threads;
            EXPECT_EQ(many.class_instance_counts, one.class_instance_counts) << threads;
            EXPECT_EQ(bytes_of(pool.finish(many.objects_data)), one_pages) << threads;
        }
        // The handle listed twice is written once.
        std::set<std::uint64_t> seen;
        for (const auto& [h, offset] : one.handle_offsets) EXPECT_TRUE(seen.insert(h).second) << h;
    }
}

// A pass over the entities in parts gives the findings of each part in
// the list's order, so that joined they are those of one pass; a list of
// fewer than two parts is one.
TEST(DwgObjectWriterThreads, EntityPartsJoinAsOnePass) {
    const CadDocument doc = threaded_drawing(DxfVersion::AC1032);
    std::vector<Handle> all;
    for (const SharedEntity& e : doc.entities) all.push_back(e->handle());
    using Handles = std::vector<Handle>;
    // Each part fills a vector of its own, so the scan shares nothing between parts and order
    // matters only when they are joined.
    const auto scan = [](std::span<const SharedEntity> part, Handles& found) {
        for (const SharedEntity& e : part) found.push_back(e->handle());
    };
    for (const std::size_t part_size : {std::size_t{7}, doc.entities.size() / 3, doc.entities.size()}) {
        const std::vector<Handles> parts = scan_entity_parts<Handles>(doc.entities, scan, part_size);
        Handles joined;
        for (const Handles& p : parts) joined.insert(joined.end(), p.begin(), p.end());
        EXPECT_EQ(joined, all) << part_size;
        if (part_size == doc.entities.size()) {
            EXPECT_EQ(parts.size(), 1u);
        } else if (support::system::online_processors() > 1) {
            EXPECT_GT(parts.size(), 1u) << part_size;
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
