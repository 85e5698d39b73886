// IsExternal, load bearing and type functions of recovered elements.

#include <gtest/gtest.h>

#include <optional>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp/parameters.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

namespace pm = rvt::research::partition_schema_mvp::parameters;
using rvt::DecodedElement;
using rvt::InstanceField;

// Fields keep the order given here and may repeat a name. Passing std::nullopt leaves the element
// without an id.
DecodedElement element(std::string cls, std::optional<std::uint32_t> id, std::vector<std::pair<std::string, InstanceField>> fields = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

// Gathers each Bool value under the name in stored order, so an empty result means no such field
// and two entries mean it was written twice. A field of that name with another kind is left out.
std::vector<bool> flags(const DecodedElement& e, std::string_view name) {
    std::vector<bool> out;
    for (const auto& [n, v] : e.fields)
        if (n == name && v.kind == InstanceField::Kind::Bool) out.push_back(v.flag);
    return out;
}

TEST(IsExternal, DecidedFromStoredValuesTypeFunctionAndClass) {
    const auto own = [](bool v) { return std::pair<std::string, InstanceField>{"m_named_parameter:IsExternal", InstanceField::boolean(v)}; };
    const auto type = [](bool v) {
        return std::pair<std::string, InstanceField>{"m_type_named_parameter:IsExternal", InstanceField::boolean(v)};
    };
    // Four unsigned bytes here; the signed row of the table builds its field by hand as eight
    // signed bytes, to cover -1 as well.
    const auto function = [](std::uint64_t v) {
        return std::pair<std::string, InstanceField>{"m_type_function", InstanceField::integer(v, 4, false)};
    };
    // An external of std::nullopt means undecided, which is not the same as a decided false.
    struct Case {
        const char* what;
        DecodedElement e;
        bool strict;
        std::optional<bool> external;
    };
    // Neighbouring rows show the order of decision. With a type value of true and a function of 0
    // the answer is true, so the stored value beats the function; with a text in place of the
    // Bool, the function 0 decides and the answer is false. A bare Column goes from undecided to
    // false under strict, while Wall and CurtainWallMullion stay undecided; lower-case wall does
    // not count as Wall and gets false.
    const Case cases[] = {
        {"own value wins over the type's", element("Wall", 1, {own(false), type(true)}), true, false},
        {"type value", element("Wall", 1, {type(true), function(0)}), false, true},
        {"a suffixed name takes no part", element("Wall", 1, {{"m_named_parameter:Pset_WallCommon.IsExternal", InstanceField::boolean(true)}}), false, std::nullopt},
        {"a text of that name is passed over", element("Wall", 1, {{"m_named_parameter:IsExternal", InstanceField::text_value("1")}, function(0)}), false, false},
        {"type function 0", element("Floor", 1, {function(0)}), false, false},
        {"type function 7", element("Floor", 1, {function(7)}), false, true},
        {"signed function", element("Wall", 1, {{"m_type_function", InstanceField::integer(static_cast<std::uint64_t>(-1), 8, true)}}), false, true},
        {"roof", element("Roof", 1), false, true},
        {"roof, strict", element("Roof", 1), true, true},
        {"column, not strict", element("Column", 1), false, std::nullopt},
        {"column, strict", element("Column", 1), true, false},
        {"wall, strict", element("Wall", 1), true, std::nullopt},
        {"mullion, strict", element("CurtainWallMullion", 1), true, std::nullopt},
        {"class in another case, strict", element("wall", 1), true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pm::calculated_is_external(c.e, c.strict), c.external) << c.what;
}

TEST(IsExternal, WrittenOnEveryGroupWithoutStoredDefinitions) {
    // A file without parameter definitions: only the decided values are written.
    auto file = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"Other", {}}}), rvt::OpenLimits{});
    // The file is dereferenced below, so a failed open has to end the test here.
    ASSERT_TRUE(file) << file.error().text();
    for (const std::uint32_t release : {2019u, 2024u}) {
        // The lists are built anew for each release, since the step appends to the elements in
        // place and flags written for 2019 would otherwise be counted again for 2024.
        std::vector<DecodedElement> walls{element("Wall", 1), element("Roof", 2)};
        std::vector<DecodedElement> others{element("Furniture", 3), element("StructuralColumn", std::nullopt)};
        std::vector<std::vector<DecodedElement>*> groups{&walls, &others};
        pm::attach_is_external(*file, release, groups);
        const bool strict = release == 2024;
        // A bare Wall stays undecided for both releases, so it gets no field at all instead of a
        // false one.
        EXPECT_TRUE(flags(walls[0], "m_is_external").empty());
        EXPECT_EQ(flags(walls[1], "m_is_external"), std::vector<bool>{true});
        EXPECT_EQ(flags(others[0], "m_is_external"), strict ? std::vector<bool>{false} : std::vector<bool>{});
        // This element has no id and is still given its flag for 2024.
        EXPECT_EQ(flags(others[1], "m_is_external"), strict ? std::vector<bool>{false} : std::vector<bool>{});
    }
}

TEST(LoadBearing, StructuralClassesAndTheParameterOfLaterFiles) {
    std::vector<DecodedElement> columns{element("StructuralColumn", 1), element("Column", 2)};
    std::vector<DecodedElement> others{element("StructuralFraming", 3, {{"m_load_bearing", InstanceField::boolean(false)}}),
                                       element("structuralframing", 4)};
    std::vector<std::vector<DecodedElement>*> groups{&columns, &others};
    pm::attach_load_bearing(groups);
    EXPECT_EQ(flags(columns[0], "m_load_bearing"), std::vector<bool>{true});
    EXPECT_TRUE(flags(columns[1], "m_load_bearing").empty());
    EXPECT_EQ(flags(others[0], "m_load_bearing"), (std::vector<bool>{false, true}));  // a second field, readers take the first
    // The class name is matched by case, so the lower-case spelling gets nothing.
    EXPECT_TRUE(flags(others[1], "m_load_bearing").empty());

    // Files before 2024 store no load-bearing parameter to read, and no
    // type-function parameter either.
    auto file = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"Other", {}}}), rvt::OpenLimits{});
    ASSERT_TRUE(file) << file.error().text();
    // The type reference carries 9 in its upper 32 bits and is the element's only field, so the
    // count of one at the end shows that neither step appended anything for 2019.
    std::vector<DecodedElement> floors{element("Floor", 5, {{"m_type_id", InstanceField::reference(std::uint64_t{9} << 32)}})};
    std::vector<std::vector<DecodedElement>*> f{&floors};
    pm::attach_structural_load_bearing(*file, 2019, f);
    pm::attach_type_functions(*file, 2019, f);
    EXPECT_EQ(floors[0].fields.size(), 1u);
}

}  // namespace
