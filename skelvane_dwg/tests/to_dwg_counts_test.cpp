// Counts that say what follows them, names kept apart in both formats, and
// proxies that keep their class. Each drawing goes DXF -> DWG -> DXF: a
// list past what its count holds is cut to it and said, in the format whose
// count it is; an application whose name DXF cannot hold is written under
// one name of its own, and its extended data under that name; dictionary
// keys cut to one start take a counter; a proxy's class is the one its 91
// places among the CLASSES.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plotwerk/document.hpp"
#include "skelvane_dwg/tests/to_dwg_fixture.hpp"

namespace {

using plotwerk::CadDocument;
using plotwerk::Handle;
using skelvane_dwg::testing::holds_line;
using skelvane_dwg::testing::to_dwg_of;
using skelvane_dwg::testing::to_dxf_of;
using skelvane_dwg::testing::ToDwgRun;

std::string entities_of(std::string_view entities) {
    return fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n{}0\nENDSEC\n"
                       "0\nEOF\n",
                       entities);
}

// A polyface of 32,769 vertices and 32,768 faces, each face on the first
// three vertices.
std::string polyface() {
    std::string s = "0\nPOLYLINE\n5\n2A\n8\n0\n66\n1\n70\n64\n71\n32767\n72\n32767\n";
    for (int i = 0; i < 32769; ++i)
        fmt::format_to(std::back_inserter(s), "0\nVERTEX\n8\n0\n10\n{}\n20\n0\n30\n0\n70\n192\n", i);
    for (int i = 0; i < 32768; ++i) s += "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n";
    return s + "0\nSEQEND\n8\n0\n";
}

// An MTEXT of 40,000 embedded column heights.
std::string mtext_columns() {
    std::string s = "0\nMTEXT\n5\n2A\n8\n0\n100\nAcDbMText\n10\n0\n20\n0\n30\n0\n40\n1\n1\nabc\n101\nEmbedded Object\n"
                    "71\n2\n72\n72\n44\n1\n45\n0\n73\n0\n74\n0\n";
    for (int i = 0; i < 40000; ++i) s += "46\n2\n";
    return s;
}

// A HATCH of one square path and the pattern lines given (each dashed as
// given), behind a count of as many as the file gives.
std::string hatch(std::size_t lines, std::size_t dashes) {
    std::string s = "0\nHATCH\n5\n2A\n8\n0\n100\nAcDbEntity\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n"
                    "230\n1\n2\nUSER\n70\n0\n71\n0\n91\n1\n92\n1\n93\n4\n";
    for (const char* edge : {"0\n20\n0\n11\n1\n21\n0", "1\n20\n0\n11\n1\n21\n1", "1\n20\n1\n11\n0\n21\n1",
                             "0\n20\n1\n11\n0\n21\n0"})
        fmt::format_to(std::back_inserter(s), "72\n1\n10\n{}\n", edge);
    fmt::format_to(std::back_inserter(s), "97\n0\n75\n0\n76\n0\n52\n0\n41\n1\n77\n0\n78\n{}\n", lines);
    for (std::size_t i = 0; i < lines; ++i) {
        fmt::format_to(std::back_inserter(s), "53\n0\n43\n0\n44\n{}\n45\n0\n46\n1\n79\n{}\n", i, dashes);
        for (std::size_t k = 0; k < dashes; ++k) s += "49\n0.5\n";
    }
    return s + "98\n0\n";
}

std::size_t pattern_entries(const CadDocument& d) {
    const auto* h = d.get_entity(Handle(0x2A))->get_if<plotwerk::Hatch>();
    std::size_t n = 0;
    if (h)
        for (const plotwerk::HatchPatternLine& l : h->pattern.lines) n += 1 + l.dash_lengths.size();
    return n;
}

// Each list through to-dwg, then to-dxf: the writer whose count holds
// fewer entries cuts the list to it and says so; the file read back holds
// as many entries as its count.
TEST(ToDwgCounts, ListsPastTheirCountsAreCutAndSaid) {
    struct Case {
        const char* name;
        std::string dxf;
        std::vector<std::string> dwg_lines, dxf_lines;
        std::size_t kept;  // the entries read back
        std::size_t (*entries)(const CadDocument&);
    };
    const std::vector<Case> cases = {
        {"polyface",
         entities_of(polyface()),
         {"POLYLINE 2A: 32769 vertices are cut to the first 32767, as many as its DWG record counts",
          "POLYLINE 2A: 32768 faces are cut to the first 32767, as many as its DWG record counts"},
         {},
         32767 * 2,
         [](const CadDocument& d) {
             const auto* p = d.get_entity(Handle(0x2A))->get_if<plotwerk::PolyfaceMesh>();
             return p ? p->vertices.size() + p->faces.size() : 0;
         }},
        {"mtext-columns",
         entities_of(mtext_columns()),
         {},
         {"MTEXT 2A: 40000 column heights are cut to the first 32767, as many as its DXF group counts"},
         32767,
         [](const CadDocument& d) {
             const auto* m = d.get_entity(Handle(0x2A))->get_if<plotwerk::MText>();
             return m ? m->column_heights.size() : 0;
         }},
        // Counts past their 16-bit groups, which the read takes as counts
        // of what follows: the lines, and one line's dashes.
        {"hatch-pattern-lines",
         entities_of(hatch(33000, 0)),
         {"HATCH 2A: 33000 pattern lines are cut to the first 32767, as many as its DWG record counts"},
         {},
         32767,
         pattern_entries},
        {"hatch-dashes",
         entities_of(hatch(1, 33000)),
         {"HATCH 2A: 33000 dashes of a pattern line are cut to the first 32767, as many as its DWG record counts"},
         {},
         1 + 32767,
         pattern_entries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToDwgRun run = to_dwg_of(std::string("counts-") + c.name, c.dxf);
        ASSERT_TRUE(run.result) << run.result.error();
        for (const std::string& line : c.dwg_lines) EXPECT_TRUE(holds_line(run.err, line));
        const auto [err, back] = to_dxf_of(run.dwg);
        for (const std::string& line : c.dxf_lines) EXPECT_TRUE(holds_line(err, line));
        ASSERT_NE(back.get_entity(Handle(0x2A)), nullptr);
        EXPECT_EQ(c.entries(back), c.kept);
    }
}

// A DWG holding the applications "MY APP" and "MYAPP", " APP  " and "APP":
// to-dxf writes "MYAPP" as it is and "MY APP" as "MYAPP1" (a DXF name holds
// no space), with the LINE's data of each under its APPID's name; " APP  "
// is the application "APP" with padding, so its data goes under "APP".
TEST(ToDwgCounts, ApplicationsCleanedOnceForDxf) {
    const auto appid = [](std::string_view handle, std::string_view name) {
        return fmt::format("0\nAPPID\n5\n{}\n330\n9\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\n{}\n70\n"
                           "0\n",
                           handle, name);
    };
    const std::string dxf = fmt::format(
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n5\n9\n70\n"
        "6\n{}{}{}{}{}0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n"
        "21\n1\n31\n0\n1001\nMY APP\n1070\n1\n1001\nMYAPP\n1070\n2\n1001\n APP  \n1070\n3\n1001\nAPP\n1070\n4\n0\nENDSEC\n"
        "0\nEOF\n",
        appid("12", "ACAD"), appid("13", "MY APP"), appid("14", "MYAPP"), appid("15", " APP  "),
        appid("16", "APP") + appid("17", "SOLO|APP"));
    const ToDwgRun run = to_dwg_of("applications-cleaned", dxf);
    ASSERT_TRUE(run.result) << run.result.error();
    // A DWG name holds spaces: only the name that no other holds once
    // cleaned changes there, and is said.
    EXPECT_TRUE(holds_line(run.err, "APPID 17: the name \"SOLO|APP\" is written as \"SOLOAPP\", without the characters "
                                    "a DWG name cannot hold"));
    EXPECT_TRUE(holds_line(run.err, "left out characters of a name of 1 APPID object: a DWG name cannot hold them"));
    const auto [err, back] = to_dxf_of(run.dwg);
    EXPECT_TRUE(holds_line(err, "APPID 13: the name \"MY APP\" is written as \"MYAPP1\", since without the characters "
                                "a DXF name cannot hold it is \"MYAPP\", the name of APPID 14"));
    EXPECT_TRUE(holds_line(err, "APPID 15: the name \" APP  \" is written as \"APP1\", since without the characters a "
                                "DXF name cannot hold it is \"APP\", the name of APPID 16, under which its extended "
                                "data is written"));
    std::vector<std::string> names;
    for (const plotwerk::AppId& a : back.app_ids)
        if (a.name.find("APP") != std::string::npos) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"MYAPP1", "MYAPP", "APP1", "APP", "SOLOAPP"}));
    const plotwerk::EntityType* line = back.get_entity(Handle(0x2A));
    ASSERT_NE(line, nullptr);
    std::vector<std::pair<std::string, std::int64_t>> data;
    for (const plotwerk::ExtendedDataRecord& r : line->common().extended_data().records())
        for (const plotwerk::XDataValue& v : r.values) data.emplace_back(r.application_name, v.as_integer().value_or(0));
    EXPECT_EQ(data, (std::vector<std::pair<std::string, std::int64_t>>{{"MYAPP1", 1}, {"MYAPP", 2}, {"APP", 3}, {"APP", 4}}));
}

// Two keys of 40,000 and of 32,768 characters, both cut to one 32,767-
// character start by the DWG field: the later takes a counter, said, and
// both entries come back apart.
TEST(ToDwgCounts, DictionaryKeysCutToOneStartStayApart) {
    const std::string stem(32767, 'K');
    const std::string first = stem + std::string(40000 - 32767, 'a'), second = stem + "b";
    const std::string xrecord = "0\nXRECORD\n5\n{}\n330\nC\n100\nAcDbXrecord\n280\n1\n1\n{}\n";
    const std::string dxf = fmt::format(
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n"
        "330\n0\n100\nAcDbDictionary\n3\n{}\n350\n2A\n3\n{}\n350\n2B\n{}{}0\nENDSEC\n0\nEOF\n",
        first, second, fmt::format(fmt::runtime(xrecord), "2A", "one"), fmt::format(fmt::runtime(xrecord), "2B", "two"));
    const ToDwgRun run = to_dwg_of("keys-apart", dxf);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_TRUE(holds_line(run.err, "DICTIONARY C: a key of 32768 characters is cut to its first 32766 and \"1\" put "
                                    "after them, since as much as its DWG field holds is the key of the entry for 2A"));
    const CadDocument back = to_dxf_of(run.dwg).document;
    const plotwerk::ObjectType* o = back.objects.find(Handle(0xC));
    ASSERT_TRUE(o && o->get_if<plotwerk::Dictionary>());
    // Each entry's key as its length and its end, and the object it names.
    std::vector<std::tuple<std::size_t, std::string, Handle>> entries;
    for (const plotwerk::DictionaryEntry& e : o->get_if<plotwerk::Dictionary>()->entries)
        if (e.name.starts_with("KK")) entries.emplace_back(e.name.size(), e.name.substr(e.name.size() - 2), e.handle);
    EXPECT_EQ(entries, (std::vector<std::tuple<std::size_t, std::string, Handle>>{{32767, "KK", Handle(0x2A)},
                                                                                  {32767, "K1", Handle(0x2B)}}));
}

// Two proxies whose 91 place them among the file's CLASSES (500 the first):
// the DWG lists each one's class under the number the proxy carries, and
// the DXF written of it places them as their classes again. A proxy object
// and a proxy entity whose 91 place none keep their number through DWG,
// which names no class of the drawing: to-dxf writes 91 499 and says so.
TEST(ToDwgCounts, ProxiesKeepTheirClass) {
    const auto cls = [](std::string_view name) {
        return fmt::format("0\nCLASS\n1\n{}\n2\nAcDb{}\n3\nMyApp\n90\n1\n91\n1\n280\n0\n281\n0\n", name, name);
    };
    const auto proxy = [](std::string_view handle, int place) {
        return fmt::format("0\nACAD_PROXY_OBJECT\n5\n{}\n330\nC\n100\nAcDbProxyObject\n90\n499\n91\n{}\n93\n0\n95\n"
                           "0\n70\n0\n",
                           handle, place);
    };
    const std::string dxf = fmt::format(
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1032\n0\nENDSEC\n0\nSECTION\n2\nCLASSES\n{}{}{}0\nENDSEC\n0\n"
        "SECTION\n2\nENTITIES\n0\nACAD_PROXY_ENTITY\n5\n3A\n8\n0\n100\nAcDbProxyEntity\n90\n498\n91\n40001\n93\n0\n"
        "95\n0\n70\n0\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nP1\n"
        "350\n2A\n3\nP2\n350\n2B\n3\nP3\n350\n2C\n{}{}{}0\nENDSEC\n0\nEOF\n",
        cls("MESH"), cls("MYTHINGA"), cls("MYTHINGB"), proxy("2A", 501), proxy("2B", 502), proxy("2C", 40000));
    const ToDwgRun run = to_dwg_of("proxy-classes", dxf);
    ASSERT_TRUE(run.result) << run.result.error();
    const auto [err, back] = to_dxf_of(run.dwg);
    for (const char* line : {"ACAD_PROXY_ENTITY 3A: its class 40001 is not among the drawing's classes, so its 91 "
                             "names none",
                             "ACAD_PROXY_OBJECT 2C: its class 40000 is not among the drawing's classes, so its 91 "
                             "names none",
                             "left out the class of 1 ACAD_PROXY_ENTITY entity: not among the drawing's classes",
                             "left out the class of 1 ACAD_PROXY_OBJECT object: not among the drawing's classes"})
        EXPECT_TRUE(holds_line(err, line));
    EXPECT_EQ(err.find(" 2A: "), std::string::npos) << err;
    EXPECT_EQ(err.find(" 2B: "), std::string::npos) << err;
    for (const auto& [handle, name] : {std::pair{0x2A, "MYTHINGA"}, std::pair{0x2B, "MYTHINGB"}}) {
        SCOPED_TRACE(name);
        const plotwerk::ObjectType* o = back.objects.find(Handle(handle));
        ASSERT_TRUE(o && o->get_if<plotwerk::ProxyObject>());
        const plotwerk::ProxyObject& p = *o->get_if<plotwerk::ProxyObject>();
        const plotwerk::DxfClass* c = back.classes.get_by_name(name);
        ASSERT_NE(c, nullptr);
        std::string number;
        for (const auto& [code, value] : p.data.pairs)
            if (code == 91) number = value;
        EXPECT_EQ(number, std::to_string(c->class_number));
    }
    const plotwerk::ObjectType* o = back.objects.find(Handle(0x2C));
    ASSERT_TRUE(o && o->get_if<plotwerk::ProxyObject>());
    for (const auto& [code, value] : o->get_if<plotwerk::ProxyObject>()->data.pairs)
        if (code == 91) EXPECT_EQ(std::stoi(value), 499);
}

}  // namespace
