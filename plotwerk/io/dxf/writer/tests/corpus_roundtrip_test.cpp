// The corpus DXF drawings read, write back at their own version, pass the
// checker and read again with the same counts by kind; a second write
// equals the first. The object kinds still read as unknown are listed. (The
// R12 drawing is left out: its own version is written with the AC1012 rules;
// the R12 writer has its own corpus test.)

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

struct Counts {
    std::map<std::string, std::size_t> entities, objects;
    std::set<std::string> unknown_objects;
    friend bool operator==(const Counts&, const Counts&) = default;
};

Counts counts_of(const CadDocument& doc) {
    Counts c;
    for (const auto& e : doc.entities) ++c.entities[std::string(e->entity_type())];
    for (const auto& [h, o] : doc.objects) {
        ++c.objects[std::string(o.dxf_name())];
        if (const auto* u = o.get_if<UnsupportedObject>()) c.unknown_objects.insert(u->type_name);
    }
    return c;
}

DxfResult<CadDocument> read_bytes(std::span<const std::byte> bytes) {
    auto reader = reader::DxfReader::from_bytes(bytes);
    if (!reader) return std::unexpected(reader.error());
    return std::move(*reader).read();
}

struct CorpusFile {
    const char* name;
    // The object kinds no reader takes yet; each is kept with its groups
    // and written back from them.
    std::set<std::string> unknown;
};

class DxfCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(DxfCorpus, WritesBackAndReadsAgain) {
    const auto path = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / GetParam().name;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "corpus not present";
    auto bytes = support::file::read_file(path, 1u << 30);
    ASSERT_TRUE(bytes);
    auto first = read_bytes(std::as_bytes(std::span(*bytes)));
    ASSERT_TRUE(first) << first.error().to_string();
    const Counts before = counts_of(*first);
    EXPECT_EQ(before.unknown_objects, GetParam().unknown);

    const auto version = static_cast<std::uint8_t>(first->version);
    auto written = DxfWriter{*first, version, false}.write_to_vec();
    ASSERT_TRUE(written) << written.error().to_string();
    EXPECT_EQ(testing::check_dxf(testing::read_pairs(*written)), std::vector<std::string>{});
    auto second = read_bytes(std::as_bytes(std::span(*written)));
    ASSERT_TRUE(second) << second.error().to_string();
    EXPECT_EQ(counts_of(*second), before);
    auto again = DxfWriter{*second, version, false}.write_to_vec();
    ASSERT_TRUE(again) << again.error().to_string();
    EXPECT_TRUE(*again == *written) << "a second write differs from the first";
}

INSTANTIATE_TEST_SUITE_P(Files, DxfCorpus,
                         ::testing::Values(CorpusFile{"fireplace-ac1015.dxf", {}},
                                           CorpusFile{"keyboard-case-ac1027-cp932.dxf", {}},
                                           CorpusFile{"moulding-package-ac1015.dxf", {}},
                                           CorpusFile{"northstar-ac1015.dxf", {}}),
                         [](const auto& info) { return testing::test_name_of(info.param.name); });

}  // namespace
}  // namespace plotwerk::io::dxf::writer
