// A file whose element records are in a layout the reader does not know:
// the model is written, standard error says why it holds no element, and
// the run is partial.

#include <gtest/gtest.h>

#include <fstream>

#include "rvt/research/tests/partition_file_fixture.hpp"
#include "support/tests/subprocess.hpp"

namespace {

namespace fs = std::filesystem;

// A Revit 2025 file whose schema gives the record marker the "Outline" and
// "ElementParents" tags; one element record framed with that marker.
void write_2025_file(const fs::path& path, std::uint16_t outline, std::uint16_t parents) {
    std::vector<std::byte> frame(180, std::byte{0});
    const std::byte marker[8] = {std::byte(outline & 0xFF), std::byte(outline >> 8), std::byte{0xFF}, std::byte{0xFF},
                                 std::byte{0xFF},           std::byte{0xFF},         std::byte(parents & 0xFF),
                                 std::byte(parents >> 8)};
    std::copy(std::begin(marker), std::end(marker), frame.begin() + 80);
    const auto bytes = cfb_test::Writer(3).build({
        {"BasicFileInfo", partition_fixture::basic_file_info(2025)},
        {"Formats/Latest", rvt_test::gzip_member(rvt_test::grammar_with_tags(
                               {{20, "ElementHeader"}, {outline, "Outline"}, {parents, "ElementParents"}}))},
        {"Partitions/1", rvt_test::gzip_member(frame)},
    });
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class RecordLayout : public subprocess_test::InTempDir {};

TEST_F(RecordLayout, AnUnknownMarkerIsSaidAndThePartialRunWritten) {
    // The marker of a pre-release 2025 build, and the one 2025 releases use.
    write_2025_file(dir_ / "pre.rvt", 0x0153, 0x05CE);
    write_2025_file(dir_ / "known.rvt", 0x0159, 0x05D3);
    const std::string summary = "format Revit 2025\nelements 0\nboxes 0\nstand-ins 0\n";

    const auto pre = subprocess_test::run({SKELVANE_RVT_BINARY, "to-ifc", "pre.rvt", "pre.ifc"}, dir_);
    EXPECT_EQ(pre.status, 0) << pre.err;
    EXPECT_EQ(pre.err,
              "pre.rvt has its element records in a layout this reader does not know (record marker 53 01 FF FF FF FF CE 05)\n");
    EXPECT_EQ(pre.out, summary + "partial\n");
    EXPECT_TRUE(fs::exists(dir_ / "pre.ifc"));

    const auto known = subprocess_test::run({SKELVANE_RVT_BINARY, "to-ifc", "known.rvt", "known.ifc"}, dir_);
    EXPECT_EQ(known.status, 0) << known.err;
    EXPECT_EQ(known.err, "");
    EXPECT_EQ(known.out, summary);
}

}  // namespace
