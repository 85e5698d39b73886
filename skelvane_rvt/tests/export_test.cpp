// The to-ifc command: the built program run in a temporary directory for its
// messages and exit statuses, and the rerun and write steps through the
// export seam.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <sstream>

#include "rvt/ifc/tests/family_file_fixture.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "skelvane_rvt/export.hpp"
#include "support/compound_file.hpp"
#include "support/tests/compound_file_writer.hpp"
#include "support/tests/subprocess.hpp"

namespace {

namespace fs = std::filesystem;
using rvt::ifc::entities::Element;
using rvt::ifc::entities::IfcEntity;
using rvt::ifc::entities::PropertyValue;

const std::string kUsageLine = std::string(skelvane_rvt::kUsage) + "\n";

void put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::vector<std::byte> utf16le(std::string_view s) {
    std::vector<std::byte> b = {std::byte{0xFF}, std::byte{0xFE}};
    for (char c : s) {
        b.push_back(static_cast<std::byte>(c));
        b.push_back(std::byte{0});
    }
    return b;
}

// A compound file with only a BasicFileInfo stream.
std::string small_revit_file() {
    const auto bytes = cfb_test::Writer(3).build(
        {{"BasicFileInfo", utf16le("Format: 2019\r\nBuild: 20180806_1515(x64)\r\nLast Save Path: C:\\work\\Harbour House.rvt\r\n")}});
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

using subprocess_test::Ran;
using subprocess_test::slurp;

class ToIfc : public subprocess_test::InTempDir {
protected:
    // Runs the program in the test's directory.
    Ran run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {SKELVANE_RVT_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return subprocess_test::run(argv, dir_);
    }

    // The names in the directory, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(e.path().lexically_relative(dir_).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ToIfc, WrongArgumentsPrintTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"to-ifc"}, {"to-ifc", "a.rvt"}, {"TO-IFC", "a.rvt", "b.ifc"}, {"to-ifc", "a.rvt", "b.ifc", "c"}, {"to-dxf", "a", "b"}};
    for (const auto& args : cases) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, kUsageLine);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(listing().empty());
}

TEST_F(ToIfc, RefusesToWriteOverTheInput) {
    const std::string original = small_revit_file();
    put(dir_ / "in.rvt", original);
    fs::create_symlink("in.rvt", dir_ / "link.ifc");
    fs::create_hard_link(dir_ / "in.rvt", dir_ / "hard.ifc");
    for (const char* output : {"in.rvt", "./in.rvt", "link.ifc", "hard.ifc"}) {
        SCOPED_TRACE(output);
        const auto r = run({"to-ifc", "in.rvt", output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "refusing to write over in.rvt\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(slurp(dir_ / "in.rvt"), original);
    }
}

TEST_F(ToIfc, InputsThatCannotBeRead) {
    fs::create_directory(dir_ / "folder");
    put(dir_ / "notes.rvt", "just some text, not a compound file");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.rvt").c_str(), 0600), 0);
    const std::string folder = (dir_ / "folder").string();
    const std::pair<std::string, std::string> cases[] = {
        {"missing.rvt", "cannot read missing.rvt: I/O error: no such file or directory\n"},
        {folder, "cannot read folder: I/O error: " + folder + ": is a directory, not a .rvt / .rfa / .rte / .rft file\n"},
        {folder + "/", "cannot read folder: I/O error: " + folder + "/: is a directory, not a .rvt / .rfa / .rte / .rft file\n"},
        {"notes.rvt", "cannot read notes.rvt: Not a Revit file (magic bytes did not match CFB/OLE)\n"},
        {"pipe.rvt", "cannot read pipe.rvt: I/O error: pipe.rvt: is not a regular file, not a .rvt / .rfa / .rte / .rft file\n"},
    };
    for (const auto& [input, message] : cases) {
        const auto r = run({"to-ifc", input, "out.ifc"});
        EXPECT_EQ(r.status, 1) << input;
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.ifc"));
    EXPECT_TRUE(subprocess_test::partials_of(dir_ / "out.ifc").empty());
}

TEST_F(ToIfc, WritesTheModelAndPrintsTheSummary) {
    put(dir_ / "in.rvt", small_revit_file());
    put(dir_ / "out.ifc", "old contents");
    const auto r = run({"to-ifc", "in.rvt", "out.ifc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "format Revit 2019\nelements 0\nboxes 0\nstand-ins 0\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.rvt", "out.ifc"}));
    const std::string ifc = slurp(dir_ / "out.ifc");
    EXPECT_EQ(rvt::ifc::testing::check_step(ifc), std::vector<std::string>{});
    EXPECT_NE(ifc.find("FILE_SCHEMA(('IFC4'));"), std::string::npos);
    EXPECT_NE(ifc.find(",'Harbour House','Revit 2019 export',"), std::string::npos);
    EXPECT_NE(ifc.find("=IFCSITE("), std::string::npos);
    EXPECT_NE(ifc.find("=IFCBUILDING("), std::string::npos);
}

// A 2020 family file whose own forms the revolution pass refuses still
// converts, and standard error says why none of them became a product.
TEST_F(ToIfc, SaysWhyAFamilyRevolutionGaveNoProduct) {
    struct Case {
        std::vector<std::uint16_t> classes;  // 16 a revolution, 17 an extrusion, 18 another record
        std::string err;
    };
    const Case cases[] = {
        {{16, 16}, "family.rfa exports none of its family forms: requires one standalone revolution\n"},
        {{16, 17}, "family.rfa exports none of its family forms: family contains other model forms or nested instances\n"},
        {{16, 18}, "family.rfa exports none of its family forms: revolution visibility is not explicitly on\n"},
        {{18}, ""},
    };
    for (const auto& c : cases) {
        const auto bytes = family_file_fixture::family_file_bytes(c.classes);
        put(dir_ / "family.rfa", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const auto r = run({"to-ifc", "family.rfa", "family.ifc"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "format Revit 2020\nelements 0\nboxes 0\nstand-ins 0\n");
        EXPECT_TRUE(fs::exists(dir_ / "family.ifc"));
    }
}

TEST_F(ToIfc, OutputThatCannotBeWrittenLeavesNoPartialFile) {
    put(dir_ / "in.rvt", small_revit_file());
    const std::string missing = (dir_ / "no-such-dir" / "out.ifc").string();
    auto r = run({"to-ifc", "in.rvt", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "cannot write " + missing + ": no such file or directory\n");
    EXPECT_EQ(r.out, "");
    if (::geteuid() != 0) {
        fs::create_directory(dir_ / "locked");
        fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        r = run({"to-ifc", "in.rvt", "locked/out.ifc"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "cannot write locked/out.ifc: permission denied\n");
        fs::permissions(dir_ / "locked", fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.rvt"}));
}

TEST_F(ToIfc, OutputsThatAreNotOursToReplaceAreRefusedFirst) {
    const std::string special = subprocess_test::special_file(dir_ / "dev.ifc");
    ASSERT_FALSE(special.empty());
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        // The input does not exist: the output is refused before it is read.
        {{"to-ifc", "missing.rvt", "dev.ifc"}, "cannot write dev.ifc: " + special},
    };
    for (const auto& [args, message] : cases) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1) << args[2];
        EXPECT_EQ(r.err, message + "\n");
        EXPECT_EQ(r.out, "");
    }
    struct stat st;
    ASSERT_EQ(::lstat((dir_ / "dev.ifc").c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
}

// What a killed run left (its partial file) and user files of that shape,
// even a link to the input, block nothing and are never touched.
TEST_F(ToIfc, StalePartialFilesBlockNothing) {
    put(dir_ / "in.rvt", small_revit_file());
    put(dir_ / "out.ifc.partial", "a user's file");
    put(dir_ / "out.ifc.4f1c2a9b7e30.partial", "a killed run's file");
    fs::create_hard_link(dir_ / "in.rvt", dir_ / "out.ifc.000000000000.partial");
    const auto r = run({"to-ifc", "in.rvt", "out.ifc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(), (std::vector<std::string>{"in.rvt", "out.ifc", "out.ifc.000000000000.partial",
                                                   "out.ifc.4f1c2a9b7e30.partial", "out.ifc.partial"}));
    EXPECT_EQ(slurp(dir_ / "out.ifc.partial"), "a user's file");
    EXPECT_EQ(slurp(dir_ / "out.ifc.4f1c2a9b7e30.partial"), "a killed run's file");
    EXPECT_EQ(slurp(dir_ / "in.rvt"), small_revit_file());
}

std::vector<fs::path> corpus_files() {
    std::vector<fs::path> out;
    const std::string corpus = SKELVANE_CORPUS_DIR;
    if (corpus.empty() || !fs::exists(corpus + "/rvt")) return out;
    for (const auto& entry : fs::directory_iterator(corpus + "/rvt"))
        if (entry.path().extension() == ".rvt") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ToIfc, EveryCorpusFileConverts) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto r = run({"to-ifc", path.string(), "out.ifc"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");  // no intact file is taken for a damaged one
        // Every file states its release; the corpus holds several.
        EXPECT_TRUE(r.out.starts_with("format Revit 20")) << r.out;
        EXPECT_NE(r.out.find("\nelements "), std::string::npos) << r.out;
        const std::string ifc = slurp(dir_ / "out.ifc");
        EXPECT_EQ(rvt::ifc::testing::check_step(ifc), std::vector<std::string>{});
        EXPECT_NE(ifc.find("=IFCPROJECT('"), std::string::npos);
        EXPECT_EQ(ifc.find("'Untitled'"), std::string::npos);
    }
}

// A record box counts on the `boxes` line whatever cut it back: the walls
// trimmed at their joins, the beams cut back at the columns.
TEST_F(ToIfc, CountsEveryRecordBoxWhateverTrimmedIt) {
    const std::string corpus = SKELVANE_CORPUS_DIR;
    if (corpus.empty() || !fs::exists(corpus + "/rvt")) GTEST_SKIP() << "no corpus";
    const std::pair<const char*, const char*> cases[] = {
        {"walls-2020.rvt", "format Revit 2020\nelements 14\nboxes 14\nstand-ins 0\n"},
        {"structural-model-2016.rvt", "format Revit 2016\nelements 9\nboxes 8\nstand-ins 0\n"},
        {"wall-level1-to-level2-2014.rvt", "format Revit 2014\nelements 1\nboxes 1\nstand-ins 0\n"},
        // Its trimmed wall has an edited profile: a cut solid, no box.
        {"wall-profile-square-opening-2014.rvt", "format Revit 2014\nelements 1\nboxes 0\nstand-ins 0\n"},
    };
    for (const auto& [file, summary] : cases) {
        const auto r = run({"to-ifc", corpus + "/rvt/" + file, "out.ifc"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, summary) << file;
    }
}

// The file offset of the first byte of a stream stored in regular sectors.
std::optional<std::size_t> stream_offset(const std::string& bytes, const std::string& path) {
    std::vector<std::byte> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    auto cfb = support::cfb::CompoundFile::open(std::move(copy));
    if (!cfb) return std::nullopt;
    const auto index = cfb->find(path);
    if (!index || cfb->entries()[*index].size < 4096) return std::nullopt;
    return static_cast<std::size_t>(cfb->entries()[*index].start_sector + 1) * cfb->sector_size();
}

// The first partition stream of a file, as its container names it.
std::string first_partition(const std::string& bytes) {
    std::vector<std::byte> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    auto cfb = support::cfb::CompoundFile::open(std::move(copy));
    if (!cfb) return "";
    std::string best;
    for (const auto& item : cfb->walk())
        if (item.path.starts_with("/Partitions/") && (best.empty() || item.path < best)) best = item.path;
    return best;
}

// A damaged file is never reported as a whole, empty model: either some
// elements survive, the summary ends with "partial" and standard error says
// which streams were damaged, or the command fails with one line naming the
// damaged stream.
void expect_sound(const Ran& r, const std::string& shown) {
    if (r.status == 0) {
        EXPECT_TRUE(r.out.ends_with("\npartial\n")) << r.out;
        EXPECT_EQ(r.out.find("\nelements 0\n"), std::string::npos) << r.out;
        EXPECT_TRUE(r.err.starts_with(shown + " is damaged: ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("cannot read " + shown + ": ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ToIfc, DamagedCorpusFilesAreNeverAWholeEmptyModel) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string intact = slurp(path);
        const std::string partition = first_partition(intact);
        const auto at = stream_offset(intact, partition);
        ASSERT_TRUE(at) << partition;
        // One flipped bit inside the first partition's compressed data.
        std::string flipped = intact;
        flipped[*at + 300] = static_cast<char>(flipped[*at + 300] ^ 0x10);
        put(dir_ / "flipped.rvt", flipped);
        const auto r = run({"to-ifc", "flipped.rvt", "out.ifc"});
        expect_sound(r, "flipped.rvt");
        if (r.status == 0) {
            EXPECT_TRUE(fs::exists(dir_ / "out.ifc"));
        } else {
            EXPECT_NE(r.err.find("stream \"" + partition.substr(1) + "\" is damaged ("), std::string::npos) << r.err;
        }
        // Cut at a tenth of its length.
        put(dir_ / "cut.rvt", intact.substr(0, intact.size() / 10));
        const auto cut = run({"to-ifc", "cut.rvt", "cut.ifc"});
        expect_sound(cut, "cut.rvt");
        EXPECT_EQ(cut.status, 1) << cut.out;
        EXPECT_FALSE(fs::exists(dir_ / "cut.ifc"));
        fs::remove(dir_ / "out.ifc");
    }
}

// Changed bytes that a user once met as silent losses, and a zeroed block:
// each is found (a stream's gzip checksum) and the run fails or says so.
TEST_F(ToIfc, ChangedBytesThatOnceWentUnsaid) {
    const std::string corpus = SKELVANE_CORPUS_DIR;
    if (corpus.empty() || !fs::exists(corpus + "/rvt")) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        std::size_t at;
        int value;  // -1: 4 KB of zeros from there
    } cases[] = {
        {"openings-2022.rvt", 377477, 0xAD},        // the element table: every element was lost
        {"little-house-2019.rvt", 2529789, 0x11},   // inside a gzip member of a partition
        {"walls-2020.rvt", 253952, -1},             // a zeroed block in a partition
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.at));
        std::string bytes = slurp(corpus + "/rvt/" + c.file);
        if (c.value < 0)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.at), 4096, '\0');
        else
            bytes[c.at] = static_cast<char>(c.value);
        put(dir_ / "changed.rvt", bytes);
        const auto r = run({"to-ifc", "changed.rvt", "out.ifc"});
        expect_sound(r, "changed.rvt");
        EXPECT_EQ(fs::exists(dir_ / "out.ifc"), r.status == 0);
        fs::remove(dir_ / "out.ifc");
    }
}

// An input that changes while it is read. A file of the kernel's that
// gives less than its size (one of /sys) stands for one cut at a known
// moment: the run ends with one line naming it. A Revit file, padded so
// that its read takes a while, cut while the program reads it ends in that
// line or in a model of what was read, never in a signal.
TEST_F(ToIfc, AnInputThatChangesWhileItIsReadNeverEndsInASignal) {
    const fs::path cut = "/sys/devices/system/cpu/online";
    if (fs::is_regular_file(cut)) {
        const auto r = run({"to-ifc", cut.string(), "out.ifc"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "cannot read online: I/O error: the file changed while it was read\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir_ / "out.ifc"));
    }
    const auto files = corpus_files();
    const std::string content = files.empty() ? small_revit_file() : slurp(files.front());
    std::string padded = content;
    padded.resize(padded.size() + (std::size_t{32} << 20), '\0');
    put(dir_ / "in.rvt", padded);
    const auto r = subprocess_test::run_and_truncate_while_read(
        {SKELVANE_RVT_BINARY, "to-ifc", "in.rvt", "out.ifc"}, dir_, dir_ / "in.rvt", content.size() / 2);
    EXPECT_TRUE(subprocess_test::ended_cleanly(r, dir_ / "out.ifc"));
}

// SIGINT and SIGTERM during a conversion end it with status 128 + the
// signal, leave no partial file and the old output as it was. (The models
// of the corpus are written in a moment, so the signal comes while the
// file is read and converted; the test of skelvane-dwg catches a large
// write in progress, through the same output code.)
TEST_F(ToIfc, ASignalDuringTheConversionLeavesNothingBehind) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    const fs::path input = files.front();
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // On a loaded machine the run can end before the signal is sent:
        // try again a few times rather than fail on the timing.
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            put(dir_ / "out.ifc", "old contents");
            const auto r = subprocess_test::run_and_signal_while({SKELVANE_RVT_BINARY, "to-ifc", input.string(), "out.ifc"}, dir_,
                                                                 input, signal);
            caught = r.caught_writing && r.ran.status == 128 + signal;
            if (!caught) continue;
            EXPECT_EQ(r.ran.out, "");
            EXPECT_TRUE(subprocess_test::partials_of(dir_ / "out.ifc").empty());
            EXPECT_EQ(slurp(dir_ / "out.ifc"), "old contents");
        }
        EXPECT_TRUE(caught) << "the conversion was never caught in progress";
    }
}

// web-ifc comes from scripts/install-web-ifc; without Node.js or the package
// the tests that read through it are skipped.
const fs::path kWebIfcModules = fs::path(SKELVANE_SOURCE_DIR) / "build/web-ifc/node_modules";
const std::string kWebIfcReader = std::string(SKELVANE_SOURCE_DIR) + "/rvt/ifc/tests/read_with_web_ifc.js";

std::optional<std::string> web_ifc_missing() {
    if (std::system("node --version >/dev/null 2>&1") != 0) return "Node.js not found";
    if (!fs::exists(kWebIfcModules / "web-ifc")) return "web-ifc not installed (scripts/install-web-ifc)";
    return std::nullopt;
}

TEST_F(ToIfc, CorpusOutputsAreReadByWebIfc) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    if (const auto missing = web_ifc_missing()) GTEST_SKIP() << *missing;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        ASSERT_EQ(run({"to-ifc", path.string(), "out.ifc"}).status, 0);
        const std::string cmd = "node '" + kWebIfcReader + "' '" + kWebIfcModules.string() + "' '" + (dir_ / "out.ifc").string() + "' >/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
}

// What docs/revit-export.md claims of the sets, read back through web-ifc
// from the corpus outputs: per file and class, the quantity sets of each
// element with their quantities' names ("" for an element without any), in
// any order. Doors and windows before 2024, roofs, columns before 2023,
// ceilings before 2023 and spaces before 2024 get none; walls from 2015
// get Height where nothing cuts them, floors their area, depth and gross
// volume but no net volume before 2023; a beam its length only where its
// line lies in its record box. Every product carries the record set, every
// type object "Other" and "Identity Data".
TEST_F(ToIfc, CorpusSetsAreThoseTheExportPageNames) {
    if (corpus_files().empty()) GTEST_SKIP() << "no corpus";
    if (const auto missing = web_ifc_missing()) GTEST_SKIP() << *missing;
    using Texts = std::vector<std::string>;
    const auto times = [](std::size_t n, const std::string& text) { return Texts(n, text); };
    const auto joined = [](std::initializer_list<Texts> parts) {
        Texts out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::string wall = "Qto_WallBaseQuantities[Width]", wall_height = "Qto_WallBaseQuantities[Width,Height]";
    const std::string floor = "Qto_SlabBaseQuantities[GrossArea,Depth,GrossVolume]";
    struct Case {
        std::string file, ifc_class;
        Texts quantities;
    };
    const Case cases[] = {
        {"little-house-2019.rvt", "IfcDoor", {""}},
        {"little-house-2019.rvt", "IfcWindow", {""}},
        {"little-house-2019.rvt", "IfcRoof", {""}},
        {"little-house-2019.rvt", "IfcColumn", {""}},
        {"little-house-2019.rvt", "IfcCovering", {""}},
        {"little-house-2019.rvt", "IfcStair", {""}},
        {"little-house-2019.rvt", "IfcRailing", times(2, "")},
        {"little-house-2019.rvt", "IfcFurniture", times(3, "")},
        {"little-house-2019.rvt", "IfcSlab", {floor}},
        {"little-house-2019.rvt", "IfcWall", joined({{""}, times(2, wall), times(2, wall_height)})},
        {"elevation-sample-2018.rvt", "IfcDoor", times(5, "")},
        {"elevation-sample-2018.rvt", "IfcWindow", times(14, "")},
        {"elevation-sample-2018.rvt", "IfcSpace", times(3, "")},
        {"elevation-sample-2018.rvt", "IfcWall", joined({times(11, wall), {wall_height}})},
        {"structural-model-2016.rvt", "IfcColumn", times(4, "")},
        {"structural-model-2016.rvt", "IfcBeam", joined({times(4, ""), {"Qto_BeamBaseQuantities[Length]"}})},
        {"openings-2022.rvt", "IfcRoof", times(3, "")},
        {"openings-2022.rvt", "IfcCovering", times(2, "")},
        {"openings-2022.rvt", "IfcSlab", joined({times(3, floor), {"Qto_SlabBaseQuantities[GrossArea]"}})},
        {"walls-2020.rvt", "IfcWall", times(14, wall_height)},
        {"wall-level1-to-level2-2014.rvt", "IfcWall", {wall}},
        {"ceiling-2014.rvt", "IfcCovering", {""}},
    };
    // Objects that are no product of the export page's table.
    const std::set<std::string> not_products = {"IfcProject", "IfcSite", "IfcBuilding", "IfcBuildingStorey", "IfcOpeningElement"};
    std::map<std::string, std::vector<std::pair<std::string, Texts>>> read;  // file -> (class, sets) per object
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.ifc_class);
        if (!read.contains(c.file)) {
            ASSERT_EQ(run({"to-ifc", std::string(SKELVANE_CORPUS_DIR) + "/rvt/" + c.file, "out.ifc"}).status, 0);
            const auto r = subprocess_test::run({"/usr/bin/env", "node", kWebIfcReader, kWebIfcModules.string(), (dir_ / "out.ifc").string(), "--sets"}, dir_);
            ASSERT_EQ(r.status, 0) << r.err;
            auto& objects = read[c.file];
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);) {
                if (!line.starts_with("sets | ")) continue;
                Texts parts;
                for (std::size_t at = 7, end; at <= line.size(); at = end + 3) {
                    end = std::min(line.find(" | ", at), line.size());
                    parts.push_back(line.substr(at, end - at));
                }
                objects.emplace_back(parts.front(), Texts(parts.begin() + 1, parts.end()));
            }
            for (const auto& [cls, sets] : objects) {
                SCOPED_TRACE(cls);
                const auto has = [&](const char* name) { return std::find(sets.begin(), sets.end(), name) != sets.end(); };
                if (cls.ends_with("Type")) EXPECT_TRUE(has("Other") && has("Identity Data"));
                else if (!not_products.contains(cls)) EXPECT_TRUE(has("RvtElementRecordGeometry"));
            }
        }
        Texts got;
        for (const auto& [cls, sets] : read[c.file]) {
            if (cls != c.ifc_class) continue;
            std::string quantities;
            for (const auto& s : sets)
                if (s.starts_with("Qto_")) quantities += (quantities.empty() ? "" : "; ") + s;
            got.push_back(quantities);
        }
        Texts want = c.quantities;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

// ---- through the export seam ------------------------------------------------------

rvt::ifc::ExportRun a_run(bool partial, std::string name) {
    rvt::ifc::ExportRun run;
    run.model.name = std::move(name);
    if (partial) run.diagnostics.skipped.push_back({"stream_not_read_resource_limit", {}, std::nullopt, 1, {}});
    return run;
}

TEST_F(ToIfc, RerunsAPartialRunOnce) {
    struct Case {
        std::vector<std::optional<bool>> runs;  // partial flag per call; none is a failure
        int status;
        std::vector<bool> calls;
        std::string last_line;
    };
    const Case cases[] = {
        {{false}, 0, {false}, "stand-ins 0"},
        {{true, false}, 0, {false, true}, "stand-ins 0"},
        {{true, true}, 0, {false, true}, "partial"},
        {{true, std::nullopt}, 1, {false, true}, ""},
        {{std::nullopt}, 1, {false}, ""},
    };
    const fs::path out = dir_ / "out.ifc";
    for (const auto& c : cases) {
        put(out, "old");
        std::vector<bool> calls;
        auto exporter = [&](const fs::path&, bool rerun) -> std::expected<rvt::ifc::ExportRun, std::string> {
            const auto& want = c.runs[calls.size()];
            calls.push_back(rerun);
            if (!want) return std::unexpected(rerun ? "cannot convert in.rvt: second" : "cannot convert in.rvt: first");
            return a_run(*want, rerun ? "Rerun" : "First");
        };
        const auto outcome = skelvane_rvt::to_ifc(dir_ / "in.rvt", out, exporter);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(calls, c.calls);
        if (c.status == 0) {
            EXPECT_EQ(outcome.out_lines.back(), c.last_line);
            EXPECT_NE(slurp(out).find(calls.size() == 2 ? "'Rerun'" : "'First'"), std::string::npos);
        } else {
            EXPECT_EQ(outcome.error_line, calls.size() == 2 ? "cannot convert in.rvt: second" : "cannot convert in.rvt: first");
            EXPECT_EQ(slurp(out), "old");
        }
    }
}

// A damaged stream makes the run partial but is no reason to rerun; when no
// element survived, the command fails naming the first damaged stream.
TEST_F(ToIfc, DamagedRunsAreNotRerunAndNeverPassForEmpty) {
    const fs::path out = dir_ / "out.ifc";
    for (const bool with_element : {true, false}) {
        SCOPED_TRACE(with_element);
        fs::remove(out);
        int calls = 0;
        auto exporter = [&](const fs::path&, bool) -> std::expected<rvt::ifc::ExportRun, std::string> {
            ++calls;
            auto run = a_run(false, "Damaged");
            run.unread_streams = {{"Partitions/3", 500, 0, rvt::UnreadReason::Damaged, "DEFLATE at offset 44: corrupt deflate stream"},
                                  {"Partitions/4", 9, 0, rvt::UnreadReason::Damaged, "second"}};
            rvt::ifc::record_unread_streams(run.diagnostics, run.unread_streams);
            if (with_element) run.diagnostics.exported.placed_elements = 1;
            return run;
        };
        const auto outcome = skelvane_rvt::to_ifc(dir_ / "in.rvt", out, exporter);
        EXPECT_EQ(calls, 1);
        if (with_element) {
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.out_lines.back(), "partial");
            // And standard error says so, naming what was lost.
            EXPECT_EQ(outcome.damage_line,
                      "in.rvt is damaged: 2 streams read in part or not at all: \"Partitions/3\" (DEFLATE at offset 44: "
                      "corrupt deflate stream), \"Partitions/4\" (second)");
            EXPECT_TRUE(fs::exists(out));
        } else {
            EXPECT_EQ(outcome.status, 1);
            EXPECT_EQ(outcome.error_line,
                      "cannot read in.rvt: stream \"Partitions/3\" is damaged (DEFLATE at offset 44: corrupt deflate stream)");
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(DamageLine, NamesTheFirstThreeDamagedStreams) {
    std::vector<rvt::UnreadStream> unread = {{"Partitions/1", 9, 1024, rvt::UnreadReason::LargerThanStreamLimit, {}}};
    EXPECT_EQ(skelvane_rvt::damage_line("a/b.rvt", unread), "");
    for (int i = 2; i <= 6; ++i) unread.push_back({"Partitions/" + std::to_string(i), 9, 0, rvt::UnreadReason::Damaged, "bad"});
    EXPECT_EQ(skelvane_rvt::damage_line("a/b.rvt", unread),
              "b.rvt is damaged: 5 streams read in part or not at all: \"Partitions/2\" (bad), \"Partitions/3\" (bad), "
              "\"Partitions/4\" (bad) and 2 more");
}

// Running out of memory anywhere in the conversion ends the command with one
// line and status 1, and the old output stays as it was.
TEST_F(ToIfc, AnAllocationFailureEndsWithOneLine) {
    const fs::path out = dir_ / "out.ifc";
    put(out, "old contents");
    auto exporter = [](const fs::path&, bool) -> std::expected<rvt::ifc::ExportRun, std::string> { throw std::bad_alloc(); };
    const auto outcome = skelvane_rvt::to_ifc(dir_ / "in.rvt", out, exporter);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error_line, "cannot convert in.rvt: not enough memory");
    EXPECT_EQ(listing(), std::vector<std::string>{"out.ifc"});
    EXPECT_EQ(slurp(out), "old contents");
}

// The built program under a small address-space limit (the largest corpus
// file needs more): it ends with one line and status 1 and leaves no output.
// (64 MB: the program starts in less and the file needs over 90. Under
// AddressSanitizer the limit is one on each allocation instead.)
TEST_F(ToIfc, UnderAMemoryLimitTheProgramEndsWithOneLine) {
    if (subprocess_test::kThreadSanitized) GTEST_SKIP() << "ThreadSanitizer lets no allocation fail";
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    const fs::path input = *std::max_element(files.begin(), files.end(),
                                             [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
    const auto r = subprocess_test::run_with_memory_limit({SKELVANE_RVT_BINARY, "to-ifc", input.string(), "out.ifc"}, dir_,
                                                          64u << 20, 1u << 20);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("cannot ")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(listing().empty());
}

TEST_F(ToIfc, NonFiniteNumberKeepsTheOldOutput) {
    const fs::path out = dir_ / "out.ifc";
    put(out, "old contents");
    auto exporter = [](const fs::path&, bool) -> std::expected<rvt::ifc::ExportRun, std::string> {
        auto run = a_run(false, "Broken");
        Element e;
        e.class_name = "IFCWALL";
        e.name = "w";
        e.location = rvt::ifc::entities::Point3{std::nan(""), 0, 0};
        e.profile = rvt::ifc::entities::Extrusion::rectangle(1, 1, 1);
        run.model.entities.push_back(IfcEntity{std::move(e)});
        return run;
    };
    const auto outcome = skelvane_rvt::to_ifc(dir_ / "in.rvt", out, exporter);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.error_line.starts_with("cannot write " + out.string() + ": entity #")) << outcome.error_line;
    EXPECT_NE(outcome.error_line.find("not finite"), std::string::npos);
    EXPECT_TRUE(outcome.out_lines.empty());
    EXPECT_EQ(slurp(out), "old contents");
    EXPECT_EQ(listing(), (std::vector<std::string>{"out.ifc"}));
}

TEST(Name, LastOrdinaryComponent) {
    const std::pair<std::string, std::string> cases[] = {
        {"a/b/Tower.rvt", "Tower.rvt"}, {"a/b/", "b"},   {"Tower.rvt", "Tower.rvt"}, {"", ""},
        {"..", ".."},                   {"a/..", "a/.."}, {"/", "/"},                 {"a/.", "a"},
        {".", "."},                     {"x/\xFFz.rvt", "\xEF\xBF\xBDz.rvt"},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(skelvane_rvt::name(path), want) << path;
}

TEST(Limits, FirstRunAndRerun) {
    EXPECT_EQ(skelvane_rvt::open_limits(false).max_stream_bytes, 268'435'456u);
    EXPECT_EQ(skelvane_rvt::open_limits(true).max_stream_bytes, 2'147'483'648u);
    EXPECT_EQ(skelvane_rvt::open_limits(true).max_inflate_bytes, 8'589'934'592u);
    EXPECT_EQ(skelvane_rvt::open_limits(true).max_file_bytes, 2'147'483'648u);
    auto raised = skelvane_rvt::export_limits(false);
    raised.max_scan_bytes = 8'589'934'592u;
    EXPECT_EQ(skelvane_rvt::export_limits(true), raised);
    EXPECT_EQ(skelvane_rvt::export_limits(false), rvt::ifc::ExportLimits{});
}

TEST(RecordBoxes, CountedBySourceAndResolution) {
    struct Case {
        std::string source;
        std::optional<PropertyValue> resolved;
        bool located, solid;
        std::uint64_t want;
    };
    const Case cases[] = {
        {"partition_family_instance_turned_box", PropertyValue::Boolean(true), true, false, 1},
        {"partition_element_record_bbox", std::nullopt, true, false, 1},
        {"partition_beam_box_along_axis", PropertyValue::Boolean(true), true, false, 0},
        {"partition_beam_box_along_axis", PropertyValue::Integer(1), true, false, 1},
        {"partition_element_record_bbox", std::nullopt, false, false, 0},
        {"partition_element_record_bbox", std::nullopt, true, true, 0},
        {"floor_sketch_profile", std::nullopt, true, false, 0},
    };
    for (const auto& c : cases) {
        Element e;
        e.class_name = "IFCWALL";
        if (c.located) e.location = rvt::ifc::entities::Point3{};
        e.profile = rvt::ifc::entities::Extrusion::rectangle(1, 1, 1);
        if (c.solid) e.solid = rvt::ifc::entities::SolidShape{rvt::ifc::entities::SolidShape::TriangulatedMesh{}};
        e.property_set = rvt::ifc::entities::PropertySet{"Geometry", {{"BodySource", PropertyValue::Label(c.source)}}};
        if (c.resolved) e.property_set->properties.push_back({"ProfileResolved", *c.resolved});
        const std::vector<IfcEntity> list = {IfcEntity{e}};
        EXPECT_EQ(skelvane_rvt::count_record_boxes(list), c.want) << c.source;
    }
}

}  // namespace
