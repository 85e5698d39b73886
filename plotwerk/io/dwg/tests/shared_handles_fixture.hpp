#pragma once
// Small DXF files that give one handle to records of different kinds, as
// writers do that number each section, table or block from a counter of
// their own: their tables, blocks, entities and objects, the records found
// in the drawing read, and the cases read as text and as binary and carried
// through DWG and back.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/read_places_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

namespace plotwerk::io::dwg::shared_fixture {

using namespace places;

inline std::string table(std::string_view name, std::string_view handle, const std::string& records) {
    return dxf({{0, "TABLE"}, {2, name}, {5, handle}, {70, "1"}}) + records + dxf({{0, "ENDTAB"}});
}
// A record of a table: its type, handle (code 5, or 105 for a dimension
// style), subclass and name, then its own pairs.
inline std::string record(std::string_view type, std::string_view handle, std::string_view subclass,
                          std::string_view name, const std::string& rest = {}) {
    return dxf({{type == "DIMSTYLE" ? 105 : 5, handle}, {100, "AcDbSymbolTableRecord"}, {100, subclass}, {2, name},
                {70, "0"}})
               .insert(0, dxf({{0, type}})) +
           rest;
}
inline std::string layer(std::string_view h, std::string_view name, const std::string& rest = {}) {
    return record("LAYER", h, "AcDbLayerTableRecord", name, dxf({{62, "7"}, {6, "Continuous"}}) + rest);
}
inline std::string text_style(std::string_view h, std::string_view name) {
    return record("STYLE", h, "AcDbTextStyleTableRecord", name,
                  dxf({{40, "0"}, {41, "1"}, {50, "0"}, {71, "0"}, {42, "2.5"}, {3, "txt"}, {4, ""}}));
}
inline std::string ucs(std::string_view h, std::string_view name) {
    return record("UCS", h, "AcDbUCSTableRecord", name,
                  dxf({{10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}, {12, "0"}, {22, "1"},
                       {32, "0"}}));
}
inline std::string vport(std::string_view h) {
    return record("VPORT", h, "AcDbViewportTableRecord", "*Active",
                  dxf({{10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {40, "10"}, {41, "1"}}));
}
// A line type of one dash, or of one text in the style st.
inline std::string line_type(std::string_view h, std::string_view name, std::string_view st = {}) {
    std::string rest = dxf({{3, ""}, {72, "65"}, {73, st.empty() ? "0" : "1"}, {40, st.empty() ? "0" : "1"}});
    if (!st.empty())
        rest += dxf({{49, "1"}, {74, "2"}, {75, "0"}, {340, st}, {46, "1"}, {50, "0"}, {44, "0"}, {45, "0"},
                     {9, "T"}});
    return record("LTYPE", h, "AcDbLinetypeTableRecord", name, rest);
}
inline std::string dim_style(std::string_view h, std::string_view name, std::string_view st) {
    return record("DIMSTYLE", h, "AcDbDimStyleTableRecord", name, dxf({{340, st}}));
}

// The two spaces, model 1F and paper 1B.
inline const std::string kSpaces = block_record("1F", "*Model_Space") + block_record("1B", "*Paper_Space");
inline const std::string kSpaceBlocks =
    block("1E", "*Model_Space", "1D", "1F") + block("1C", "*Paper_Space", "1A", "1B");
inline std::string blocks(const std::string& more = {}) { return section("BLOCKS", kSpaceBlocks + more); }
inline std::string block_table(const std::string& more = {}) { return table("BLOCK_RECORD", "1", kSpaces + more); }
// The tables and blocks of a file that gives only the two spaces.
inline const std::string kSpacesOnly = section("TABLES", block_table()) + blocks();

inline std::string dictionary(std::string_view h, std::string_view owner,
                              std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    std::string out = dxf({{0, "DICTIONARY"}, {5, h}, {330, owner}, {100, "AcDbDictionary"}, {281, "1"}});
    for (const auto& [name, entry] : entries) out += dxf({{3, name}, {350, entry}});
    return out;
}
inline std::string xrecord(std::string_view h, std::string_view owner) {
    return dxf({{0, "XRECORD"}, {5, h}, {330, owner}, {100, "AcDbXrecord"}, {280, "1"}, {1, "note"}});
}
// An entity's head: type, handle, extension dictionary, reactors, owner.
inline std::string head(std::string_view type, std::string_view h, std::string_view owner, std::string_view xdict = {},
                        std::string_view reactor = {}) {
    std::string out = dxf({{0, type}, {5, h}});
    if (!reactor.empty()) out += dxf({{102, "{ACAD_REACTORS"}, {330, reactor}, {102, "}"}});
    if (!xdict.empty()) out += dxf({{102, "{ACAD_XDICTIONARY"}, {360, xdict}, {102, "}"}});
    return out + dxf({{330, owner}, {100, "AcDbEntity"}, {8, "0"}});
}
inline std::string model_line(std::string_view h, std::string_view reactor = {}, std::string_view xdict = {}) {
    return head("LINE", h, "1F", xdict, reactor) +
           dxf({{100, "AcDbLine"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});
}
inline std::string line_in(std::string_view owner, std::string_view h, std::string_view reactor = {}) {
    return head("LINE", h, owner, {}, reactor) +
           dxf({{100, "AcDbLine"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}});
}
// A block holding the entities given.
inline std::string block_of(std::string_view begin, std::string_view name, std::string_view end, std::string_view owner,
                            const std::string& entities) {
    std::string out = block(begin, name, end, owner);
    return out.insert(out.find("0\nENDBLK\n"), entities);
}
inline std::string viewport(std::string_view h, std::string_view frozen = {}, std::string_view xdict = {}) {
    std::string out = head("VIEWPORT", h, "1B", xdict) +
                      dxf({{67, "1"}, {100, "AcDbViewport"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "10"}, {41, "10"},
                           {68, "2"}, {69, "2"}, {90, "32768"}});
    if (!frozen.empty()) out += dxf({{331, frozen}});
    return out;
}
// A linear dimension, with an extension dictionary.
inline std::string dimension(std::string_view h, std::string_view xdict) {
    return head("DIMENSION", h, "1F", xdict) +
           dxf({{100, "AcDbDimension"}, {2, "*D1"}, {10, "1"}, {20, "0"}, {30, "0"}, {11, "0.5"}, {21, "0"}, {31, "0"},
                {70, "32"}, {71, "5"}, {3, "Standard"}, {100, "AcDbAlignedDimension"}, {13, "0"}, {23, "0"}, {33, "0"},
                {14, "1"}, {24, "0"}, {34, "0"}, {100, "AcDbRotatedDimension"}});
}
inline const std::string kDimensionBlock = block_record("2A", "*D1");
inline std::string dimension_block() { return block("2B", "*D1", "2C", "2A"); }
// The extension dictionary d of dimension dim, holding the association a
// that measures geometry g.
inline std::string association(std::string_view d, std::string_view dim, std::string_view a, std::string_view g) {
    return dxf({{0, "DICTIONARY"}, {5, d}, {330, dim}, {100, "AcDbDictionary"}, {280, "1"}, {281, "1"},
                {3, "ACAD_DIMASSOC"}, {360, a}, {0, "DIMASSOC"}, {5, a}, {102, "{ACAD_REACTORS"}, {330, d},
                {102, "}"}, {330, d}, {100, "AcDbDimAssoc"}, {330, dim}, {90, "1"}, {70, "0"}, {71, "0"},
                {1, "AcDbOsnapPointRef"}, {72, "1"}, {331, g}, {73, "0"}, {91, "0"}, {40, "0"}, {10, "0"}, {20, "0"},
                {30, "0"}, {75, "0"}});
}
// A solid hatch bounded by the entity b, associative, in model space or
// the block of the record given.
inline std::string hatch(std::string_view h, std::string_view b, std::string_view owner = "1F") {
    return head("HATCH", h, owner) +
           dxf({{100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"},
                {2, "SOLID"}, {70, "1"}, {71, "1"}, {91, "1"}, {92, "1"}, {93, "3"}, {72, "1"}, {10, "0"}, {20, "0"},
                {11, "1"}, {21, "0"}, {72, "1"}, {10, "1"}, {20, "0"}, {11, "1"}, {21, "1"}, {72, "1"}, {10, "1"},
                {20, "1"}, {11, "0"}, {21, "0"}, {97, "1"}, {330, b}, {75, "0"}, {76, "1"}, {98, "0"}});
}
// An image of the definition def with the definition's reactor r.
inline std::string image(std::string_view h, std::string_view def, std::string_view r) {
    return head("IMAGE", h, "1F") +
           dxf({{100, "AcDbRasterImage"}, {90, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
                {12, "0"}, {22, "1"}, {32, "0"}, {13, "10"}, {23, "10"}, {340, def}, {70, "7"}, {280, "0"},
                {281, "50"}, {282, "50"}, {283, "0"}, {360, r}, {71, "1"}, {91, "2"}, {14, "-0.5"}, {24, "-0.5"},
                {14, "9.5"}, {24, "9.5"}});
}
inline std::string image_definition(std::string_view h, std::string_view dict, std::string_view r) {
    return dxf({{0, "IMAGEDEF"}, {5, h}, {102, "{ACAD_REACTORS"}, {330, dict}, {330, r}, {102, "}"}, {330, dict},
                {100, "AcDbRasterImageDef"}, {90, "0"}, {1, "picture.png"}, {10, "10"}, {20, "10"}, {11, "1"},
                {21, "1"}, {280, "1"}, {281, "0"}});
}
inline std::string image_reactor(std::string_view h, std::string_view image) {
    return dxf({{0, "IMAGEDEF_REACTOR"}, {5, h}, {330, image}, {100, "AcDbRasterImageDefReactor"}, {90, "2"},
                {330, image}});
}
inline std::string raster_variables(std::string_view h) {
    return dxf({{0, "RASTERVARIABLES"}, {5, h}, {330, "C"}, {100, "AcDbRasterVariables"}, {90, "0"}, {70, "0"},
                {71, "1"}, {72, "5"}});
}
inline std::string multileader_style(std::string_view h, std::string_view owner, std::string_view line_type) {
    return dxf({{0, "MLEADERSTYLE"}, {5, h}, {330, owner}, {100, "AcDbMLeaderStyle"}, {170, "2"}, {171, "1"},
                {172, "0"}, {90, "2"}, {40, "0"}, {41, "0"}, {173, "1"}, {91, "-1056964608"}, {340, line_type},
                {92, "-2"}, {290, "1"}, {42, "0.09"}, {291, "1"}, {43, "0.36"}, {3, "Standard"}, {44, "0.18"},
                {300, ""}, {174, "1"}, {175, "1"}, {176, "0"}, {178, "6"}, {93, "-1056964608"}, {45, "0.18"},
                {292, "0"}, {297, "0"}, {46, "0.18"}, {94, "-1056964608"}, {47, "1"}, {49, "1"}, {140, "1"},
                {293, "1"}, {141, "0"}, {294, "1"}, {177, "0"}, {142, "1"}, {295, "0"}, {296, "1"}, {143, "0.125"}});
}
inline std::string multileader(std::string_view h, std::string_view style) {
    return head("MULTILEADER", h, "1F") +
           dxf({{100, "AcDbMLeader"}, {270, "2"}, {300, "CONTEXT_DATA{"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                {41, "0.18"}, {140, "0.18"}, {145, "0.09"}, {174, "1"}, {175, "1"}, {176, "0"}, {177, "0"},
                {290, "0"}, {291, "0"}, {301, "}"}, {340, style}, {90, "0"}, {170, "1"}, {91, "-1056964608"},
                {171, "-2"}, {290, "1"}, {291, "1"}, {41, "0.36"}, {42, "0.18"}, {172, "1"}, {173, "1"}, {95, "1"},
                {174, "1"}, {175, "0"}, {92, "-1056964608"}, {292, "0"}, {93, "-1056964608"}, {10, "1"}, {20, "1"},
                {30, "1"}, {43, "0"}, {176, "0"}, {293, "0"}, {294, "0"}, {178, "0"}, {179, "1"}, {45, "1"},
                {271, "0"}, {272, "9"}, {273, "9"}, {295, "0"}});
}
inline std::string root(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    return dictionary("C", "0", entries);
}
// A layout of the block record `record`, with its last active viewport and
// its UCS when given.
inline std::string layout(std::string_view h, std::string_view owner, std::string_view name, std::string_view record,
                          std::string_view active = {}, std::string_view ucs = {}) {
    std::string out = dxf({{0, "LAYOUT"}, {5, h}, {330, owner}, {100, "AcDbPlotSettings"}, {1, ""}, {2, ""}, {4, ""},
                           {6, ""}, {40, "0"}, {41, "0"}, {42, "0"}, {43, "0"}, {44, "0"}, {45, "0"}, {46, "0"},
                           {47, "0"}, {48, "0"}, {49, "0"}, {140, "0"}, {141, "0"}, {142, "1"}, {143, "1"},
                           {70, "688"}, {72, "0"}, {73, "0"}, {74, "5"}, {7, ""}, {75, "16"}, {147, "1"},
                           {100, "AcDbLayout"}, {1, name}, {70, "1"}, {71, "1"}, {10, "0"}, {20, "0"}, {11, "12"},
                           {21, "9"}, {12, "0"}, {22, "0"}, {32, "0"}, {14, "0"}, {24, "0"}, {34, "0"}, {15, "0"},
                           {25, "0"}, {35, "0"}, {146, "0"}, {13, "0"}, {23, "0"}, {33, "0"}, {16, "1"}, {26, "0"},
                           {36, "0"}, {17, "0"}, {27, "1"}, {37, "0"}, {76, "0"}, {330, record}});
    if (!active.empty()) out += dxf({{331, active}});
    if (!ucs.empty()) out += dxf({{345, ucs}, {346, ucs}});
    return out;
}

// Finds a record by kind and name.
template <typename T>
inline Handle handle_named(const Table<T>& table, std::string_view name) {
    const T* r = table.get(name);
    return r ? r->handle : Handle{};
}
// The records of a kind, entities or objects, in the drawing's order.
template <typename R>
std::vector<const R*> all(const CadDocument& d) {
    std::vector<const R*> out;
    if constexpr (std::is_constructible_v<EntityType, R>) {
        for (const SharedEntity& e : d.entities)
            if (const R* x = e->template get_if<R>()) out.push_back(x);
    } else {
        for (const auto& [key, o] : d.objects)
            if (const R* x = o.template get_if<R>()) out.push_back(x);
    }
    return out;
}
// The one record of a kind.
template <typename R>
const R* the(const CadDocument& d) {
    const std::vector<const R*> found = all<R>(d);
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? nullptr : found.front();
}
inline const objects::AssocDimensionAssociation* the_association(const CadDocument& d) {
    for (const AssociativeObject* o : all<AssociativeObject>(d))
        if (const auto* a = std::get_if<objects::AssocDimensionAssociation>(&o->data)) return a;
    ADD_FAILURE() << "no dimension association";
    return nullptr;
}
// The line of model space.
inline Handle model_line_of(const CadDocument& d) {
    for (const Line* l : all<Line>(d))
        if (l->common.owner_handle == handle_named(d.block_records, "*Model_Space")) return l->common.handle;
    return {};
}
inline const Layout* layout_named(const CadDocument& d, std::string_view name) {
    for (const Layout* l : all<Layout>(d))
        if (l->name == name) return l;
    return nullptr;
}
inline Handle dictionary_entry(const CadDocument& d, Handle dictionary, std::string_view name) {
    const ObjectType* o = d.objects.find(dictionary);
    const Dictionary* dict = o ? o->get_if<Dictionary>() : nullptr;
    return dict ? dict->get(name).value_or(Handle{}) : Handle{};
}

// The one object of kind O: the field names it, the root's dictionary
// `listing` lists it under `entry` and owns it, and the object that kept
// the handle it shared is of the kind given.
template <typename O>
inline void listed_where_it_moved(const CadDocument& d, std::optional<Handle> named, std::string_view listing,
                                  std::string_view entry, std::pair<std::uint64_t, std::string_view> kept) {
    const O* o = the<O>(d);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(named, std::optional<Handle>(o->handle));
    const Handle dictionary = dictionary_entry(d, d.header.named_objects_dictionary, listing);
    EXPECT_EQ(dictionary_entry(d, dictionary, entry), o->handle);
    EXPECT_EQ(o->owner_handle, dictionary);
    EXPECT_TRUE(names_an_object(d, Handle(kept.first), kept.second));
}

// The viewport configuration that is not at 51.
inline Handle the_other_vport(const CadDocument& d) {
    Handle moved;
    for (const VPort& v : d.vports)
        if (v.handle != Handle(0x51)) moved = v.handle;
    return moved;
}

// A case: the file's body, what its read says (made of the handles the
// records that moved have after the read), and what must hold.
using Said = std::function<std::vector<std::string>(const CadDocument&)>;
struct SharedCase {
    const char* name;
    std::string body;
    Said said;
    std::function<void(const CadDocument&)> check;
};

// One record of the kind moved off gave_up, to where `moved` finds it.
inline Said said_once(const char* what, std::uint64_t gave_up, std::function<Handle(const CadDocument&)> moved) {
    return [=](const CadDocument& d) {
        return std::vector<std::string>{handle_in_use_note(what, Handle(gave_up), moved(d))};
    };
}

// The pairs of a text DXF in the binary form.
inline std::string binary_of(const std::string& text) {
    dxf::reader::fixtures::Pairs pairs;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t code_end = text.find('\n', at);
        const std::size_t value_end = text.find('\n', code_end + 1);
        pairs.emplace_back(std::stoi(text.substr(at, code_end - at)),
                           text.substr(code_end + 1, value_end - code_end - 1));
        at = value_end + 1;
    }
    return dxf::reader::fixtures::binary_dxf(pairs);
}

// Read, then through DWG and back: the moves are said once, by the read,
// and the records keep the handles the read gave them.
inline void read_and_through_dwg(const SharedCase& c, bool binary = false) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string text = file(c.body);
    const CadDocument read = testing::read_dxf_text(binary ? binary_of(text) : text);
    const std::vector<std::string> said = c.said(read);
    EXPECT_EQ(new_handle_notes(read), said);
    EXPECT_EQ(notes(read, NoteSubject::mended), std::vector<std::string>{});
    c.check(read);
    const CadDocument back = testing::via_dxf(testing::via_dwg(read));
    EXPECT_EQ(new_handle_notes(back), std::vector<std::string>{});
    EXPECT_EQ(c.said(back), said);
    c.check(back);
}

// Read as text and as binary, for the records a DWG does not hold.
inline void read_as_text_and_binary(const SharedCase& c) {
    SCOPED_TRACE(c.name);
    const std::string text = file(c.body);
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const CadDocument d = testing::read_dxf_text(binary ? binary_of(text) : text);
        EXPECT_EQ(new_handle_notes(d), c.said(d));
        c.check(d);
    }
}

// The notes of the table records that moved, in the order the tables are
// walked (layers, line types, text styles, ...): the record by its table
// and name, and the handle it gave up.
template <typename... Moved>
inline Said said_of_records(Moved... moved) {
    return [=](const CadDocument& d) { return std::vector<std::string>{moved(d)...}; };
}
template <typename T>
inline auto record_moved(const Table<T> CadDocument::*table, std::string_view name, std::uint64_t gave_up) {
    return [=, name = std::string(name)](const CadDocument& d) {
        return handle_in_use_note("Table record", Handle(gave_up), handle_named(d.*table, name));
    };
}
inline auto entity_moved(std::uint64_t gave_up, std::function<Handle(const CadDocument&)> moved) {
    return [=](const CadDocument& d) { return handle_in_use_note("Entity", Handle(gave_up), moved(d)); };
}
inline std::string appids(std::initializer_list<std::pair<std::string_view, std::string_view>> apps) {
    std::string records;
    for (const auto& [h, name] : apps) records += record("APPID", h, "AcDbRegAppTableRecord", name);
    return table("APPID", "9", records);
}

// Read as text and as binary, and the text through DWG and back.
inline void read_in_both_forms(const SharedCase& c) {
    read_and_through_dwg(c);
    SCOPED_TRACE(std::string(c.name) + ", binary");
    const CadDocument read = testing::read_dxf_text(binary_of(file(c.body)));
    EXPECT_EQ(new_handle_notes(read), c.said(read));
    c.check(read);
}

}  // namespace plotwerk::io::dwg::shared_fixture
