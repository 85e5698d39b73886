// The Export to IFC As and predefined type overrides of 2024-layout files,
// and the release mark of furniture-like elements.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/export_overrides.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace ty = rvt::research::partition_schema_mvp::types;
using rvt::DecodedElement;
using rvt::InstanceField;

// A data object of the owner holding (parameter id, counted text) entries.
Bytes owner(std::uint32_t id, std::vector<std::pair<std::int64_t, std::string>> entries) {
    Stream payload;
    payload.put<std::uint32_t>(0, 0xFFFF0001u);
    // Entries start behind an eight-byte head, of which only the first four bytes are set.
    std::size_t at = 8;
    for (const auto& [parameter, text] : entries) {
        payload.put<std::int64_t>(at, parameter).counted_text(at + 8, text);
        // An entry takes eight bytes of id, four of count, two for each unit and four more behind
        // the text. IfcCovering has 11 units, so 12 + 22 + 4 = 38 and the next entry starts at 46.
        at += 12 + 2 * text.size() + 4;
    }
    payload.resize(at + 8);
    return data_object(id, payload.bytes());
}

DecodedElement element(std::string cls, std::uint32_t id, std::optional<std::uint32_t> type = std::nullopt) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    if (type) e.fields.emplace_back("m_type_id", rvt::research::partition_schema_mvp::element_ref(*type));
    return e;
}

// Renders the fields as name=value in their order, so comparisons check order and completeness
// too. The type reference is skipped because the test put it there itself.
std::vector<std::string> shown(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields) {
        if (n == "m_type_id") continue;
        out.push_back(n + "=" + (v.kind == InstanceField::Kind::Text ? v.text : std::to_string(v.value)));
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(ExportOverrides, ValuesAfterTheirParameterIds) {
    struct Case {
        const char* what;
        Bytes bytes;
        // Chooses the rule for the text. With true it must be an IFC class name, so IFC_Wall fails
        // on its underscore. With false an underscore is fine, as in USER_DEFINED.
        bool export_class;
        std::optional<std::string> value;
    };
    // A count other than zero overwrites the true one at byte 8, right behind the id. The case
    // with 9 thus claims 18 bytes of text where Ifc fills only 6. Zero leaves the count that
    // belongs to the text.
    auto entry = [](std::string text, std::uint32_t count = 0) {
        Stream s;
        s.put<std::int64_t>(0, -1019014).counted_text(8, text);
        if (count) s.put<std::uint32_t>(8, count);
        return s.bytes();
    };
    Bytes high = entry("IfcWall");
    // The text starts at 8 + 4 = 12 with the low byte of the I. Setting byte 13 turns that unit
    // from 0x0049 into 0x0149, which a reader looking at low bytes alone would miss.
    high[13] = std::byte{1};  // the first unit's high byte
    const Case cases[] = {
        {"export class", entry("IfcCovering"), true, "IfcCovering"},
        {"upper case prefix", entry("IFCWALL"), true, "IFCWALL"},
        {"underscore in a class", entry("IFC_Wall"), true, std::nullopt},
        {"bare prefix", entry("Ifc"), true, std::nullopt},
        {"not an IFC class", entry("Wall"), true, std::nullopt},
        {"predefined type", entry("USER_DEFINED"), false, "USER_DEFINED"},
        {"no units", entry("", 0), false, std::nullopt},
        {"65 units", entry(std::string(65, 'a')), false, std::nullopt},
        {"64 units", entry(std::string(64, 'a')), false, std::string(64, 'a')},
        {"count past the stream", entry("Ifc", 9), false, std::nullopt},
        {"a blank", entry("Ifc Wall"), true, std::nullopt},
        {"a high byte", high, true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ty::override_value_at(c.bytes, 0, c.export_class), c.value) << c.what;
}

TEST(ExportOverrides, OwnValuesThenTheTypes) {
    // The element table declares each owner used here except 999. Owner 504 has different values
    // in partitions 1 and 2, while 505 has the same value in 3 and 4, so only 505 can be settled
    // without knowing which copy is current.
    auto file = file_of({{"Global/ElemTable", elem_table({500, 501, 503, 504, 505, 601})},
                         {"Partitions/1", cat({owner(500, {{-1019014, "IfcCovering"}, {-1019016, "CLADDING"}}),
                                               owner(501, {{-1019015, "IfcSlabType"}, {-1019017, "FLOOR"}}),
                                               owner(503, {{-1019014, "IfcSlab"}, {-1019014, "IfcRoof"}}),
                                               owner(504, {{-1019014, "IfcSlab"}}), owner(999, {{-1019014, "IfcSlab"}})})},
                         {"Partitions/2", owner(504, {{-1019014, "IfcCovering"}})},
                         {"Partitions/3", owner(505, {{-1019014, "IfcWall"}})},
                         {"Partitions/4", owner(505, {{-1019014, "IfcWall"}})}});
    for (const std::uint32_t release : {2023u, 2025u}) {
        // The lists are built anew for each release because the call writes into the elements.
        std::vector<DecodedElement> walls{element("Wall", 500), element("Wall", 503), element("Wall", 504), element("Wall", 505),
                                          element("Wall", 999)};
        // Floor 601 has no owner object of its own and can only get its values through type 501.
        std::vector<DecodedElement> floors{element("Floor", 601, 501)};
        std::vector<DecodedElement> others{element("Furniture", 700), element("Roof", 701)};
        std::vector<std::vector<DecodedElement>*> lists{&walls, &floors, &others};
        ty::attach_ifc_export_overrides(file, release, lists);
        const std::string year = std::to_string(release);
        EXPECT_EQ(shown(others[0]), Strings{"m_furniture_release=" + year});
        EXPECT_EQ(shown(others[1]), Strings{"m_furniture_release=" + year});
        // For 2023 the overrides are left out even though the file holds them. The release mark
        // checked above is written for both years.
        if (release == 2023) {
            for (const auto* list : {&walls, &floors})
                for (const auto& e : *list) EXPECT_TRUE(shown(e).empty());
            continue;
        }
        EXPECT_EQ(shown(walls[0]), (Strings{"m_ifc_export_as=IfcCovering", "m_ifc_export_release=2025", "m_ifc_predefined_type=CLADDING"}));
        EXPECT_TRUE(shown(walls[1]).empty());  // two values in one partition
        EXPECT_TRUE(shown(walls[2]).empty());  // two partitions disagree and no current copy is known
        EXPECT_EQ(shown(walls[3]), (Strings{"m_ifc_export_as=IfcWall", "m_ifc_export_release=2025"}));
        EXPECT_TRUE(shown(walls[4]).empty());  // its owner is not declared
        // The values come from the type, which uses the ids -1019015 and -1019017 instead of the
        // -1019014 and -1019016 of elements. The stored IfcSlabType arrives as IfcSlab, without
        // its Type ending.
        EXPECT_EQ(shown(floors[0]), (Strings{"m_ifc_export_as=IfcSlab", "m_ifc_export_release=2025", "m_ifc_predefined_type=FLOOR"}));
    }
}

}  // namespace
