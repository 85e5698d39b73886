/*
 * Feeds header variables to the DXF header reader as text and checks the values that arrive in the
 * document. pairs writes the groups, Fixture wraps them in a text stream next to an empty
 * document, and read_header fills that document from the stream. These inputs start at the first
 * variable, behind the groups that open the section, and end it with ENDSEC. The last test instead
 * sends a whole small file through DxfReader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/header_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "support/byte_cursor.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;

struct Fixture {
    std::string text;
    XDataRecorder stream;
    CadDocument doc;

    // Members are initialised in the order they are declared, so text has to stand before stream.
    // The stream is made from the member, because the parameter has already been moved from.
    explicit Fixture(std::string t) : text(std::move(t)), stream(make(text)) {}
    static std::unique_ptr<DxfStreamReader> make(const std::string& t) {
        auto b = support::as_bytes(t);
        // The source gets its own copy of the bytes, so it does not depend on the string staying
        // alive or in place.
        return std::make_unique<DxfTextReader>(
            std::make_unique<MemorySource>(std::vector<std::byte>(b.begin(), b.end())));
    }
};

// Writes each group as a line with the code and a line with the value, so code 9 with "$MENU"
// becomes "9\n$MENU\n".
std::string pairs(std::initializer_list<std::pair<int, std::string>> list) {
    std::string out;
    for (const auto& [code, value] : list) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// Uses EXPECT_TRUE because the fatal ASSERT macros need a function that returns void. The document
// is a member of a local, so it takes an explicit move to avoid a copy.
CadDocument header_of(std::initializer_list<std::pair<int, std::string>> list) {
    Fixture f(pairs(list));
    EXPECT_TRUE(read_header(f.stream, f.doc).has_value());
    return std::move(f.doc);
}

TEST(HeaderReader, ValueClasses) {
    auto d = header_of({{9, "$LTSCALE"}, {70, "2"},
                        {9, "$TEXTSIZE"}, {40, "3.5"},
                        {9, "$DIMASO"}, {70, "2"},
                        {9, "$DIMSHO"}, {290, "1"},
                        {9, "$XEDIT"}, {70, "1"},
                        {9, "$REALWORLDSCALE"}, {70, "0"},
                        {9, "$LIGHTGLYPHDISPLAY"}, {70, "3"},
                        {9, "$SKTOLERANCE"}, {40, "1.5"},
                        {9, "$SKPOLY"}, {70, "-4"},
                        {9, "$DIMDSEP"}, {70, "300"},
                        {9, "$ANGBASE"}, {50, "90"},
                        {9, "$DIMJOGANG"}, {40, "45"},
                        {9, "$HANDSEED"}, {5, "20000"},
                        {9, "$CECOLOR"}, {62, "-5"},
                        {9, "$CLAYER"}, {8, "Walls"},
                        {9, "$UNKNOWNVAR"}, {10, "1"}, {20, "2"}, {30, "3"},
                        {9, "$CELTYPE"}, {6, "Dashed"},
                        {9, "$INSBASE"}, {10, "1"}, {20, "2"},
                        {9, "$LIMMAX"}, {10, "7"}, {20, "8"},
                        {9, "$VIEWDIR"}, {10, "1"}, {20, "0"},
                        {0, "ENDSEC"}});
    const auto& h = d.header;
    // A value under a group code of another type reads as its variable's
    // type: the integer 2 is a scale of 2, the integer 1 a true flag.
    EXPECT_EQ(h.ltscale, 2.0);
    EXPECT_EQ(h.textsize, 3.5);
    // A flag is not simply "not zero": 2 gives false here, while 3 gives true for
    // lightglyphdisplay below.
    EXPECT_FALSE(h.dimaso);
    EXPECT_TRUE(h.dimsho);
    EXPECT_TRUE(h.xedit);
    EXPECT_FALSE(h.realworldscale);
    EXPECT_TRUE(h.lightglyphdisplay);
    EXPECT_EQ(h.sktolerance, 1.0);
    EXPECT_EQ(h.skpoly, 0);
    // 300 does not fit in one byte. Its low eight bits are 300 - 256 = 44, the code of the comma.
    EXPECT_EQ(h.dimdsep, ',');
    // The 90 degrees of group 50 arrive in radians, whereas dimjogang, given under group 40, keeps
    // its 45 as written.
    EXPECT_EQ(h.angbase, 1.5707963267948966);
    EXPECT_EQ(h.dimjogang, 45.0);
    EXPECT_EQ(h.handle_seed.value, 0x20000u);
    // The sign of the colour number is dropped, so -5 gives index 5.
    EXPECT_EQ(h.cecolor, Color::from_index(5));
    EXPECT_EQ(h.clayer, "Walls");
    // Stands behind a variable the reader does not know, whose three groups have to be passed over
    // for this one to be found.
    EXPECT_EQ(h.celtype, "Dashed");
    // The missing third coordinate reads as 0.
    EXPECT_EQ(h.insbase, (Vector3{1, 2, 0}));
    EXPECT_EQ(h.limmax, (Vector2{7, 8}));
    ASSERT_TRUE(h.legacy.has_value());
    EXPECT_EQ(h.legacy->viewdir, (Vector3{1, 0, 0}));
}

TEST(HeaderReader, VersionSummaryAndMissingValue) {
    auto d = header_of({{9, "$ACADVER"}, {1, "ac1015"},
                        {9, "$CUSTOMPROPERTYTAG"}, {1, "A"},
                        {9, "$CUSTOMPROPERTY"}, {1, "1"},
                        {9, "$CUSTOMPROPERTY"}, {1, "2"},
                        {9, "$CUSTOMPROPERTYTAG"}, {1, "B"},
                        {9, "$LASTSAVEDBY"}, {1, "me"},
                        {9, "$VIEWSIZE"}, {1, "big"},
                        {9, "$MENU"},
                        {0, "ENDSEC"},
                        {9, "$TITLE"}, {1, "after the section"}});
    // The version name is matched with its case, so "ac1015" is not recognised.
    EXPECT_EQ(d.version, DxfVersion::Unknown);
    using P = std::pair<std::string, std::string>;
    // A tag waits for the value after it. The second value finds no tag waiting and gets an empty
    // name, and tag B, which gets no value, is still kept with an empty one.
    EXPECT_EQ(d.summary_info.custom_properties, (std::vector<P>{{"A", "1"}, {"", "2"}, {"B", ""}}));
    EXPECT_EQ(d.summary_info.last_saved_by, "me");
    // "big" is not a number, so the variable is not taken and the legacy part is not created for
    // it.
    EXPECT_FALSE(d.header.legacy.has_value());
    // A variable without a value leaves "ENDSEC" to end the section.
    EXPECT_EQ(d.header.menu, "");
    EXPECT_EQ(d.summary_info.title, "");
}

TEST(HeaderReader, CodePageChoosesTextEncoding) {
    const std::string cyrillic = "\xC0\xE1";  // "Аб" in Windows-1251
    const std::string utf8 = "\xD0\x90\xD0\xB1";
    struct Case {
        const char* first_name;
        const char* first_value;
        const char* second_name;
        const char* second_value;
        std::string expected;
    };
    // The code page must take effect whether it comes before or after the version. From AC1021 on
    // text is UTF-8, so there the code page is stored but not used for decoding.
    const Case cases[] = {
        {"$ACADVER", "AC1015", "$DWGCODEPAGE", "ANSI_1251", utf8},
        {"$DWGCODEPAGE", "ANSI_1251", "$ACADVER", "AC1015", utf8},
        {"$DWGCODEPAGE", "ANSI_1251", "$ACADVER", "AC1021", utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second_value);
        const std::string text = pairs({{9, c.first_name}, {1, c.first_value}, {9, c.second_name},
                                        {1, c.second_value}, {9, "$PROJECTNAME"},
                                        {1, std::string(c.second_value) == "AC1021" ? utf8 : cyrillic},
                                        {0, "ENDSEC"}});
        Fixture f(text);
        ASSERT_TRUE(read_header(f.stream, f.doc).has_value());
        EXPECT_EQ(f.doc.header.projectname, c.expected);
        EXPECT_EQ(f.doc.header.dwgcodepage, "ANSI_1251");
    }
}

TEST(HeaderReader, DrawingWithHeaderThroughReader) {
    const std::string text = pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"},
                                    {9, "$HANDSEED"}, {5, "FF"}, {0, "ENDSEC"}, {0, "EOF"}});
    auto b = support::as_bytes(text);
    auto reader = DxfReader::from_bytes(b);
    ASSERT_TRUE(reader.has_value());
    // Reading consumes the reader, hence the move.
    auto o = std::move(*reader).read_with_stats();
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    EXPECT_EQ(o->stats.version, "AC1009");
    EXPECT_EQ(o->document.version, DxfVersion::AC1009);
    // A file with nothing but a header leaves this counter at zero.
    EXPECT_EQ(o->stats.reader_counts[kSectionsRead], 0u);
}

}  // namespace
