#include "support/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/byte_cursor.hpp"

namespace fs = std::filesystem;
using support::file::IoError;

namespace {

// A fresh directory per test, removed with everything in it afterwards.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "support-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path write(const std::string& name, const std::string& content) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

std::string text_of(const std::vector<std::byte>& b) { return std::string(support::as_chars(b)); }

TEST_F(FileTest, ReadFileHonoursTheLimit) {
    fs::path p = write("a.bin", "0123456789");
    struct Case {
        std::uint64_t limit;
        bool ok;
    };
    for (Case c : {Case{10, true}, Case{100, true}, Case{9, false}, Case{0, false}}) {
        SCOPED_TRACE(c.limit);
        auto r = support::file::read_file(p, c.limit);
        if (c.ok) {
            ASSERT_TRUE(r.has_value()) << r.error().message;
            EXPECT_EQ(text_of(*r), "0123456789");
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().kind, IoError::Kind::TooLarge);
            EXPECT_EQ(r.error().message, "file is larger than " + std::to_string(c.limit) + " bytes");
        }
    }
    auto empty = support::file::read_file(write("empty", ""), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST_F(FileTest, ReadFileRefusesDirectoriesAndMissingFiles) {
    auto d = support::file::read_file(dir_, 1 << 20);
    ASSERT_FALSE(d.has_value());
    EXPECT_EQ(d.error().kind, IoError::Kind::IsDirectory);
    EXPECT_EQ(d.error().message, "is a directory");

    auto m = support::file::read_file(dir_ / "missing", 1 << 20);
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error().kind, IoError::Kind::NotFound);
    EXPECT_EQ(m.error().os_error, ENOENT);
    EXPECT_EQ(m.error().message, "no such file or directory");

    EXPECT_EQ(support::file::read_file_prefix(dir_, 4).error().kind, IoError::Kind::IsDirectory);
}

TEST_F(FileTest, ReadPrefixStopsAtTheLimitWithoutError) {
    fs::path p = write("a.bin", "0123456789");
    EXPECT_EQ(text_of(*support::file::read_file_prefix(p, 4)), "0123");
    EXPECT_EQ(text_of(*support::file::read_file_prefix(p, 64)), "0123456789");
    EXPECT_TRUE(support::file::read_file_prefix(p, 0)->empty());
}

TEST(FileRead, AFileWithoutASizeIsCutAtTheLimit) {
    // A device has no size up front, so the limit is enforced while reading.
    auto r = support::file::read_file("/dev/zero", 50);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, IoError::Kind::TooLarge);
    auto prefix = support::file::read_file_prefix("/dev/zero", 50);
    ASSERT_TRUE(prefix.has_value());
    EXPECT_EQ(prefix->size(), 50u);
}

TEST_F(FileTest, StatAndSameFile) {
    fs::path a = write("a", "abc");
    fs::path b = write("b", "abc");
    auto info = support::file::stat_file(a);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->size, 3u);
    EXPECT_TRUE(info->is_regular);
    EXPECT_FALSE(info->is_directory);
    EXPECT_TRUE(support::file::stat_file(dir_)->is_directory);
    EXPECT_EQ(support::file::stat_file(dir_ / "none").error().kind, IoError::Kind::NotFound);

    fs::create_symlink(a, dir_ / "link");
    fs::create_hard_link(a, dir_ / "hard");
    EXPECT_TRUE(support::file::same_file(a, a));
    EXPECT_TRUE(support::file::same_file(a, dir_ / "link"));
    EXPECT_TRUE(support::file::same_file(a, dir_ / "hard"));
    EXPECT_TRUE(support::file::same_file(a, dir_ / "." / "x" / ".." / "a"));
    EXPECT_FALSE(support::file::same_file(a, b));
    // Not existing yet, but the same path.
    EXPECT_TRUE(support::file::same_file(dir_ / "new", dir_ / "sub" / ".." / "new"));
    EXPECT_FALSE(support::file::same_file(dir_ / "new", dir_ / "other"));
}

TEST_F(FileTest, BufferedWriterKeepsOrderAcrossItsBuffer) {
    fs::path p = dir_ / "out";
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        support::file::BufferedWriter w(fd, 4);
        for (std::string piece : {"ab", "cde", "", "fghijklmn", "o", "pq"}) {
            ASSERT_TRUE(w.write(piece).has_value());
            expected += piece;
        }
        ASSERT_TRUE(w.flush().has_value());
        EXPECT_EQ(w.bytes_written(), expected.size());
    }
    ::close(fd);
    EXPECT_EQ(slurp(p), expected);
}

TEST_F(FileTest, BufferedWriterReportsAFailedWrite) {
    int fd = ::open(dir_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    support::file::BufferedWriter w(fd, 4);
    ASSERT_TRUE(w.write(std::string_view("ab")).has_value());  // still buffered
    auto r = w.flush();
    ::close(fd);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().os_error, 0);
}

TEST_F(FileTest, PartialFileCommitReplacesTheTarget) {
    fs::path target = write("out.txt", "old");
    auto pf = support::file::PartialFile::create(target);
    ASSERT_TRUE(pf.has_value()) << pf.error().message;
    EXPECT_EQ(pf->partial_path(), dir_ / "out.txt.partial");
    EXPECT_EQ(pf->target_path(), target);
    ASSERT_TRUE(pf->writer().write(std::string_view("new content")).has_value());
    EXPECT_TRUE(fs::exists(pf->partial_path()));
    EXPECT_EQ(slurp(target), "old");  // untouched until commit
    ASSERT_TRUE(pf->commit().has_value());
    EXPECT_EQ(slurp(target), "new content");
    EXPECT_FALSE(fs::exists(dir_ / "out.txt.partial"));
    // Committing twice is refused rather than renaming anything again.
    EXPECT_FALSE(pf->commit().has_value());
}

TEST_F(FileTest, PartialFileAbandonLeavesTheTargetAlone) {
    fs::path target = write("out.txt", "old");
    {
        auto pf = support::file::PartialFile::create(target, ".tmp");
        ASSERT_TRUE(pf.has_value());
        ASSERT_TRUE(pf->writer().write(std::string_view("half")).has_value());
        ASSERT_TRUE(fs::exists(dir_ / "out.txt.tmp"));
        // Moving keeps one owner; only the destruction of the last removes it.
        support::file::PartialFile moved = std::move(*pf);
        EXPECT_TRUE(fs::exists(dir_ / "out.txt.tmp"));
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.txt.tmp"));
    EXPECT_EQ(slurp(target), "old");

    auto pf = support::file::PartialFile::create(target);
    ASSERT_TRUE(pf.has_value());
    pf->abandon();
    EXPECT_FALSE(fs::exists(pf->partial_path()));
    EXPECT_FALSE(pf->commit().has_value());
    EXPECT_EQ(slurp(target), "old");
}

TEST_F(FileTest, PartialFileReplacesAStalePartialAndDoesNotFollowLinks) {
    fs::path target = dir_ / "out.txt";
    write("out.txt.partial", "stale from an earlier run");
    {
        auto pf = support::file::PartialFile::create(target);
        ASSERT_TRUE(pf.has_value());
        ASSERT_TRUE(pf->writer().write(std::string_view("fresh")).has_value());
        ASSERT_TRUE(pf->commit().has_value());
    }
    EXPECT_EQ(slurp(target), "fresh");

    // A link planted at the partial path must not redirect the write.
    fs::path victim = write("victim", "precious");
    fs::create_symlink(victim, dir_ / "out.txt.partial");
    {
        auto pf = support::file::PartialFile::create(target);
        ASSERT_TRUE(pf.has_value());
        EXPECT_FALSE(fs::is_symlink(pf->partial_path()));
        ASSERT_TRUE(pf->writer().write(std::string_view("second")).has_value());
        ASSERT_TRUE(pf->commit().has_value());
    }
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_EQ(slurp(target), "second");
}

TEST_F(FileTest, PartialFileFailuresLeaveNothingBehind) {
    // No such directory: nothing is created.
    auto missing = support::file::PartialFile::create(dir_ / "no" / "out.txt");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);

    // The target is a non-empty directory: the rename fails at commit, the
    // partial file goes and the directory stays as it was.
    fs::create_directory(dir_ / "busy");
    write("busy/inner", "x");
    auto pf = support::file::PartialFile::create(dir_ / "busy");
    ASSERT_TRUE(pf.has_value());
    ASSERT_TRUE(pf->writer().write(std::string_view("data")).has_value());
    EXPECT_FALSE(pf->commit().has_value());
    EXPECT_FALSE(fs::exists(dir_ / "busy.partial"));
    EXPECT_TRUE(fs::is_directory(dir_ / "busy"));
    EXPECT_EQ(slurp(dir_ / "busy" / "inner"), "x");
}

TEST_F(FileTest, WriteFileSafelyRefusesToOverwriteItsInput) {
    fs::path input = write("in.dwg", "input bytes");
    fs::create_symlink(input, dir_ / "alias.dwg");
    for (fs::path out : {input, dir_ / "alias.dwg", dir_ / "." / "in.dwg"}) {
        SCOPED_TRACE(out.string());
        auto r = support::file::write_file_safely(out, support::as_bytes("x"), &input);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, IoError::Kind::SameAsInput);
        EXPECT_EQ(r.error().message, "output is the input file");
    }
    EXPECT_EQ(slurp(input), "input bytes");
    EXPECT_FALSE(fs::exists(dir_ / "in.dwg.partial"));

    fs::path out = dir_ / "out.dxf";
    ASSERT_TRUE(support::file::write_file_safely(out, support::as_bytes("result"), &input).has_value());
    EXPECT_EQ(slurp(out), "result");
    ASSERT_TRUE(support::file::write_file_safely(out, support::as_bytes("")).has_value());
    EXPECT_EQ(slurp(out), "");
}

TEST(FileErrors, OsMessagesAreLowerCase) {
    EXPECT_EQ(support::file::os_message(ENOENT), "no such file or directory");
    EXPECT_EQ(support::file::os_message(EACCES), "permission denied");
    EXPECT_EQ(support::file::from_errno(EISDIR).kind, IoError::Kind::IsDirectory);
    EXPECT_EQ(support::file::from_errno(EACCES).kind, IoError::Kind::Io);
}

}  // namespace
