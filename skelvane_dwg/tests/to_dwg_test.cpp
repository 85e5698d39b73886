// to-dwg names on standard error the kinds of entity and object that the
// DWG file leaves out, one line per kind, and still writes the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "skelvane_dwg/entry.hpp"

namespace {

TEST(ToDwg, SaysWhatItLeavesOut) {
    const std::string dir = ::testing::TempDir();
    const std::string dxf = dir + "left-out.dxf", dwg = dir + "left-out.dwg";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << "0\nSECTION\n2\nENTITIES\n"
               "0\nLINE\n5\n2A\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
               "0\nACME_WIDGET\n5\n2B\n8\n0\n"
               "0\nACME_WIDGET\n5\n2C\n8\n0\n"
               "0\nENDSEC\n0\nEOF\n";
    }
    std::filesystem::remove(dwg);
    ::testing::internal::CaptureStderr();
    auto r = skelvane_dwg::run(std::vector<std::string>{"to-dwg", dxf, dwg});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(std::filesystem::exists(dwg));
    EXPECT_NE(err.find("left out 2 ACME_WIDGET entities: no DWG encoder\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("LINE"), std::string::npos) << err;
}

}  // namespace
