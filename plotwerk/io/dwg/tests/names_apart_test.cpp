// The names a DWG write gives the records whose names, as the DWG holds
// them, would be another record's of their table.

#include "plotwerk/io/dwg/dwg_stream_writers/tables/names_apart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace plotwerk::io::dwg {
namespace {

// A name cut to its field keeps it while no record holds it; a name the
// cut leaves whole keeps it even when a cut one comes first; a later clash
// takes the start that leaves room for the first counter no record holds,
// by the field's units (bytes of the code page before AC1021).
TEST(NamesApart, CutNamesTakeTheFirstFreeCounter) {
    const std::string stem(32767, 'n');
    const std::string long_a = stem + "a", long_b = stem + "b", long_c = stem + "c";
    const std::string taken = stem.substr(0, 32766) + "1";
    // U+4E2D, which windows-1252 lacks, takes its seven-byte escape there:
    // 4681 of them fill the field's bytes, and take 4681 of its units.
    const auto wide = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "\u4E2D";
        return s;
    };
    struct Case {
        const char* name;
        DwgVersion version;
        std::vector<std::string> names;
        // For each record apart: its index, the index of the record whose
        // name it would have, and the name it is written under.
        std::vector<std::tuple<std::size_t, std::size_t, std::string>> apart;
    };
    // Many names of one start: each later one the next counter, the start
    // a character shorter from the tenth on.
    const auto many = [&] {
        Case c{"many of one start", DwgVersion::AC24, {}, {}};
        for (int i = 0; i < 12; ++i) c.names.push_back(stem + char('a' + i));
        for (std::size_t i = 1; i < 12; ++i) {
            const std::string counter = std::to_string(i);
            c.apart.emplace_back(i, 0, stem.substr(0, 32767 - counter.size()) + counter);
        }
        return c;
    };
    const std::vector<Case> cases = {
        many(),
        {"none cut", DwgVersion::AC24, {"A", "B"}, {}},
        {"later cut", DwgVersion::AC24, {long_a, long_b}, {{1, 0, stem.substr(0, 32766) + "1"}}},
        {"whole name first in rank", DwgVersion::AC24, {long_a, stem}, {{0, 1, stem.substr(0, 32766) + "1"}}},
        {"letter case ignored", DwgVersion::AC24, {long_a, std::string(32767, 'N') + "b"},
         {{1, 0, std::string(32766, 'N') + "1"}}},
        {"counter taken", DwgVersion::AC24, {long_a, taken, long_b, long_c},
         {{2, 0, stem.substr(0, 32766) + "2"}, {3, 0, stem.substr(0, 32766) + "3"}}},
        // Before AC1021 the field counts bytes of the code page, so the
        // counter takes a whole escape's room.
        {"code page bytes", DwgVersion::AC15, {wide(4681) + "a", wide(4681) + "b"}, {{1, 0, wide(4680) + "1"}}},
        {"units", DwgVersion::AC24, {wide(4681) + "a", wide(4681) + "b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NamedRecord> records;
        for (std::size_t i = 0; i < c.names.size(); ++i) records.push_back({Handle(0x20 + i), c.names[i]});
        const LegacyEncoding encoding = LegacyEncoding::windows_1252();
        NamesApart out;
        find_table_names_apart(
            records,
            [&](std::string_view n) {
                return WrittenName{std::string(n.substr(0, name_field_prefix(n, c.version, encoding, 32767)))};
            },
            c.version, encoding, out);
        ASSERT_EQ(out.size(), c.apart.size());
        for (const auto& [at, same_as, written] : c.apart) {
            const auto it = out.find(Handle(0x20 + at));
            ASSERT_NE(it, out.end()) << at;
            EXPECT_EQ(it->second.same_as, Handle(0x20 + same_as));
            EXPECT_EQ(it->second.written, written);
            EXPECT_EQ(it->second.why, NameApart::Why::Cut);
            EXPECT_FALSE(it->second.data_moved);
        }
    }
}

// An application's name cleaned for DWG that is another's: the same
// application when only white space at its ends differs (its data moves),
// another one otherwise; a clean name keeps its own even when listed later.
TEST(NamesApart, CleanedApplicationNames) {
    // Padding at both ends: " \tAPP  " is " APP  " once cleaned, which
    // differs from " APP  " by nothing, and from "APP" only by padding.
    const std::vector<std::string> names = {"ACAD", "XR|APP", "ACAD\t", "XRAPP", " APP  ", " \tAPP  "};
    std::vector<NamedRecord> records;
    for (std::size_t i = 0; i < names.size(); ++i) records.push_back({Handle(0x30 + i), names[i]});
    NamesApart out;
    find_table_names_apart(
        records,
        [](std::string_view n) {
            std::string cleaned;
            for (const char c : n)
                if (c != '|' && c != '\t') cleaned += c;
            return WrittenName{cleaned, cleaned != n ? NameApart::Why::Cleaned : NameApart::Why::Cut};
        },
        DwgVersion::AC24, LegacyEncoding::windows_1252(), out);
    ASSERT_EQ(out.size(), 3u);
    const NameApart& piped = out.at(Handle(0x31));
    EXPECT_EQ(piped.written, "XRAPP1");
    EXPECT_EQ(piped.same_as, Handle(0x33));
    EXPECT_EQ(piped.why, NameApart::Why::Cleaned);
    EXPECT_FALSE(piped.data_moved);
    const NameApart& tabbed = out.at(Handle(0x32));
    EXPECT_EQ(tabbed.written, "ACAD1");
    EXPECT_EQ(tabbed.same_as, Handle(0x30));
    EXPECT_TRUE(tabbed.data_moved);
    const NameApart& padded = out.at(Handle(0x35));
    EXPECT_EQ(padded.written, " APP  1");
    EXPECT_EQ(padded.same_as, Handle(0x34));
    EXPECT_TRUE(padded.data_moved);
}

}  // namespace
}  // namespace plotwerk::io::dwg
