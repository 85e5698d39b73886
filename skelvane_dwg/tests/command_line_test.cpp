// The built skelvane-dwg run in a temporary directory: the refusals that
// come before any reading, inputs that are not regular files, damaged and
// good inputs in every mode, and a signal while a large DXF is written.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/tests/subprocess.hpp"

namespace {

namespace fs = std::filesystem;
using subprocess_test::Ran;
using subprocess_test::slurp;

void put(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

const char* const kJson = R"({"format": "skelvane-exchange", "version": 1, "entities": [
    {"type": "line", "start": [0, 0, 0], "end": [1, 1, 0]}]})";

// An exchange file of n lines: large enough that writing its DXF takes a
// while.
std::string many_lines(std::size_t n) {
    std::string text = R"({"format": "skelvane-exchange", "version": 1, "entities": [)";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) text += ",\n";
        text += R"({"type": "line", "start": [)" + std::to_string(i) + R"(, 0, 0], "end": [)" + std::to_string(i) + ", 1, 0]}";
    }
    return text + "]}";
}

class CommandLine : public subprocess_test::InTempDir {
protected:
    Ran run(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {SKELVANE_DWG_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return subprocess_test::run(argv, dir_);
    }
    void expect_failure(const std::vector<std::string>& args, const std::string& message) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        const auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, message + "\n");
        EXPECT_EQ(r.out, "");
    }
};

TEST_F(CommandLine, OutputsThatAreNotOursToReplaceAreRefusedInEveryMode) {
    const std::string dxf_node = subprocess_test::special_file(dir_ / "node.dxf");
    const std::string dwg_node = subprocess_test::special_file(dir_ / "node.dwg");
    ASSERT_FALSE(dxf_node.empty());
    // The inputs do not exist: every refusal comes before the input is read.
    expect_failure({"from-json", "missing.json", "node.dxf"}, "cannot write node.dxf: " + dxf_node);
    expect_failure({"to-dxf", "missing.dwg", "node.dxf"}, "cannot write node.dxf: " + dxf_node);
    expect_failure({"to-dwg", "missing.dxf", "node.dwg"}, "cannot write node.dwg: " + dwg_node);
    struct stat st;
    ASSERT_EQ(::lstat((dir_ / "node.dxf").c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
}

TEST_F(CommandLine, AnInputThatIsTheOutputIsRefused) {
    put(dir_ / "in.json", kJson);
    fs::create_hard_link(dir_ / "in.json", dir_ / "hard.dxf");
    expect_failure({"from-json", "in.json", "hard.dxf"}, "cannot write hard.dxf: output is the input file");
    put(dir_ / "in.dwg", "AC1018 and more");
    expect_failure({"to-dxf", "in.dwg", "./in.dwg"}, "cannot write ./in.dwg: output is the input file");
    EXPECT_EQ(slurp(dir_ / "in.json"), kJson);
    EXPECT_EQ(slurp(dir_ / "in.dwg"), "AC1018 and more");
}

// A run killed while it wrote leaves its partial file behind; later runs to
// the same output write all the same, and neither that file nor a user's
// file of the same shape is touched (the input may be one of them).
TEST_F(CommandLine, StalePartialFilesBlockNothing) {
    put(dir_ / "out.dxf.partial", kJson);
    put(dir_ / "out.dxf.4f1c2a9b7e30.partial", "a killed run's file");
    put(dir_ / "out.dwg.partial", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"from-json", "out.dxf.partial", "out.dxf"},
                                                std::vector<std::string>{"to-dwg", "out.dwg.partial", "out.dwg"},
                                                std::vector<std::string>{"to-dxf", "out.dwg", "out.dxf"}}) {
        SCOPED_TRACE(args[0]);
        const auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(slurp(dir_ / "out.dxf.partial"), kJson);
    EXPECT_EQ(slurp(dir_ / "out.dxf.4f1c2a9b7e30.partial"), "a killed run's file");
    EXPECT_EQ(subprocess_test::partials_of(dir_ / "out.dxf"), std::vector<fs::path>{dir_ / "out.dxf.4f1c2a9b7e30.partial"});
    EXPECT_TRUE(subprocess_test::partials_of(dir_ / "out.dwg").empty());
    EXPECT_GT(fs::file_size(dir_ / "out.dxf"), 0u);
}

TEST_F(CommandLine, InputsThatAreNotRegularFilesAreRefused) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder.json");
    // Nothing writes to the FIFO: reading it would wait for ever.
    expect_failure({"from-json", "pipe.json", "out.dxf"}, "cannot read pipe.json: is a FIFO, not a regular file");
    expect_failure({"to-dwg", "pipe.json", "out.dwg"}, "cannot read pipe.json: is a FIFO, not a regular file");
    expect_failure({"to-dxf", "pipe.json", "out.dxf"}, "cannot read pipe.json: is a FIFO, not a regular file");
    expect_failure({"from-json", "folder.json", "out.dxf"}, "cannot read folder.json: is a directory");
    expect_failure({"from-json", "/dev/null", "out.dxf"}, "cannot read /dev/null: is a character device, not a regular file");
    EXPECT_FALSE(fs::exists(dir_ / "out.dxf"));
}

TEST_F(CommandLine, DamagedInputsSayWhatIsWrongAndWriteNothing) {
    put(dir_ / "short.dwg", "AC10");
    put(dir_ / "other.dwg", "AC2018 and more");
    expect_failure({"to-dxf", "short.dwg", "out.dxf"}, "cannot read short.dwg: unexpected end of file");
    expect_failure({"to-dxf", "other.dwg", "out.dxf"}, "other.dwg: this is no DWG file");
    // A version and nothing behind it: no drawing to recover.
    put(dir_ / "stub.dwg", "AC1018 and more");
    const auto stub = run({"to-dxf", "stub.dwg", "out.dxf"});
    EXPECT_EQ(stub.status, 1);
    EXPECT_TRUE(stub.err.starts_with("cannot read the DWG (AC1018): stub.dwg: ")) << stub.err;
    EXPECT_EQ(stub.err.find('\n'), stub.err.size() - 1);
    EXPECT_EQ(stub.out, "");
    // to-dwg reads the DXF first: a damaged one says so.
    put(dir_ / "bad.dxf", "AutoCAD Binary DXF\r\n\x1a\x01");
    const auto bad = run({"to-dwg", "bad.dxf", "out.dwg"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("cannot read the DXF: bad.dxf: ")) << bad.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dwg"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dxf"));
    EXPECT_TRUE(subprocess_test::partials_of(dir_ / "out.dwg").empty());
    EXPECT_TRUE(subprocess_test::partials_of(dir_ / "out.dxf").empty());
}

// Under a small address-space limit (a corpus drawing needs more) the
// program ends with one line and status 1 and leaves no output. (64 MB:
// the program starts in less and the drawing needs over 70. Under
// AddressSanitizer the limit is one on each allocation instead.)
TEST_F(CommandLine, UnderAMemoryLimitTheProgramEndsWithOneLine) {
    if (subprocess_test::kThreadSanitized) GTEST_SKIP() << "ThreadSanitizer lets no allocation fail";
    const fs::path input = fs::path(SKELVANE_CORPUS_DIR) / "dwg" / "stakeout-ac1015.dwg";
    if (!fs::exists(input)) GTEST_SKIP() << "corpus not present";
    const auto r = subprocess_test::run_with_memory_limit({SKELVANE_DWG_BINARY, "to-dxf", input.string(), "out.dxf"}, dir_,
                                                          64u << 20, 1u << 20);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "the converter failed: " + input.string() + ": not enough memory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(CommandLine, EveryModeWritesAGoodInput) {
    put(dir_ / "in.json", kJson);
    put(dir_ / "good.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"from-json", "in.json", "a.dwg"},
                                                std::vector<std::string>{"from-json", "in.json", "b.dxf"},
                                                std::vector<std::string>{"to-dwg", "good.dxf", "c.dwg"},
                                                std::vector<std::string>{"to-dxf", "c.dwg", "d.dxf"}}) {
        SCOPED_TRACE(args[0] + " " + args[2]);
        const auto r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GT(fs::file_size(dir_ / args[2]), 0u);
        EXPECT_TRUE(subprocess_test::partials_of(dir_ / args[2]).empty());
    }
}

// An input that changes while it is read. A file of the kernel's that
// gives less than its size (one of /sys) stands for one cut at a known
// moment: the modes that read their input end with one line naming it
// (from-json maps its input, which such a file refuses). Real inputs,
// padded so that their read takes a while, are cut while the program reads
// them: the run ends in that line or in a conversion of what it read, never
// in a signal.
TEST_F(CommandLine, AnInputThatChangesWhileItIsReadNeverEndsInASignal) {
    const std::string cut = "/sys/devices/system/cpu/online";
    if (fs::is_regular_file(cut))
        for (const auto& [mode, output] : {std::pair{"to-dwg", "out.dwg"}, {"to-dxf", "out.dxf"}})
            expect_failure({mode, cut, output}, "cannot read " + cut + ": the file changed while it was read");

    const std::string json = many_lines(2000);
    const std::string dxf =
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDSEC\n  0\nEOF\n";
    const fs::path dwg = fs::path(SKELVANE_CORPUS_DIR) / "dwg" / "stakeout-ac1015.dwg";
    struct Case {
        const char* mode;
        std::string content;
        char pad;  // what follows the content: bytes the reader passes over
        const char* output;
    };
    std::vector<Case> cases = {{"from-json", json, ' ', "out.dxf"}, {"to-dwg", dxf, '\0', "out.dwg"}};
    if (fs::exists(dwg)) cases.push_back({"to-dxf", slurp(dwg), '\0', "out.dxf"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string padded = c.content;
        padded.resize(padded.size() + (std::size_t{32} << 20), c.pad);
        put(dir_ / "in", padded);
        const auto r = subprocess_test::run_and_truncate_while_read({SKELVANE_DWG_BINARY, c.mode, "in", c.output}, dir_,
                                                                    dir_ / "in", c.content.size() / 2);
        EXPECT_TRUE(subprocess_test::ended_cleanly(r, dir_ / c.output));
        fs::remove(dir_ / c.output);
    }
}

// An output that the system will not let us write is named in the one line
// every mode prints, with the system's reason.
TEST_F(CommandLine, WriteFailuresNameTheOutput) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    put(dir_ / "in.json", kJson);
    ASSERT_EQ(run({"from-json", "in.json", "in.dwg"}).status, 0);
    put(dir_ / "in.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"to-dxf", "in.dwg", "locked/out.dxf"},
                                                std::vector<std::string>{"to-dwg", "in.dxf", "locked/out.dwg"},
                                                std::vector<std::string>{"from-json", "in.json", "locked/out.dxf"},
                                                std::vector<std::string>{"from-json", "in.json", "locked/out.dwg"}})
        expect_failure(args, "cannot write " + args[2] + ": permission denied");
    fs::permissions(dir_ / "locked", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
}

TEST_F(CommandLine, FromJsonSaysWhichEntitiesWentToLayer0) {
    put(dir_ / "in.json", R"({"format": "skelvane-exchange", "version": 1, "layers": [{"name": "A"}], "entities": [
        {"type": "line", "start": [0, 0, 0], "end": [1, 1, 0], "layer": "A"},
        {"type": "line", "start": [0, 0, 0], "end": [1, 1, 0], "layer": "B"}]})");
    for (const char* out : {"a.dxf", "a.dwg"}) {
        const auto r = run({"from-json", "in.json", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "1 entity names the layer \"B\", which the file does not define, and was put on layer \"0\": entities[1]\n");
        EXPECT_EQ(r.out, "wrote 2 entities, 0 blocks, 2 layers\n");
    }
}

// SIGINT and SIGTERM while the DXF is written: the partial file goes, the
// status is 128 + the signal, and the old output is untouched (or, when the
// signal came with the rename, the whole new one).
TEST_F(CommandLine, ASignalWhileWritingRemovesThePartialFile) {
    put(dir_ / "big.json", many_lines(60'000));
    ASSERT_EQ(run({"from-json", "big.json", "whole.dxf"}).status, 0);
    const std::string whole = slurp(dir_ / "whole.dxf");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            put(dir_ / "out.dxf", "old contents");
            const auto r = subprocess_test::run_and_signal_while_writing(
                {SKELVANE_DWG_BINARY, "from-json", "big.json", "out.dxf"}, dir_, dir_ / "out.dxf", signal);
            caught = r.caught_writing;
            if (!caught) continue;
            EXPECT_EQ(r.ran.status, 128 + signal);
            EXPECT_EQ(r.ran.out, "");
            EXPECT_TRUE(subprocess_test::partials_of(dir_ / "out.dxf").empty());
            const std::string now = slurp(dir_ / "out.dxf");
            EXPECT_TRUE(now == "old contents" || now == whole);
        }
        EXPECT_TRUE(caught) << "the write was never caught in progress";
    }
}

}  // namespace
