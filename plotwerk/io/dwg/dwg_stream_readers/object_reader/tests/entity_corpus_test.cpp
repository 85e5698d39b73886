// Every record of the object map of each corpus drawing frames and reads
// its common data, and every entity record with a decoder decodes cleanly
// and ends exactly at the end of its main data. Prints per drawing the
// entity records by type with their decoded and failed counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/type_codes.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/code_page.hpp"

namespace plotwerk::io::dwg {
namespace {

using dwg_stream_readers::classes_reader::read_classes_with_encoding;
using dwg_stream_readers::handle_reader::read_handles;
using object_reader::dxf_name_to_type_code;
using object_reader::entities::decode_entity_body;
using object_reader::entities::is_entity_type_code;

// The names of the fixed entity codes, for the printed table.
std::string fixed_name(std::uint16_t code) {
    // The map is built once, on the first call. A code that is not a key, such as 42, comes back
    // as "type 42", so a record of an unlisted type still gets its own row in the table.
    static const std::map<std::uint16_t, std::string> names = {
        {1, "TEXT"}, {2, "ATTRIB"}, {3, "ATTDEF"}, {4, "BLOCK"}, {5, "ENDBLK"}, {6, "SEQEND"}, {7, "INSERT"},
        {8, "MINSERT"}, {10, "VERTEX_2D"}, {11, "VERTEX_3D"}, {12, "VERTEX_MESH"}, {13, "VERTEX_PFACE"},
        {14, "VERTEX_PFACE_FACE"}, {15, "POLYLINE_2D"}, {16, "POLYLINE_3D"}, {17, "ARC"}, {18, "CIRCLE"},
        {19, "LINE"}, {20, "DIMENSION_ORDINATE"}, {21, "DIMENSION_LINEAR"}, {22, "DIMENSION_ALIGNED"},
        {23, "DIMENSION_ANG3PT"}, {24, "DIMENSION_ANG2LN"}, {25, "DIMENSION_RADIUS"}, {26, "DIMENSION_DIAMETER"},
        {27, "POINT"}, {28, "3DFACE"}, {29, "POLYLINE_PFACE"}, {30, "POLYLINE_MESH"}, {31, "SOLID"},
        {32, "TRACE"}, {33, "SHAPE"}, {34, "VIEWPORT"}, {35, "ELLIPSE"}, {36, "SPLINE"}, {37, "REGION"},
        {38, "3DSOLID"}, {39, "BODY"}, {40, "RAY"}, {41, "XLINE"}, {43, "OLEFRAME"}, {44, "MTEXT"},
        {45, "LEADER"}, {46, "TOLERANCE"}, {47, "MLINE"}, {74, "OLE2FRAME"}, {77, "LWPOLYLINE"}, {78, "HATCH"},
        {498, "ACAD_PROXY_ENTITY"}};
    const auto it = names.find(code);
    return it != names.end() ? it->second : fmt::format("type {}", code);
}

// The counts of one entity type in one drawing. A record whose common data reads adds to exactly
// one of the three counts, and first_failure keeps the message of the earliest failed record only.
struct Tally {
    int decoded = 0;
    int failed = 0;
    int without_decoder = 0;
    std::string first_failure;
};

// The parameter is the file name of a drawing, so each drawing passes, fails or is skipped by
// itself.
class DwgEntityCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(DwgEntityCorpus, EveryEntityRecordDecodes) {
    auto d = corpus_test::open_corpus_drawing(GetParam());
    if (!d) GTEST_SKIP() << "corpus not present";
    const auto version = parse_dxf_version(d->info.version_text).value();
    const auto encoding = encoding_from_dwg_code_page(d->info.code_page);
    auto classes = read_classes_with_encoding(d->section("AcDb:Classes"), version, d->info.maintenance_version,
                                              encoding);
    ASSERT_TRUE(classes) << classes.error().to_string();
    const auto map = read_handles(d->section("AcDb:Handles"));
    // In the plain layout the handle map holds file positions, while the reader wants positions
    // inside the objects section. With objects_start 1000, a location of 1200 becomes offset 200.
    // In the other two layouts the locations are used as they are.
    const std::int64_t base = d->info.r2007 || d->info.ac18_layout ? 0 : d->info.objects_start;
    DwgObjectReader::HandleOffsets offsets;
    // The difference is taken signed and then cast, so a location before the section's start
    // becomes a huge offset, which the framing rejects as out of range. A handle that comes twice
    // keeps its later location.
    for (const auto& [handle, location] : map) offsets[handle] = static_cast<std::uint64_t>(location - base);
    auto reader = DwgObjectReader::with_encoding(d->section("AcDb:AcDbObjects"), version, std::move(offsets), encoding);
    ASSERT_TRUE(reader) << reader.error().to_string();

    // Class numbers to their names and resolved codes.
    std::map<std::uint16_t, const DxfClass*> by_number;
    // The pointers lead into the vector inside classes, which must therefore stay alive and
    // unchanged while by_number is used. If two classes share a number, the later one wins.
    for (const auto& k : classes->classes) by_number[static_cast<std::uint16_t>(k.class_number)] = &k;

    std::map<std::string, Tally> tallies;
    int records = 0, objects = 0;
    for (const Handle h : reader->handles()) {
        const auto offset = reader->offset_of(h).value();
        auto framed = reader->read_record_at(offset);
        // A record that does not frame ends the test for this drawing at once, before the table is
        // printed. Failures in an entity's body are only counted.
        ASSERT_TRUE(framed) << h.to_string() << ": " << framed.error().to_string();
        ++records;
        std::uint16_t code = framed->type_code;
        std::string name = fixed_name(code);
        bool entity = is_entity_type_code(code);
        // Codes from 500 up are class numbers, whose meaning differs from drawing to drawing. The
        // class table therefore decides both the name and whether the record is an entity, in
        // place of the answers found from the bare number.
        if (code >= 500) {
            const auto it = by_number.find(code);
            ASSERT_NE(it, by_number.end()) << h.to_string() << " class " << code;
            name = it->second->dxf_name;
            entity = it->second->is_an_entity;
            // The decoders are chosen by code, so a known class name is turned into its
            // stand-alone code: MESH gives 0xFFFE whatever its class number is. An unknown name
            // leaves the class number in place.
            if (auto mapped = dxf_name_to_type_code(name)) code = *mapped;
        }
        DwgMergedReader& r = framed->reader;
        if (!entity) {
            const auto common = read_common_non_entity_data(*reader, r, code);
            // The handle stored in the record must equal the key it was found under, which shows
            // that the offset led to the right record.
            EXPECT_EQ(common.common.handle, h) << name;
            ++objects;
            continue;
        }
        const auto common = read_common_entity_data(*reader, r, code);
        // The common data has to be read first, because it leaves the reader at the start of the
        // body. Checking here keeps an error in it apart from an error of the body decoder, which
        // would otherwise get the blame.
        ASSERT_TRUE(r.check_error()) << h.to_string() << " " << name << ": " << r.check_error().error().to_string();
        EXPECT_EQ(common.common.handle, h) << name;
        Tally& t = tallies[name];
        const auto body = decode_entity_body(*reader, r, code, common);
        if (!body) {
            ++t.without_decoder;
            continue;
        }
        const auto error = r.check_error();
        const std::int64_t left = r.main_remaining_bits();
        // Both conditions are needed: a decoder that skips a field raises no error but leaves bits
        // unread.
        if (error && left == 0) {
            ++t.decoded;
            continue;
        }
        ++t.failed;
        if (t.first_failure.empty())
            t.first_failure = error ? fmt::format("{}: {} main bits left", h.to_string(), left)
                                    : fmt::format("{}: {}", h.to_string(), error.error().to_string());
    }

    std::string table = fmt::format("{} ({}): {} records, {} objects\n", GetParam(), d->info.version_text, records,
                                    objects);
    for (const auto& [name, t] : tallies)
        table += fmt::format("  {:<24} decoded {:>6} failed {:>4}{}\n", name, t.decoded, t.failed,
                             t.without_decoder ? fmt::format(" without decoder {}", t.without_decoder) : "");
    // The table goes out before the expectations below, so it is there to explain a failure.
    // Records without a decoder show up in it but do not fail the test.
    std::fputs(table.c_str(), stdout);
    for (const auto& [name, t] : tallies) EXPECT_EQ(t.failed, 0) << name << ", first " << t.first_failure;
}

INSTANTIATE_TEST_SUITE_P(Files, DwgEntityCorpus,
                         ::testing::Values("desk-ac1021.dwg", "foundation-plan-ac1018.dwg",
                                           "moulding-package-ac1015.dwg", "print-template-ac1032.dwg",
                                           "roof-plan-ac1027.dwg", "site-plan-ac1027.dwg", "stakeout-ac1015.dwg",
                                           "title-block-ac1024.dwg"));

}  // namespace
}  // namespace plotwerk::io::dwg
