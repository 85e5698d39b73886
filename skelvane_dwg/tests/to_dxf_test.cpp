// The DWG reader front end and the to-dxf mode over the corpus drawings:
// each reads strictly and converts; the DXF reads back through our DXF
// reader with the layers, blocks, layouts and the entity and object counts
// by kind of the DWG document; files that are no DWG or cannot be read give their one
// error line and no output.

#include "skelvane_dwg/to_dxf.hpp"
#include "skelvane_dwg/damage.hpp"
#include "skelvane_dwg/solids_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/left_out.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "plotwerk/notification.hpp"
#include "support/file.hpp"

namespace {

using plotwerk::CadDocument;

std::filesystem::path corpus(const char* name) { return std::filesystem::path(SKELVANE_CORPUS_DIR) / "dwg" / name; }

std::filesystem::path scratch(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("skelvane-to-dxf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

// A conversion to a fresh output, with what it printed on standard output
// and on standard error.
struct Conversion {
    std::expected<void, std::string> result;
    std::string printed;
    std::string said;
};

Conversion convert(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::filesystem::remove(output);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Conversion c{skelvane_dwg::to_dxf(input, output), {}, {}};
    c.printed = testing::internal::GetCapturedStdout();
    c.said = testing::internal::GetCapturedStderr();
    return c;
}

struct Shape {
    std::set<std::string> layers, blocks, layouts;
    std::map<std::string, std::size_t> kinds, objects;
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
// section view styles, dynamic-block and solid-history records; no writer
// can restore them, so they are left out) with the objects they own,
// the space blocks' names, which the DXF reader files under the names of the
// drawing's own space records, and the end-of-block records, which the DXF
// reader keeps with their blocks rather than as entities.
Shape as_dxf_keeps_it(Shape s, const CadDocument& doc) {
    const plotwerk::HandleSet left_out = plotwerk::io::dxf::writer::left_out_objects(doc);
    for (const auto& [h, o] : doc.objects)
        if (left_out.contains(h))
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
    const auto [r, printed, said] = convert(input, output);
    EXPECT_EQ(said, "");  // an intact file is no damaged one
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(std::filesystem::exists(skelvane_dwg::solids_file_path(output)));  // no solid, no side file
    auto bytes = support::file::read_file(output, 1u << 30);
    ASSERT_TRUE(bytes);
    {
        namespace checker = plotwerk::io::dxf::writer::testing;
        const auto* first = reinterpret_cast<const std::uint8_t*>(bytes->data());
        const auto findings = checker::check_dxf(checker::read_pairs(std::vector<std::uint8_t>(first, first + bytes->size())));
        EXPECT_EQ(findings, std::vector<std::string>{});
    }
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

CadDocument read_dxf_file(const std::filesystem::path& path) {
    auto bytes = support::file::read_file(path, 1u << 30);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(*bytes);
    EXPECT_TRUE(reader);
    if (!reader) return {};
    auto doc = std::move(*reader).read();
    EXPECT_TRUE(doc) << doc.error().to_string();
    return doc ? std::move(*doc) : CadDocument{};
}

// Our DXF of a drawing against the DXF the authoring application wrote of
// it: the same blocks, layers and extents; the entity counts by kind and
// layer are printed where they differ.
TEST(ToDxf, ConversionMatchesTheAuthoringApplicationsDxf) {
    const auto input = corpus("moulding-package-ac1015.dwg");
    const auto theirs_path = std::filesystem::path(SKELVANE_CORPUS_DIR) / "dxf" / "moulding-package-ac1015.dxf";
    if (!std::filesystem::exists(input) || !std::filesystem::exists(theirs_path)) GTEST_SKIP() << "corpus not present";
    const auto output = scratch("moulding.dxf");
    const auto r = convert(input, output).result;
    ASSERT_TRUE(r) << r.error();
    const CadDocument ours = read_dxf_file(output), theirs = read_dxf_file(theirs_path);
    auto by_kind_and_layer = [](const CadDocument& doc) {
        std::map<std::string, std::size_t> counts;
        for (const auto& e : doc.entities) ++counts[std::string(e->entity_type()) + " on " + std::string(e->common().layer)];
        return counts;
    };
    auto names = [](const auto& table) {
        std::set<std::string> out;
        for (const auto& record : table) out.insert(record.name);
        return out;
    };
    EXPECT_EQ(names(ours.block_records), names(theirs.block_records));
    EXPECT_EQ(names(ours.layers), names(theirs.layers));
    for (auto [a, b] : {std::pair{ours.header.extmin, theirs.header.extmin}, std::pair{ours.header.extmax, theirs.header.extmax}}) {
        EXPECT_NEAR(a.x, b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
        EXPECT_NEAR(a.z, b.z, 1e-6);
    }
    const auto mine = by_kind_and_layer(ours), authored = by_kind_and_layer(theirs);
    std::set<std::string> keys;
    for (const auto& [k, n] : mine) keys.insert(k);
    for (const auto& [k, n] : authored) keys.insert(k);
    for (const std::string& k : keys) {
        const auto a = mine.contains(k) ? mine.at(k) : 0, b = authored.contains(k) ? authored.at(k) : 0;
        if (a != b) std::printf("[ differs  ] %s: ours %zu, authoring application %zu\n", k.c_str(), a, b);
    }
    std::filesystem::remove(output);
}

void write(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The drawing written by our DWG writer into a scratch file of that name.
std::filesystem::path written_dwg(const CadDocument& doc, const std::string& name) {
    auto bytes = plotwerk::io::dwg::dwg_writer::write_to_vec(doc);
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    const auto path = scratch(name);
    if (bytes) write(path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return path;
}

// The drawing with a record of the class kept as read under the handle,
// in place of what the handle held, written by our DWG writer into a
// scratch file of the name given (".dwg") and converted.
struct KeptRun {
    std::filesystem::path input;
    Conversion conversion;
};
KeptRun convert_with_kept_record(CadDocument& doc, plotwerk::Handle handle, const char* type_name,
                                 std::vector<std::uint8_t> record, std::int64_t handle_stream_bits,
                                 const std::string& name) {
    plotwerk::UnsupportedObject kept;
    kept.handle = handle;
    const plotwerk::ObjectType* held = doc.objects.find(handle);
    kept.owner_handle = held ? held->owner_handle() : doc.header.named_objects_dictionary;
    kept.type_name = type_name;
    kept.raw_record = std::move(record);
    kept.raw_handle_stream_bits = handle_stream_bits;
    kept.source_version = static_cast<std::uint8_t>(doc.version);
    doc.objects.insert_or_assign(handle, plotwerk::ObjectType(kept));
    auto input = written_dwg(doc, name + ".dwg");
    return {input, convert(input, scratch(name + ".dxf"))};
}

TEST(ToDxf, InputsThatAreNoDrawingGiveOneLineAndNoOutput) {
    const auto output = scratch("refused.dxf");
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // after "cannot read {input}" where it starts with ":", after the input with "@"
    } cases[] = {
        {"short.dwg", "AC10", ": unexpected end of file"},
        {"newer.dwg", "AC2018 and more", "@: this is no DWG file"},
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
        else if (c.message.starts_with("@"))
            EXPECT_EQ(r.error(), input.string() + c.message.substr(1)) << c.name;
        else
            EXPECT_TRUE(r.error().starts_with(c.message)) << c.name << ": " << r.error();
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
}

// The DXF text of a conversion, or empty when it fails.
std::string converted(const std::filesystem::path& input, const std::filesystem::path& output) {
    if (!convert(input, output).result) return {};
    const auto bytes = support::file::read_file(output, 1u << 30);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
}

// A damaged input is refused with one line and no output, or written with a
// "recovered" summary line and one line on standard error saying what was
// damaged (and one more for the entities of blocks the damage took, and one
// for each kind of object the DXF leaves out besides), or written just as
// the intact file was.
void expect_recovered_or_refused(const std::filesystem::path& input, const std::filesystem::path& output,
                                 const std::string& version, const std::string& intact, bool holds_nothing) {
    const auto [r, printed, said] = convert(input, output);
    if (holds_nothing) {
        EXPECT_FALSE(r);
    }
    if (!r) {
        EXPECT_TRUE(r.error().starts_with("cannot read the DWG (" + version + "): " + input.string() + ": ")) << r.error();
        EXPECT_EQ(r.error().find('\n'), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(printed, "");
        EXPECT_EQ(said, "");
        return;
    }
    EXPECT_TRUE(std::filesystem::exists(output));
    EXPECT_TRUE(printed.starts_with("format " + version)) << printed;
    if (said.empty()) {
        EXPECT_EQ(printed.find("\nrecovered "), std::string::npos) << "recovered, and not a word why: " << printed;
        const auto written = support::file::read_file(output, 1u << 30);
        ASSERT_TRUE(written);
        EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(written->data()), written->size()) == intact)
            << "written differently without a word";
        return;
    }
    EXPECT_TRUE(said.starts_with(input.string() + " is damaged: ")) << said;
    // After the damage, the records the read put under a new handle, one
    // line each (past the notes' bound, one line counts the rest), and the
    // records it left out with their owner, then the entities of blocks
    // the damage took.
    std::string_view rest = std::string_view(said).substr(said.find('\n') + 1);
    while (rest.find(" already in use; renumbered to ") < rest.find('\n') ||
           (rest.starts_with("Left out ") && rest.find(" the file does not hold: ") < rest.find('\n')))
        rest.remove_prefix(rest.find('\n') + 1);
    if (const std::size_t end = rest.find('\n');
        end != std::string_view::npos && (rest.substr(0, end).ends_with(" more notes of records put under a new handle are not listed") ||
                                          rest.substr(0, end) == "1 more note of a record put under a new handle is not listed"))
        rest.remove_prefix(end + 1);
    if (const std::size_t end = rest.find('\n');
        end != std::string_view::npos && rest.substr(0, end).ends_with(" not in the file"))
        rest.remove_prefix(end + 1);
    // Then the objects the DXF leaves out that the damage line does not
    // name, by kind.
    static const std::regex kObjects("left out [0-9]+ [^ ]+ objects?: [^\n]+\n");
    for (std::cmatch m; std::regex_search(rest.data(), rest.data() + rest.size(), m, kObjects,
                                          std::regex_constants::match_continuous);)
        rest.remove_prefix(static_cast<std::size_t>(m.length()));
    EXPECT_TRUE(rest.empty()) << said;
    EXPECT_NE(printed.find("\nrecovered "), std::string::npos) << printed;
}

const char* const kCorpus[] = {"stakeout-ac1015.dwg",   "moulding-package-ac1015.dwg", "foundation-plan-ac1018.dwg",
                               "desk-ac1021.dwg",       "title-block-ac1024.dwg",      "roof-plan-ac1027.dwg",
                               "site-plan-ac1027.dwg",  "print-template-ac1032.dwg"};

std::string_view text_of(const std::vector<std::byte>& bytes, std::size_t keep) {
    return {reinterpret_cast<const char*>(bytes.data()), std::min(keep, bytes.size())};
}

// Damaged copies of every corpus drawing: cuts, a zeroed 4 KB block, and
// changed bytes in the middle of the file where the object records lie. A
// cut that leaves no section to read is refused with one line and no
// output; every other copy is refused the same way or written with what the
// failsafe read recovered, and then the summary says so and standard error
// says what was damaged. A copy written without that line is written just
// as the intact file is: no loss passes unsaid.
TEST(ToDxf, DamagedDrawingsAreRecoveredOrRefused) {
    const auto input = scratch("damaged.dwg");
    const auto output = scratch("damaged.dxf");
    for (const char* name : kCorpus) {
        auto bytes = support::file::read_file(corpus(name), 1u << 30);
        if (!bytes) GTEST_SKIP() << "corpus not present";
        const std::string version(text_of(*bytes, 6));
        const std::string intact = converted(corpus(name), output);
        struct Variant {
            std::string label;
            std::string bytes;
            bool holds_nothing;
        };
        std::vector<Variant> variants = {
            {"cut at 15", std::string(text_of(*bytes, 15)), true},
            {"cut at 2048", std::string(text_of(*bytes, 2048)), true},
            {"cut at half", std::string(text_of(*bytes, bytes->size() / 2)), false},
            {"cut 1000 before the end", std::string(text_of(*bytes, bytes->size() - 1000)), false},
        };
        for (const std::size_t third : {std::size_t{1}, std::size_t{2}}) {
            std::string zeroed(text_of(*bytes, bytes->size()));
            const std::size_t at = bytes->size() * third / 3 / 4096 * 4096;
            std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(at), std::min<std::size_t>(4096, zeroed.size() - at), '\0');
            variants.push_back({"zeroed at " + std::to_string(at), std::move(zeroed), false});
        }
        // One changed byte, and then forty, spread over the middle of the file.
        for (const int count : {1, 40}) {
            std::string flipped(text_of(*bytes, bytes->size()));
            std::uint32_t x = static_cast<std::uint32_t>(count) * 2654435761u;
            for (int i = 0; i < count; ++i) {
                x = x * 1664525u + 1013904223u;
                const std::size_t at = flipped.size() / 4 + x % (flipped.size() / 2);
                flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
            }
            variants.push_back({"flipped " + std::to_string(count), std::move(flipped), false});
        }
        for (const Variant& v : variants) {
            SCOPED_TRACE(std::string(name) + ", " + v.label);
            write(input, v.bytes);
            expect_recovered_or_refused(input, output, version, intact, v.holds_nothing);
        }
    }
}

// The changed bytes that a user met as silent losses: the strict read's
// check values find each, and the run says what was damaged or fails.
TEST(ToDxf, ChangedBytesThatOnceWentUnsaid) {
    const auto input = scratch("changed.dwg");
    const auto output = scratch("changed.dxf");
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;  // the byte written there; 0 zeroes 4 KB from there
    } cases[] = {
        {"desk-ac1021.dwg", 40516, 0x1B},            // an object page: its entities were lost
        {"desk-ac1021.dwg", 50636, 0xD5},            // the classes: their objects were lost
        {"stakeout-ac1015.dwg", 61474, 0x73},        // inside a layer record
        {"pipe-system-ac1032.dwg", 458752, 0x00},    // xrecords that became records without a type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.at));
        auto bytes = support::file::read_file(corpus(c.name), 1u << 30);
        if (!bytes) GTEST_SKIP() << "corpus not present";
        std::string changed(text_of(*bytes, bytes->size()));
        if (c.value == 0)
            std::fill_n(changed.begin() + static_cast<std::ptrdiff_t>(c.at), 4096, '\0');
        else
            changed[c.at] = static_cast<char>(c.value);
        write(input, changed);
        expect_recovered_or_refused(input, output, std::string(text_of(*bytes, 6)), converted(corpus(c.name), output),
                                    false);
        // Nothing written is a record without a type.
        if (std::filesystem::exists(output)) {
            const auto dxf = support::file::read_file(output, 1u << 30);
            ASSERT_TRUE(dxf);
            EXPECT_EQ(std::string(text_of(*dxf, dxf->size())).find("\r\n  0\r\n\r\n"), std::string::npos);
        }
    }
}

// The "recovered" count is the error notifications the drawing keeps: the
// list keeps its first 1000 notifications, so a read that reported more
// errors than that says 1000, and one that reported none says 1.
TEST(ToDxf, RecoveredCountIsTheKeptErrorsAtMostAThousand) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint8_t, int>> runs;  // (kind, how many), in order
        std::uint64_t expected;
    } cases[] = {
        {"nothing reported", {}, 1},
        {"notices only", {{plotwerk::kNotificationInfo, 5}}, 1},
        {"three errors among notices", {{plotwerk::kNotificationError, 3}, {plotwerk::kNotificationInfo, 2}}, 3},
        {"more errors than the list keeps", {{plotwerk::kNotificationError, 1500}}, 1000},
        {"errors after 800 notices", {{plotwerk::kNotificationInfo, 800}, {plotwerk::kNotificationError, 400}}, 200},
    };
    for (const Case& c : cases) {
        plotwerk::NotificationCollection list;
        for (const auto& [kind, n] : c.runs)
            for (int i = 0; i < n; ++i) list.notify(kind, "record " + std::to_string(i));
        EXPECT_EQ(skelvane_dwg::recovered_count(list), c.expected) << c.name;
    }
}

// A strict read of damaged bytes fails with one error; the failsafe read of
// the same bytes gives a drawing with diagnostics of what it passed over.
TEST(ToDxf, FailsafeReadsOfDamagedDrawingsRecordWhatTheyLost) {
    const auto input = scratch("flipped.dwg");
    for (const char* name : kCorpus) {
        auto bytes = support::file::read_file(corpus(name), 1u << 30);
        if (!bytes) GTEST_SKIP() << "corpus not present";
        std::string cut(text_of(*bytes, bytes->size() * 3 / 5));
        write(input, cut);
        SCOPED_TRACE(name);
        auto strict = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(input, {});
        ASSERT_TRUE(strict);
        auto strict_read = strict->read_drawing();
        plotwerk::io::dwg::dwg_reader::DwgReadOptions failsafe;
        failsafe.failsafe = true;
        auto lenient = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(input, failsafe);
        ASSERT_TRUE(lenient);
        auto lenient_read = lenient->read_drawing();
        ASSERT_TRUE(lenient_read) << lenient_read.error().to_string();
        if (!strict_read) {
            EXPECT_FALSE(lenient_read->stats.diagnostics.empty() && lenient_read->document.notifications.error_count() == 0);
        }
    }
}

// A drawing whose one failing record is a text context record cut one
// byte short: the strict read refuses it, the failsafe read keeps it only as
// its record, which the DXF cannot carry, and the run says "recovered" with
// the damage line naming that object by kind and count.
TEST(ToDxf, AnObjectKeptOnlyAsItsRecordIsNamed) {
    CadDocument doc;
    doc.version = plotwerk::DxfVersion::AC1032;
    ASSERT_TRUE(doc.add_entity(plotwerk::Line::between({0, 0, 0}, {10, 5, 0})));
    const std::string hex = "454080aba406413451d4e4a28732fa81e15dde33becad68000000000000000000000000000000000804202ad52010d";
    std::vector<std::uint8_t> record;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        record.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    record.pop_back();
    // Its type code (2 bits 01, then the class number less 0x1F0 in 8 bits)
    // made the drawing's number of the class.
    const plotwerk::DxfClass* text_context = doc.classes.get_by_name("ACDB_TEXTOBJECTCONTEXTDATA_CLASS");
    ASSERT_TRUE(text_context && text_context->class_number >= 0x1F0 && text_context->class_number < 0x2F0);
    const auto number = static_cast<std::uint8_t>(text_context->class_number - 0x1F0);
    record[0] = static_cast<std::uint8_t>(0x40 | number >> 2);
    record[1] = static_cast<std::uint8_t>((number & 3) << 6 | (record[1] & 0x3F));
    const auto [input, run] =
        convert_with_kept_record(doc, plotwerk::Handle(0x2AE), "ACDB_TEXTOBJECTCONTEXTDATA_CLASS", record, 56, "kept");
    ASSERT_FALSE(testing::Test::HasFailure());
    const auto& [r, printed, said] = run;
    ASSERT_TRUE(r) << r.error();
    EXPECT_NE(printed.find("\nrecovered 1\n"), std::string::npos) << printed;
    EXPECT_EQ(said, input.string() + " is damaged: 1 ACDB_TEXTOBJECTCONTEXTDATA_CLASS object kept only as its DWG "
                                     "record (not in the DXF)\n");

    // Objects of several kinds, named by the class of their record; and a
    // failsafe read whose findings the damage line has no words for, which
    // still says what the strict read failed on.
    auto kept = [&](const char* class_name) {
        plotwerk::ReadDiagnostic d = plotwerk::ReadDiagnostic::make("auxiliary-object-preserved", "kept", 0);
        d.record_type = std::to_string(doc.classes.get_by_name(class_name)->class_number);
        return d;
    };
    const struct {
        std::vector<plotwerk::ReadDiagnostic> diagnostics;
        std::string line;
    } cases[] = {
        {{kept("ACDB_TEXTOBJECTCONTEXTDATA_CLASS"), kept("ACDB_ALDIMOBJECTCONTEXTDATA_CLASS"),
          kept("ACDB_ALDIMOBJECTCONTEXTDATA_CLASS")},
         "a.dwg is damaged: 2 ACDB_ALDIMOBJECTCONTEXTDATA_CLASS objects and 1 ACDB_TEXTOBJECTCONTEXTDATA_CLASS object "
         "kept only as their DWG records (not in the DXF)"},
        {{plotwerk::ReadDiagnostic::make("file-header-read-failed", "no header", 0)},
         "a.dwg is damaged: Parse error: no header"},
    };
    for (const auto& c : cases) {
        plotwerk::ReadStats stats;
        stats.diagnostics = c.diagnostics;
        EXPECT_EQ(skelvane_dwg::recovered_damage_line("a.dwg", stats, doc, "Parse error: no header"), c.line);
        // A strict read that kept such objects is no damaged one.
        EXPECT_EQ(skelvane_dwg::damage_line("a.dwg", stats, doc), std::nullopt);
    }
}

// A section the file cuts short and that is therefore left unread is named
// once, as left unread; one only cut short is named so.
TEST(ToDxf, TheDamageLineNamesASectionOnce) {
    auto diagnostic = [](const char* code, const char* section) {
        plotwerk::ReadDiagnostic d = plotwerk::ReadDiagnostic::make(code, "damaged", 2);
        d.section = section;
        return d;
    };
    const struct {
        std::vector<plotwerk::ReadDiagnostic> diagnostics;
        std::string line;
    } cases[] = {
        {{diagnostic("section-read-truncated", "AcDb:Template"), diagnostic("template-decode-failed", "AcDb:Template")},
         "a.dwg is damaged: the AcDb:Template section left unread"},
        {{diagnostic("section-read-truncated", "AcDb:AcDbObjects"),
          diagnostic("template-decode-failed", "AcDb:Template")},
         "a.dwg is damaged: the AcDb:Template section left unread; the AcDb:AcDbObjects section cut short"},
    };
    const CadDocument doc;
    for (const auto& c : cases) {
        plotwerk::ReadStats stats;
        stats.diagnostics = c.diagnostics;
        EXPECT_EQ(skelvane_dwg::damage_line("a.dwg", stats, doc), c.line);
    }
}

// A multileader context record cut one byte short: a strict read forgives
// the class, keeps the record as read and converts, and the run says what
// the DXF goes without (and no "recovered", as there was no failsafe read).
// The pipe system's architectural objects, kept as read by design, are no
// such loss.
TEST(ToDxf, AStrictReadSaysWhatItKeptOnlyAsItsRecord) {
    CadDocument doc;
    doc.version = plotwerk::DxfVersion::AC1032;
    ASSERT_TRUE(doc.add_entity(plotwerk::Line::between({0, 0, 0}, {10, 5, 0})));
    const char* multileader = "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS";
    doc.classes.add_or_update(plotwerk::DxfClass::make(multileader, "AcDbMLeaderObjectContextData"));
    plotwerk::ObjectContextData context;
    context.class_name = multileader;
    context.data.pairs = {{100, "AcDbObjectContextData"}, {70, "4"}, {290, "0"},
                          {100, "AcDbAnnotScaleObjectContextData"}, {340, "0"}, {100, "AcDbMLeaderObjectContextData"}};
    const plotwerk::Handle h = plotwerk::io::dwg::testing::add_test_object(doc, "CONTEXT", context);
    const auto written = plotwerk::io::dwg::testing::written_record(doc, h);
    const auto bytes = written.record.reader.main().bytes();
    const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto [input, run] = convert_with_kept_record(doc, h, multileader,
                                                       std::vector<std::uint8_t>(first, first + bytes.size() - 1),
                                                       written.record.reader.handle_stream_size, "strict-kept");
    ASSERT_FALSE(testing::Test::HasFailure());
    const auto& [r, printed, said] = run;
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(printed.find("recovered"), std::string::npos) << printed;
    EXPECT_EQ(said, input.string() + " is damaged: 1 ACDB_MLEADEROBJECTCONTEXTDATA_CLASS object kept only as its DWG "
                                     "record (not in the DXF)\n");

    const auto pipes = corpus("pipe-system-ac1032.dwg");
    if (!std::filesystem::exists(pipes)) GTEST_SKIP() << "corpus not present";
    const auto [converted_pipes, pipes_printed, pipes_said] = convert(pipes, scratch("pipe-system.dxf"));
    ASSERT_TRUE(converted_pipes) << converted_pipes.error();
    EXPECT_NE(pipes_printed.find("\naec "), std::string::npos) << pipes_printed;
    EXPECT_EQ(pipes_said.find("is damaged"), std::string::npos) << pipes_said;
}

// Every object of the pipe system that its DXF lacks is said: the
// architectural ones on the aec line, each other kind on a line of its own
// with its count (the purge preventers among them); and the entities
// counted are those the DXF holds.
TEST(ToDxf, NamesEveryObjectThePipeSystemLeavesOut) {
    const auto input = corpus("pipe-system-ac1032.dwg");
    if (!std::filesystem::exists(input)) GTEST_SKIP() << "corpus not present";
    auto reader = plotwerk::io::dwg::dwg_reader::DwgReader::from_file_with_options(input, {});
    ASSERT_TRUE(reader);
    auto dwg = std::move(*reader).read();
    ASSERT_TRUE(dwg) << dwg.error().to_string();
    const auto output = scratch("pipe-system-named.dxf");
    const auto [r, printed, said] = convert(input, output);
    ASSERT_TRUE(r) << r.error();
    const CadDocument dxf = read_dxf_file(output);

    std::uint64_t lacking = 0;
    for (const auto& [h, o] : dwg->objects)
        if (!dxf.objects.find(h)) ++lacking;
    std::uint64_t named = 0, aec = 0, entities = 0;
    std::map<std::string, std::uint64_t> kinds;
    std::istringstream lines(said), counts(printed);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string left, out, kind, noun;
        std::uint64_t n = 0;
        words >> left >> out >> n >> kind >> noun;
        ASSERT_EQ(left + " " + out, "left out") << line;
        if (noun.starts_with("object")) {
            named += n;
            kinds[kind] += n;
        }
    }
    for (std::string line; std::getline(counts, line);) {
        if (line.starts_with("aec ")) aec = std::stoull(line.substr(line.rfind(' ') + 1));
        if (line.starts_with("entities ")) entities = std::stoull(line.substr(9));
    }
    EXPECT_EQ(named + aec, lacking) << said;
    EXPECT_EQ(kinds["ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION"], 3u) << said;
    const auto held = std::count_if(dxf.entities.begin(), dxf.entities.end(),
                                    [](const auto& e) { return !plotwerk::is_block_marker(*e); });
    EXPECT_EQ(entities, static_cast<std::uint64_t>(held));
}

// What to-dxf says the DXF leaves out: entities by the block that holds
// them, objects by kind and reason, none that the damage line names.
TEST(ToDxf, SaysWhatTheDxfLeavesOut) {
    using plotwerk::Handle;
    CadDocument doc = CadDocument::make();
    const auto reference = [&](const char* name, bool overlay, int lines) {
        plotwerk::BlockRecord b = plotwerk::BlockRecord::make(name);
        b.is_xref = true;
        b.is_overlay = overlay;
        for (Handle* h : {&b.handle, &b.block_entity_handle, &b.block_end_handle}) *h = *doc.allocate_handle();
        ASSERT_TRUE(doc.block_records.add(b));
        for (int i = 0; i < lines; ++i) {
            plotwerk::Line line = plotwerk::Line::between({0, 0, 0}, {1, double(i), 0});
            line.common.owner_handle = b.handle;
            ASSERT_TRUE(doc.add_entity(line));
        }
    };
    reference("XR", false, 1);
    reference("OV", true, 2);
    plotwerk::Line stray = plotwerk::Line::between({0, 0, 0}, {2, 2, 0});
    stray.common.handle = *doc.allocate_handle();
    stray.common.owner_handle = Handle(0xBAD);
    ASSERT_TRUE(doc.add_loaded_entity(stray));
    ASSERT_TRUE(doc.add_entity(plotwerk::Line::between({0, 0, 0}, {3, 3, 0})));

    const auto object = [&](plotwerk::ObjectType o, Handle owner) {
        const Handle h = *doc.allocate_handle();
        o.set_handle(h);
        o.set_owner_handle(owner);
        doc.objects.insert_or_assign(h, std::move(o));
        return h;
    };
    const auto kept_as_record = [&](const char* kind) {
        plotwerk::UnsupportedObject u;
        u.type_name = kind;
        return object(u, doc.header.named_objects_dictionary);
    };
    kept_as_record("ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION");
    kept_as_record("ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION");
    const Handle map = kept_as_record("DMMAP");
    const Handle dictionary = object(plotwerk::Dictionary{}, map);
    object(plotwerk::XRecord{}, dictionary);
    plotwerk::ReadStats stats;
    plotwerk::ReadDiagnostic told = plotwerk::ReadDiagnostic::make("auxiliary-object-preserved", "kept", 0);
    told.handle = kept_as_record("DMMAP").value;
    stats.diagnostics.push_back(told);

    const auto census = plotwerk::io::dxf::writer::entity_census(doc);
    EXPECT_EQ(census.written, 1u);
    EXPECT_EQ(skelvane_dwg::left_out_lines(doc, census, stats),
              "left out 1 entity owned by BAD: its block is not in the file\n"
              "left out 1 entity of the external reference \"XR\": DXF holds a reference's block empty\n"
              "left out 2 entities of the external reference \"OV\": DXF holds a reference's block empty\n"
              "left out 2 ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION objects: DXF has no record of this kind\n"
              "left out 1 DICTIONARY object: owned by an object left out\n"
              "left out 1 DMMAP object: the read kept only the DWG record, which a DXF file cannot hold\n"
              "left out 1 XRECORD object: owned by an object left out\n");
}

// An AC1009 file made by our writer converts end to end.
TEST(ToDxf, ConvertsAnR12File) {
    CadDocument doc;
    doc.version = plotwerk::DxfVersion::AC1009;
    ASSERT_TRUE(doc.add_entity(plotwerk::Line::between({0, 0, 0}, {10, 5, 0})));
    plotwerk::Circle circle;
    circle.radius = 2;
    ASSERT_TRUE(doc.add_entity(circle));
    const auto input = written_dwg(doc, "r12.dwg");
    ASSERT_FALSE(testing::Test::HasFailure());
    const auto output = scratch("r12.dxf");
    std::filesystem::remove(output);
    auto r = skelvane_dwg::to_dxf(input, output);
    ASSERT_TRUE(r) << r.error();
    auto text = support::file::read_file(output, 1u << 30);
    ASSERT_TRUE(text);
    auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(*text);
    ASSERT_TRUE(reader);
    auto dxf = std::move(*reader).read();
    ASSERT_TRUE(dxf) << dxf.error().to_string();
    std::map<std::string, std::size_t> kinds;
    for (const auto& e : dxf->entities) ++kinds[std::string(e->entity_type())];
    EXPECT_EQ(kinds["LINE"], 1u);
    EXPECT_EQ(kinds["CIRCLE"], 1u);
}

// A drawing of two solids: a ball, which converts, and one without faces
// (their handles in `handles`).
CadDocument drawing_of_solids(std::vector<plotwerk::Handle>* handles = nullptr) {
    const std::string header = "700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n";
    CadDocument doc;
    doc.version = plotwerk::DxfVersion::AC1018;
    plotwerk::Solid3D ball = plotwerk::Solid3D::make();
    ball.acis_data.sat = header +
                         "body $-1 -1 $-1 $1 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $2 $0 #\n"
                         "shell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #\nface $-1 -1 $-1 $-1 $-1 $2 $-1 $4 forward single #\n"
                         "sphere-surface $-1 -1 $-1 0 0 0 2 1 0 0 0 0 1 forward_v I I I I #\nEnd-of-ACIS-data\n";
    plotwerk::Solid3D hollow = plotwerk::Solid3D::make();
    hollow.acis_data.sat = header + "body $-1 -1 $-1 $-1 $-1 $-1 #\nEnd-of-ACIS-data\n";
    for (const plotwerk::Solid3D& solid : {ball, hollow}) {
        const auto added = doc.add_entity(solid);
        EXPECT_TRUE(added);
        if (added && handles) handles->push_back(*added);
    }
    return doc;
}

// A drawing with solids made by our writer: the convertible one goes into
// the side file's STEP text, the one without faces into its empty list.
TEST(ToDxf, WritesTheSolidsSideFile) {
    std::vector<plotwerk::Handle> handles;
    const CadDocument doc = drawing_of_solids(&handles);
    const auto input = written_dwg(doc, "solids.dwg");
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_EQ(handles.size(), 2u);
    const plotwerk::Handle first = handles[0], second = handles[1];
    const auto output = scratch("solids.dxf");
    std::filesystem::remove(skelvane_dwg::solids_file_path(output));
    ::testing::internal::CaptureStdout();
    auto r = skelvane_dwg::to_dxf(input, output);
    const std::string lines = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(lines.starts_with("format AC1018 2004\nentities 2\nsolids 1 0 0\n")) << lines;
    auto side = support::file::read_file(skelvane_dwg::solids_file_path(output), 1u << 30);
    ASSERT_TRUE(side);
    const auto json = nlohmann::json::parse(std::string(reinterpret_cast<const char*>(side->data()), side->size()));
    EXPECT_EQ(json["empty"], nlohmann::json::array({fmt::format("{:X}", second.value)}));
    ASSERT_EQ(json["steps"].size(), 1u);
    const std::string step = json["steps"][0];
    EXPECT_TRUE(step.starts_with("ISO-10303-21;\n")) << step;
    EXPECT_NE(step.find(fmt::format("PRODUCT('{0:X}','{0:X}','',(#3))", first.value)), std::string::npos) << step;
    EXPECT_NE(step.find("=SPHERICAL_SURFACE('',#103,2.0);"), std::string::npos) << step;
}

// A run writes the DXF and its side file, or neither: a side file that
// cannot be made leaves no DXF and the files of an earlier run as they
// were; and a DXF that replaces an earlier run's takes that run's side file
// with it when its own drawing has no solids.
TEST(ToDxf, WritesItsOutputsTogether) {
    const auto solids = written_dwg(drawing_of_solids(), "together-solids.dwg");
    CadDocument plain;
    plain.version = plotwerk::DxfVersion::AC1018;
    ASSERT_TRUE(plain.add_entity(plotwerk::Line::between({0, 0, 0}, {10, 5, 0})));
    const auto lines = written_dwg(plain, "together-lines.dwg");
    ASSERT_FALSE(testing::Test::HasFailure());
    const auto dir = scratch("together");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto output = dir / "out.dxf";
    const auto side = skelvane_dwg::solids_file_path(output);
    auto text = [](const std::filesystem::path& p) {
        auto bytes = support::file::read_file(p, 1u << 30);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string("none");
    };
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    };
    // A run over what is there, unlike convert().
    auto convert = [&](const std::filesystem::path& input, const std::filesystem::path& out) {
        testing::internal::CaptureStdout();
        Conversion c{skelvane_dwg::to_dxf(input, out), {}, {}};
        c.printed = testing::internal::GetCapturedStdout();
        return c;
    };

    // A directory in the way of the side file: no DXF at all.
    std::filesystem::create_directory(side);
    auto refused = convert(solids, output);
    ASSERT_FALSE(refused.result);
    EXPECT_EQ(refused.result.error(),
              "cannot write the solids: " + side.string() + ": is a directory, not a regular file");
    EXPECT_EQ(refused.printed, "");
    EXPECT_EQ(listing(), (std::set<std::string>{"out.dxf.solids.json"}));

    // Nor over an earlier run's DXF, which stays as it was.
    ASSERT_TRUE(convert(lines, output).result);
    const std::string earlier = text(output);
    refused = convert(solids, output);
    ASSERT_FALSE(refused.result);
    EXPECT_EQ(text(output), earlier);
    EXPECT_EQ(listing(), (std::set<std::string>{"out.dxf", "out.dxf.solids.json"}));
    EXPECT_TRUE(std::filesystem::is_directory(side));

    // The drawing of solids writes both; the plain drawing after it takes
    // the side file away with the DXF it replaces.
    std::filesystem::remove(side);
    ASSERT_TRUE(convert(solids, output).result);
    EXPECT_EQ(listing(), (std::set<std::string>{"out.dxf", "out.dxf.solids.json"}));
    EXPECT_NE(text(side).find("ISO-10303-21;"), std::string::npos);
    ASSERT_TRUE(convert(lines, output).result);
    EXPECT_EQ(listing(), (std::set<std::string>{"out.dxf"}));
    EXPECT_EQ(text(output), earlier);

    // An input that bears the side file's name is no earlier run's: it stays.
    std::filesystem::copy_file(lines, side);
    ASSERT_TRUE(convert(side, output).result);
    EXPECT_EQ(listing(), (std::set<std::string>{"out.dxf", "out.dxf.solids.json"}));
    EXPECT_EQ(text(side), text(lines));
    std::filesystem::remove_all(dir);
}

}  // namespace

// Past the bound of a note's kind the blocks whose entities the DXF leaves
// out are counted, references and other blocks apart, not named.
TEST(ToDxf, LeftOutBlocksPastTheBoundAreCounted) {
    CadDocument doc = CadDocument::make();
    plotwerk::io::dxf::writer::EntityCensus census;
    const auto block = [&](std::string name, bool reference, std::uint64_t count) {
        plotwerk::BlockRecord b = plotwerk::BlockRecord::make(std::move(name));
        b.is_xref = reference;
        for (plotwerk::Handle* h : {&b.handle, &b.block_entity_handle, &b.block_end_handle})
            *h = *doc.allocate_handle();
        ASSERT_TRUE(doc.block_records.add(b));
        census.left_out_by_owner.emplace_back(b.handle, count);
    };
    const std::size_t bound = plotwerk::NotificationCollection::kMaxNotifications;
    for (std::size_t i = 0; i < bound; ++i) block(fmt::format("B{}", i), i == 0, 1);
    block("XR1", true, 2);
    block("XR2", true, 3);
    block("LAST", false, 4);
    const std::string said = skelvane_dwg::left_out_lines(doc, census, plotwerk::ReadStats{});
    std::vector<std::string> lines;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), bound + 2);
    EXPECT_EQ(lines[0], "left out 1 entity of the external reference \"B0\": DXF holds a reference's block empty");
    EXPECT_EQ(lines[bound - 1], fmt::format("left out 1 entity owned by the block \"B{}\": its list of entities does "
                                            "not name it", bound - 1));
    EXPECT_EQ(lines[bound], "left out 5 more entities of 2 external references: DXF holds a reference's block empty");
    EXPECT_EQ(lines[bound + 1], "left out 4 more entities owned by 1 block: its list of entities does not name them");
}
