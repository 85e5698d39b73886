// The moulding package drawing, read from its DWG and written to DXF of its
// version, has the HEADER section of the authoring application's DXF of the
// same drawing: every variable, under the same codes, with equal values.
// Left aside: the maintenance version (our own constant), the dates (the
// DWG keeps the universal ones alone), the handle seed (counted afresh) and
// the version GUID (a new one on every save).

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using dxf::writer::testing::Pair;
using Header = std::map<std::string, std::vector<Pair>>;

// The variables by name, their values trimmed of the padding of numbers.
Header header_of(const std::vector<Pair>& pairs) {
    Header out;
    for (auto& [name, values] : dxf::writer::testing::header_variables(pairs)) {
        for (Pair& p : values) p.second = std::string(support::text::trim(p.second));
        out.emplace(name, std::move(values));
    }
    return out;
}

// Numbers are compared as numbers: the two writers format them apart.
bool same_value(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    const auto [pa, ea] = std::from_chars(a.data(), a.data() + a.size(), x);
    const auto [pb, eb] = std::from_chars(b.data(), b.data() + b.size(), y);
    if (ea != std::errc() || eb != std::errc() || pa != a.data() + a.size() || pb != b.data() + b.size())
        return a == b;
    return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

TEST(HeaderCorpus, DwgGivesTheAuthoringApplicationsHeader) {
    const auto dwg = corpus_test::corpus_file("moulding-package-ac1015.dwg");
    const auto dxf = support::file::read_file(
        std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / "moulding-package-ac1015.dxf", 64u << 20);
    if (!dwg || !dxf) GTEST_SKIP() << "corpus not present";
    auto doc = dwg_reader::DwgReader::from_bytes(*dwg, dwg_reader::DwgReadOptions{}).read();
    ASSERT_TRUE(doc) << doc.error().to_string();
    auto written = dxf::writer::DxfWriter{*doc, static_cast<std::uint8_t>(DxfVersion::AC1015), false}.write_to_vec();
    ASSERT_TRUE(written);
    const Header ours = header_of(dxf::writer::testing::read_pairs(*written));

    const Header theirs = header_of(dxf::writer::testing::read_other_writers_pairs(*dxf));
    ASSERT_GT(theirs.size(), 190u);

    const std::set<std::string> aside = {"$ACADMAINTVER", "$TDCREATE", "$TDUCREATE", "$TDUPDATE",    "$TDUUPDATE",
                                         "$TDINDWG",      "$TDUSRTIMER", "$HANDSEED", "$VERSIONGUID"};
    EXPECT_EQ(ours.size(), theirs.size());
    for (const auto& [name, pairs] : theirs) {
        auto it = ours.find(name);
        if (it == ours.end()) {
            ADD_FAILURE() << name << " is not written";
            continue;
        }
        ASSERT_EQ(it->second.size(), pairs.size()) << name;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(it->second[i].first, pairs[i].first) << name;
            if (!aside.contains(name)) {
                EXPECT_TRUE(same_value(it->second[i].second, pairs[i].second))
                    << name << ": ours " << it->second[i].second << ", theirs " << pairs[i].second;
            }
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
