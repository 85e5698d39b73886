// The DWG reader front end and the to-dxf mode over the corpus drawings:
// each reads strictly and converts; the DXF reads back through our DXF
// reader with the layers, blocks, layouts and the entity and object counts
// by kind of the DWG document; files that are no DWG or cannot be read give their one
// error line and no output.

#include "skelvane_dwg/to_dxf.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "support/file.hpp"

namespace {

using plotwerk::CadDocument;

std::filesystem::path corpus(const char* name) { return std::filesystem::path(SKELVANE_CORPUS_DIR) / "dwg" / name; }

std::filesystem::path scratch(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("skelvane-to-dxf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

struct Shape {
    std::set<std::string> layers, blocks, layouts;
    std::map<std::string, std::size_t> kinds, objects;
    friend bool operator==(const Shape&, const Shape&) = default;
};

Shape shape_of(const CadDocument& doc) {
    Shape s;
    for (const auto& l : doc.layers) s.layers.insert(l.name);
    for (const auto& b : doc.block_records) s.blocks.insert(b.name);
    for (const auto& [h, o] : doc.objects) {
        if (const auto* l = o.get_if<plotwerk::Layout>()) s.layouts.insert(l->name);
        ++s.objects[std::string(o.dxf_name())];
    }
    for (const auto& e : doc.entities) ++s.kinds[std::string(e->entity_type())];
    return s;
}

// The DWG drawing's shape less what a DXF file of it does not hold: objects
// the DWG read kept without groups (the sun, cell style maps, detail and
// section view styles; no writer can restore them, so they are left out),
// the space blocks' names, which the DXF reader files under the names of the
// drawing's own space records, and the end-of-block records, which the DXF
// reader keeps with their blocks rather than as entities.
Shape as_dxf_keeps_it(Shape s, const CadDocument& doc) {
    for (const auto& [h, o] : doc.objects)
        if (const auto* u = o.get_if<plotwerk::UnsupportedObject>(); u && !u->pairs)
            if (--s.objects[std::string(o.dxf_name())] == 0) s.objects.erase(std::string(o.dxf_name()));
    std::set<std::string> blocks;
    for (const std::string& b : s.blocks)
        blocks.insert(b == "*MODEL_SPACE" ? "*Model_Space" : b == "*PAPER_SPACE" ? "*Paper_Space" : b);
    s.blocks = std::move(blocks);
    s.kinds.erase("ENDBLK");
    return s;
}

class ToDxfCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(ToDxfCorpus, ConvertsAndReadsBack) {
    const auto input = corpus(GetParam());
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "corpus not present";
    // A strict read through the front end.
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(input, {});
    ASSERT_TRUE(reader);
    auto dwg = std::move(*reader).read();
    ASSERT_TRUE(dwg) << dwg.error().to_string();
    EXPECT_FALSE(dwg->entities.empty());
    EXPECT_EQ(dwg->source_path, input.string());

    const auto output = scratch(std::string(GetParam()) + ".dxf");
    std::filesystem::remove(output);
    auto r = skelvane_dwg::to_dxf(input, output);
    ASSERT_TRUE(r) << r.error();
    auto bytes = support::file::read_file(output, 1u << 30);
    ASSERT_TRUE(bytes);
    auto dxf_reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(*bytes);
    ASSERT_TRUE(dxf_reader) << dxf_reader.error().to_string();
    auto dxf = std::move(*dxf_reader).read();
    ASSERT_TRUE(dxf) << dxf.error().to_string();
    const Shape a = as_dxf_keeps_it(shape_of(*dwg), *dwg), b = shape_of(*dxf);
    EXPECT_EQ(a.layers, b.layers);
    EXPECT_EQ(a.blocks, b.blocks);
    EXPECT_EQ(a.layouts, b.layouts);
    EXPECT_EQ(a.kinds, b.kinds);
    EXPECT_EQ(a.objects, b.objects);
    EXPECT_EQ(dxf->version, dwg->version);
    std::filesystem::remove(output);
}

INSTANTIATE_TEST_SUITE_P(Files, ToDxfCorpus,
                         ::testing::Values("stakeout-ac1015.dwg", "moulding-package-ac1015.dwg",
                                           "foundation-plan-ac1018.dwg", "desk-ac1021.dwg", "title-block-ac1024.dwg",
                                           "roof-plan-ac1027.dwg", "site-plan-ac1027.dwg", "print-template-ac1032.dwg"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

void write(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(ToDxf, InputsThatAreNoDrawingGiveOneLineAndNoOutput) {
    const auto output = scratch("refused.dxf");
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // after the input path where it starts with ":"
    } cases[] = {
        {"short.dwg", "AC10", ": unexpected end of file"},
        {"newer.dwg", "AC2018 and more", "this is no DWG file"},
        {"r12.dwg", std::string("AC1009") + std::string(64, '\0'), "cannot read the DWG (AC1009): "},
    };
    for (const auto& c : cases) {
        const auto input = scratch(c.name);
        write(input, c.bytes);
        std::filesystem::remove(output);
        auto r = skelvane_dwg::to_dxf(input, output);
        ASSERT_FALSE(r) << c.name;
        if (c.message.starts_with(":"))
            EXPECT_EQ(r.error(), "cannot read " + input.string() + c.message) << c.name;
        else
            EXPECT_TRUE(r.error().starts_with(c.message)) << c.name << ": " << r.error();
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
}

// A corpus drawing cut short: a strict read fails, so the failsafe read
// decides; either it fails with one line and no output, or it writes a DXF
// and reports what it recovered.
TEST(ToDxf, TruncatedDrawingIsRecoveredOrRefused) {
    auto bytes = support::file::read_file(corpus("foundation-plan-ac1018.dwg"), 1u << 30);
    if (!bytes) GTEST_SKIP() << "corpus not present";
    const auto input = scratch("half.dwg");
    const auto output = scratch("half.dxf");
    for (std::size_t keep : {bytes->size() / 2, bytes->size() - 1000, std::size_t{2048}}) {
        write(input, std::string_view(reinterpret_cast<const char*>(bytes->data()), keep));
        std::filesystem::remove(output);
        testing::internal::CaptureStdout();
        auto r = skelvane_dwg::to_dxf(input, output);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (r) {
            EXPECT_TRUE(std::filesystem::exists(output)) << keep;
            EXPECT_NE(printed.find("recovered "), std::string::npos) << keep << ": " << printed;
        } else {
            EXPECT_TRUE(r.error().starts_with("cannot read the DWG (AC1018): ")) << r.error();
            EXPECT_FALSE(std::filesystem::exists(output)) << keep;
        }
    }
}

}  // namespace
