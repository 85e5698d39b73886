#include "support/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <set>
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
    // Every name under the directory, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) names.push_back(e.path().lexically_relative(dir_).string());
        std::sort(names.begin(), names.end());
        return names;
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
    // A device has no size up front, so the limit is enforced while reading
    // (the larger limit takes the buffer through several growths).
    for (const std::uint64_t limit : {50u, 300000u}) {
        SCOPED_TRACE(limit);
        auto r = support::file::read_file("/dev/zero", limit);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, IoError::Kind::TooLarge);
        auto prefix = support::file::read_file_prefix("/dev/zero", limit);
        ASSERT_TRUE(prefix.has_value());
        EXPECT_EQ(prefix->size(), limit);
    }
}

// Files of the kernel whose size says other than what reading them gives
// stand in for a file cut or grown while it is read: one of /proc gives more
// than its size of 0, one of /sys less than its size of a page. Both fail
// with the one message, and so does a prefix that comes out short.
TEST(FileRead, AFileThatReadsOtherThanItsSizeHasChanged) {
    struct Case {
        const char* path;
        std::size_t prefix;  // a prefix that must come out short, or 0
    };
    int tried = 0;
    for (const Case c : {Case{"/proc/self/status", 0}, Case{"/sys/devices/system/cpu/online", 64}}) {
        SCOPED_TRACE(c.path);
        const auto info = support::file::stat_file(c.path);
        if (!info || !info->is_regular) continue;
        ++tried;
        const auto whole = support::file::read_file(c.path, 1 << 20);
        ASSERT_FALSE(whole.has_value());
        EXPECT_EQ(whole.error().kind, IoError::Kind::Io);
        EXPECT_EQ(whole.error().message, support::file::kChangedWhileRead);
        if (c.prefix == 0) continue;
        const auto prefix = support::file::read_file_prefix(c.path, c.prefix);
        ASSERT_FALSE(prefix.has_value());
        EXPECT_EQ(prefix.error().message, support::file::kChangedWhileRead);
    }
    if (tried == 0) GTEST_SKIP() << "neither /proc nor /sys is mounted";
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
    EXPECT_EQ(pf->target_path(), target);
    // Beside the target: its name, a random part of 12 characters, ".partial".
    EXPECT_EQ(pf->partial_path().parent_path(), dir_);
    const std::string name = pf->partial_path().filename().string();
    EXPECT_TRUE(name.starts_with("out.txt.") && name.ends_with(".partial")) << name;
    EXPECT_EQ(name.size(), std::string("out.txt.").size() + 12 + std::string(".partial").size()) << name;
    ASSERT_TRUE(pf->writer().write(std::string_view("new content")).has_value());
    EXPECT_TRUE(fs::exists(pf->partial_path()));
    EXPECT_EQ(slurp(target), "old");  // untouched until commit
    ASSERT_TRUE(pf->commit().has_value());
    EXPECT_EQ(slurp(target), "new content");
    EXPECT_EQ(listing(), std::vector<std::string>{"out.txt"});
    // Committing twice is refused rather than renaming anything again.
    EXPECT_FALSE(pf->commit().has_value());
}

TEST_F(FileTest, PartialFileAbandonLeavesTheTargetAlone) {
    fs::path target = write("out.txt", "old");
    {
        auto pf = support::file::PartialFile::create(target);
        ASSERT_TRUE(pf.has_value());
        ASSERT_TRUE(pf->writer().write(std::string_view("half")).has_value());
        ASSERT_TRUE(fs::exists(pf->partial_path()));
        // Moving keeps one owner; only the destruction of the last removes it.
        support::file::PartialFile moved = std::move(*pf);
        EXPECT_TRUE(fs::exists(moved.partial_path()));
    }
    EXPECT_EQ(listing(), std::vector<std::string>{"out.txt"});
    EXPECT_EQ(slurp(target), "old");

    auto pf = support::file::PartialFile::create(target);
    ASSERT_TRUE(pf.has_value());
    pf->abandon();
    EXPECT_FALSE(fs::exists(pf->partial_path()));
    EXPECT_FALSE(pf->commit().has_value());
    EXPECT_EQ(slurp(target), "old");
}

// Partial files of earlier runs (one killed, say) and user files of the
// same shape block nothing and are never touched; runs at the same time
// each draw a name of their own.
TEST_F(FileTest, PartialFileNeverTouchesAPartialThatIsThere) {
    fs::path target = write("out.txt", "old");
    write("out.txt.partial", "someone's file");
    write("out.txt.000000000000.partial", "a killed run's file");
    fs::path victim = write("victim", "precious");
    fs::create_symlink(victim, dir_ / "link.txt.partial");
    std::vector<support::file::PartialFile> open;
    for (int i = 0; i < 20; ++i) {
        auto pf = support::file::PartialFile::create(i % 2 ? dir_ / "link.txt" : target);
        ASSERT_TRUE(pf.has_value()) << pf.error().message;
        open.push_back(std::move(*pf));
    }
    std::set<fs::path> names;
    for (const auto& pf : open) names.insert(pf.partial_path());
    EXPECT_EQ(names.size(), open.size());
    ASSERT_TRUE(open.front().writer().write(std::string_view("new")).has_value());
    ASSERT_TRUE(open.front().commit().has_value());
    open.clear();
    EXPECT_EQ(listing(), (std::vector<std::string>{"link.txt.partial", "out.txt", "out.txt.000000000000.partial",
                                                   "out.txt.partial", "victim"}));
    EXPECT_EQ(slurp(dir_ / "out.txt.partial"), "someone's file");
    EXPECT_EQ(slurp(dir_ / "out.txt.000000000000.partial"), "a killed run's file");
    EXPECT_EQ(slurp(victim), "precious");
    EXPECT_EQ(slurp(target), "new");
}

TEST_F(FileTest, PartialFileFailuresLeaveNothingBehind) {
    // No such directory: nothing is created.
    auto missing = support::file::PartialFile::create(dir_ / "no" / "out.txt");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, IoError::Kind::NotFound);

    // A directory as the target is refused before anything is created.
    fs::create_directory(dir_ / "busy");
    write("busy/inner", "x");
    auto dir = support::file::PartialFile::create(dir_ / "busy");
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().kind, IoError::Kind::NotRegular);
    EXPECT_EQ(dir.error().message, "is a directory, not a regular file");
    EXPECT_EQ(slurp(dir_ / "busy" / "inner"), "x");

    // Something that is not a regular file takes the target's name while the
    // partial file is written: the commit refuses, removes the partial file
    // and leaves the newcomer alone.
    auto pf = support::file::PartialFile::create(dir_ / "late");
    ASSERT_TRUE(pf.has_value());
    ASSERT_TRUE(pf->writer().write(std::string_view("data")).has_value());
    ASSERT_EQ(::mkfifo((dir_ / "late").c_str(), 0600), 0);
    auto committed = pf->commit();
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().message, "is a FIFO, not a regular file");
    EXPECT_TRUE(fs::is_fifo(dir_ / "late"));
    EXPECT_EQ(listing(), (std::vector<std::string>{"busy", "busy/inner", "late"}));
}

// The outputs of one run go in place together or not at all: a failure at
// a later target puts back what an earlier one replaced, and a stale output
// goes only with them.
TEST_F(FileTest, OutputsCommittedTogetherGoInPlaceTogether) {
    const fs::path a = write("a.txt", "old a");
    const fs::path b = dir_ / "b.txt";
    const fs::path stale = write("c.txt", "old c");
    auto make = [](const fs::path& target, std::string_view text) {
        auto pf = support::file::PartialFile::create(target);
        EXPECT_TRUE(pf.has_value());
        EXPECT_TRUE(pf->writer().write(text).has_value());
        return std::move(*pf);
    };
    {
        // The second target is taken by a directory while the files are
        // written: the first keeps its old content, the stale one stays.
        auto pa = make(a, "new a");
        auto pb = make(b, "new b");
        fs::create_directory(b);
        support::file::PartialFile* files[] = {&pa, &pb};
        const auto r = support::file::PartialFile::commit_together(files, std::span(&stale, 1));
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().target, b);
        EXPECT_EQ(r.error().error.message, "is a directory, not a regular file");
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        EXPECT_EQ(slurp(a), "old a");
        EXPECT_EQ(slurp(stale), "old c");
        fs::remove(b);
    }
    {
        // A target that did not exist goes again when a later one fails.
        auto pb = make(b, "new b");
        auto pa = make(a, "new a");
        fs::remove(a);
        ASSERT_EQ(::mkfifo(a.c_str(), 0600), 0);
        support::file::PartialFile* files[] = {&pb, &pa};
        const auto r = support::file::PartialFile::commit_together(files);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().target, a);
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.txt", "c.txt"}));
        fs::remove(a);
        write("a.txt", "old a");
    }
    {
        // Both written: both in place, the stale one gone, and nothing
        // left aside; a directory of a stale one's name is no output.
        fs::create_directory(dir_ / "d.txt");
        auto pa = make(a, "new a");
        auto pb = make(b, "new b");
        support::file::PartialFile* files[] = {&pa, &pb};
        const fs::path stale_ones[] = {stale, dir_ / "d.txt", dir_ / "none.txt"};
        ASSERT_TRUE(support::file::PartialFile::commit_together(files, stale_ones).has_value());
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
        EXPECT_EQ(slurp(a), "new a");
        EXPECT_EQ(slurp(b), "new b");
    }
}

TEST_F(FileTest, CheckOutputRefusesBeforeAnythingIsWritten) {
    const fs::path input = write("in.dwg", "input bytes");
    fs::create_symlink(input, dir_ / "alias.dwg");
    write("busy.dxf.partial", "not ours");
    ASSERT_EQ(::mkfifo((dir_ / "pipe.dxf").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "elsewhere.dxf", dir_ / "link.dxf");
    fs::create_directory(dir_ / "folder.dxf");
    struct Case {
        fs::path target;
        IoError::Kind kind;
        std::string message;
    } cases[] = {
        {input, IoError::Kind::SameAsInput, "output is the input file"},
        {dir_ / "alias.dwg", IoError::Kind::SameAsInput, "output is the input file"},
        {dir_ / "." / "in.dwg", IoError::Kind::SameAsInput, "output is the input file"},
        {dir_ / "pipe.dxf", IoError::Kind::NotRegular, "is a FIFO, not a regular file"},
        {dir_ / "link.dxf", IoError::Kind::NotRegular, "is a symbolic link, not a regular file"},
        {dir_ / "folder.dxf", IoError::Kind::NotRegular, "is a directory, not a regular file"},
        {"/dev/null", IoError::Kind::NotRegular, "is a character device, not a regular file"},
    };
    const std::vector<fs::path> inputs = {dir_ / "other", input};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        auto r = support::file::check_output(c.target, inputs);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().message, c.message);
    }
    EXPECT_EQ(slurp(input), "input bytes");
    EXPECT_EQ(slurp(dir_ / "busy.dxf.partial"), "not ours");
    EXPECT_TRUE(support::file::check_output(dir_ / "new.dxf", inputs).has_value());
    // A partial file of an earlier run is no obstacle.
    EXPECT_TRUE(support::file::check_output(dir_ / "busy.dxf", inputs).has_value());
    write("old.dxf", "a regular file may be replaced");
    EXPECT_TRUE(support::file::check_output(dir_ / "old.dxf", inputs).has_value());
}

TEST_F(FileTest, CheckInputWantsARegularFile) {
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    EXPECT_TRUE(support::file::check_input(write("a", "x")).has_value());
    const std::pair<fs::path, std::string> refused[] = {
        {dir_, "is a directory"},
        {dir_ / "pipe", "is a FIFO, not a regular file"},
        {"/dev/null", "is a character device, not a regular file"},
        {dir_ / "none", "no such file or directory"},
    };
    for (const auto& [path, message] : refused) {
        auto r = support::file::check_input(path);
        ASSERT_FALSE(r.has_value()) << path;
        EXPECT_EQ(r.error().message, message);
    }
    // Reading a FIFO that nobody writes to ends at once instead of waiting
    // for a writer.
    auto read = support::file::read_file(dir_ / "pipe", 100);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->empty());
}

TEST_F(FileTest, MappedFileShowsTheWholeFile) {
    auto m = support::file::MappedFile::open(write("a.bin", "0123456789"), 10);
    ASSERT_TRUE(m.has_value()) << m.error().message;
    EXPECT_EQ(support::as_chars(m->bytes()), "0123456789");
    support::file::MappedFile moved = std::move(*m);
    EXPECT_EQ(support::as_chars(moved.bytes()), "0123456789");
    EXPECT_TRUE(m->bytes().empty());

    auto empty = support::file::MappedFile::open(write("empty", ""), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->bytes().empty());
    EXPECT_EQ(support::file::MappedFile::open(dir_ / "a.bin", 9).error().kind, IoError::Kind::TooLarge);
    EXPECT_EQ(support::file::MappedFile::open(dir_, 100).error().kind, IoError::Kind::IsDirectory);
    EXPECT_EQ(support::file::MappedFile::open("/dev/zero", 100).error().kind, IoError::Kind::NotRegular);
}

// A file cut short while it is mapped, as a file being saved over is: the
// pages the cut took read as zeros instead of raising SIGBUS, and changed()
// says so. A file that grows has changed too; one left alone has not.
TEST_F(FileTest, AMappedFileCutShortReadsZerosAndHasChanged) {
    const std::string content(std::size_t{3} << 16, 'x');
    const fs::path cut = write("cut.bin", content);
    auto m = support::file::MappedFile::open(cut, content.size());
    ASSERT_TRUE(m.has_value()) << m.error().message;
    EXPECT_FALSE(m->changed());
    fs::resize_file(cut, 100);
    const auto bytes = m->bytes();
    EXPECT_EQ(bytes.front(), std::byte{'x'});
    EXPECT_EQ(bytes[bytes.size() / 2], std::byte{0});
    EXPECT_EQ(bytes.back(), std::byte{0});
    EXPECT_TRUE(m->changed());

    auto grown = support::file::MappedFile::open(write("grown.bin", "abc"), 100);
    ASSERT_TRUE(grown.has_value());
    std::ofstream(dir_ / "grown.bin", std::ios::app) << "def";
    EXPECT_TRUE(grown->changed());
    EXPECT_EQ(support::as_chars(grown->bytes()), "abc");
}

// In a child process: SIGTERM while a partial file is open removes it (and
// only it) and ends the process with 128 + 15; the target stays as it was.
TEST_F(FileTest, ASignalRemovesThePartialFile) {
    const fs::path target = write("out.txt", "old");
    const fs::path other = write("other.txt.partial", "not ours");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        support::file::remove_partials_on_signals();
        auto pf = support::file::PartialFile::create(target);
        if (!pf || !pf->writer().write(std::string_view("half")) || !pf->writer().flush()) ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(listing(), (std::vector<std::string>{"other.txt.partial", "out.txt"}));
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(slurp(other), "not ours");
}

void throw_failure(bool memory) {
    if (memory) throw std::bad_alloc();
    throw std::runtime_error("boom");
}

// In a child process: an allocation failure met where no exception may pass
// ends the process through std::terminate; with the clean end set, that is
// one line on standard error and status 1, and the partial file is gone.
TEST_F(FileTest, AFailureThatTerminatesEndsWithOneLine) {
    const fs::path target = write("out.txt", "old");
    for (const bool memory : {true, false}) {
        SCOPED_TRACE(memory);
        const fs::path err = dir_ / "err";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(3);
            support::file::end_cleanly_on_terminate("cannot convert in.rvt: ");
            auto pf = support::file::PartialFile::create(target);
            if (!pf || !pf->writer().write(std::string_view("half")) || !pf->writer().flush()) ::_exit(2);
            // Called through a pointer, so that no compiler sees the throw
            // that the noexcept function cannot pass on.
            void (*volatile fail)(bool) = throw_failure;
            [&]() noexcept { fail(memory); }();
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(slurp(err), memory ? "cannot convert in.rvt: not enough memory\n" : "cannot convert in.rvt: internal failure\n");
        fs::remove(err);
        EXPECT_EQ(listing(), std::vector<std::string>{"out.txt"});
        EXPECT_EQ(slurp(target), "old");
    }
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
    EXPECT_EQ(listing(), (std::vector<std::string>{"alias.dwg", "in.dwg"}));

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
