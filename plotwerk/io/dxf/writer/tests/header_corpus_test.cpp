// The HEADER section holds, at each version the corpus has a DXF of, the
// variables the authoring application writes there, under the same group
// codes, and no other. AC1027 holds $CMATERIAL too (the corpus file leaves
// it out, though the DWG holds it from AC1021 on); AC1032 holds those of
// AC1027 and $INTERFEREOBJVS and $INTERFEREVPVS.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using Codes = std::map<std::string, std::vector<int>>;

// Each variable of the HEADER section with the codes of its value pairs.
Codes header_codes(const std::vector<Pair>& pairs) {
    Codes out;
    for (const auto& [name, values] : testing::header_variables(pairs)) {
        std::vector<int>& codes = out[name];
        for (const Pair& p : values) codes.push_back(p.first);
    }
    return out;
}

struct Case {
    const char* file;
    DxfVersion version;
    std::vector<std::string> left_out;
    Codes others;  // added, or under other codes
};

TEST(HeaderSectionCorpus, HoldsTheAuthoringApplicationsVariables) {
    const Case cases[] = {
        {"moulding-package-ac1015.dxf", DxfVersion::AC1015, {}, {}},
        {"keyboard-case-ac1027-cp932.dxf", DxfVersion::AC1027, {}, {{"$CMATERIAL", {347}}}},
        {"keyboard-case-ac1027-cp932.dxf",
         DxfVersion::AC1032,
         {},
         {{"$ACADMAINTVER", {90}}, {"$CMATERIAL", {347}}, {"$INTERFEREOBJVS", {345}}, {"$INTERFEREVPVS", {346}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dxf_version_name(c.version));
        const auto path = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / c.file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not present";
        auto bytes = support::file::read_file(path, 1u << 30);
        ASSERT_TRUE(bytes);
        Codes expected = header_codes(testing::read_other_writers_pairs(*bytes));
        ASSERT_GT(expected.size(), 190u);
        for (const std::string& name : c.left_out) expected.erase(name);
        for (const auto& [name, codes] : c.others) expected[name] = codes;

        // A drawing whose last saver is known, as the corpus file's is.
        CadDocument doc;
        doc.summary_info.last_saved_by = "drafter";
        auto written = DxfWriter{doc, static_cast<std::uint8_t>(c.version), false}.write_to_vec();
        ASSERT_TRUE(written) << written.error().to_string();
        const Codes ours = header_codes(testing::read_pairs(*written));
        for (const auto& [name, codes] : expected) {
            auto it = ours.find(name);
            if (it == ours.end()) ADD_FAILURE() << name << " is not written";
            else EXPECT_EQ(it->second, codes) << name;
        }
        for (const auto& [name, codes] : ours)
            EXPECT_TRUE(expected.contains(name)) << name << " is written at a version that lacks it";
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
