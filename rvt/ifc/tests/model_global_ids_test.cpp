// The GlobalIds the Revit file decides: the episode GUID, the derivations by
// release, stored values, element, type and type-object GlobalIds.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "rvt/ifc/model_global_ids.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/hash.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt::ifc;
namespace gids = rvt::research::revit_global_ids;
using entities::Element;
using entities::IfcEntity;

const std::array<std::uint8_t, 16> kEpisode = {0x54, 0x3a, 0xdb, 0x51, 0x19, 0xe7, 0x48, 0x42,
                                               0x84, 0xc8, 0xb4, 0x38, 0x9f, 0xf5, 0x0a, 0x5a};

// Writes the same GUID five times back to back, from byte 22 up to byte 101. 102 bytes is
// therefore the shortest history that holds all copies whole; the bound on at + k lets shorter
// ones be built with the last copy cut off.
std::vector<std::byte> history(std::size_t size = 110) {
    std::vector<std::byte> h(size, std::byte{0});
    for (const std::size_t at : {22u, 38u, 54u, 70u, 86u})
        for (std::size_t k = 0; k < 16 && at + k < size; ++k) h[at + k] = std::byte{kEpisode[k]};
    return h;
}

Element product(std::string cls, std::string tag, bool hosted = false) {
    Element e;
    e.class_name = std::move(cls);
    e.tag = std::move(tag);
    if (hosted) e.host = 0;
    return e;
}

TEST(GlobalIds, EpisodeGuidChecks) {
    // Byte 90 lies in the copy at 86 and byte 75 in the copy at 70. Damage to the first must
    // reject the history, while damage to the second must not.
    auto at86 = history();
    at86[90] = std::byte{0};
    auto at70 = history();
    at70[75] = std::byte{1};
    // The pairs probe both edges: 102 bytes pass and 101 fail, releases 2017 and 2027 pass while
    // 2016 and 2028 fail. A history with an unknown release gives no GUID even when its bytes are
    // sound.
    const struct {
        std::vector<std::byte> bytes;
        std::optional<std::uint32_t> release;
        bool valid;
    } cases[] = {
        {history(), 2020, true},       {history(), 2027, true},  {history(102), 2017, true}, {history(101), 2020, false},
        {at86, 2020, false},           {at70, 2020, true},       {history(), 2016, false},   {history(), 2028, false},
        {history(), std::nullopt, false}, {std::vector<std::byte>(110), 2020, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto g = episode_guid(cases[i].bytes, cases[i].release);
        EXPECT_EQ(g.has_value(), cases[i].valid) << i;
        if (g) {
            EXPECT_EQ(*g, kEpisode);
        }
    }
}

TEST(GlobalIds, RevitDerivationAndTheTwoWayCompression) {
    std::array<std::uint8_t, 16> guid{};
    for (std::uint8_t k = 0; k < 16; ++k) guid[k] = k;
    // The first three GUID fields (4, 2 and 2 bytes) are byte-swapped and the last eight bytes
    // keep their order. The id is then XORed into the last four bytes, highest byte first, so
    // 0x01020304 changes byte 12 by 1 and byte 15 by 4.
    const std::array<std::uint8_t, 16> value = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12 ^ 1, 13 ^ 2, 14 ^ 3, 15 ^ 4};
    EXPECT_EQ(gids::revit_ifc_global_id(guid, 0x01020304u), gids::compress_ifc_guid(value));
    EXPECT_EQ(gids::expand_ifc_guid(gids::compress_ifc_guid(value)), value);
    // A compressed GUID has 22 characters of 6 bits, which is 132 bits for 128. The leading
    // character thus carries only 2 bits and may not exceed 3, so a leading 4 is refused. The
    // others fail by their length or by the '-', which the alphabet lacks.
    for (const std::string bad : {"", "3zzzzzzzzzzzzzzzzzzzz", "4zzzzzzzzzzzzzzzzzzzzz", "0zzzzzzzzzzzzzzzzzzzz-"})
        EXPECT_FALSE(gids::expand_ifc_guid(bad)) << bad;
}

TEST(GlobalIds, ProjectSiteBuildingAndStoreysByRelease) {
    GlobalIdSources s;
    s.episode = kEpisode;
    // Two levels share the name Twin. The storey at 6 agrees with one of them in elevation too,
    // yet gets no GlobalId, because the name is not unique.
    s.levels = {{"Level 1", 0, 311, true}, {"Level 2", 3, 9946, true}, {"Twin", 6, 20, true}, {"Twin", 9, 21, true}};
    s.element_table = {{311, "table-311"}, {9946, "table-9946"}};
    const std::vector<Storey> storeys = {{"Level 1", 0}, {"Twin", 6}, {"Level 2", 3}, {"Nowhere", 1}};

    // For 2020 the storeys are derived from the episode and the level id; the element table's
    // values for 311 and 9946 must not show up.
    s.release = 2020;
    auto ids = global_ids_from_sources(s, {}, storeys, {});
    // The casts wrap the negative ids to 0xFFFFFFF0 for the project, 0xFFFFFFF2 for the site and
    // 0xFFFFFFF1 for the building, so the three results differ only in their lowest two bits.
    EXPECT_EQ(ids.project, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-16)));
    EXPECT_EQ(ids.site, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-14)));
    EXPECT_EQ(ids.building, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-15)));
    // Keys are positions in the storey list, not level ids: Level 2 is third there, hence key 2.
    // Twin and Nowhere leave no entry.
    EXPECT_EQ(ids.storeys, (std::map<std::size_t, std::string>{{0, gids::revit_ifc_global_id(kEpisode, 311)},
                                                                {2, gids::revit_ifc_global_id(kEpisode, 9946)}}));
    EXPECT_EQ(ids.release_year, 2020u);

    // Later releases derive no storeys; they take the element table's value.
    s.release = 2024;
    s.stored.project = "stored-project";
    // Level 9946 now has both a table value and a stored one; the stored one has to win.
    s.stored.by_element[9946] = "stored-level";
    ids = global_ids_from_sources(s, {}, storeys, {});
    EXPECT_EQ(ids.project, "stored-project");
    EXPECT_EQ(ids.site, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-14)));
    EXPECT_EQ(ids.storeys, (std::map<std::size_t, std::string>{{0, "table-311"}, {2, "stored-level"}}));

    // No episode: nothing derived.
    s.episode.reset();
    // Stored values are cleared along with the episode, otherwise the project would still come
    // from there.
    s.stored = {};
    ids = global_ids_from_sources(s, {}, storeys, {});
    EXPECT_FALSE(ids.project || ids.site || ids.building);
}

TEST(GlobalIds, ElementsTypesAndTypeObjects) {
    const std::string g_symbol = "0abcdefghijklmnopqrstu";
    const std::string g_own = "1ABCDEFGHIJKLMNOPQRSTU";
    GlobalIdSources s;
    s.element_table = {{10, "g10"}, {11, "g11"}, {500, g_symbol}, {600, "g600"}, {40, g_own}};
    // Positions matter, as element GlobalIds are keyed by them. The tags +10 and -11 get no
    // GlobalId although the table knows 10 and 11, and tags such as 20 are simply not in the
    // table.
    const std::vector<IfcEntity> entities = {
        {entities::ProjectInformation{}},    {product("IFCWALL", "10")},       {product("IFCWALL", "+10")},
        {product("IFCDOOR", "20", true)},    {product("IFCDOOR", "21", true)}, {product("IFCWINDOW", "22")},
        {product("IFCFURNISHINGELEMENT", "30")}, {product("IFCFURNISHINGELEMENT", "31")}, {product("IFCWALL", "40")},
        {product("IFCWALL", "-11")},
    };
    TypedSideTables t;
    // Type 700 has no table entry and so yields no stored type. For 40 the all-ones symbol id
    // stands for no symbol, and 41 belongs to no product in the list.
    t.type_ids = {{10, 600}, {30, 500}, {31, 600}, {99, 700}};
    t.symbol_ids = {{20, 500}, {21, 500}, {22, 500}, {30, 500}, {31, 500}, {40, 0xFFFFFFFFu}, {41, 404}};
    t.facing_flips = {{20, true}};

    for (const std::uint32_t release : {2025u, 2024u}) {
        SCOPED_TRACE(release);
        s.release = release;
        const auto ids = global_ids_from_sources(s, entities, {}, t);
        EXPECT_EQ(ids.elements, (std::map<entities::EntityIndex, std::string>{{1, "g10"}, {8, g_own}}));
        EXPECT_EQ(ids.stored_types, (std::map<std::uint32_t, std::string>{{500, g_symbol}, {600, "g600"}}));
        // The text that is hashed depends on the release: 2025 appends the assembly part and 2024
        // does not, so the same product gets different type GlobalIds.
        const std::string suffix = release == 2025 ? " InAssembly: False" : "";
        // Occurrence 40 has no usable symbol, so its type GlobalId comes from its own one with a
        // single bit flipped. Counting bits from the end, byte 10 holds bits 40 to 47, and 0x08
        // picks bit 43.
        auto own = gids::expand_ifc_guid(g_own);
        ASSERT_TRUE(own);
        (*own)[10] ^= 0x08;  // bit 43
        // Door 21 is absent because it is hosted and has no recorded flip, while the unhosted
        // window 22 counts as not flipped. Occurrence 30 has equal type and symbol ids and needs
        // no entry; 31 has type 600 but symbol 500 and takes the symbol's GlobalId.
        EXPECT_EQ(ids.type_by_occurrence,
                  (std::map<std::uint32_t, std::string>{
                      {20, gids::hashed_global_id(g_symbol + "Sub-element:Flipped: True" + suffix)},
                      {22, gids::hashed_global_id(g_symbol + "Sub-element:Flipped: False" + suffix)},
                      {31, g_symbol},
                      {40, gids::compress_ifc_guid(*own)},
                  }));
    }

    // Without the element table only the project-level sources count.
    s.element_table.clear();
    s.stored.site = "stored-site";
    const auto ids = global_ids_from_sources(s, entities, {}, t);
    EXPECT_TRUE(ids.elements.empty() && ids.stored_types.empty() && ids.type_by_occurrence.empty());
    EXPECT_EQ(ids.site, "stored-site");
}

TEST(GlobalIds, SeedIsTheDocumentGuidOrTheContentDigest) {
    GlobalIdSources s;
    s.content_seed = "sha256:00";
    EXPECT_EQ(global_ids_from_sources(s, {}, {}, {}).seed, "sha256:00");
    // The content digest is still set here, so this also checks that the document GUID takes
    // precedence.
    s.document_guid = "6a3d2f80-0000-4000-8000-000000000001";
    EXPECT_EQ(global_ids_from_sources(s, {}, {}, {}).seed, s.document_guid);
}

// A history that is there but does not inflate is noted as damage, as the
// element GlobalIds derived through it are lost; a sound or absent one is not.
TEST(GlobalIds, AHistoryThatDoesNotInflateIsDamage) {
    using rvt_test::Bytes;
    const Bytes sound = rvt_test::gzip_member(rvt_test::filler(3000, 1));
    Bytes corrupt = sound;
    // Byte 12 lies behind the fixed ten bytes of a gzip header, so the member still starts like
    // gzip and fails only further in.
    corrupt[12] ^= std::byte{0xFF};
    const struct {
        const char* name;
        std::optional<Bytes> history;
        bool inflates, noted;
    } cases[] = {
        {"sound", sound, true, false},
        {"absent", std::nullopt, false, false},
        {"corrupt", corrupt, false, true},
        {"zeroed", Bytes(3000, std::byte{0}), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cfb_test::StreamSpec> streams = {{"BasicFileInfo", rvt_test::text_bytes("x")}};
        // An absent history means no stream at all, which differs from a stream that cannot be
        // inflated: both give no bytes, but only the latter is noted.
        if (c.history) streams.push_back({"Global/History", *c.history});
        auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), {});
        ASSERT_TRUE(f);
        EXPECT_EQ(gids::inflate_history(*f).has_value(), c.inflates);
        // Checked after the inflate call so that a note made by that read is included. The
        // assertion on the size also guards the index 0 below.
        ASSERT_EQ(f->unread_streams().size(), c.noted ? 1u : 0u);
        if (c.noted) {
            EXPECT_EQ(f->unread_streams()[0].stream, "Global/History");
            EXPECT_TRUE(f->unread_streams()[0].damaged());
        }
    }
}

// The corpus files without a document GUID: each gets a seed of its own,
// from what its partitions decode to rather than from the file's bytes.
TEST(GlobalIds, FilesWithoutADocumentGuidGetSeedsOfTheirOwn) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::set<std::string> seeds;
    std::size_t without = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rvt")) {
        SCOPED_TRACE(entry.path().filename().string());
        auto f = rvt::RevitFile::open_with_limits(entry.path(), {});
        ASSERT_TRUE(f) << f.error().text();
        const auto s = read_global_id_sources(*f);
        // The two seeds exclude each other: a file with a document GUID must carry no content
        // seed.
        if (s.document_guid) {
            EXPECT_FALSE(s.content_seed);
            continue;
        }
        ++without;
        ASSERT_TRUE(s.content_seed);
        seeds.insert(*s.content_seed);
        // A seed equal to the digest of the container would change with any byte of the file, even
        // where the decoded content stays the same.
        EXPECT_NE(*s.content_seed, "sha256:" + support::hash::to_hex(support::hash::sha256(f->container().bytes())));
    }
    // Without a lower bound the test would also pass on a corpus where no file lacks the GUID. The
    // set size then shows that no two seeds coincide.
    EXPECT_GE(without, 4u);
    EXPECT_EQ(seeds.size(), without);
}

}  // namespace

namespace {

// Appends an integer lowest byte first, whatever the byte order of the machine. Negative values
// keep their two's complement bytes.
template <typename T>
void put(std::vector<std::byte>& b, T v) {
    for (std::size_t k = 0; k < sizeof(T); ++k) b.push_back(std::byte((static_cast<std::uint64_t>(v) >> (8 * k)) & 0xFF));
}

// A history of episodes e0 (oldest) .. en-1, stored newest first.
std::vector<std::byte> episodes_history(std::uint32_t n, std::uint32_t k = 2, std::optional<std::uint32_t> again = {}) {
    // The fixed part is 106 bytes, with the episode count n at 14 and k at 102. Then follow k zero
    // words, n once more, and one 17-byte entry per episode: the GUID and a zero byte.
    std::vector<std::byte> h(106, std::byte{0});
    for (int i = 0; i < 4; ++i) h[14 + i] = std::byte((n >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) h[102 + i] = std::byte((k >> (8 * i)) & 0xFF);
    for (std::uint32_t i = 0; i < k; ++i) put<std::uint32_t>(h, 0);
    put<std::uint32_t>(h, again.value_or(n));
    for (std::uint32_t entry = 0; entry < n; ++entry) {
        // With n = 2 the first entry is episode 1, whose bytes start at 0x10, and the second is
        // episode 0. The pattern must stay equal to the one in episode_bytes.
        for (std::uint8_t g = 0; g < 16; ++g) h.push_back(std::byte(static_cast<std::uint8_t>(0x10 * (n - 1 - entry) + g)));
        h.push_back(std::byte{0});
    }
    return h;
}

std::vector<std::byte> record28(std::uint32_t first, std::uint32_t second, std::uint32_t episode) {
    std::vector<std::byte> r;
    put<std::uint32_t>(r, first);
    put<std::uint32_t>(r, second);
    put<std::uint32_t>(r, episode);
    // Resizing fills the 16 bytes behind the three words with zeros.
    r.resize(28);
    return r;
}

std::array<std::uint8_t, 16> episode_bytes(std::uint8_t e) {
    std::array<std::uint8_t, 16> g{};
    for (std::uint8_t k = 0; k < 16; ++k) g[k] = static_cast<std::uint8_t>(0x10 * e + k);
    return g;
}

TEST(GlobalIds, ElementTableThroughTheHistoryEpisodes) {
    // Record 102 names episode 2 of only two and is dropped, and the one-byte record is skipped.
    // Id 7 has no record of its own and takes the GlobalId of 103, which refers to it; 100 is
    // referred to by 101 but keeps the one from its own record.
    const std::vector<std::vector<std::byte>> records = {record28(100, 0, 0), record28(101, 100, 1), record28(102, 7, 2),
                                                         record28(103, 7, 1), {std::byte{1}}};
    const auto ids = gids::element_global_ids_from(records, episodes_history(2));
    EXPECT_EQ(ids, (std::map<std::uint32_t, std::string>{{100, gids::revit_ifc_global_id(episode_bytes(0), 100)},
                                                          {101, gids::revit_ifc_global_id(episode_bytes(1), 101)},
                                                          {103, gids::revit_ifc_global_id(episode_bytes(1), 103)},
                                                          {7, gids::revit_ifc_global_id(episode_bytes(1), 103)}}));
    EXPECT_TRUE(gids::element_global_ids_from(records, episodes_history(2, 2, 3)).empty());  // N stated twice, unequal
    // One byte short of the 106-byte fixed part.
    EXPECT_TRUE(gids::element_global_ids_from(records, std::vector<std::byte>(105)).empty());
    EXPECT_TRUE(gids::element_global_ids_from(std::vector<std::vector<std::byte>>{std::vector<std::byte>(12)},
                                              episodes_history(2))
                    .empty());
}

// The length word is fixed at 22, so the text passed in must have 22 characters. Each is widened
// to 16 bits.
std::vector<std::byte> stored_text(std::int32_t parameter, std::string_view text) {
    std::vector<std::byte> b;
    put<std::uint32_t>(b, static_cast<std::uint32_t>(parameter));
    put<std::uint32_t>(b, 22);
    for (const char c : text) put<std::uint16_t>(b, static_cast<std::uint8_t>(c));
    return b;
}

TEST(GlobalIds, StoredParameterValues) {
    const std::string g1 = "2MayaW1Gv4Gviu994fLNRG", g2 = "0abcdefghijklmnopqrstu";
    // A level's IFC GUID with its id 5 bytes before the text's needle and
    // again 58 bytes before that.
    auto level = [&](std::uint32_t id, std::size_t gap, std::string_view text) {
        std::vector<std::byte> b(8, std::byte{0x77});
        put<std::uint32_t>(b, id);
        b.resize(b.size() + gap, std::byte{0x77});
        put<std::uint32_t>(b, id);
        b.push_back(std::byte{0x77});
        const auto t = stored_text(-1019000, text);
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    // A gap of 54 plus the 4 bytes of the id itself gives the 58 bytes between the two copies. The
    // gap of 600 breaks that distance, so 312 gets nothing, and 313 is dropped because its two
    // records disagree.
    const auto p1 = level(311, 54, g1);
    const auto far = level(312, 600, g1);
    const auto twice_a = level(313, 54, g1);
    const auto twice_b = level(313, 54, g2);
    const auto project = stored_text(-1019002, g2);
    const auto bad = stored_text(-1019003, "4abcdefghijklmnopqrstu");
    // The spans only refer to the vectors above, which must therefore outlive the call.
    const std::vector<std::span<const std::byte>> parts = {p1, far, twice_a, twice_b, project, bad};
    const auto s = gids::stored_global_ids_in(parts, {311, 312, 313});
    EXPECT_EQ(s.by_element, (std::map<std::uint32_t, std::string>{{311, g1}}));
    EXPECT_EQ(s.project, g2);
    EXPECT_FALSE(s.building || s.site);

    // Under the bare marker: one triple G, G xor 2, G xor 1.
    auto number = *gids::expand_ifc_guid(g2);
    auto flipped = [&](std::uint8_t bits) {
        auto v = number;
        v[15] ^= bits;
        return gids::compress_ifc_guid(v);
    };
    // The texts stand in the order G, G xor 1, G xor 2. Only G has partners at both distances:
    // starting from G xor 1, the partner at distance 2 would be G xor 3, which is not there. Roles
    // thus follow from the values and not from the order.
    const auto m0 = stored_text(-1, g2), m1 = stored_text(-1, flipped(1)), m2 = stored_text(-1, flipped(2));
    const std::vector<std::span<const std::byte>> marked = {m0, m1, m2};
    const auto t = gids::stored_global_ids_in(marked, {});
    EXPECT_EQ(t.project, g2);
    EXPECT_EQ(t.site, flipped(2));
    EXPECT_EQ(t.building, flipped(1));
}

}  // namespace
