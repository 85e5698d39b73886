// The system families of types: the family table, its Brazilian Portuguese
// names, and the names written onto recovered elements.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "rvt/reader.hpp"
#include "rvt/research/system_families.hpp"
#include "rvt/research/element_walk.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

namespace sf = rvt::research::system_families;
using rvt::DecodedElement;
using rvt::InstanceField;
using rvt_test::Bytes;

// Builds the stream as UTF-16LE: the byte order mark FF FE, then each character followed by a zero
// byte, so P becomes 50 00. This widening is right for ASCII only, which covers the locale codes
// used here.
Bytes basic_file_info(std::string_view locale) {
    const std::string text = fmt::format("Format: 2014\r\nBuild: 20130308_1515(x64)\r\nLocale when saved: {}\r\n", locale);
    Bytes b = rvt_test::text_bytes("\xFF\xFE");
    for (const char c : text) {
        b.push_back(static_cast<std::byte>(c));
        b.push_back(std::byte{0});
    }
    return b;
}

DecodedElement element(std::string cls, std::optional<std::uint32_t> type, std::vector<std::pair<std::string, InstanceField>> more) {
    DecodedElement e;
    e.class_name = std::move(cls);
    if (type) {
        // The type id sits in the upper 32 bits of the reference, so type 7 is stored as 7 << 32.
        // Without a type neither the id nor the type name is written.
        e.fields.emplace_back("m_type_id", InstanceField::reference(std::uint64_t{*type} << 32));
        e.fields.emplace_back("m_type_name", InstanceField::text_value("T"));
    }
    // The extra fields go last, so whatever the naming step appends ends up behind them and can be
    // read with back().
    for (auto& f : more) e.fields.push_back(std::move(f));
    return e;
}

// Returns the first family name, or nothing if there is none. The count makes a second
// m_family_name fail the test, so each call also checks that the step did not name an element
// twice.
std::optional<std::string> family(const DecodedElement& e) {
    std::optional<std::string> out;
    int count = 0;
    for (const auto& [n, v] : e.fields)
        if (n == "m_family_name") {
            ++count;
            if (!out) out = v.text;
        }
    EXPECT_LE(count, 1);
    return out;
}

TEST(SystemFamilies, TableAndLocaleNames) {
    struct Case {
        const char* cls;
        bool layered;
        std::optional<std::string_view> family;
    };
    // Walls, ceilings and curtain wall panels have a family only when layered, while a railing has
    // the same one either way. The last two rows show that class names must match exactly,
    // including case.
    const Case cases[] = {
        {"Wall", false, std::nullopt},       {"Wall", true, "Basic Wall"},
        {"CurtainWallPanel", true, "Basic Wall"}, {"CurtainWallPanel", false, std::nullopt},
        {"Ceiling", false, std::nullopt},    {"Ceiling", true, "Compound Ceiling"},
        {"Roof", true, "Basic Roof"},        {"Railing", false, "Railing"},
        {"Railing", true, "Railing"},        {"BuildingPad", false, "Pad"},
        {"wall", true, std::nullopt},        {"Walls", true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sf::system_family(c.cls, c.layered), c.family) << c.cls << " " << c.layered;

    // Only the exact code PTB selects the Portuguese names; lower case, a longer code or no locale
    // keeps the English one.
    const std::optional<std::string> ptb = "PTB", lower = "ptb", four = "PTBR", none;
    EXPECT_EQ(sf::localized_system_family("Basic Wall", ptb), "Parede b\xC3\xA1sica");
    // The accented letter takes two bytes in UTF-8, so 13 characters give a size of 14.
    EXPECT_EQ(sf::localized_system_family("Basic Wall", ptb).size(), 14u);
    EXPECT_EQ(sf::localized_system_family("Basic Roof", ptb), "Telhado b\xC3\xA1sico");
    EXPECT_EQ(sf::localized_system_family("Floor", ptb), "Piso");
    for (const auto& l : {lower, four, none}) EXPECT_EQ(sf::localized_system_family("Basic Wall", l), "Basic Wall");
    // A family without a translation comes back unchanged even under PTB.
    EXPECT_EQ(sf::localized_system_family("Compound Ceiling", ptb), "Compound Ceiling");
    EXPECT_EQ(sf::localized_system_family("Curtain Wall", ptb), "Curtain Wall");
}

TEST(SystemFamilies, NamesTypedElementsOfTheirGroups) {
    for (const std::string_view locale : {"ENU", "PTB"}) {
        SCOPED_TRACE(locale);
        // The compound file holds nothing but BasicFileInfo, so the locale can be read while the
        // layer evidence has to come from the elements themselves.
        auto file = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"BasicFileInfo", basic_file_info(locale)}}),
                                                           rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        // Layering belongs to the type: the first wall's m_wall_layers field, even with an empty
        // list, makes every wall of type 7 layered. Type 8 has no such wall and stays unnamed.
        std::vector<DecodedElement> walls{
            element("Wall", 7, {{"m_wall_layers", InstanceField::list_of({})}}),
            element("Wall", 7, {}),  // layered through the other wall of its type
            element("Wall", 8, {}),  // no layers anywhere (this file holds no element table to scan)
        };
        // A floor is named without layers. For the roof its thickness field is enough to count as
        // layered.
        std::vector<DecodedElement> floors{element("Floor", 9, {}), element("Roof", 11, {{"m_roof_type_thickness", InstanceField::floating(1, 8)}})};
        // Foundations are looked up by m_revit_class: as Floor one gets the floor family, as Wall
        // it would need layers and gets none. A railing that has a name keeps it, and one without
        // a type is skipped although the table knows its class.
        std::vector<DecodedElement> others{
            element("Ceiling", 10, {}),
            element("StructuralFoundation", 12, {{"m_revit_class", InstanceField::text_value("Floor")}}),
            element("StructuralFoundation", 13, {{"m_revit_class", InstanceField::text_value("Wall")}}),
            element("Railing", 14, {{"m_family_name", InstanceField::text_value("Own")}}),
            element("Railing", std::nullopt, {}),
        };
        // The groups hold pointers, so the step edits these vectors in place and the checks below
        // read them directly.
        std::vector<std::vector<DecodedElement>*> groups{&walls, &floors, &others};
        sf::attach_system_family_names(*file, 2014, groups);
        const bool ptb = locale == "PTB";
        const std::string basic_wall = ptb ? "Parede b\xC3\xA1sica" : "Basic Wall";
        EXPECT_EQ(family(walls[0]), basic_wall);
        EXPECT_EQ(family(walls[1]), basic_wall);
        EXPECT_EQ(family(walls[2]), std::nullopt);
        EXPECT_EQ(family(floors[0]), ptb ? "Piso" : "Floor");
        EXPECT_EQ(family(floors[1]), ptb ? "Telhado b\xC3\xA1sico" : "Basic Roof");
        EXPECT_EQ(family(others[0]), std::nullopt);
        EXPECT_EQ(family(others[1]), ptb ? "Piso" : "Floor");
        EXPECT_EQ(family(others[2]), std::nullopt);
        EXPECT_EQ(family(others[3]), "Own");
        EXPECT_EQ(family(others[4]), std::nullopt);
        // The source follows the name.
        const auto& last = walls[0].fields.back();
        EXPECT_EQ(last.first, "m_family_name_source");
        EXPECT_EQ(last.second.text, "system_family_by_category");
    }
}

}  // namespace

namespace {

// The walls and the ceiling of the Revit 2014 projects are of layered types
// whose layer lists only the type-layer scan finds.
TEST(SystemFamilies, CorpusTypesAreFoundLayered) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    // An unset or absent corpus skips the test instead of failing it, so it can run on machines
    // without the files.
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    const std::pair<const char*, const char*> cases[] = {
        {"wall-level1-to-level2-2014.rvt", "Basic Wall"},
        {"wall-profile-square-opening-2014.rvt", "Basic Wall"},
        {"ceiling-2014.rvt", "Compound Ceiling"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        auto file = rvt::RevitFile::open_with_limits(dir + "/rvt/" + name, rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        auto walked = rvt::research::element_walk::walk_shared(*file, 80, {}, {});
        // Both the result and the pointer inside it are checked, because the loop below
        // dereferences twice.
        ASSERT_TRUE(walked && *walked);
        // The elements are copied, so naming them leaves the shared walk result unchanged.
        std::vector<DecodedElement> typed;
        for (const auto& e : **walked)
            if (e.class_name == "Wall" || e.class_name == "Ceiling") typed.push_back(e);
        // Each file must yield exactly one wall or ceiling; otherwise typed[0] could be missing or
        // could be the wrong element.
        ASSERT_EQ(typed.size(), 1u);
        // The recovery may name it already; the step never names it twice.
        std::vector<std::vector<DecodedElement>*> groups{&typed};
        sf::attach_system_family_names(*file, 2014, groups);
        EXPECT_EQ(family(typed[0]), expected);
    }
}

}  // namespace
