// The GlobalIds the Revit file decides: the episode GUID, the derivations by
// release, stored values, element, type and type-object GlobalIds.

#include <gtest/gtest.h>

#include "rvt/ifc/model_global_ids.hpp"

namespace {

using namespace rvt::ifc;
namespace gids = rvt::research::revit_global_ids;
using entities::Element;
using entities::IfcEntity;

const std::array<std::uint8_t, 16> kEpisode = {0x54, 0x3a, 0xdb, 0x51, 0x19, 0xe7, 0x48, 0x42,
                                               0x84, 0xc8, 0xb4, 0x38, 0x9f, 0xf5, 0x0a, 0x5a};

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
    auto at86 = history();
    at86[90] = std::byte{0};
    auto at70 = history();
    at70[75] = std::byte{1};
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
    const std::array<std::uint8_t, 16> value = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12 ^ 1, 13 ^ 2, 14 ^ 3, 15 ^ 4};
    EXPECT_EQ(gids::revit_ifc_global_id(guid, 0x01020304u), gids::compress_ifc_guid(value));
    EXPECT_EQ(gids::expand_ifc_guid(gids::compress_ifc_guid(value)), value);
    for (const std::string bad : {"", "3zzzzzzzzzzzzzzzzzzzz", "4zzzzzzzzzzzzzzzzzzzzz", "0zzzzzzzzzzzzzzzzzzzz-"})
        EXPECT_FALSE(gids::expand_ifc_guid(bad)) << bad;
}

TEST(GlobalIds, ProjectSiteBuildingAndStoreysByRelease) {
    GlobalIdSources s;
    s.episode = kEpisode;
    s.levels = {{"Level 1", 0, 311, true}, {"Level 2", 3, 9946, true}, {"Twin", 6, 20, true}, {"Twin", 9, 21, true}};
    s.element_table = {{311, "table-311"}, {9946, "table-9946"}};
    const std::vector<Storey> storeys = {{"Level 1", 0}, {"Twin", 6}, {"Level 2", 3}, {"Nowhere", 1}};

    s.release = 2020;
    auto ids = global_ids_from_sources(s, {}, storeys, {});
    EXPECT_EQ(ids.project, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-16)));
    EXPECT_EQ(ids.site, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-14)));
    EXPECT_EQ(ids.building, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-15)));
    EXPECT_EQ(ids.storeys, (std::map<std::size_t, std::string>{{0, gids::revit_ifc_global_id(kEpisode, 311)},
                                                                {2, gids::revit_ifc_global_id(kEpisode, 9946)}}));
    EXPECT_EQ(ids.release_year, 2020u);

    // Later releases derive no storeys; they take the element table's value.
    s.release = 2024;
    s.stored.project = "stored-project";
    s.stored.levels[9946] = "stored-level";
    ids = global_ids_from_sources(s, {}, storeys, {});
    EXPECT_EQ(ids.project, "stored-project");
    EXPECT_EQ(ids.site, gids::revit_ifc_global_id(kEpisode, static_cast<std::uint32_t>(-14)));
    EXPECT_EQ(ids.storeys, (std::map<std::size_t, std::string>{{0, "table-311"}, {2, "stored-level"}}));

    // No episode: nothing derived.
    s.episode.reset();
    s.stored = {};
    ids = global_ids_from_sources(s, {}, storeys, {});
    EXPECT_FALSE(ids.project || ids.site || ids.building);
}

TEST(GlobalIds, ElementsTypesAndTypeObjects) {
    const std::string g_symbol = "0abcdefghijklmnopqrstu";
    const std::string g_own = "1ABCDEFGHIJKLMNOPQRSTU";
    GlobalIdSources s;
    s.element_table = {{10, "g10"}, {11, "g11"}, {500, g_symbol}, {600, "g600"}, {40, g_own}};
    const std::vector<IfcEntity> entities = {
        {entities::ProjectInformation{}},    {product("IFCWALL", "10")},       {product("IFCWALL", "+10")},
        {product("IFCDOOR", "20", true)},    {product("IFCDOOR", "21", true)}, {product("IFCWINDOW", "22")},
        {product("IFCFURNISHINGELEMENT", "30")}, {product("IFCFURNISHINGELEMENT", "31")}, {product("IFCWALL", "40")},
        {product("IFCWALL", "-11")},
    };
    TypedSideTables t;
    t.type_ids = {{10, 600}, {30, 500}, {31, 600}, {99, 700}};
    t.symbol_ids = {{20, 500}, {21, 500}, {22, 500}, {30, 500}, {31, 500}, {40, 0xFFFFFFFFu}, {41, 404}};
    t.facing_flips = {{20, true}};

    for (const std::uint32_t release : {2025u, 2024u}) {
        SCOPED_TRACE(release);
        s.release = release;
        const auto ids = global_ids_from_sources(s, entities, {}, t);
        EXPECT_EQ(ids.elements, (std::map<entities::EntityIndex, std::string>{{1, "g10"}, {8, g_own}}));
        EXPECT_EQ(ids.stored_types, (std::map<std::uint32_t, std::string>{{500, g_symbol}, {600, "g600"}}));
        const std::string suffix = release == 2025 ? " InAssembly: False" : "";
        auto own = gids::expand_ifc_guid(g_own);
        ASSERT_TRUE(own);
        (*own)[10] ^= 0x08;  // bit 43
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

TEST(GlobalIds, SeedIsTheDocumentGuidOrTheFileDigest) {
    GlobalIdSources s;
    s.content_seed = "sha256:00";
    EXPECT_EQ(global_ids_from_sources(s, {}, {}, {}).seed, "sha256:00");
    s.document_guid = "6a3d2f80-0000-4000-8000-000000000001";
    EXPECT_EQ(global_ids_from_sources(s, {}, {}, {}).seed, s.document_guid);
}

}  // namespace
