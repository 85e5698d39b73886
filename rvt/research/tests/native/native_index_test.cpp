// The element index layout, history episodes, increment rows and the routing
// of an element's last change to the partition that holds it now.

#include <gtest/gtest.h>

#include "rvt/research/native_document.hpp"
#include "rvt/research/native_index.hpp"
#include "rvt/research/native_metadata.hpp"
#include "support/ifc_guid.hpp"
#include "rvt/research/tests/native_fixtures.hpp"

namespace {

namespace ni = rvt::research::native_index;
namespace sr = rvt::research::schema_registry;
using native_fixtures::Bytes;
using native_fixtures::ByteWriter;
using native_fixtures::SchemaWriter;
using rvt::research::graph_value::Fv;

// Tag 12: an identifier class; tag 13: a row with an embedded id, a hidden
// field, a 16-byte leaf and a 4-byte leaf.
sr::Registry row_schema() {
    SchemaWriter w;
    w.begin_class("IdVal", 0);
    w.field("m_id64", 11);
    w.end_class();
    w.begin_class("Row", 0);
    // A field of kind 14 takes its type from the ref that follows it, so the two calls belong
    // together and in this order.
    w.field("m_id", 14);
    w.ref(12);
    // A visible field of kind 4 takes four bytes, as m_n does. If this one were laid out, m_guid
    // would move from offset 8 to 12.
    w.field("m_hidden", 4, 0, -1, 2);
    w.field("m_guid", 9);
    w.field("m_n", 4);
    w.end_class();
    auto r = sr::parse(w.finish());
    // The ASSERT macros return without a value, which does not compile in a function returning a
    // Registry, so EXPECT is used here.
    EXPECT_TRUE(r) << r.error().text();
    return *r;
}

TEST(NativeIndex, FixedLayoutAndLeafValues) {
    const auto reg = row_schema();
    std::vector<ni::Leaf> leaves;
    // visit() advances both counters through references, so they must start at 0. Afterwards
    // offset is the row width: 8 for the id, 16 for the guid and 4 for m_n make 28.
    std::uint64_t offset = 0, steps = 0;
    ASSERT_TRUE(ni::fixed_layout::visit(reg, 13, "", offset, leaves, 0, steps));
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[0].path, "m_id.m_id64");
    EXPECT_EQ(leaves[1].path, "m_guid");  // the hidden field takes no bytes
    EXPECT_EQ(leaves[1].offset, 8u);
    EXPECT_EQ(leaves[1].width, 16);
    EXPECT_EQ(leaves[2].offset, 24u);
    EXPECT_EQ(offset, 28u);

    ByteWriter row;
    row.raw64(0x1A2B);
    for (int i = 0; i < 16; ++i) row.raw_bytes({std::byte{0}});
    row.raw32(0xFFFFFFFF);
    std::optional<std::size_t> slot;
    // The prefix picks the one leaf whose path starts with it, here m_id.m_id64. The call returns
    // value and width and stores the leaf's index in slot, so a lookup of another field starts
    // with an empty slot of its own.
    auto id = ni::leaf_value(row.bytes(), leaves, slot, "m_id.");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->first, 0x1A2Bu);
    EXPECT_EQ(id->second, 8);
    EXPECT_EQ(slot, 0u);
    std::optional<std::size_t> n_slot;
    EXPECT_EQ(ni::leaf_value(row.bytes(), leaves, n_slot, "m_n")->first, 0xFFFFFFFFu);

    // "m_" fits all three leaves and "m_none." fits none, and both get the same message. m_guid is
    // found but is 16 bytes wide. m_n covers bytes 24 to 27, so a row of 27 bytes cuts off its
    // last one.
    const struct {
        std::string_view prefix;
        std::size_t row_bytes;
        std::string message;
    } failures[] = {
        {"m_", 28, "ambiguous/missing index field m_"},
        {"m_none.", 28, "ambiguous/missing index field m_none."},
        {"m_guid", 28, "unsupported index identity width"},
        {"m_n", 27, "truncated index field"},
    };
    for (const auto& f : failures) {
        std::optional<std::size_t> s;
        auto got = ni::leaf_value(std::span(row.bytes()).first(f.row_bytes), leaves, s, f.prefix);
        ASSERT_FALSE(got) << f.prefix;
        EXPECT_EQ(got.error().text(), f.message) << f.prefix;
    }
    // Only fixed fields lay out.
    std::vector<ni::Leaf> none;
    offset = steps = 0;
    auto absent = ni::fixed_layout::visit(reg, 40, "", offset, none, 0, steps);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().text(), "index layout class absent");
}

Fv guid_of(std::uint8_t first) {
    std::vector<Fv> bytes;
    // The cast wraps at 256, so each entry stays within a byte whatever the first value is.
    for (int i = 0; i < 16; ++i) bytes.push_back(Fv::u64(static_cast<std::uint8_t>(first + i)));
    return Fv::object({{"m_eGUID", Fv::object({{"m_guid", Fv::object({{"m_guid", Fv::object({{"guid_bytes", Fv::list(bytes)}})}})}})}});
}

TEST(NativeIndex, EpisodeGuids) {
    auto g = ni::episode_guid(guid_of(0));
    ASSERT_TRUE(g) << g.error().text();
    // The first three groups are stored with the low byte first, so bytes 00 01 02 03 print as
    // 03020100 and 04 05 as 0504. The last eight bytes print in stored order.
    EXPECT_EQ(*g, "03020100-0504-0706-0809-0a0b0c0d0e0f");
    auto shape = ni::episode_guid(Fv::object({{"m_eGUID", Fv::u64(1)}}));
    ASSERT_FALSE(shape);
    EXPECT_EQ(shape.error().text(), "unsupported Episode GUID shape");
    // The list has one entry instead of sixteen, and 256 does not fit a byte. The nesting is
    // right, so the error concerns the width and not the shape.
    auto big = Fv::object({{"m_eGUID", Fv::object({{"m_guid", Fv::object({{"m_guid", Fv::object({{"guid_bytes",
                                                                                                Fv::list({Fv::u64(256)})}})}})}})}});
    EXPECT_EQ(ni::episode_guid(big).error().text(), "invalid Episode GUID width");
}

Fv row(std::int64_t greatest, std::uint64_t total, std::uint64_t stored,
       std::vector<std::pair<std::int64_t, std::uint64_t>> versions = {}) {
    std::vector<Fv> vs;
    // A negative increment number is stored as a signed value and others as unsigned, so the
    // decoder has to accept both kinds in one list.
    for (auto [c, n] : versions)
        vs.push_back(Fv::object({{"m_causedByIncrementNumber", c < 0 ? Fv::i64(c) : Fv::u64(static_cast<std::uint64_t>(c))},
                                 {"m_totalElements", Fv::u64(n)}}));
    return Fv::object({{"m_greatest", Fv::object({{"m_id", Fv::i64(greatest)}})},
                       {"m_incrementVersions", Fv::list(std::move(vs))},
                       {"m_totalElements", Fv::u64(stored)},
                       {"m_totalEpisodes", Fv::u64(total)}});
}

TEST(NativeIndex, IncrementRowsAndRouting) {
    // The greatest episodes 2, 4, 4 and 6 divide the episodes among the rows. Episode 0 falls to
    // row 0, which stores nothing and names increment 2 last in its history; episode 6 falls to
    // row 3, which stores 4 elements and keeps it.
    auto rows = ni::decode_increment_rows(Fv::list({row(2, 3, 0, {{-1, 10}, {2, 0}}), row(4, 5, 0, {{-1, 5}, {2, 0}}),
                                                    row(4, 5, 7), row(6, 7, 4, {{-1, 4}})}));
    ASSERT_TRUE(rows) << rows.error().text();
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0].redirects, (std::vector<std::pair<std::int64_t, std::uint64_t>>{{-1, 10}, {2, 0}}));

    const std::set<std::uint32_t> all = {0, 1, 2, 3};
    EXPECT_EQ(ni::route_episode(0, *rows, all), 2u);  // taken over by increment 2
    EXPECT_EQ(ni::route_episode(4, *rows, all), 2u);  // the second row hands on to 2 too
    EXPECT_EQ(ni::route_episode(6, *rows, all), 3u);  // stores its own elements
    // Episode 7 lies past the greatest episode, 6. The other two have a route, to increments 2 and
    // 3, but the target is not in the set of increments present.
    const struct {
        std::uint32_t episode;
        std::set<std::uint32_t> present;
        std::string message;
    } refusals[] = {
        {7, all, "modification episode outside increment ranges"},
        {0, {}, "active physical increment absent"},
        {6, {0, 1, 2}, "active physical increment absent"},
    };
    for (const auto& r : refusals) {
        auto got = ni::route_episode(r.episode, *rows, r.present);
        ASSERT_FALSE(got) << r.episode;
        EXPECT_EQ(got.error().text(), r.message);
    }
    // Broken histories.
    const struct {
        // Row 0 first names itself as the increment that took it over. Next its history ends with
        // 2 elements while it stores 0. Last it stores nothing and has no history to follow.
        std::vector<Fv> rows;
        std::string message;
    } broken[] = {
        {{row(0, 1, 0, {{-1, 10}, {0, 0}}), row(1, 2, 3)}, "invalid chronological increment version history"},
        {{row(0, 1, 0, {{-1, 10}, {1, 2}}), row(1, 2, 3)}, "increment terminal version count differs from current storage"},
        {{row(0, 1, 0)}, "unresolved empty increment route"},
    };
    for (const auto& b : broken) {
        auto decoded = ni::decode_increment_rows(Fv::list(b.rows));
        // Decoding accepts these rows; the contradiction shows up only when an episode is routed
        // through them.
        ASSERT_TRUE(decoded);
        auto got = ni::route_episode(0, *decoded, {0, 1});
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().text(), b.message);
    }
    EXPECT_EQ(ni::decode_increment_rows(Fv::list({row(-2, 6, 1)})).error().text(), "invalid increment episode range");
    // Two rows with the same range decode without error, so a greatest episode may repeat.
    EXPECT_TRUE(ni::decode_increment_rows(Fv::list({row(5, 6, 1), row(5, 6, 1)})));
    // Increments taken over by a later one count no episodes, and their
    // greatest episodes need not rise along the list (as in real documents).
    auto taken_over = ni::decode_increment_rows(Fv::list({row(25, 0, 0, {{2, 0}}), row(24, 0, 0, {{2, 0}}), row(30, 31, 5)}));
    ASSERT_TRUE(taken_over) << taken_over.error().text();
    EXPECT_EQ(ni::route_episode(24, *taken_over, {2}), 2u);
    EXPECT_EQ(ni::decode_increment_rows(Fv::u64(1)).error().text(), "increment rows absent");
}

// An element index schema: tags 12 IdVal, 13 Counter, 14 Id32, 15 History,
// 16 Elem (a 36-byte row), 17 Grave, 18 IdentifierSource, 19 ElemTable with
// the given number of fields (3 to 5).
sr::Registry index_schema(int root_fields) {
    SchemaWriter w;
    // Tags follow the order of declaration, starting at 12, and the refs below use them as plain
    // numbers. Moving or inserting a class would make those refs point at the wrong type.
    auto one_field_class = [&](std::string_view name, std::string_view field, std::uint8_t kind) {
        w.begin_class(name, 0);
        w.field(field, kind);
        w.end_class();
    };
    one_field_class("IdVal", "m_id64", 11);
    one_field_class("Counter", "m_n", 4);
    one_field_class("Id32", "m_id", 4);
    w.begin_class("History", 0);
    w.field("m_originalElementId", 14);
    w.ref(12);
    // Each date is a Counter of four bytes. History is thus 8 + 3 * 4 = 20 bytes, and an Elem row
    // is 8 + 20 + 4 + 4 = 36.
    for (const char* date : {"m_creationDate", "m_lastModificationDate", "m_lastUserModificationDate"}) {
        w.field(date, 14);
        w.ref(13);
    }
    w.end_class();
    w.begin_class("Elem", 0);
    w.field("m_id", 14);
    w.ref(12);
    w.field("m_history", 14);
    w.ref(15);
    w.field("m_OwningElementId", 14);
    w.ref(14);
    w.field("m_partitionId", 14);
    w.ref(14);
    w.end_class();
    one_field_class("Grave", "m_n", 4);
    one_field_class("IdentifierSource", "m_next", 4);
    w.begin_class("ElemTable", 0);
    w.field("m_elemArr", 14, 0x50);
    w.ref(16);
    w.field("m_graveyardRecs", 14, 0x50);
    w.ref(17);
    w.field("m_pSource", 14, 2);
    if (root_fields >= 4) w.field("m_bExpandAllOnLoad", 1);
    if (root_fields >= 5) w.field("m_bLastElementIdOverride", 1);
    w.end_class();
    auto r = sr::parse(w.finish());
    EXPECT_TRUE(r) << r.error().text();
    return *r;
}

// The defaults form a valid row, so a test sets just the fields it is about. An owner of
// 0xFFFFFFFF is read back as -1.
struct IndexRow {
    std::uint64_t id = 7;
    std::uint64_t creation_id = 0x1A2B;
    std::uint32_t created = 0, modified = 1, user_modified = 1;
    std::uint32_t owner = 0xFFFFFFFF;
    std::uint32_t partition = 3;
};

Bytes element_index(const std::vector<IndexRow>& rows, std::uint32_t graves = 1, std::size_t terminator = 4) {
    ByteWriter b;
    b.raw16(19);
    b.raw32(static_cast<std::uint32_t>(rows.size()));
    for (const auto& r : rows) {
        b.raw64(r.id);
        b.raw64(r.creation_id);
        // The order has to match the schema: three dates, then owner, then partition.
        for (std::uint32_t v : {r.created, r.modified, r.user_modified, r.owner, r.partition}) b.raw32(v);
    }
    b.raw32(graves);
    // Records are written for small counts only. A huge count can thus be claimed without building
    // the data, which is enough to test the budget.
    if (graves < 10) for (std::uint32_t g = 0; g < graves; ++g) b.raw32(40 + g);
    b.raw32(0xFFFFFFFF);
    b.raw16(18);
    // This byte is the m_bExpandAllOnLoad flag. The source object's own field, 99, comes after the
    // flag and not next to tag 18, because the object's body follows the fields of the root.
    b.raw_bytes({std::byte{1}});
    b.raw32(99);
    for (std::size_t k = 0; k < terminator; ++k) b.raw_bytes({std::byte{0}});
    return b.bytes();
}

TEST(NativeIndex, ElementIndexRowsAndTrailer) {
    const auto reg = index_schema(4);
    const std::vector<std::string> episodes = {"newer-guid", "00112233-4455-6677-8899-aabbccddeeff"};
    IndexRow second;
    second.id = 9;
    second.created = 1;
    second.owner = 5;
    second.partition = 0xFFFFFFFE;
    auto index = ni::read_element_index(element_index({IndexRow{}, second}), reg, episodes);
    ASSERT_TRUE(index) << index.error().text();
    EXPECT_EQ(index->row_width, 36u);
    const auto& first = index->identities.at(7);
    // Episode counter 0 is the last entry of the list.
    EXPECT_EQ(first.unique_id, "00112233-4455-6677-8899-aabbccddeeff-00001a2b");
    EXPECT_EQ(first.owner_id, -1);
    EXPECT_EQ(first.partition_id, 3);
    // The rows start after the two-byte tag and the four-byte count. A row of 36 bytes gives nine
    // raw words of four bytes.
    EXPECT_EQ(first.row_offset, 6u);
    EXPECT_EQ(first.raw_words.size(), 9u);
    EXPECT_EQ(index->identities.at(9).unique_id, "newer-guid-00001a2b");
    EXPECT_EQ(index->identities.at(9).owner_id, 5);
    EXPECT_EQ(index->identities.at(9).partition_id, -2);
    ASSERT_EQ(index->graveyard.size(), 1u);
    EXPECT_EQ(index->graveyard[0]["m_n"], Fv::u64(40));
    EXPECT_EQ(index->index_source["m_next"], Fv::u64(99));

    IndexRow late;
    late.created = 2;  // the list holds two episodes
    const auto whole = element_index({IndexRow{}});
    // Each refusal differs from a readable table in one respect. Five bytes are less than the six
    // of tag and count. Cutting at 30 leaves 24 of the row's 36 bytes, so the array ends inside
    // its first row.
    const struct {
        const char* what;
        sr::Registry registry;
        Bytes table;
        std::string message;
    } refusals[] = {
        {"root of three fields", index_schema(3), element_index({IndexRow{}}), "unsupported index root schema"},
        {"an id twice", reg, element_index({IndexRow{}, IndexRow{}}), "duplicate current ElementId 7"},
        {"created after the history", reg, element_index({late}), "creation episode outside history for 7"},
        {"graveyard over budget", reg, element_index({IndexRow{}}, 1'000'001), "graveyard count budget"},
        {"eight terminal bytes", reg, element_index({IndexRow{}}, 1, 8), "unsupported index terminator"},
        {"short", reg, Bytes(5), "short project element index"},
        {"rows cut", reg, Bytes(whole.begin(), whole.begin() + 30), "truncated index array"},
    };
    for (const auto& c : refusals) {
        auto got = ni::read_element_index(c.table, c.registry, episodes);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().text(), c.message) << c.what;
    }
    // Five root fields: a second flag byte before the source object.
    auto five = element_index({IndexRow{}});
    // The offset adds tag and count (6), one row (36), grave count and one grave (8), then pointer
    // word, tag and first flag (7). That is 57, right behind the first flag and before the value
    // 99.
    five.insert(five.begin() + 6 + 36 + 8 + 7, std::byte{0});
    EXPECT_TRUE(ni::read_element_index(five, index_schema(5), episodes));
}

Fv increment_table(std::vector<Fv> global, std::vector<Fv> local, std::optional<std::vector<Fv>> permutation) {
    std::vector<std::pair<std::string_view, Fv>> m{{"m_increments", Fv::list(std::move(global))},
                                                   {"m_localIncrements", Fv::list(std::move(local))}};
    // An absent list leaves the member out altogether, which is refused, whereas an empty list is
    // a valid table without permutation.
    if (permutation) m.emplace_back("m_permutation", Fv::list(std::move(*permutation)));
    return Fv::object(std::move(m));
}

Fv permuted(Fv source, std::optional<Fv> target) {
    // The source is wrapped in an object with m_id while the target is a bare value, so the two
    // ends are read differently.
    std::vector<std::pair<std::string_view, Fv>> m{{"first", Fv::object({{"m_id", std::move(source)}})}};
    if (target) m.emplace_back("second", std::move(*target));
    return Fv::object(std::move(m));
}

TEST(NativeIndex, IncrementTableAndPermutation) {
    const Fv stored = row(4, 5, 7, {{-1, 7}});
    // Two increments are fine as long as the permutation is empty; with entries in it there may be
    // just one.
    auto plain = ni::increments_of(increment_table({stored, row(6, 7, 2)}, {stored, row(6, 7, 2)}, std::vector<Fv>{}));
    ASSERT_TRUE(plain) << plain.error().text();
    EXPECT_EQ(plain->size(), 2u);
    // The pairs keep their order in the list and are not sorted. Source ids are accepted both as
    // signed and as unsigned values.
    auto moved = ni::increments_of(
        increment_table({stored}, {stored}, std::vector<Fv>{permuted(Fv::u64(4), Fv::u64(0)), permuted(Fv::i64(1), Fv::u64(2))}));
    ASSERT_TRUE(moved) << moved.error().text();
    EXPECT_EQ(moved->front().permutation, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{4, 0}, {1, 2}}));

    // The stored row covers episodes up to 4, so source 5 is out of range. A history entry for
    // increment 2 counts as a redirect, but the entry for -1 in the accepted row does not. One
    // source may not appear twice, even with different targets.
    const struct {
        const char* what;
        Fv table;
        std::string message;
    } refusals[] = {
        {"local rows differ", increment_table({stored}, {row(4, 5, 6)}, std::vector<Fv>{}),
         "global/local increment routing tables differ"},
        {"no permutation", increment_table({stored}, {stored}, std::nullopt), "increment permutation absent"},
        {"two rows permuted", increment_table({stored, stored}, {stored, stored}, std::vector<Fv>{permuted(Fv::u64(0), Fv::u64(0))}),
         "multi-increment permutation routing is unsupported"},
        {"a redirect", increment_table({row(4, 5, 7, {{2, 7}})}, {row(4, 5, 7, {{2, 7}})}, std::vector<Fv>{permuted(Fv::u64(0), Fv::u64(0))}),
         "permuted increment must be stored without redirects"},
        {"nothing stored", increment_table({row(4, 5, 0)}, {row(4, 5, 0)}, std::vector<Fv>{permuted(Fv::u64(0), Fv::u64(0))}),
         "permuted increment must be stored without redirects"},
        {"source not a number", increment_table({stored}, {stored}, std::vector<Fv>{permuted(Fv::str("x"), Fv::u64(0))}),
         "permutation source episode absent"},
        {"no target", increment_table({stored}, {stored}, std::vector<Fv>{permuted(Fv::u64(0), std::nullopt)}),
         "permutation target episode absent"},
        {"beyond the greatest episode", increment_table({stored}, {stored}, std::vector<Fv>{permuted(Fv::u64(5), Fv::u64(0))}),
         "permutation endpoint outside sole increment episode range"},
        {"a source twice",
         increment_table({stored}, {stored}, std::vector<Fv>{permuted(Fv::u64(1), Fv::u64(0)), permuted(Fv::u64(1), Fv::u64(2))}),
         "duplicate permutation source episode"},
    };
    for (const auto& c : refusals) {
        auto got = ni::increments_of(c.table);
        ASSERT_FALSE(got) << c.what;
        EXPECT_EQ(got.error().text(), c.message) << c.what;
    }
}

TEST(NativeIndex, CurrentCopyRule) {
    namespace nd = rvt::research::native_document;
    // The first argument is the partition the routing chose, then come the partitions that hold a
    // copy and those that are unread. The routed partition wins if it holds a copy, otherwise the
    // higher of 3 and 5 is taken. With no copies at all the routed partition stands.
    EXPECT_EQ(nd::current_copy(7, {3, 7}, {}), 7u);
    EXPECT_EQ(nd::current_copy(7, {3, 5}, {}), 5u);
    EXPECT_EQ(nd::current_copy(7, {3, 5}, {9}), std::nullopt);  // a newer copy may be unread
    EXPECT_EQ(nd::current_copy(7, {3, 7}, {7}), std::nullopt);  // the routed partition is unread
    EXPECT_EQ(nd::current_copy(7, {}, {}), 7u);
}

}  // namespace

namespace {

TEST(NativeMetadata, DefaultGlobalIdsFromUniqueIds) {
    namespace nm = rvt::research::native_metadata;
    // The suffix is combined by exclusive or with the end of the GUID. For 0000002a the last byte
    // changes from 0xEF to 0xC5, since 0xEF xor 0x2A is 0xC5.
    const std::array<std::uint8_t, 16> mixed = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xC5};
    // A sixteen-digit suffix reaches the last eight bytes. With all bits set it inverts them, so
    // 01 becomes FE and EF becomes 10.
    const std::array<std::uint8_t, 16> inverted = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    const auto expected = support::ifc_guid::compress_ifc_guid(mixed);
    EXPECT_EQ(nm::derive_default_ifc_guid("01234567-89ab-cdef-0123-456789abcdef-0000002a"), expected);
    EXPECT_EQ(nm::derive_default_ifc_guid("01234567-89AB-CDEF-0123-456789ABCDEF-000000000000002a"), expected);
    EXPECT_EQ(nm::derive_default_ifc_guid("01234567-89ab-cdef-0123-456789abcdef-ffffffffffffffff"),
              support::ifc_guid::compress_ifc_guid(inverted));
    // A suffix must have 8 or 16 hex digits, so 7 and 17 are refused. A bare GUID still contains
    // hyphens and fails on its GUID part, while a text without a hyphen has no suffix at all. In
    // the last case a two-byte character keeps the GUID part at 36 bytes, yet it is not reported
    // as bad digits.
    const struct {
        std::string_view unique_id;
        std::string message;
    } refusals[] = {
        {"01234567-89ab-cdef-0123-456789abcdef", "invalid UniqueId episode GUID"},
        {"0123456789", "native UniqueId suffix absent"},
        {"01234567_89ab-cdef-0123-456789abcdef-0000002a", "invalid UniqueId GUID separator"},
        {"01234567-89ab-cdef-0123-456789abcdeg-0000002a", "invalid UniqueId GUID digits"},
        {"01234567-89ab-cdef-0123-45678-abcdef-0000002a", "invalid UniqueId GUID digits"},
        {"01234567-89ab-cdef-0123-456789abcdef-000002a", "invalid UniqueId identifier suffix"},
        {"01234567-89ab-cdef-0123-456789abcdef-0000000000000002a", "invalid UniqueId identifier suffix"},
        {"01234567-89ab-cdef-0123-456789abcdef-0000002g", "invalid UniqueId identifier suffix"},
        {"01234567-89ab-cdef-0123-456789abcd\xc3\xa9-0000002a", "invalid UniqueId episode GUID"},
    };
    for (const auto& r : refusals) {
        auto got = nm::derive_default_ifc_guid(r.unique_id);
        ASSERT_FALSE(got) << r.unique_id;
        EXPECT_EQ(got.error().text(), r.message) << r.unique_id;
    }
}

}  // namespace
