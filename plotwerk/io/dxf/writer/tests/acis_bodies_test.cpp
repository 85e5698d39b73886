// ACIS payloads in DXF: SAT lines in groups 1 and 3 up to AC1024, SAB data
// in the ACDSDATA section from AC1027, and solids that read back the same.

#include <gtest/gtest.h>

#include <algorithm>

#include "dxf_checker.hpp"
#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/acis_bodies.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;

// Checks how ACIS bodies reach a DXF file, at two levels. The DxfAcisData tests hand an AcisData
// to write_acis_data, or one line to wrap_sat_line, and look at the groups or pieces that come
// out. DxfAcisBodies writes a whole drawing, inspects its records and reads it back. The sample
// solid's SAT text is the common yardstick: drawings hold it with the terminator stripped, while
// SatWriter returns it in full, so a comparison must use the matching form.
constexpr const char* kCube = acis::testing::kSampleSolidSat;

Pairs pairs_of(const AcisData& data) {
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    EXPECT_TRUE(write_acis_data(w, data));
    return read_pairs(out);
}

AcisData plain_sat(std::string sat) {
    AcisData d;
    d.sat = std::move(sat);
    d.modeler_version = 0;  // the text as it is, not in its encoded form
    return d;
}

TEST(DxfAcisData, SatLines) {
    // Empty data still gives one group 1 with an empty value, not an empty list.
    EXPECT_EQ(pairs_of(AcisData{}), (Pairs{{1, ""}}));
    // The ASM end marker comes out as the ACIS one, and the text after it is dropped.
    EXPECT_EQ(pairs_of(plain_sat("a\nEnd-of-ASM-data\nrest\n")), (Pairs{{1, "a"}, {1, "End-of-ACIS-data"}}));

    const std::string long_line(5000, 'x');
    auto pieces = pairs_of(plain_sat(long_line));
    // The 5000 bytes are cut as 2049 + 2049 + 902, the first piece in group 1 and the others in
    // group 3. The fourth pair comes after the text.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], (Pair{1, std::string(2049, 'x')}));
    EXPECT_EQ(pieces[1], (Pair{3, std::string(2049, 'x')}));
    EXPECT_EQ(pieces[2], (Pair{3, std::string(902, 'x')}));

    // One line of 256 bytes or more makes every line go through wrapping.
    std::string words;
    // 60 words of 5 bytes make 300 bytes, enough to pass the 256-byte limit.
    for (int i = 0; i < 60; ++i) words += "word ";
    auto wrapped = pairs_of(plain_sat("short\n" + words));
    ASSERT_GT(wrapped.size(), 3u);
    std::string joined;
    // The first pair is the short line and the last one comes after the text, so both stay out of
    // the joined value.
    for (std::size_t i = 1; i + 1 < wrapped.size(); ++i) {
        EXPECT_LT(wrapped[i].second.size(), 256u);
        joined += wrapped[i].second;
    }
    EXPECT_EQ(joined, words);

    // Data known only as SAB is written as SAT in the encoded form.
    auto doc = acis::SatParser::parse(kCube);
    AcisData binary;
    binary.sab = *acis::SabWriter::write(*doc);
    binary.is_binary = true;
    binary.modeler_version = 2;
    const std::string model = acis::SatWriter::write(*doc);
    const auto encoded = pairs_of(binary);
    // One group for each line of the model, so this also needs that no line of the sample is cut
    // in two.
    EXPECT_EQ(encoded.size(), static_cast<std::size_t>(std::count(model.begin(), model.end(), '\n')));
    EXPECT_EQ(encoded.front().second, AcisData::encode_sat_impl(model.substr(0, model.find('\n'))));
}

TEST(DxfAcisData, WrapKeepsCountedStrings) {
    std::string line;
    for (int i = 0; i < 50; ++i) line += "ab ";
    // The count includes the blank in the middle: 150 + 1 + 149 = 300. A break at that blank would
    // split the string, so its piece has to grow past the usual length.
    const std::string counted = "@300 " + std::string(150, 'y') + " " + std::string(149, 'z');
    line += counted + " tail";
    auto pieces = wrap_sat_line(line);
    std::string joined;
    for (auto p : pieces) joined += p;
    EXPECT_EQ(joined, line);
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [](std::string_view p) { return p.find("@300") != p.npos; }));
    for (auto p : pieces) {
        if (p.find("@300") != std::string_view::npos) {
            EXPECT_NE(p.find(counted), std::string_view::npos);
        }
    }
    EXPECT_EQ(wrap_sat_line("").size(), 1u);
}

using testing::read_file;
using testing::write_file;

// The pointer leads into the document, which must outlive it; callers therefore keep the document
// in a named variable.
const Solid3D* first_solid(const CadDocument& doc) {
    for (const auto& e : doc.entities)
        if (const Solid3D* s = e->get_if<Solid3D>()) return s;
    return nullptr;
}

Pairs record(const Pairs& pairs, std::string_view type) { return testing::record_of_type(pairs, type); }

bool has(const Pairs& r, const Pair& p) { return std::find(r.begin(), r.end(), p) != r.end(); }

TEST(DxfAcisBodies, SolidsByVersionAndRoundTrip) {
    CadDocument doc;
    Solid3D solid;
    solid.acis_data.sat = AcisData::strip_sat_terminator(kCube);
    testing::add(doc, solid);
    Region region;
    region.acis_data.sat = "not SAT";
    testing::add(doc, region);

    const std::string stored = AcisData::strip_sat_terminator(kCube);
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1027}) {
        SCOPED_TRACE(dxf_version_name(v));
        const auto bytes = write_file(doc, v);
        Pairs pairs = read_pairs(bytes);
        EXPECT_EQ(testing::check_dxf(pairs), std::vector<std::string>{});
        // Trimming waits until check_dxf has seen the values as written. An all-blank value
        // becomes empty, since erase accepts npos as a length.
        for (Pair& x : pairs) x.second.erase(0, x.second.find_first_not_of(' '));
        const Pairs s = record(pairs, "3DSOLID");
        const bool store = v >= DxfVersion::AC1027;
        EXPECT_EQ(has(s, {70, "1"}), !store);
        EXPECT_EQ(has(s, {100, "AcDb3dSolid"}), v >= DxfVersion::AC1021);
        EXPECT_EQ(has(s, {290, "0"}), store);
        EXPECT_EQ(has(s, {2, "{00000000-0000-0000-0000-000000000000}"}), store);
        EXPECT_EQ(has(pairs, {2, "ACDSDATA"}), store);
        // A region whose text does not parse still has its GUID groups.
        EXPECT_EQ(has(record(pairs, "REGION"), {290, "0"}), store);

        const CadDocument back = read_file(bytes);
        const Solid3D* read = first_solid(back);
        ASSERT_NE(read, nullptr);
        if (!store) {
            EXPECT_EQ(read->acis_data.sat, stored);
            continue;
        }
        ASSERT_TRUE(read->acis_data.is_binary);
        auto sab = acis::SabReader::read_with_consumed(read->acis_data.sab);
        ASSERT_TRUE(sab);
        // Compared with the full sample text, as SatWriter puts the terminator back.
        EXPECT_EQ(acis::SatWriter::write(sab->document), kCube);
        // Written again before AC1027 the SAB data goes out as SAT text.
        const CadDocument again_doc = read_file(write_file(back, DxfVersion::AC1018));
        const Solid3D* again = first_solid(again_doc);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->acis_data.sat, stored);
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
