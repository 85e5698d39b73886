// Reading AC1009 DWG files: files laid out by a small builder in the test
// (records, JUMP chains, deleted records, extras, tables) and files made by
// our own writer, read back through the reader and the DWG front end.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/r12_entities.hpp"
#include "plotwerk/io/dwg/r12_metadata.hpp"
#include "plotwerk/io/dwg/r12_reader.hpp"
#include "plotwerk/io/dwg/r12_writer.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace plotwerk::io::dwg::r12 {
namespace {

using Bytes = std::vector<std::uint8_t>;

EntityRecord rec(std::string kind, std::vector<std::pair<std::int32_t, std::string>> pairs = {}) {
    EntityRecord r(std::move(kind));
    r.pairs = std::move(pairs);
    return r;
}

// Lays records out as our writer does: header, entities, blocks, extras,
// then the tables, each section between its sentinels.
struct FileBuilder {
    // Encoded records, CRC included. Their sizes determine the addresses, so an address taken from
    // blocks_start() or extras_start() holds until a record before it is added or resized.
    std::vector<Bytes> entities, blocks, extras;
    tables::TableLists tables;
    std::uint64_t handle_seed = 0x20;

    // The size of the header that write_header makes without a raw image, including the sentinel
    // that opens the entities. It is therefore also the file address of the first entity record.
    static constexpr std::uint32_t kEntitiesStart = 1743;

    // The names come from the tables as they are now. A record that refers to a style or block by
    // name must be encoded after that table is filled, because it stores the position. The
    // defaults make layer "0" resolve even with empty tables.
    EntityTables names() const { return ensure_table_defaults(tables::entity_tables(tables)); }
    Bytes record(const EntityRecord& r, std::uint32_t owner = 0) const {
        auto b = entities::encode_record(r, names(), owner, LegacyEncoding::windows_1252());
        EXPECT_TRUE(b) << b.error().to_string();
        return b ? *b : Bytes{};
    }
    // Marks an encoded record as deleted through the top bit of its kind byte. The last two bytes
    // are then computed again, low byte first, so that the record still has a matching CRC.
    static Bytes deleted(Bytes b) {
        b[0] |= 0x80;
        const std::size_t n = b.size() - 2;
        const auto c = crc(std::span<const std::uint8_t>(b).first(n));
        b[n] = static_cast<std::uint8_t>(c);
        b[n + 1] = static_cast<std::uint8_t>(c >> 8);
        return b;
    }
    static std::size_t size(const std::vector<Bytes>& v) {
        std::size_t n = 0;
        for (const auto& b : v) n += b.size();
        return n;
    }
    // The 32 bytes are the 16-byte sentinel that ends the entities and the one that opens the
    // blocks. The same gap lies between blocks and extras.
    std::uint32_t blocks_start() const { return static_cast<std::uint32_t>(kEntitiesStart + size(entities) + 32); }
    std::uint32_t extras_start() const { return static_cast<std::uint32_t>(blocks_start() + size(blocks) + 32); }

    // The header comes first in the file but holds the addresses of what follows, so the sections
    // are measured and the tables encoded before anything is put out. The order written at the end
    // must match the layout computed here.
    Bytes build() const {
        SectionLayout layout;
        layout.entities_start = kEntitiesStart;
        layout.entities_end = static_cast<std::uint32_t>(kEntitiesStart + size(entities));
        layout.blocks_start = blocks_start();
        layout.blocks_size = static_cast<std::uint32_t>(size(blocks));
        layout.extras_start = extras_start();
        layout.extras_size = static_cast<std::uint32_t>(size(extras));
        auto table_bytes = tables::encode_tables(tables, {}, "ANSI_1252");
        EXPECT_TRUE(table_bytes) << table_bytes.error().to_string();
        std::array<TableLocator, 10> locators{};
        Bytes area;
        // Runs along as the file address of the next table byte, starting behind the extras and
        // their end sentinel.
        std::uint32_t at = layout.extras_start + layout.extras_size + 16;
        for (std::size_t t = 0; t < 10; ++t) {
            const auto& b = begin_sentinel(kFirstTableSentinel + t);
            area.insert(area.end(), b.begin(), b.end());
            at += 16;
            // The address is taken after the opening sentinel has been counted, so it points at
            // the table's first record. An empty table still gets its two sentinels and a locator
            // with count 0.
            locators[t] = {tables::record_size(t), static_cast<std::uint16_t>(tables[t].size()), 0, at};
            area.insert(area.end(), (*table_bytes)[t].begin(), (*table_bytes)[t].end());
            at += static_cast<std::uint32_t>((*table_bytes)[t].size());
            const auto e = end_sentinel(kFirstTableSentinel + t);
            area.insert(area.end(), e.begin(), e.end());
            at += 16;
        }
        HeaderVariables vars;
        vars.handle_seed = Handle(handle_seed);
        auto header = write_header(vars, layout, locators, HeaderReferences{}, 0, nullptr);
        EXPECT_TRUE(header) << header.error().to_string();
        // The header already ends with the sentinel that opens the entities, so the entity records
        // follow it directly and none is written for them below.
        Bytes out = *header;
        auto put = [&out](const std::vector<Bytes>& v) {
            for (const auto& b : v) out.insert(out.end(), b.begin(), b.end());
        };
        auto sentinel = [&out](const Sentinel& s) { out.insert(out.end(), s.begin(), s.end()); };
        put(entities);
        sentinel(end_sentinel(kEntitiesSentinel));
        sentinel(begin_sentinel(kBlocksSentinel));
        put(blocks);
        sentinel(end_sentinel(kBlocksSentinel));
        sentinel(begin_sentinel(kExtrasSentinel));
        put(extras);
        sentinel(end_sentinel(kExtrasSentinel));
        out.insert(out.end(), area.begin(), area.end());
        return out;
    }
};

DxfResult<CadDocument> read(const Bytes& file) { return read_document(std::as_bytes(std::span(file))); }

// A drawing written as an R12 file and read back.
DxfResult<CadDocument> written_and_read(const CadDocument& doc) {
    auto bytes = write_document(doc);
    if (!bytes) return std::unexpected(bytes.error());
    return read(*bytes);
}

// The last entity of a kind that `keep` accepts.
template <typename T>
const T* last_of(const CadDocument& doc, bool (*keep)(const T&) = [](const T&) { return true; }) {
    // The result points into the document and is valid as long as that entity stays in it. It is
    // null when nothing matches.
    const T* found = nullptr;
    for (const SharedEntity& e : doc.entities)
        if (const T* t = e->get_if<T>(); t && keep(*t)) found = t;
    return found;
}

// Success is turned into text as well, so a damaged file that reads without error fails the
// comparison with a readable message.
std::string read_error(const Bytes& file) {
    auto doc = read(file);
    return doc ? std::string("no error") : doc.error().to_string();
}

// The BLOCK and ENDBLK markers among the document's entities are left out, so the tests can list
// the drawn entities in document order.
std::vector<std::string> kinds(const CadDocument& doc) {
    std::vector<std::string> out;
    for (const SharedEntity& e : doc.entities)
        if (!is_block_marker(*e)) out.emplace_back(e->entity_type());
    return out;
}

// A line from the origin to (x, 0, 0). The end's x serves as a label by which a test recognises
// the line after reading.
EntityRecord line(double x) {
    return rec("LINE", {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, std::to_string(x)}, {21, "0"}, {31, "0"}});
}
// The target is a file address, an offset within the entity section, or an offset within another
// section marked by a high bit: 0x80000000 for the extras and 0x40000000 for the blocks.
EntityRecord jump(std::uint32_t target) { return rec("JUMP", {{90, std::to_string(target)}}); }

TEST(R12Reader, JumpChainsDeletedRecordsAndExtras) {
    FileBuilder f;
    // Entities: LINE 1, JUMP to the extras, a deleted LINE, LINE 3; extras:
    // LINE 2 and a JUMP back to the deleted line, which the walk skips.
    f.entities = {f.record(line(1)), {}, FileBuilder::deleted(f.record(line(9))), f.record(line(3))};
    // A JUMP record is 10 bytes long, so the deleted line begins at 58 + 10 = 68.
    const std::uint32_t back = static_cast<std::uint32_t>(f.entities[0].size() + 10);
    f.entities[1] = f.record(jump(0x80000000u));
    f.extras = {f.record(line(2)), f.record(jump(back))};
    // A block whose walk ends at a JUMP to the block section's end.
    f.blocks = {f.record(rec("BLOCK", {{8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}})),
                f.record(rec("ENDBLK", {{8, "0"}}))};
    // Group 90 is the offset of the block's BLOCK record within the block section, here the first
    // one.
    f.tables[kBlock].push_back(rec("BLOCK_RECORD", {{2, "B"}, {90, "0"}}));
    auto doc = read(f.build());
    ASSERT_TRUE(doc) << doc.error().to_string();
    ASSERT_EQ(kinds(*doc), (std::vector<std::string>{"LINE", "LINE", "LINE"}));
    std::vector<double> ends;
    for (const SharedEntity& e : doc->entities)
        if (const Line* l = e->get_if<Line>()) ends.push_back(l->end.x);
    EXPECT_EQ(ends, (std::vector<double>{1, 2, 3}));
    EXPECT_NE(doc->block_records.get("B"), nullptr);
    EXPECT_EQ(doc->version, DxfVersion::AC1009);
    // The fixed handle scheme: seed 0x20 puts the first layer at 0x73.
    EXPECT_EQ(doc->layers.get("0")->handle, Handle(0x73));
    EXPECT_EQ(doc->block_records.get("*Model_Space")->handle, Handle(0x8E));
    const auto* model = doc->get_object(Handle(0x91));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->get_if<Layout>(), nullptr);
    EXPECT_EQ(model->get_if<Layout>()->name, "Model");
    EXPECT_EQ(model->get_if<Layout>()->standard_scale_type, 0);
    EXPECT_TRUE(model->get_if<Layout>()->paper.plot_flags.model_type);
}

TEST(R12Reader, ImportedHandlesNeverCollide) {
    FileBuilder f;
    // The seed is far below the imported 0x200, so handing out handles from the seed alone could
    // run into handles that the file already uses.
    f.handle_seed = 0x20;
    auto with_handle = [](EntityRecord r, const char* h) {
        r.put(5, h);
        return r;
    };
    // Two lines share 0x200; a third has none and gets a handle above both.
    f.entities = {f.record(with_handle(line(1), "200")), f.record(with_handle(line(2), "200")), f.record(line(3))};
    auto doc = read(f.build());
    ASSERT_TRUE(doc) << doc.error().to_string();
    std::vector<std::uint64_t> handles;
    for (const SharedEntity& e : doc->entities)
        if (e->get_if<Line>()) handles.push_back(e->handle().value);
    ASSERT_EQ(handles.size(), 3u);
    // The first holder keeps the shared handle and the second gets a new one. A handle above 0x200
    // for both new ones shows that the imported handles are taken into account.
    EXPECT_EQ(handles[0], 0x200u);
    EXPECT_GT(handles[1], 0x200u);
    EXPECT_GT(handles[2], 0x200u);
    EXPECT_NE(handles[1], handles[2]);
}

TEST(R12Reader, ShapesKeepTheirNumberAndStyle) {
    FileBuilder f;
    // The styles are set before the SHAPE is encoded because the record stores its style's
    // position. SHAPES is second, so a reader that took the first style would fail the check.
    f.tables[kStyle] = {rec("STYLE", {{2, "STANDARD"}}), rec("STYLE", {{2, "SHAPES"}, {3, "ltypeshp.shx"}})};
    f.entities = {f.record(rec("SHAPE", {{8, "0"}, {10, "1"}, {20, "2"}, {40, "1"}, {70, "12"}, {7, "SHAPES"}}))};
    // Used on the drawing read from the built file and again after our own writer. The style is
    // looked up through the shape's handle, so the link itself is tested, not just the name.
    auto check = [](const CadDocument& doc) {
        const Shape* shape = nullptr;
        for (const SharedEntity& e : doc.entities)
            if (e->get_if<Shape>()) shape = e->get_if<Shape>();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->shape_number, 12);
        ASSERT_TRUE(shape->style_handle);
        const TextStyle* style = nullptr;
        for (const TextStyle& s : doc.text_styles)
            if (s.handle == *shape->style_handle) style = &s;
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->name, "SHAPES");
    };
    auto doc = read(f.build());
    ASSERT_TRUE(doc) << doc.error().to_string();
    check(*doc);
    auto back = written_and_read(*doc);
    ASSERT_TRUE(back) << back.error().to_string();
    check(*back);
}

TEST(R12Reader, WalkerErrors) {
    const FileBuilder base;
    // Encoded once for all the cases: 58 bytes, the same in any builder whose tables are empty.
    const Bytes l = base.record(line(1));
    const auto polyline = rec("POLYLINE", {{8, "0"}, {66, "1"}});
    const auto vertex = rec("VERTEX", {{8, "0"}, {10, "1"}, {20, "1"}});
    const auto seqend = rec("SEQEND", {{8, "0"}});
    // "*MODEL_SPACE" is a block name that resolves without a block table. Group 66 set to 1
    // announces attributes, so the walk expects ATTRIB records and a SEQEND to follow.
    const auto insert = rec("INSERT", {{8, "0"}, {2, "*MODEL_SPACE"}, {66, "1"}});
    const auto attrib = rec("ATTRIB", {{8, "0"}, {1, "v"}, {2, "T"}});
    const std::uint32_t e0 = FileBuilder::kEntitiesStart;
    struct Case {
        const char* name;
        std::function<void(FileBuilder&)> build;
        std::string message;
    };
    // The addresses in the messages are 0x6cf, which is 1743, plus the sizes of the records
    // before. JUMP and POLYLINE take 10 bytes, this VERTEX 26 and this INSERT 28. So 0x6e3 is the
    // line behind two JUMPs (+20), 0x6eb the record behind an INSERT (+28), and 0x6f3 the SEQEND
    // behind a POLYLINE and a VERTEX (+36).
    const std::vector<Case> cases = {
        {"two jumps into one record",
         [&](FileBuilder& f) { f.entities = {f.record(jump(20)), f.record(jump(20)), l}; },
         "AC1009 JUMP cycle or duplicate record ownership at 0x6e3"},
        {"an entity walk jumps into the blocks",
         [&](FileBuilder& f) {
             // Offset 0 of the blocks is a real record boundary, so what remains wrong is that an
             // entity walk may not enter that section.
             f.entities = {f.record(jump(0x40000000u))};
             f.blocks = {f.record(rec("BLOCK", {{8, "0"}, {2, "X"}})), f.record(rec("ENDBLK", {{8, "0"}}))};
         },
         "AC1009 JUMP crosses entity/block ownership"},
        {"bad section flag", [&](FileBuilder& f) { f.entities = {f.record(jump(0x20000000u))}; },
         "Invalid AC1009 JUMP section flag 0x20"},
        {"target past the section", [&](FileBuilder& f) { f.entities = {f.record(jump(0x80000010u))}; },
         "AC1009 JUMP target 0x80000010 exceeds section bounds"},
        {"target inside a record", [&](FileBuilder& f) { f.entities = {f.record(jump(e0 + 12)), l}; },
         "AC1009 JUMP target 0x6db is not a record boundary"},
        {"vertex under an insert",
         [&](FileBuilder& f) { f.entities = {f.record(insert), f.record(vertex)}; },
         "Orphan AC1009 VERTEX at 0x6eb"},
        {"attributes after an insert without them",
         [&](FileBuilder& f) {
             // Same size as the insert above, but group 66 is 0. The ATTRIB behind it then belongs
             // to nothing, at the same address 0x6eb as the VERTEX before.
             auto plain = insert;
             plain.set(66, "0");
             f.entities = {f.record(plain), f.record(attrib)};
         },
         "Orphan AC1009 ATTRIB at 0x6eb"},
        {"seqend naming another owner",
         [&](FileBuilder& f) { f.entities = {f.record(polyline), f.record(vertex), f.record(seqend, 5)}; },
         "AC1009 SEQEND at 0x6f3 names owner Some(5), expected 0x6cf"},
        {"compound interrupted",
         [&](FileBuilder& f) { f.entities = {f.record(polyline), l}; },
         "AC1009 compound entity interrupted by LINE at 0x6d9"},
        {"compound without seqend",
         [&](FileBuilder& f) { f.entities = {f.record(polyline), f.record(vertex)}; },
         "AC1009 compound entity has no SEQEND"},
        {"block without endblk",
         [&](FileBuilder& f) { f.blocks = {f.record(rec("BLOCK", {{8, "0"}, {2, "X"}}))}; },
         "AC1009 BLOCK has no ENDBLK"},
        {"block entity outside a block",
         [&](FileBuilder& f) { f.blocks = {l}; },
         "AC1009 block entity appears outside BLOCK/ENDBLK"},
        {"block in the entity section",
         [&](FileBuilder& f) { f.entities = {f.record(rec("BLOCK", {{8, "0"}, {2, "X"}}))}; },
         "Invalid AC1009 BLOCK ownership"},
    };
    for (const Case& c : cases) {
        // A new builder for each case, since the records of one would shift the addresses expected
        // in the next.
        FileBuilder f;
        c.build(f);
        EXPECT_EQ(read_error(f.build()), "Invalid file format: " + c.message) << c.name;
    }
}

TEST(R12Reader, SeqendOwnerForms) {
    // The owner address may be the file address or the section offset.
    for (std::uint32_t owner : {FileBuilder::kEntitiesStart, 0u}) {
        // The polyline is the first record, so its file address is 1743 and its section offset 0.
        // Both must be accepted as the owner in the SEQEND.
        FileBuilder f;
        f.entities = {f.record(rec("POLYLINE", {{8, "0"}, {66, "1"}})),
                      f.record(rec("VERTEX", {{8, "0"}, {10, "1"}, {20, "2"}})),
                      f.record(rec("VERTEX", {{8, "0"}, {10, "3"}, {20, "4"}})), f.record(rec("SEQEND", {{8, "0"}}), owner)};
        auto doc = read(f.build());
        ASSERT_TRUE(doc) << doc.error().to_string();
        // The vertices and the SEQEND become part of the polyline and do not appear as entities of
        // their own.
        EXPECT_EQ(kinds(*doc), (std::vector<std::string>{"POLYLINE"})) << owner;
    }
}

TEST(R12Reader, FileLevelErrors) {
    FileBuilder f;
    // One LINE of 58 bytes fills the section, so its record lies at 1743 to 1800 and the end
    // sentinel starts at 1801.
    f.entities = {f.record(line(1))};
    const Bytes good = f.build();
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string message;
    };
    // Byte 300 lies in the header image, 1743 + 20 inside the line's data and 1743 + 58 on the
    // first byte of the end sentinel. In the last message 0x3a is the 58 bytes of content, and the
    // section length is 18 + 58 + 16 = 92.
    const std::vector<Case> cases = {
        {"short file", [](Bytes& b) { b.resize(1740); }, "Invalid AC1009 header"},
        {"header CRC", [](Bytes& b) { b[300] ^= 1; }, "AC1009 header CRC mismatch"},
        {"record CRC", [](Bytes& b) { b[1743 + 20] ^= 1; },
         "R12 entity CRC mismatch at section offset 0"},
        {"entity end sentinel", [](Bytes& b) { b[1743 + 58] ^= 1; },
         "Invalid AC1009 section sentinels at field_start=0x6cf, content_size=0x3a, prelude=18, section_len=92"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        EXPECT_EQ(read_error(b), "Invalid file format: " + c.message) << c.name;
    }
    // A failsafe read of a damaged file gives an empty drawing and one
    // diagnostic; a strict read fails.
    Bytes bad = good;
    // The same damage as in the "record CRC" case, so the failsafe read is tried on a file that
    // the strict read is known to refuse.
    bad[1743 + 20] ^= 1;
    dwg_reader::DwgReadOptions options;
    options.failsafe = true;
    // The reader takes its own vector of std::byte, so the bytes are copied from the range seen
    // through std::byte pointers.
    auto outcome = dwg_reader::DwgReader::from_bytes(std::vector<std::byte>(reinterpret_cast<const std::byte*>(bad.data()),
                                                                            reinterpret_cast<const std::byte*>(bad.data()) + bad.size()),
                                                     options)
                       .read_drawing();
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    EXPECT_TRUE(outcome->document.entities.empty());
    ASSERT_EQ(outcome->stats.diagnostics.size(), 1u);
    EXPECT_EQ(outcome->stats.diagnostics[0].code, "legacy-read-failed");
    EXPECT_EQ(outcome->stats.diagnostics[0].stage, 5);
    EXPECT_EQ(outcome->stats.reader_flags, (std::array<std::uint8_t, 4>{0, 1, 1, 0}));
    // The diagnostic carries the full text of the strict error behind its own prefix, so the cause
    // is not lost when the read goes on.
    EXPECT_EQ(outcome->stats.diagnostics[0].message,
              "Failsafe: legacy AC1009 read failed: Invalid file format: R12 entity CRC mismatch at section offset 0");
}

TEST(R12Reader, DuplicateBlockNamesTakeTheirBlocksNames) {
    FileBuilder f;
    f.blocks = {f.record(rec("BLOCK", {{8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}})), f.record(rec("ENDBLK", {{8, "0"}})),
                {}, {}};
    // The second BLOCK's offset in the block section, taken from the sizes of the two records
    // before it. Its table record below needs this to find it.
    const std::uint32_t second = static_cast<std::uint32_t>(f.blocks[0].size() + f.blocks[1].size());
    f.blocks[2] = f.record(rec("BLOCK", {{8, "0"}, {2, "C"}, {10, "0"}, {20, "0"}}));
    f.blocks[3] = f.record(rec("ENDBLK", {{8, "0"}}));
    // Both table records are called "A", but the second points at the BLOCK that names itself C.
    // The reader has to take the name from there.
    f.tables[kBlock] = {rec("BLOCK_RECORD", {{2, "A"}, {90, "0"}}),
                        rec("BLOCK_RECORD", {{2, "A"}, {90, std::to_string(second)}})};
    // The insert names table slot 1, which is block C once repaired.
    f.entities = {f.record(rec("INSERT", {{8, "0"}, {2, "A"}, {10, "1"}, {20, "1"}}))};
    Bytes file = f.build();
    // Point the insert's block index at slot 1.
    file[FileBuilder::kEntitiesStart + 8] = 1;
    const std::size_t n = f.entities[0].size() - 2;
    // The patched byte is covered by the record's CRC, which has to be computed again over all but
    // its own two bytes. Otherwise the read would stop at the CRC check.
    const auto c = crc(std::span<const std::uint8_t>(file).subspan(FileBuilder::kEntitiesStart, n));
    file[FileBuilder::kEntitiesStart + n] = static_cast<std::uint8_t>(c);
    file[FileBuilder::kEntitiesStart + n + 1] = static_cast<std::uint8_t>(c >> 8);
    auto doc = read(file);
    ASSERT_TRUE(doc) << doc.error().to_string();
    EXPECT_NE(doc->block_records.get("A"), nullptr);
    EXPECT_NE(doc->block_records.get("C"), nullptr);
    const Insert* insert = nullptr;
    for (const SharedEntity& e : doc->entities)
        if (e->get_if<Insert>()) insert = e->get_if<Insert>();
    ASSERT_NE(insert, nullptr);
    // The insert stores an index and not a name, so it must be resolved against the repaired
    // names. With the table's own text it would come out as "A".
    EXPECT_EQ(insert->block_name, "C");
}

TEST(R12Reader, VxRecordsNameTheirViewports) {
    FileBuilder f;
    f.entities = {f.record(rec("VIEWPORT", {{8, "0"}, {5, "1A"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "10"}, {41, "8"}, {69, "2"}}))};
    // Group 90 holds the file address of the viewport's entity record. The viewport is the first
    // entity, hence the start of the section.
    f.tables[kVx] = {rec("VX", {{2, "*ACTIVE"}, {70, "17"}, {90, std::to_string(FileBuilder::kEntitiesStart)},
                                {91, "7"}, {92, "-1"}})};
    auto doc = read(f.build());
    ASSERT_TRUE(doc) << doc.error().to_string();
    ASSERT_EQ(doc->vx_table.size(), 1u);
    const VxTableRecord& vx = doc->vx_table.at(0);
    // The address has been turned into the handle of the entity read at that place, 1A. This link
    // is what survives when addresses change.
    EXPECT_EQ(vx.viewport_entity_handle, Handle(0x1A));
    EXPECT_TRUE(vx.on);
    EXPECT_EQ(vx.viewport_address, FileBuilder::kEntitiesStart);
    EXPECT_EQ(vx.value_91, 7);
    EXPECT_EQ(vx.value_92, -1);
    const auto* vp = doc->get_entity(Handle(0x1A))->get_if<Viewport>();
    ASSERT_NE(vp, nullptr);
    // Group 69 is kept as it was stored, with a flag that says the file had one.
    EXPECT_TRUE(vp->has_stored_status);
    EXPECT_EQ(vp->stored_status, 2);

    // Written back, the entry keeps its words and flags and names the
    // viewport at its new address.
    auto again = written_and_read(*doc);
    ASSERT_TRUE(again) << again.error().to_string();
    ASSERT_EQ(again->vx_table.size(), 1u);
    const VxTableRecord& back = again->vx_table.at(0);
    EXPECT_EQ(back.viewport_entity_handle, Handle(0x1A));
    EXPECT_EQ(back.flags, 17);
    EXPECT_EQ(back.value_91, 7);
    EXPECT_EQ(back.value_92, -1);
    // The address is computed again from the written file. It is 1743 once more because the
    // viewport is the first entity there too.
    EXPECT_EQ(back.viewport_address, 1743u);
}

CadDocument r12_sample() {
    CadDocument doc = dxf::writer::testing::sample_drawing();
    doc.version = DxfVersion::AC1009;
    // An LWPOLYLINE does not exist in R12 and the entity encoder refuses it. The drawing therefore
    // takes the writer's route through an R12 DXF, where it becomes a POLYLINE.
    LwPolyline lw = LwPolyline::from_points({{0, 0}, {4, 0}, {4, 3}});
    dxf::writer::testing::add(doc, lw);
    return doc;
}

TEST(R12DwgWriter, WritesAndReadsBack) {
    const CadDocument doc = r12_sample();
    auto bytes = dwg_writer::write_to_vec(doc);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->data()), 6), "AC1009");
    auto back = read_document(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    auto ks = kinds(*back);
    // These kinds must be present; others may be there as well, so the full list is not compared.
    for (const char* k : {"LINE", "ARC", "CIRCLE", "TEXT", "INSERT", "POLYLINE"})
        EXPECT_NE(std::find(ks.begin(), ks.end(), k), ks.end()) << k;
    bool caret = false;
    for (const SharedEntity& e : back->entities)
        if (const Text* t = e->get_if<Text>()) caret = caret || t->value == "Hello^world";
    // In DXF text a caret introduces a control character, so a literal one is written in an
    // escaped form that has to be undone again.
    EXPECT_TRUE(caret) << "a caret survives the intermediate DXF";
    ASSERT_NE(back->block_records.get("B"), nullptr);
}

// The R12 DXF route writes the space blocks as "$MODEL_SPACE" and
// "$PAPER_SPACE": they are spaces, not blocks of the file.
TEST(R12DwgWriter, SpaceBlocksAreNoBlocksOfTheFile) {
    auto bytes = dwg_writer::write_to_vec(r12_sample());
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    // The header is read by itself for the record count stored in the file, before the reader adds
    // the two space blocks to its document.
    auto header = read_header_with_code_page(*bytes, std::nullopt);
    ASSERT_TRUE(header) << header.error().to_string();
    EXPECT_EQ(header->tables[kBlock].record_count, 1u);  // "B"
    auto back = read_document(*bytes);
    ASSERT_TRUE(back) << back.error().to_string();
    std::vector<std::string> names;
    for (const BlockRecord& b : back->block_records) names.push_back(b.name);
    // Sorted, so the check does not depend on the order in which the block records are held.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"*Model_Space", "*Paper_Space", "B"}));
}

// A viewport's settings go into its "ACAD" data afresh, angles in radians,
// replacing what the entity carried there; other applications' data stays.
TEST(R12DwgWriter, ViewportDataIsMadeFromTheViewport) {
    CadDocument doc;
    doc.version = DxfVersion::AC1009;
    Viewport vp = Viewport::make();
    vp.viewport_id = 2;
    vp.twist_angle = 0.5;
    vp.snap_angle = 0.25;
    vp.view_height = 33;
    vp.view_center = {4, 5, 0};
    // A short "ACAD" record with balanced braces, unlike what the writer makes. If it were kept,
    // the drawing would read back with two "ACAD" records or the wrong settings.
    ExtendedDataRecord stale("ACAD");
    stale.values = {XDataValue::string("MVIEW"), XDataValue::control_string("{"), XDataValue::integer16(16),
                    XDataValue::control_string("}")};
    vp.common.extended_data_mut().add_record(stale);
    ExtendedDataRecord other("MINE");
    other.values = {XDataValue::integer16(7)};
    vp.common.extended_data_mut().add_record(other);
    // Extended data names its application by a position in the application table, so "MINE" has to
    // be registered before writing.
    ASSERT_TRUE(doc.app_ids.add(AppId::make("MINE")));
    dxf::writer::testing::add(doc, vp, "*Paper_Space");
    auto back = written_and_read(doc);
    ASSERT_TRUE(back) << back.error().to_string();
    // The view centre picks out this viewport, since the document may hold others. The lambda
    // captures nothing, which lets it convert to the function pointer last_of takes.
    const Viewport* read = last_of<Viewport>(*back, [](const Viewport& v) { return v.view_center.x == 4; });
    ASSERT_NE(read, nullptr);
    EXPECT_DOUBLE_EQ(read->twist_angle, 0.5);
    EXPECT_DOUBLE_EQ(read->snap_angle, 0.25);
    EXPECT_DOUBLE_EQ(read->view_height, 33);
    EXPECT_EQ(read->view_center.y, 5);
    std::vector<std::string> apps;
    for (const ExtendedDataRecord& r : read->common.extended_data().records()) apps.push_back(r.application_name);
    // "MINE" comes first because the kept data is written before the newly made "ACAD" record,
    // which appears once.
    EXPECT_EQ(apps, (std::vector<std::string>{"MINE", "ACAD"}));
}

// A polyface mesh without handles of its own for its records reads back
// whole.
TEST(R12DwgWriter, PolyfaceMeshesWriteAndReadBack) {
    CadDocument doc;
    doc.version = DxfVersion::AC1009;
    PolyfaceMesh mesh;
    // The points lie on y = x * x, so the fourth has y = 9 and a mix-up of vertices would be seen.
    for (double x : {0.0, 1.0, 2.0, 3.0}) mesh.add_vertex(PolyfaceVertex::make({x, x * x, 0}));
    mesh.add_face(PolyfaceFace::triangle(1, 2, 3));
    // Face indexes count from 1, and a negative one marks an edge as invisible. The sign of -4
    // must survive together with the number.
    mesh.add_face(PolyfaceFace::quad(1, 2, 3, -4));
    dxf::writer::testing::add(doc, mesh);
    auto back = written_and_read(doc);
    ASSERT_TRUE(back) << back.error().to_string();
    const PolyfaceMesh* read = last_of<PolyfaceMesh>(*back);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->vertices.size(), 4u);
    EXPECT_EQ(read->vertices[3].location.y, 9);
    ASSERT_EQ(read->faces.size(), 2u);
    EXPECT_EQ(read->faces[1].index4, -4);
}

TEST(R12DwgWriter, ReadWriteReadKeepsWhatDxfCannotCarry) {
    // The first pass gives a drawing that was read from an R12 file and so holds a header image.
    // The values below are then put in and must survive the second pass.
    auto first = dwg_writer::write_to_vec(r12_sample());
    ASSERT_TRUE(first) << first.error().to_string();
    auto doc = read_document(*first);
    ASSERT_TRUE(doc) << doc.error().to_string();
    ASSERT_TRUE(doc->r12_header_image);
    // Mark what a file may carry: a byte of the header that no field
    // covers, a layer's table word, a block's flags and the extra words of
    // a polyline, its vertices and its SEQEND.
    (*doc->r12_header_image)[600] = 0xA5;
    doc->r12_table_words[doc->layers.get("0")->handle] = 0x1234;
    doc->r12_block_flags[doc->block_records.get("B")->handle] = 0xC0000000u;
    for (SharedEntity& e : doc->entities_mut())
        if (e->get_if<Polyline2D>() || e->get_if<Polyline>()) {
            // Entities are shared, so the entity is copied before it is changed. Other holders of
            // the old one keep it as it was.
            e = std::make_shared<EntityType>(*e);
            // Four words for the child records, the last of them meant for the SEQEND, and 7 as
            // the extra word of the polyline itself.
            e->common_mut().rare_fields_mut().r12_metadata = R12Metadata{{1, 2, 3, 9}, 7};
        }
    auto again = written_and_read(*doc);
    ASSERT_TRUE(again) << again.error().to_string();
    ASSERT_TRUE(again->r12_header_image);
    EXPECT_EQ((*again->r12_header_image)[600], 0xA5);
    // The layer and the block are looked up again by name, because these maps are keyed by handle
    // and the handles of the new document are its own.
    EXPECT_EQ(again->r12_table_words[again->layers.get("0")->handle], 0x1234);
    EXPECT_EQ(again->r12_block_flags[again->block_records.get("B")->handle], 0xC0000000u);
    bool found = false;
    for (const SharedEntity& e : again->entities)
        if (e->get_if<Polyline2D>() || e->get_if<Polyline>()) {
            found = true;
            const auto& m = e->common().rare_fields().r12_metadata;
            ASSERT_TRUE(m);
            EXPECT_EQ(m->extra, 7);
            // The first children take the words in order, surplus children
            // none, and the SEQEND the last word.
            ASSERT_GE(m->values.size(), 4u);
            // With three vertices there are four values and the text is "1 2 3 9 ". With five
            // vertices there are six, and the two surplus ones show as dashes: "1 2 3 - - 9 ".
            std::string words, expected = "1 2 3 ";
            for (auto w : m->values) words += w ? std::to_string(*w) + " " : "- ";
            for (std::size_t k = 4; k < m->values.size(); ++k) expected += "- ";
            EXPECT_EQ(words, expected + "9 ");
        }
    // Without this the test would pass if no polyline came back at all.
    EXPECT_TRUE(found);
}

// The header names its arrow blocks; read through the DWG front end, it
// also holds their block records' handles.
TEST(R12DwgWriter, ReadGivesTheHeadersArrowHandles) {
    CadDocument doc = r12_sample();
    // "B" is a block of the sample drawing. dimblk1 is left unset so that the test can also see
    // that no handle is made up for it.
    doc.header.dimblk = "B";
    doc.header.dimblk2 = "B";
    auto bytes = dwg_writer::write_to_vec(doc);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    const auto* first = reinterpret_cast<const std::byte*>(bytes->data());
    auto outcome = dwg_reader::DwgReader::from_bytes(std::vector<std::byte>(first, first + bytes->size()), {}).read_drawing();
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const HeaderVariables& h = outcome->document.header;
    const BlockRecord* b = outcome->document.block_records.get("B");
    ASSERT_NE(b, nullptr);
    // Checked first, because two null handles would also compare equal below.
    ASSERT_FALSE(b->handle.is_null());
    EXPECT_EQ(h.dimblk, "B");
    EXPECT_EQ(h.dimblk_handle, b->handle);
    EXPECT_EQ(h.dimblk2_handle, b->handle);
    EXPECT_TRUE(h.dimblk1_handle.is_null());
}

// The header's current text style reads back by name as well as by
// handle, so that a DXF states it and a DWG written from the drawing keeps
// it.
TEST(R12DwgWriter, CurrentTextStyleReadsBackByName) {
    CadDocument doc = r12_sample();
    TextStyle notes = TextStyle::make("NOTES");
    notes.handle = doc.allocate_handle().value();
    ASSERT_TRUE(doc.text_styles.add(notes));
    doc.header.textstyle = "NOTES";
    // The name and the handle are both set, as the drawing holds the current style in these two
    // forms and they have to agree.
    doc.header.current_text_style_handle = notes.handle;
    auto back = written_and_read(doc);
    ASSERT_TRUE(back) << back.error().to_string();
    const TextStyle* read = back->text_styles.get("NOTES");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(back->header.textstyle, "NOTES");
    // Compared with the handle of the style just read, not with the one allocated above, since
    // reading may number the styles anew.
    EXPECT_EQ(back->header.current_text_style_handle, read->handle);

    auto text = dxf::writer::DxfWriter{*back}.write_to_vec();
    ASSERT_TRUE(text) << text.error().to_string();
    EXPECT_EQ(dxf::writer::testing::header_variable(dxf::writer::testing::read_pairs(*text), "$TEXTSTYLE"),
              (std::vector<dxf::writer::testing::Pair>{{7, "NOTES"}}));

    // The drawing read from R12 is now written in a later version. That the style is still current
    // afterwards shows that the R12 reader left name and handle consistent.
    back->version = DxfVersion::AC1032;
    auto bytes = dwg_writer::write_to_vec(*back);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    // The bytes are moved into the reader and must not be used after this line.
    auto later = dwg_reader::DwgReader::from_bytes(std::move(*bytes), {}).read_drawing();
    ASSERT_TRUE(later) << later.error().to_string();
    const CadDocument& d = later->document;
    ASSERT_NE(d.text_styles.get("NOTES"), nullptr);
    EXPECT_EQ(d.header.textstyle, "NOTES");
    EXPECT_EQ(d.header.current_text_style_handle, d.text_styles.get("NOTES")->handle);
}

// Of a LAYER's, LTYPE's or STYLE's bits 16, 32 and 64 the R12 DXF text
// holds 64 (referenced): its names lose a dependent record's "|" and
// external references are left out, so the other two would name a
// reference the file does not hold. An R12 DWG of a drawing of R12 kinds
// only is made from the full text and holds all three.
TEST(R12DwgWriter, TableRecordsKeepTheFlagBitsTheirTextHolds) {
    CadDocument only_r12;
    only_r12.version = DxfVersion::AC1009;
    dxf::writer::testing::add(only_r12, Line::make());
    struct Case {
        const char* name;
        CadDocument doc;
        int kept;  // the bits of 112 the DWG keeps
    };
    // The sample holds an LWPOLYLINE and so goes through the reduced DXF text, which keeps 64. The
    // other drawing has a single LINE and keeps 112, that is 16 + 32 + 64.
    Case cases[] = {{"a kind R12 lacks", r12_sample(), 64}, {"R12 kinds only", std::move(only_r12), 112}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int bits : {64, 112}) {
            const std::string name = fmt::format("F{}", bits);
            const auto flag = [&](auto record) {
                // The record is taken by value as auto, so the one lambda serves layers, linetypes
                // and text styles, which share these three members.
                record.xref_dependent = bits & 16, record.xref_resolved = bits & 32, record.referenced = bits & 64;
                return record;
            };
            ASSERT_TRUE(c.doc.layers.add(flag(Layer::make(name))));
            ASSERT_TRUE(c.doc.line_types.add(flag(LineType::make(name))));
            ASSERT_TRUE(c.doc.text_styles.add(flag(TextStyle::make(name))));
        }
        auto text =
            dxf::writer::DxfWriter{c.doc, static_cast<std::uint8_t>(DxfVersion::AC1009), false}.write_to_vec();
        ASSERT_TRUE(text) << text.error().to_string();
        const auto pairs = dxf::writer::testing::read_pairs(*text);
        std::vector<std::string> flags;  // type, name and 70 of each such record
        // A match is a pair of code 0, a name beginning with F and then group 70, which works
        // because these R12 records have nothing between name and flags. The flags go through stoi
        // so that padding in the text does not matter.
        for (std::size_t i = 0; i + 4 < pairs.size(); ++i)
            if (pairs[i].first == 0 && pairs[i + 1].second.starts_with("F") && pairs[i + 2].first == 70)
                flags.push_back(fmt::format("{} {} {}", pairs[i].second, pairs[i + 1].second,
                                            std::stoi(pairs[i + 2].second)));
        // The text holds 64 for both names in both cases, and the tables come in the order
        // linetypes, layers, styles. The difference between the cases appears first in the DWG
        // below.
        EXPECT_EQ(flags, (std::vector<std::string>{"LTYPE F64 64", "LTYPE F112 64", "LAYER F64 64",
                                                   "LAYER F112 64", "STYLE F64 64", "STYLE F112 64"}));

        auto back = written_and_read(c.doc);
        ASSERT_TRUE(back) << back.error().to_string();
        for (const int bits : {64, 112}) {
            const std::string name = fmt::format("F{}", bits);
            SCOPED_TRACE(name);
            // For F64 this is 64 in both cases. For F112 it is 112 & 64 = 64 with the sample and
            // 112 & 112 = 112 with the R12 kinds.
            const int want = bits & c.kept;
            const auto check = [&](const auto* r) {
                ASSERT_NE(r, nullptr);
                // Puts the three members back together as the bits 16, 32 and 64, so one number is
                // compared and a failure shows which bit differs.
                EXPECT_EQ((r->xref_dependent ? 16 : 0) | (r->xref_resolved ? 32 : 0) | (r->referenced ? 64 : 0), want);
            };
            check(back->layers.get(name));
            check(back->line_types.get(name));
            check(back->text_styles.get(name));
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::r12
