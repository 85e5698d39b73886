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
    put(dir_ / "busy.dxf.partial", "a user's file");
    put(dir_ / "busy.dwg.partial", "a user's file");
    // The inputs do not exist: every refusal comes before the input is read.
    expect_failure({"from-json", "missing.json", "node.dxf"}, "cannot write node.dxf: " + dxf_node);
    expect_failure({"to-dxf", "missing.dwg", "node.dxf"}, "cannot write node.dxf: " + dxf_node);
    expect_failure({"to-dwg", "missing.dxf", "node.dwg"}, "cannot write node.dwg: " + dwg_node);
    expect_failure({"from-json", "missing.json", "busy.dxf"}, "cannot write busy.dxf: busy.dxf.partial already exists");
    expect_failure({"to-dxf", "missing.dwg", "busy.dxf"}, "cannot write busy.dxf: busy.dxf.partial already exists");
    expect_failure({"to-dwg", "missing.dxf", "busy.dwg"}, "cannot write busy.dwg: busy.dwg.partial already exists");
    struct stat st;
    ASSERT_EQ(::lstat((dir_ / "node.dxf").c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
    EXPECT_EQ(slurp(dir_ / "busy.dxf.partial"), "a user's file");
    EXPECT_EQ(slurp(dir_ / "busy.dwg.partial"), "a user's file");
    EXPECT_FALSE(fs::exists(dir_ / "busy.dxf"));
}

TEST_F(CommandLine, AnInputThatIsTheOutputOrItsPartialIsRefused) {
    put(dir_ / "x.dxf.partial", kJson);
    put(dir_ / "in.json", kJson);
    fs::create_hard_link(dir_ / "in.json", dir_ / "hard.dxf");
    put(dir_ / "y.dwg.partial", "  0\nEOF\n");
    put(dir_ / "z.dxf.partial", "AC1018 and more");
    expect_failure({"from-json", "x.dxf.partial", "x.dxf"}, "cannot write x.dxf: x.dxf.partial is the input file");
    expect_failure({"from-json", "in.json", "hard.dxf"}, "cannot write hard.dxf: output is the input file");
    expect_failure({"to-dwg", "y.dwg.partial", "y.dwg"}, "cannot write y.dwg: y.dwg.partial is the input file");
    expect_failure({"to-dxf", "z.dxf.partial", "z.dxf"}, "cannot write z.dxf: z.dxf.partial is the input file");
    EXPECT_EQ(slurp(dir_ / "x.dxf.partial"), kJson);
    EXPECT_EQ(slurp(dir_ / "in.json"), kJson);
    EXPECT_EQ(slurp(dir_ / "y.dwg.partial"), "  0\nEOF\n");
    EXPECT_FALSE(fs::exists(dir_ / "x.dxf"));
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
    expect_failure({"to-dxf", "other.dwg", "out.dxf"}, "this is no DWG file");
    // A version and nothing behind it: no drawing to recover.
    put(dir_ / "stub.dwg", "AC1018 and more");
    const auto stub = run({"to-dxf", "stub.dwg", "out.dxf"});
    EXPECT_EQ(stub.status, 1);
    EXPECT_TRUE(stub.err.starts_with("cannot read the DWG (AC1018): ")) << stub.err;
    EXPECT_EQ(stub.err.find('\n'), stub.err.size() - 1);
    EXPECT_EQ(stub.out, "");
    // to-dwg reads the DXF first: a damaged one says so.
    put(dir_ / "bad.dxf", "AutoCAD Binary DXF\r\n\x1a\x01");
    const auto bad = run({"to-dwg", "bad.dxf", "out.dwg"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.starts_with("cannot read the DXF: ")) << bad.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.dwg"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dxf"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dwg.partial"));
    EXPECT_FALSE(fs::exists(dir_ / "out.dxf.partial"));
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
        EXPECT_FALSE(fs::exists(dir_ / (args[2] + ".partial")));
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
            const auto r = subprocess_test::run_and_signal_while({SKELVANE_DWG_BINARY, "from-json", "big.json", "out.dxf"}, dir_,
                                                                 dir_ / "out.dxf.partial", signal);
            caught = r.caught_writing;
            if (!caught) continue;
            EXPECT_EQ(r.ran.status, 128 + signal);
            EXPECT_EQ(r.ran.out, "");
            EXPECT_FALSE(fs::exists(dir_ / "out.dxf.partial"));
            const std::string now = slurp(dir_ / "out.dxf");
            EXPECT_TRUE(now == "old contents" || now == whole);
        }
        EXPECT_TRUE(caught) << "the write was never caught in progress";
    }
}

}  // namespace
