// What a DXF names that it does not define, and the values a DWG field
// cannot hold as they are, through to-dwg and back through to-dxf: the
// read makes each record it can (said in the made-record line of its
// kind), the write says each name it cannot keep and each value it writes
// as the nearest its field holds; no such value refuses the drawing, and
// neither does what a reference's block holds, which the file leaves out.

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "skelvane_dwg/tests/to_dwg_fixture.hpp"

namespace {

using plotwerk::CadDocument;
using skelvane_dwg::testing::holds_line;
using skelvane_dwg::testing::to_dwg_of;
using skelvane_dwg::testing::to_dxf_of;
using skelvane_dwg::testing::ToDwgRun;

// Each case's ENTITIES section starts with this LINE, from 0,0,0 to 1,1,0 on layer 0. It holds
// handle 2A, so the entities a case adds take 2B and up; one reusing 2A would be renumbered, and
// the note on it would break the case's line count.
constexpr std::string_view kLine = "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";

// A LINE at the handle given with the groups given after its layer.
std::string line(std::string_view handle, std::string_view groups) {
    // The groups land between the layer's value and the 10 of the start point, so they must be
    // whole pairs that each end in a newline: "370\n7\n" gives the line weight 7. An odd number of
    // lines would turn values into codes for the rest of the file. Extended data does not go in
    // here but after the returned text, since it follows an entity's own groups.
    return fmt::format("0\nLINE\n5\n{}\n8\n0\n{}10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n", handle, groups);
}

// An MLINE of one segment on the style named.
std::string mline(std::string_view style) {
    // The counts have to agree with what follows: 72 gives two vertices, so there are two runs
    // that start at group 11, and 73 gives two style elements, so each run ends in two pairs of 74
    // and 75. The handle is fixed at 2C, so a case can hold one of these and no line("2C", ...)
    // beside it.
    return fmt::format("0\nMLINE\n5\n2C\n8\n0\n100\nAcDbMline\n2\n{}\n40\n1\n70\n0\n71\n1\n72\n2\n73\n2\n"
                       "10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n"
                       "11\n0\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n74\n0\n75\n0\n74\n0\n75\n0\n"
                       "11\n1\n21\n0\n31\n0\n12\n1\n22\n0\n32\n0\n13\n0\n23\n1\n33\n0\n74\n0\n75\n0\n74\n0\n75\n0\n",
                       style);
}

// One drawing and what to-dwg must say of it. The four text parts are pasted as they are into the
// DXF, so each is empty or whole pairs with a closing newline; before and after hold complete
// sections, from SECTION to ENDSEC.
struct Case {
    // Becomes part of the names of the files in the test directory, so it keeps to characters a
    // file name can hold. It is a view, so it must point at text that outlives the case, as a
    // literal does.
    std::string_view name;
    std::string header;    // header groups after $ACADVER
    std::string before;    // sections before ENTITIES
    std::string entities;  // after a plain LINE
    std::string after;     // sections after ENTITIES
    // Every line standard error must hold, without its newline. Their number is checked as well,
    // so a summary line needs its own entry; their order is not checked.
    std::vector<std::string> said;
    // Checks the drawing that comes back. An ASSERT in it ends only this function, and the loop
    // goes on to the next case.
    std::function<void(const CadDocument&)> back;
};

// The entity of the handle; a failure and a plain LINE when there is none.
const plotwerk::EntityType& entity_at(const CadDocument& doc, std::uint64_t handle) {
    // Static because the function returns a reference, which has to stay valid after the call when
    // nothing was found.
    static const plotwerk::EntityType kNone{plotwerk::Line{}};
    for (const plotwerk::SharedEntity& e : doc.entities)
        if (e->handle().value == handle) return *e;
    // ADD_FAILURE records the failure and goes on, as the fatal macros cannot be used in a
    // function that returns a value. The handle prints in decimal: a missing 0x2B reads "no entity
    // 43".
    ADD_FAILURE() << "no entity " << handle;
    return kNone;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // Six names without a record make five lines, since records of one kind share a line:
    // $TEXTSTYLE and $DIMTXSTY both need a text style, so ROMANS and DIMTEXT are counted together
    // as 2.
    out.push_back({"header-records",
                   "9\n$CLAYER\n8\nWALLS\n9\n$CELTYPE\n6\nDASHED\n9\n$TEXTSTYLE\n7\nROMANS\n9\n$DIMTXSTY\n7\nDIMTEXT\n"
                   "9\n$DIMSTYLE\n2\nISO-25\n9\n$CMLSTYLE\n2\nDOUBLE\n",
                   {},
                   {},
                   {},
                   {"Made a layer that the file uses but does not define, with default properties: \"WALLS\"",
                    "Made a line type that the file uses but does not define, without a pattern: \"DASHED\"",
                    "Made 2 text styles that the file uses but does not define, with default properties: "
                    "\"ROMANS\", \"DIMTEXT\"",
                    "Made a dimension style that the file uses but does not define, the current one with the "
                    "header's dimension values: \"ISO-25\"",
                    "Made a multiline style that the file uses but does not define, with default properties: "
                    "\"DOUBLE\""},
                   [](const CadDocument& d) {
                       // A DWG file names these records by handle, so a name can come back only if
                       // its record was made and written.
                       EXPECT_EQ(d.header.clayer, "WALLS");
                       EXPECT_EQ(d.header.celtype, "DASHED");
                       EXPECT_EQ(d.header.textstyle, "ROMANS");
                       EXPECT_EQ(d.header.dimtxsty, "DIMTEXT");
                       EXPECT_EQ(d.header.dimstyle, "ISO-25");
                       EXPECT_EQ(d.header.cmlstyle, "DOUBLE");
                   }});
    // The made current style holds every dimension value of the header
    // (the decimal separator a comma, which the header keeps in 32 bits
    // and the style in 16) and the records the header names.
    out.push_back({"current-dimension-style",
                   "9\n$DIMSTYLE\n2\nISO-25\n9\n$DIMDSEP\n70\n44\n9\n$DIMJOGANG\n40\n0.5\n9\n$DIMTXTDIRECTION\n70\n1\n"
                   "9\n$DIMASZ\n40\n2.5\n9\n$DIMTXSTY\n7\nDIMTEXT\n9\n$DIMLTYPE\n6\nDASHED\n9\n$DIMBLK\n1\nTICK\n",
                   "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\n_TICK\n70\n0\n10\n0\n20\n0\n30\n0\n3\n_TICK\n"
                   "0\nENDBLK\n8\n0\n0\nENDSEC\n",
                   {},
                   {},
                   {"Made a line type that the file uses but does not define, without a pattern: \"DASHED\"",
                    "Made a text style that the file uses but does not define, with default properties: \"DIMTEXT\"",
                    "Made a dimension style that the file uses but does not define, the current one with the "
                    "header's dimension values: \"ISO-25\""},
                   [](const CadDocument& d) {
                       const plotwerk::DimStyle* s = d.dim_styles.get("ISO-25");
                       ASSERT_NE(s, nullptr);
                       EXPECT_EQ(s->dimdsep, 44);
                       EXPECT_EQ(s->dimjogang, 0.5);
                       EXPECT_TRUE(s->dimtxtdirection);
                       EXPECT_EQ(s->dimasz, 2.5);
                       // Follows a handle of the style to its table and compares the record's
                       // name, so the test depends on no handle number. A style without the
                       // handle, or a handle without a record, gives a null record and fails under
                       // the expected name instead of being dereferenced.
                       const auto names = [&](const std::optional<plotwerk::Handle>& h, const auto& table,
                                              std::string_view name) {
                           const auto* record = h ? table.with_handle(*h) : nullptr;
                           EXPECT_TRUE(record && record->name == name) << name;
                       };
                       names(s->dimtxsty_handle, d.text_styles, "DIMTEXT");
                       names(s->dimltype_handle, d.line_types, "DASHED");
                       // The header says TICK while the block is _TICK: the arrow name is matched
                       // to the block with the leading underscore. Without such a block the name
                       // would be dropped, as MYARROW is in the next case.
                       names(s->dimblk_handle, d.block_records, "_TICK");
                   }});
    // What no record can be made for: a UCS has its axes, an arrow its
    // shape, a material its handle.
    out.push_back({"header-unnamed",
                   "9\n$UCSNAME\n2\nMYUCS\n9\n$DIMBLK\n1\nMYARROW\n9\n$CMATERIAL\n347\n9F\n",
                   {},
                   {},
                   {},
                   {"The header names records the drawing does not hold, which a DWG file names by their handles; "
                    "it names others in their place: $CMATERIAL 9F as none, $DIMBLK \"MYARROW\" as none, "
                    "$UCSNAME \"MYUCS\" as none"},
                   [](const CadDocument& d) {
                       EXPECT_EQ(d.header.ucsname, "");
                       EXPECT_EQ(d.header.dimblk, "");
                   }});
    // Neither name is reached through an entity's layer or the header: the layer stands only in a
    // 1003 value of extended data, the style only in the MLINE. The extended data comes last in
    // the LINE and ends at the 0 that starts the MLINE.
    out.push_back({"layer-of-extended-data",
                   {},
                   {},
                   line("2B", {}) + "1001\nACAD\n1003\nNOLAYER\n" + mline("NOSTYLE"),
                   {},
                   {"Made a layer that the file uses but does not define, with default properties: \"NOLAYER\"",
                    "Made a multiline style that the file uses but does not define, with default properties: "
                    "\"NOSTYLE\""},
                   [](const CadDocument& d) {
                       const auto* data = entity_at(d, 0x2B).common().extended_data().get_record("ACAD");
                       ASSERT_NE(data, nullptr);
                       // Fatal, because the next line indexes the first value.
                       ASSERT_EQ(data->values.size(), 1u);
                       EXPECT_EQ(data->values[0].as_text().value_or(""), "NOLAYER");
                       const auto* m = entity_at(d, 0x2C).get_if<plotwerk::MLine>();
                       ASSERT_NE(m, nullptr);
                       EXPECT_EQ(m->style_name, "NOSTYLE");
                   }});
    // The dates are clamped to the ends of a signed 32-bit day number and $MEASUREMENT to 0 or 1.
    // Three values give four lines: one each and a summary.
    out.push_back({"measurement-and-dates",
                   "9\n$MEASUREMENT\n70\n2\n9\n$TDCREATE\n40\n-1e308\n9\n$TDUPDATE\n40\n1e300\n",
                   {},
                   {},
                   {},
                   {"header $MEASUREMENT: the value 2 is written as 1, as much as its DWG field holds",
                    "header $TDCREATE: the value -1e+308 is written as -2147483648, as much as its DWG field holds",
                    "header $TDUPDATE: the value 1e+300 is written as 2147483647, as much as its DWG field holds",
                    "wrote 3 values of 3 header variables as much as their DWG fields hold"},
                   [](const CadDocument& d) {
                       EXPECT_EQ(d.header.measurement, 1);
                       // Both limits are exact in a double, so plain equality holds.
                       EXPECT_EQ(d.header.tdcreate, -2147483648.0);
                       EXPECT_EQ(d.header.tdupdate, 2147483647.0);
                   }});
    // The lower end of the same clamp, with the summary in its singular form.
    out.push_back({"measurement-below",
                   "9\n$MEASUREMENT\n70\n-1\n",
                   {},
                   {},
                   {},
                   {"header $MEASUREMENT: the value -1 is written as 0, as much as its DWG field holds",
                    "wrote 1 value of 1 header variable as much as its DWG field holds"},
                   [](const CadDocument& d) { EXPECT_EQ(d.header.measurement, 0); }});
    // The six are 2B, 2C, 2D, 2E, 2F and the vertex 32. The line lists each value once, so the 7
    // that occurs three times shows once, and the 9 at handle 30 is a weight the file holds and is
    // not counted.
    out.push_back({"line-weights",
                   {},
                   {},
                   line("2B", "370\n7\n") + line("2C", "370\n1000\n") + line("2D", "370\n-4\n") +
                       line("2E", "370\n212\n") + line("2F", "370\n7\n") + line("30", "370\n9\n") +
                       // A vertex's own weight is counted with the others.
                       "0\nPOLYLINE\n5\n31\n8\n0\n66\n1\n70\n0\n0\nVERTEX\n5\n32\n8\n0\n370\n7\n10\n0\n20\n0\n0\n"
                       "VERTEX\n5\n33\n8\n0\n10\n1\n20\n1\n0\nSEQEND\n5\n34\n8\n0\n",
                   {},
                   {"Wrote 6 line weights that no DWG file holds as the nearest ones that do: 7 as 5, 1000 as 211, "
                    "-4 as ByLayer, 212 as 211"},
                   [](const CadDocument& d) {
                       using plotwerk::LineWeight;
                       // 7 lies midway between the weights 5 and 9, and the lower one is taken.
                       EXPECT_EQ(entity_at(d, 0x2B).common().line_weight, LineWeight::value(5));
                       EXPECT_EQ(entity_at(d, 0x2C).common().line_weight, LineWeight::value(211));
                       // A negative value outside the set becomes ByLayer, not a width.
                       EXPECT_EQ(entity_at(d, 0x2D).common().line_weight, LineWeight::by_layer());
                       EXPECT_EQ(entity_at(d, 0x2E).common().line_weight, LineWeight::value(211));
                       EXPECT_EQ(entity_at(d, 0x30).common().line_weight, LineWeight::value(9));
                   }});
    // A name that stands for no code page and one that is merely unknown end the same way: one
    // line, and ANSI_1252 in the file.
    for (std::string_view page : {"ANSI_9999", "UNDEFINED"})
        out.push_back({page == "UNDEFINED" ? "code-page-undefined" : "code-page-unknown",
                       fmt::format("9\n$DWGCODEPAGE\n3\n{}\n", page),
                       {},
                       {},
                       {},
                       {fmt::format("Code page \"{}\" has no number a DWG file names it by; the file names ANSI_1252",
                                    page)},
                       [](const CadDocument& d) { EXPECT_EQ(d.header.dwgcodepage, "ANSI_1252"); }});
    // Flag 4 in group 70 makes XR an external reference. An ACME_WIDGET in model space would
    // refuse the write, and the weight -4 would be reported; here both entities are left out, so
    // just the two lines about that appear.
    out.push_back({"reference-block",
                   {},
                   "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n40\n8\n0\n2\nXR\n70\n4\n10\n0\n20\n0\n30\n0\n3\nXR\n1\n"
                   "other.dwg\n0\nACME_WIDGET\n5\n41\n8\n0\n" +
                       line("42", "370\n-4\n") + "0\nENDBLK\n5\n43\n8\n0\n0\nENDSEC\n",
                   "0\nINSERT\n5\n50\n8\n0\n2\nXR\n10\n0\n20\n0\n30\n0\n",
                   {},
                   {"left out 1 ACME_WIDGET entity of the external reference \"XR\": a DWG file holds a reference's "
                    "block empty",
                    "left out 1 LINE entity of the external reference \"XR\": a DWG file holds a reference's block "
                    "empty"},
                   [](const CadDocument& d) {
                       const plotwerk::BlockRecord* xr = d.block_records.get("XR");
                       ASSERT_NE(xr, nullptr);
                       EXPECT_TRUE(xr->is_xref);
                   }});
    // The 60 in the message is the handle of the PLOTSETTINGS and MYVIEW its group 6, which no
    // view in the drawing answers to.
    out.push_back({"plot-view",
                   {},
                   {},
                   {},
                   "0\nSECTION\n2\nOBJECTS\n0\nPLOTSETTINGS\n5\n60\n330\n0\n100\nAcDbPlotSettings\n1\nSetup1\n6\n"
                   "MYVIEW\n0\nENDSEC\n",
                   // Objects without the multiline styles' dictionary: the
                   // header's Standard style, a new drawing's, is neither
                   // made nor said (a read names it again).
                   {"Plot views that name no view of the drawing are left unset, as a DWG file names a plot view by "
                    "its view: PLOTSETTINGS 60 \"MYVIEW\""},
                   [](const CadDocument& d) { EXPECT_EQ(d.header.cmlstyle, "Standard"); }});
    return out;
}

TEST(ToDwgNames, MadeOrSaidBackThroughToDxf) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The case's header groups follow $ACADVER inside HEADER, and the plain LINE comes before
        // the case's entities.
        const ToDwgRun run = to_dwg_of(
            std::string("names-") + std::string(c.name),
            fmt::format("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n{}0\nENDSEC\n{}0\nSECTION\n2\nENTITIES\n{}{}"
                        "0\nENDSEC\n{}0\nEOF\n",
                        c.header, c.before, kLine, c.entities, c.after));
        // Fatal for the whole test: a refused drawing ends the loop, and the cases after it do not
        // run.
        ASSERT_TRUE(run.result) << run.result.error();
        for (const std::string& l : c.said) EXPECT_TRUE(holds_line(run.err, l));
        // Nothing but the lines of the case.
        std::size_t lines = 0;
        for (char ch : run.err) lines += ch == '\n';
        // holds_line only finds what is expected; this count catches a note too many, such as a
        // line weight reported for an entity that is not written.
        EXPECT_EQ(lines, c.said.size()) << run.err;
        // What to-dxf says on standard error is dropped here. The document is a temporary that
        // lives until the check returns, so the check may hold references into it.
        if (c.back) c.back(to_dxf_of(run.dwg).document);
    }
}

}  // namespace
