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
    // IdVal must come first, because the reference word after m_id names it by tag 12. Flags of 2
    // mark m_hidden as the field that takes no room in a row.
    SchemaWriter w;
    w.begin_class("IdVal", 0);
    w.field("m_id64", 11);
    w.end_class();
    w.begin_class("Row", 0);
    w.field("m_id", 14);
    w.ref(12);
    w.field("m_hidden", 4, 0, -1, 2);
    w.field("m_guid", 9);
    w.field("m_n", 4);
    w.end_class();
    auto r = sr::parse(w.finish());
    EXPECT_TRUE(r) << r.error().text();
    return *r;
}

TEST(NativeIndex, FixedLayoutAndLeafValues) {
    const auto reg = row_schema();
    std::vector<ni::Leaf> leaves;
    std::uint64_t offset = 0, steps = 0;
    // The visit appends leaves and advances `offset` as it goes. The embedded id takes bytes 0 to
    // 8, the GUID 8 to 24 and m_n 24 to 28, so the final offset is also the row size.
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
    // The prefix must match exactly one leaf path; "m_id." finds m_id.m_id64. The result pairs the
    // value with its width in bytes, and the empty slot receives the index of the matched leaf.
    auto id = ni::leaf_value(row.bytes(), leaves, slot, "m_id.");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->first, 0x1A2Bu);
    EXPECT_EQ(id->second, 8);
    EXPECT_EQ(slot, 0u);
    std::optional<std::size_t> n_slot;
    // The bytes come back unsigned and are not sign-extended, although the graph decoder reads the
    // same field kind as a signed number.
    EXPECT_EQ(ni::leaf_value(row.bytes(), leaves, n_slot, "m_n")->first, 0xFFFFFFFFu);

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
    // "m_" matches all three leaves and "m_none." none, and both get the same text. The GUID leaf
    // is 16 bytes wide, too wide for an identity, and m_n ends at 28, one byte past the shortened
    // row. Each case starts with a fresh slot so that an earlier match cannot carry over.
    for (const auto& f : failures) {
        std::optional<std::size_t> s;
        auto got = ni::leaf_value(std::span(row.bytes()).first(f.row_bytes), leaves, s, f.prefix);
        ASSERT_FALSE(got) << f.prefix;
        EXPECT_EQ(got.error().text(), f.message) << f.prefix;
    }
    // Only fixed fields lay out.
    std::vector<ni::Leaf> none;
    // Both counters are passed by reference and still hold the totals of the first visit, so they
    // are reset before the next.
    offset = steps = 0;
    auto absent = ni::fixed_layout::visit(reg, 40, "", offset, none, 0, steps);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().text(), "index layout class absent");
}

// Wraps sixteen consecutive byte values in the nesting that an episode record has. The cast keeps
// each value within a byte, so a start near 255 wraps to 0.
Fv guid_of(std::uint8_t first) {
    std::vector<Fv> bytes;
    for (int i = 0; i < 16; ++i) bytes.push_back(Fv::u64(static_cast<std::uint8_t>(first + i)));
    return Fv::object({{"m_eGUID", Fv::object({{"m_guid", Fv::object({{"m_guid", Fv::object({{"guid_bytes", Fv::list(bytes)}})}})}})}});
}

TEST(NativeIndex, EpisodeGuids) {
    auto g = ni::episode_guid(guid_of(0));
    ASSERT_TRUE(g) << g.error().text();
    // The first three groups are stored little-endian, so bytes 00 01 02 03 print as 03020100. The
    // last eight bytes keep their order.
    EXPECT_EQ(*g, "03020100-0504-0706-0809-0a0b0c0d0e0f");
    auto shape = ni::episode_guid(Fv::object({{"m_eGUID", Fv::u64(1)}}));
    ASSERT_FALSE(shape);
    EXPECT_EQ(shape.error().text(), "unsupported Episode GUID shape");
    // The nesting is right here, so the shape check passes, but the list holds a single entry of
    // 256 instead of sixteen bytes.
    auto big = Fv::object({{"m_eGUID", Fv::object({{"m_guid", Fv::object({{"m_guid", Fv::object({{"guid_bytes",
                                                                                                Fv::list({Fv::u64(256)})}})}})}})}});
    EXPECT_EQ(ni::episode_guid(big).error().text(), "invalid Episode GUID width");
}

// Builds one increment row. `stored` is the element count the increment holds now, and each
// version pairs the increment that caused it with the count left after it. In the rows that count
// episodes, total is one more than greatest, as episodes start at 0.
Fv row(std::int64_t greatest, std::uint64_t total, std::uint64_t stored,
       std::vector<std::pair<std::int64_t, std::uint64_t>> versions = {}) {
    std::vector<Fv> vs;
    // Negative causes are signed values and the others unsigned, so the decoder has to accept both
    // number forms in one list.
    for (auto [c, n] : versions)
        vs.push_back(Fv::object({{"m_causedByIncrementNumber", c < 0 ? Fv::i64(c) : Fv::u64(static_cast<std::uint64_t>(c))},
                                 {"m_totalElements", Fv::u64(n)}}));
    return Fv::object({{"m_greatest", Fv::object({{"m_id", Fv::i64(greatest)}})},
                       {"m_incrementVersions", Fv::list(std::move(vs))},
                       {"m_totalElements", Fv::u64(stored)},
                       {"m_totalEpisodes", Fv::u64(total)}});
}

TEST(NativeIndex, IncrementRowsAndRouting) {
    // Increments are numbered by their position in the list. Rows 0 and 1 store nothing, and their
    // last version, {2, 0}, names increment 2, which stores 7 elements. Row 3 stores 4 and its
    // only version agrees with that.
    auto rows = ni::decode_increment_rows(Fv::list({row(2, 3, 0, {{-1, 10}, {2, 0}}), row(4, 5, 0, {{-1, 5}, {2, 0}}),
                                                    row(4, 5, 7), row(6, 7, 4, {{-1, 4}})}));
    ASSERT_TRUE(rows) << rows.error().text();
    ASSERT_EQ(rows->size(), 4u);
    EXPECT_EQ((*rows)[0].redirects, (std::vector<std::pair<std::int64_t, std::uint64_t>>{{-1, 10}, {2, 0}}));

    const std::set<std::uint32_t> all = {0, 1, 2, 3};
    EXPECT_EQ(ni::route_episode(0, *rows, all), 2u);  // taken over by increment 2
    EXPECT_EQ(ni::route_episode(4, *rows, all), 2u);  // the second row hands on to 2 too
    EXPECT_EQ(ni::route_episode(6, *rows, all), 3u);  // stores its own elements
    const struct {
        std::uint32_t episode;
        std::set<std::uint32_t> present;
        std::string message;
    } refusals[] = {
        {7, all, "modification episode outside increment ranges"},
        {0, {}, "active physical increment absent"},
        {6, {0, 1, 2}, "active physical increment absent"},
    };
    // Episode 7 lies above the greatest one, 6. Episodes 0 and 6 do route, to increments 2 and 3,
    // but those are not in the present set, so the route is refused instead of naming a partition
    // that cannot be read.
    for (const auto& r : refusals) {
        auto got = ni::route_episode(r.episode, *rows, r.present);
        ASSERT_FALSE(got) << r.episode;
        EXPECT_EQ(got.error().text(), r.message);
    }
    // Broken histories.
    const struct {
        std::vector<Fv> rows;
        std::string message;
    } broken[] = {
        {{row(0, 1, 0, {{-1, 10}, {0, 0}}), row(1, 2, 3)}, "invalid chronological increment version history"},
        {{row(0, 1, 0, {{-1, 10}, {1, 2}}), row(1, 2, 3)}, "increment terminal version count differs from current storage"},
        {{row(0, 1, 0)}, "unresolved empty increment route"},
    };
    // These rows decode, and the fault shows only when an episode is routed. The first names
    // itself as its successor, the second ends with a version count of 2 while it stores 0, and
    // the third stores nothing and names no successor.
    for (const auto& b : broken) {
        auto decoded = ni::decode_increment_rows(Fv::list(b.rows));
        ASSERT_TRUE(decoded);
        auto got = ni::route_episode(0, *decoded, {0, 1});
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().text(), b.message);
    }
    // A greatest episode of -2 is refused while decoding, before any routing, whereas two rows
    // with the same greatest episode are accepted.
    EXPECT_EQ(ni::decode_increment_rows(Fv::list({row(-2, 6, 1)})).error().text(), "invalid increment episode range");
    EXPECT_TRUE(ni::decode_increment_rows(Fv::list({row(5, 6, 1), row(5, 6, 1)})));
    // Increments taken over by a later one count no episodes, and their
    // greatest episodes need not rise along the list (as in real documents).
    auto taken_over = ni::decode_increment_rows(Fv::list({row(25, 0, 0, {{2, 0}}), row(24, 0, 0, {{2, 0}}), row(30, 31, 5)}));
    ASSERT_TRUE(taken_over) << taken_over.error().text();
    EXPECT_EQ(ni::route_episode(24, *taken_over, {2}), 2u);
    EXPECT_EQ(ni::decode_increment_rows(Fv::u64(1)).error().text(), "increment rows absent");
}

// The arguments are the routed partition, the partitions where a copy was found and those that
// could not be read. The routed one wins if it holds a copy; otherwise 5, the higher of 3 and 5,
// is taken. With no copies and nothing unread the routed number is returned unchanged.
TEST(NativeIndex, CurrentCopyRule) {
    namespace nd = rvt::research::native_document;
    EXPECT_EQ(nd::current_copy(7, {3, 7}, {}), 7u);
    EXPECT_EQ(nd::current_copy(7, {3, 5}, {}), 5u);
    EXPECT_EQ(nd::current_copy(7, {3, 5}, {9}), std::nullopt);  // a newer copy may be unread
    EXPECT_EQ(nd::current_copy(7, {3, 7}, {7}), std::nullopt);  // the routed partition is unread
    EXPECT_EQ(nd::current_copy(7, {}, {}), 7u);
}

}  // namespace

namespace {

// The identifier suffix is XORed into the end of the episode GUID before compression. With 2a the
// last byte EF becomes C5, as in `mixed`. Sixteen f digits flip the last eight bytes, so 01
// becomes FE and EF becomes 10, as in `inverted`, and the first eight stay. Letter case and
// leading zeros in the suffix make no difference.
TEST(NativeMetadata, DefaultGlobalIdsFromUniqueIds) {
    namespace nm = rvt::research::native_metadata;
    const std::array<std::uint8_t, 16> mixed = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xC5};
    const std::array<std::uint8_t, 16> inverted = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                   0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    const auto expected = support::ifc_guid::compress_ifc_guid(mixed);
    EXPECT_EQ(nm::derive_default_ifc_guid("01234567-89ab-cdef-0123-456789abcdef-0000002a"), expected);
    EXPECT_EQ(nm::derive_default_ifc_guid("01234567-89AB-CDEF-0123-456789ABCDEF-000000000000002a"), expected);
    EXPECT_EQ(nm::derive_default_ifc_guid("01234567-89ab-cdef-0123-456789abcdef-ffffffffffffffff"),
              support::ifc_guid::compress_ifc_guid(inverted));
    // The suffix is what follows the last hyphen. A bare GUID therefore loses its final group and
    // fails as a GUID, while text without a hyphen has no suffix at all. Suffixes of 7 and 17
    // digits are refused; 8 and 16 are the lengths accepted above. In the last case two bytes form
    // one UTF-8 character, which gives the error for the GUID as a whole and not the one for its
    // digits.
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
