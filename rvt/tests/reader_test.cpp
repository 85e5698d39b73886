/*
 * Builds small compound files in memory, spoils chosen bytes or tightens limits, and checks what
 * the reader returns and what it notes as unread. Most cases go through open_streams, then read a
 * stream or inflate a partition, and look at the list of unread notes that the opened file gathers
 * over its lifetime. A failed or partial read therefore shows up twice, in the result and in that
 * list, and repeated reads must not lengthen it. The last two tests leave the reader aside and pin
 * the error texts and the nesting of budget notes.
 */
#include "rvt/reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rvt/basic_file_info.hpp"
#include "rvt/budget.hpp"
#include "rvt/element_id.hpp"
#include "rvt/le_bytes.hpp"
#include "rvt/partition_content.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt_test;
using rvt::OpenLimits;
using rvt::RevitFile;

// EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
RevitFile open_streams(const std::vector<cfb_test::StreamSpec>& s, OpenLimits limits = {}, int version = 3) {
    auto f = RevitFile::open_bytes_with_limits(cfb_test::Writer(version).build(s), limits);
    EXPECT_TRUE(f) << f.error().text();
    return std::move(*f);
}

TEST(Open, BufferChecks) {
    const Bytes good = cfb_test::Writer(3).build({{"BasicFileInfo", text_bytes("x")}});
    // The limit is inclusive: a buffer of exactly the limit opens, and one byte less of allowance
    // refuses it.
    EXPECT_TRUE(RevitFile::open_bytes_with_limits(good, {good.size(), 100, 100}));
    auto big = RevitFile::open_bytes_with_limits(good, {good.size() - 1, 100, 100});
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().text(), "the in-memory buffer is " + std::to_string(good.size()) + " bytes, over the limit of " +
                                      std::to_string(good.size() - 1));
    // Fewer than the eight signature bytes cannot match, so an empty buffer and a seven-byte one
    // get the same answer as a foreign file.
    for (std::size_t n : {0, 7}) {
        auto r = RevitFile::open_bytes_with_limits(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().text(), "Not a Revit file (magic bytes did not match CFB/OLE)");
    }
    // Eight bytes carry the whole signature, so the check passes and the refusal comes from the
    // container parser instead, with a different kind.
    auto eight = RevitFile::open_bytes_with_limits(Bytes(good.begin(), good.begin() + 8), {});
    ASSERT_FALSE(eight);
    EXPECT_EQ(eight.error().kind(), rvt::error::Kind::Cfb);
    EXPECT_EQ(eight.error().text(), "CFB open: Invalid CFB file (8 bytes is too small)");
}

TEST(Open, PathChecks) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("rvt_open_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto d = RevitFile::open_with_limits(dir, {});
    ASSERT_FALSE(d);
    EXPECT_TRUE(d.error().text().ends_with(": is a directory, not a .rvt / .rfa / .rte / .rft file"));
    EXPECT_EQ(d.error().source()->kind, support::file::IoError::Kind::IsDirectory);

    auto missing = RevitFile::open_with_limits(dir / "missing.rvt", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), rvt::error::Kind::Io);

    const auto damaged = dir / "damaged.rvt";
    Bytes b = cfb_test::Writer(3).build({{"A", text_bytes("x")}});
    // Offset 26 of a compound file header holds the major version. The signature stays intact, so
    // the file gets as far as the version check, and the error names the path, which a buffer has
    // no way to do.
    cfb_test::Writer::put16(b, 26, 7);
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    auto r = RevitFile::open_with_limits(damaged, {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "CFB open " + damaged.string() + ": CFB version 7 is not supported");
    // The same damaged file now fails on its size and not on its version, so the size limit is
    // applied before the container is parsed.
    auto small = RevitFile::open_with_limits(damaged, {100, 100, 100});
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error().text(), "the file is " + std::to_string(b.size()) + " bytes, over the limit of 100");
    std::filesystem::remove_all(dir);
}

TEST(Streams, NamesAndLimits) {
    // The second limit, 100 bytes, is the one for a single stream. BasicFileInfo has exactly that
    // size and is read, Global/Latest with 5000 bytes is refused.
    auto f = open_streams({{"Global/Latest", filler(5000, 1)}, {"BasicFileInfo", filler(100, 2)}, {"Odd\\Name", {}}},
                          {1 << 20, 100, 1 << 20});
    // The names come back sorted and not in the order they were written, with a backslash turned
    // into a slash. The storage "Global" is not listed, since only streams are.
    EXPECT_EQ(f.stream_names(), (std::vector<std::string>{"BasicFileInfo", "Global/Latest", "Odd/Name"}));
    auto exact = f.read_stream("BasicFileInfo");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->size(), 100u);
    EXPECT_EQ(f.read_stream("/BasicFileInfo")->size(), 100u);
    // The error repeats the name as the caller spelt it, leading slash included, while the note
    // below uses the plain stream name. That shared name is why two refused reads under two
    // spellings leave a single note.
    auto over = f.read_stream("/Global/Latest");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "stream '/Global/Latest' is 5000 bytes, over the limit of 100");
    EXPECT_FALSE(f.read_stream("Global/Latest"));
    ASSERT_EQ(f.unread_streams().size(), 1u);
    EXPECT_EQ(f.unread_streams()[0].text(),
              "stream \"Global/Latest\" (5000 bytes stored) is larger than the stream limit of 100 bytes, so what it holds is missing");
    // A storage is not readable as a stream, although stream_size still finds an entry under its
    // name.
    auto storage = f.read_stream("Global");
    ASSERT_FALSE(storage);
    EXPECT_EQ(storage.error().text(), "Stream not found: Global");
    EXPECT_TRUE(f.stream_size("Global").has_value());
    EXPECT_EQ(f.read_stream("Odd\\Name")->size(), 0u);
    EXPECT_EQ(f.read_stream_with_limit("Missing", 10).error().kind(), rvt::error::Kind::StreamNotFound);
}

TEST(Streams, UnreadNotesCollapseByStreamAndReason) {
    auto f = open_streams({{"A", {}}});
    // Notes are told apart by stream and reason. The third call repeats the first pair with other
    // sizes, so it is dropped and the first limit, 5, stays.
    f.note_unread({"Partitions/1", 10, 5, rvt::UnreadReason::MemberPastInflateLimit});
    f.note_unread({"Partitions/1", 10, 5, rvt::UnreadReason::TotalPastInflatedLimit});
    f.note_unread({"Partitions/1", 99, 7, rvt::UnreadReason::MemberPastInflateLimit});
    ASSERT_EQ(f.unread_streams().size(), 2u);
    EXPECT_EQ(f.unread_streams()[0].limit, 5u);
}

TEST(Partitions, OrderByNumber) {
    auto f = open_streams({{"Partitions/10", {}}, {"Partitions/9", {}}, {"Partitions/100", {}}, {"Partitions/abc", {}},
                           {"Partitions/+9", {}}, {"Other", {}}});
    // Names without a number come first, then the numbers by value, so 9 precedes 10 and 100 where
    // plain text order would put it last. "+9" and "9" are the same number and fall back to the
    // order of their names.
    EXPECT_EQ(f.partition_stream_names(), (std::vector<std::string>{"Partitions/abc", "Partitions/+9", "Partitions/9",
                                                                      "Partitions/10", "Partitions/100"}));
    EXPECT_EQ(f.partition_stream_name(), "Partitions/abc");
    EXPECT_FALSE(open_streams({{"A", {}}}).partition_stream_name());
    using rvt::partition_room_parameters::partition_number;
    // The number must fill the rest of the name and fit 32 bits: 4294967295 is the largest
    // accepted and one more gives none. A plus sign is allowed, a minus sign is not. A name
    // without a slash is taken whole, as "7" shows.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"Partitions/5", 5}, {"Partitions/+5", 5}, {"Partitions/-5", {}}, {"Partitions/+", {}}, {"Partitions/", {}},
        {"Partitions/5a", {}}, {"Partitions/4294967296", {}}, {"7", 7}, {"Partitions/4294967295", 4294967295u}};
    for (auto [name, want] : cases) EXPECT_EQ(partition_number(name), want) << name;
}

TEST(Partitions, InflateMembersMemoAndProgress) {
    // With an inflate limit of 5000, the 9000 bytes of the middle member are too many on their
    // own, while 3000 + 2000 from the other two land exactly on the limit and are kept.
    const Bytes m1 = gzip_member(filler(3000, 1)), m2 = gzip_member(filler(9000, 2)), m3 = gzip_member(filler(2000, 3));
    const Bytes stream = paged(concat({m1, text_bytes("junk\x1F\x8B\x08zz"), m2, m3}));
    auto f = open_streams({{"Partitions/1", stream}, {"Partitions/2", text_bytes("no members")}}, {1 << 24, 1 << 24, 5000});
    std::vector<rvt::ProgressEvent> events;
    rvt::WalkerControl control;
    control.progress = std::make_shared<const rvt::ProgressFn>([&](const rvt::ProgressEvent& e) { events.push_back(e); });
    // The progress target has to be set before the first inflate, or the events of that partition
    // would be missed.
    f.report_partition_inflates_to(control);
    auto a = f.inflated_partition("Partitions/1");
    ASSERT_TRUE(a) << a.error().text();
    EXPECT_EQ((*a)->data().size(), 5000u);  // the middle member inflates past the limit and is dropped
    ASSERT_EQ((*a)->members().size(), 2u);
    // The first member starts at offset 0, and its range stops 8 bytes short of the member's end,
    // where the gzip trailer with checksum and length begins.
    EXPECT_EQ((*a)->members()[0], (std::pair<std::uint64_t, std::uint64_t>{0, m1.size() - 8}));
    // The ends are running totals in the joined data: 3000, then 3000 + 2000. The dropped member
    // leaves no gap.
    EXPECT_EQ((*a)->member_ends(), (std::vector<std::uint64_t>{3000, 5000}));
    // The junk that claims to start a member where one could stand is damage.
    ASSERT_EQ(f.unread_streams().size(), 2u);
    EXPECT_EQ(f.unread_streams()[0].reason, rvt::UnreadReason::MemberPastInflateLimit);
    EXPECT_EQ(f.unread_streams()[1].reason, rvt::UnreadReason::Damaged);
    // The second call hands out the same object, so it neither inflates again nor adds a progress
    // event, as the event list below confirms.
    auto again = f.inflated_partition("Partitions/1");
    EXPECT_EQ(again->get(), a->get());
    // A partition without members is a success with empty data, and it still counts as done in the
    // progress.
    auto empty = f.inflated_partition("Partitions/2");
    ASSERT_TRUE(empty);
    EXPECT_TRUE((*empty)->data().empty());
    // The events are kind 3 with the partitions done and their total: 1 of 2, then 2 of 2.
    EXPECT_EQ(events, (std::vector<rvt::ProgressEvent>{{3, 1, 2}, {3, 2, 2}}));
    EXPECT_EQ(f.inflated_bytes_held(), 5000u);

    // Once every partition is in and a recovery section is current: kind 6.
    f.report_recovery_section(85);
    EXPECT_EQ(f.recovery_progress(), (std::pair<std::uint64_t, std::uint64_t>{86, 86}));
    f.report_recovery_section(86);
    EXPECT_EQ(f.recovery_progress().first, 0u);
    EXPECT_EQ(events.back(), (rvt::ProgressEvent{6, 86, 86}));
    EXPECT_FALSE(f.inflated_partition("Partitions/3"));
}

// A partition stream of members apart by 32-byte prefixes, as real files
// have them, with one member spoilt in each case: the spoilt member is left
// out, the others are kept, and the stream is noted damaged, with what is
// wrong; the sound stream has no note.
TEST(Partitions, DamagedMembersAreNoted) {
    const Bytes prefix(32, std::byte{0});
    const Bytes a = gzip_member(filler(6000, 1)), b = gzip_member(filler(20000, 2)), c = gzip_member(filler(5000, 3));
    // The data inflates as well as the sound member's does; only the comparison with the stored
    // checksum can tell the two apart.
    const Bytes bad_crc = gzip_member(filler(20000, 2), GzipOptions{.bad_crc = true});
    Bytes corrupt = b;
    corrupt[20] ^= std::byte{0xFF};
    Bytes headless = b;
    headless[2] = std::byte{0x09};  // no member starts here any more
    // Half a member has a valid header, so it is recognised as a member, but its compressed data
    // runs out before the end.
    const Bytes cut(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(c.size() / 2));
    struct Case {
        const char* name;
        Bytes middle, last;
        std::string damage;  // empty: no note
    };
    const std::size_t b_at = 12 + 32 + a.size() + 32;  // the first member comes after 44 bytes
    // The texts are prefixes, since the decoder's own wording may follow. In the "header" case the
    // lost member is not seen as one: the gap from the end of the first member to the last takes
    // in both 32-byte prefixes, hence the size of the middle member plus 64.
    const Case cases[] = {
        {"sound", b, c, ""},
        {"checksum", bad_crc, c, "the gzip member at offset " + std::to_string(b_at) + " does not match its checksum"},
        {"inflation", corrupt, c, "Decompression failed: DEFLATE at offset " + std::to_string(b_at) + ": "},
        {"header", headless, c, std::to_string(b.size() + 64) + " bytes before offset "},
        {"cut", b, cut, "Decompression failed: DEFLATE at offset "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes lead(44, std::byte{0});
        auto f = open_streams({{"Partitions/7", paged(concat({lead, a, prefix, k.middle, prefix, k.last}))}});
        auto inflated = f.inflated_partition("Partitions/7");
        ASSERT_TRUE(inflated);
        // The sound case guards the others: without it, a reader that noted each partition as
        // damaged would pass them.
        if (k.damage.empty()) {
            EXPECT_TRUE(f.unread_streams().empty());
            EXPECT_EQ((*inflated)->members().size(), 3u);
            continue;
        }
        ASSERT_EQ(f.unread_streams().size(), 1u);
        const auto& note = f.unread_streams()[0];
        EXPECT_TRUE(note.damaged());
        EXPECT_TRUE(note.damage.starts_with(k.damage)) << note.damage;
        EXPECT_EQ(note.text(), "stream \"Partitions/7\" (" + std::to_string(note.stored_bytes) + " bytes stored) is damaged (" +
                                   note.damage + "), so what it holds is missing");
        // Whichever member is spoilt, two are left and the first still ends at 6000, so damage
        // further on does not cost the members before it. In the middle cases the member after it
        // is kept too.
        EXPECT_EQ((*inflated)->members().size(), 2u);
        EXPECT_EQ((*inflated)->member_ends().front(), 6000u);
    }
}

// The content digest follows what the partitions decode to: bytes that
// decode to nothing leave it alone, whether the partition was inflated
// before (and dropped from the cache since) or not; other content, another
// partition or none change it.
TEST(Partitions, ContentDigestFollowsTheDecodedContent) {
    const Bytes lead(44, std::byte{0}), gap(32, std::byte{0});
    // The second member is large enough that the stream runs past one page, which the size check
    // below insists on. Otherwise there would be no checksum block for the "checksum block" case
    // to spoil.
    const Bytes a = gzip_member(filler(6000, 1)), b = gzip_member(filler(150000, 2));
    const Bytes sound = paged(concat({lead, a, gap, b}));
    ASSERT_GT(sound.size(), rvt::compression::kPageSize);
    const auto spoilt = [&](std::size_t at) {
        Bytes v = sound;
        v[at] ^= std::byte{0x5A};
        return v;
    };
    // Each digest comes from a freshly opened file, so nothing cached by an earlier case can make
    // two of them agree.
    const auto digest = [](const std::vector<cfb_test::StreamSpec>& s) {
        auto f = open_streams(s);
        return rvt::partition_content_digest(f);
    };
    const auto base = digest({{"Partitions/7", sound}});
    ASSERT_TRUE(base);
    {
        // Dropping the cached data must not change the digest, and the name of the partition stays
        // known after the drop.
        auto f = open_streams({{"Partitions/7", sound}});
        ASSERT_TRUE(f.inflated_partition("Partitions/7"));
        f.drop_inflated_partitions();
        EXPECT_EQ(rvt::partition_content_digest(f), base);
        EXPECT_TRUE(f.inflated_partition_names().contains("Partitions/7"));
    }
    struct Case {
        const char* name;
        std::vector<cfb_test::StreamSpec> streams;
        bool same;
    };
    // Offset 3 is in the 44 lead bytes, 44 + 5 in the time field of the first gzip header (bytes 4
    // to 7), 44 + a.size() + 9 in the 32-byte gap, and kPageData + 100 in the first page's
    // checksum block. None of them reaches the inflated data. The "name" case keeps the bytes and
    // changes only the partition number, which is enough for another digest.
    const Case cases[] = {
        {"lead", {{"Partitions/7", spoilt(3)}}, true},
        {"gzip time", {{"Partitions/7", spoilt(44 + 5)}}, true},
        {"gap", {{"Partitions/7", spoilt(44 + a.size() + 9)}}, true},
        {"checksum block", {{"Partitions/7", spoilt(rvt::compression::kPageData + 100)}}, true},
        {"other stream", {{"Partitions/7", sound}, {"Global/Latest", filler(900, 4)}}, true},
        {"content", {{"Partitions/7", paged(concat({lead, gzip_member(filler(6000, 9)), gap, b}))}}, false},
        {"second partition", {{"Partitions/7", sound}, {"Partitions/8", concat({lead, a})}}, false},
        {"name", {{"Partitions/8", sound}}, false},
    };
    for (const auto& c : cases) {
        const auto d = digest(c.streams);
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(*d == *base, c.same) << c.name;
    }
    // There is no digest at all when the file has no partition, or when its partitions hold no
    // member, so an empty result cannot be mistaken for equal content.
    EXPECT_FALSE(digest({{"Global/Latest", sound}}));
    EXPECT_FALSE(digest({{"Partitions/7", text_bytes("no members")}}));
}

// A partition in which no member is left (its bytes zeroed, say) is damage
// once it is longer than the prefix a member may have; a short one is not.
TEST(Partitions, APartitionWithoutMembersIsDamagedWhenLong) {
    for (const std::size_t size : {1024u, 1025u, 70000u}) {
        SCOPED_TRACE(size);
        auto f = open_streams({{"Partitions/7", paged(Bytes(size, std::byte{0}))}});
        auto inflated = f.inflated_partition("Partitions/7");
        ASSERT_TRUE(inflated);
        EXPECT_TRUE((*inflated)->data().empty());
        // 1024 is the last length without a note and 1025 the first with one. In both cases the
        // inflate itself succeeds with empty data, so the note is the only sign of the damage.
        if (size <= 1024) {
            EXPECT_TRUE(f.unread_streams().empty());
            continue;
        }
        ASSERT_EQ(f.unread_streams().size(), 1u);
        EXPECT_TRUE(f.unread_streams()[0].damaged());
        EXPECT_EQ(f.unread_streams()[0].damage, "its " + std::to_string(size) + " bytes hold no gzip member");
    }
}

// Damage outside the partitions: a stream whose sectors leave the file, a
// BasicFileInfo that does not parse.
TEST(Streams, DamageBeyondThePartitionsIsNoted) {
    Bytes file = cfb_test::Writer(3).build({{"Global/Latest", filler(20000, 1)}, {"BasicFileInfo", text_bytes("not utf-16")}});
    // The stream's first sector is sector 0; its FAT entry now leads out of
    // the file.
    const std::size_t fat = (std::to_integer<std::size_t>(file[76]) | std::to_integer<std::size_t>(file[77]) << 8) + 1;
    // Entry 0 of the FAT names the sector that follows sector 0, so the chain breaks after its
    // first step. The file still opens; only reading the stream fails.
    cfb_test::Writer::put32(file, fat * 512, 100000);
    auto f = RevitFile::open_bytes_with_limits(std::move(file), {});
    ASSERT_TRUE(f) << f.error().text();
    const auto global = f->read_stream("Global/Latest");
    ASSERT_FALSE(global);
    EXPECT_EQ(global.error().kind(), rvt::error::Kind::Io);
    // This stream is read in full and fails in parsing, and it has to be noted just like the one
    // whose sectors are gone.
    EXPECT_FALSE(f->basic_file_info());
    ASSERT_EQ(f->unread_streams().size(), 2u);
    EXPECT_EQ(f->unread_streams()[0].stream, "Global/Latest");
    EXPECT_EQ(f->unread_streams()[1].stream, "BasicFileInfo");
    for (const auto& n : f->unread_streams()) EXPECT_TRUE(n.damaged());
}

// A stream the export never reads is damaged all the same when the container
// cannot give its sectors: the file is noted as damaged without a read.
TEST(Streams, BrokenStreamsAreNotedUnread) {
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        Bytes file = cfb_test::Writer(3).build({{"Global/History", filler(20000, 1)}, {"BasicFileInfo", text_bytes("x")}});
        const std::size_t fat = (std::to_integer<std::size_t>(file[76]) | std::to_integer<std::size_t>(file[77]) << 8) + 1;
        // FAT entries are 4 bytes each, so entry 3 belongs to the fourth sector. The 20000 bytes
        // take 40 sectors of 512, which puts the break well inside the chain, where a look at the
        // start of the stream alone would miss it.
        if (broken) cfb_test::Writer::put32(file, fat * 512 + 4 * 3, 100000);  // its fourth sector leads out of the file
        auto f = RevitFile::open_bytes_with_limits(std::move(file), {});
        ASSERT_TRUE(f) << f.error().text();
        f->note_broken_streams();
        f->note_broken_streams();  // noted once
        if (!broken) {
            EXPECT_TRUE(f->unread_streams().empty());
            continue;
        }
        ASSERT_EQ(f->unread_streams().size(), 1u);
        EXPECT_EQ(f->unread_streams()[0].stream, "Global/History");
        EXPECT_TRUE(f->unread_streams()[0].damaged());
        // The note gives the full size of the stream, not the part that can still be reached.
        EXPECT_EQ(f->unread_streams()[0].stored_bytes, 20000u);
    }
}

TEST(Partitions, HeaderHitsAreSharedAndDoNotOverlap) {
    Bytes data(20, std::byte{0});
    const std::array<std::byte, 10> h = {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{7},
                                         std::byte{0},    std::byte{1},    std::byte{0},    std::byte{0},    std::byte{0}};
    // The two headers stand back to back, so the search must resume directly after a hit: at 10,
    // without skipping a byte.
    std::copy(h.begin(), h.end(), data.begin());
    std::copy(h.begin(), h.end(), data.begin() + 10);
    // Ten equal bytes fit into a run of eleven at 0 and at 1. Only the hit at 0 counts, because
    // the second would overlap it.
    const Bytes run(11, std::byte{0xAB});
    auto f = open_streams({{"Partitions/1", gzip_member(data)}, {"Partitions/2", gzip_member(run)}});
    auto a = f.header_hits("Partitions/1", h);
    ASSERT_TRUE(a);
    EXPECT_EQ(**a, (std::vector<std::size_t>{0, 10}));
    // The hits are remembered for the partition and the header together: the same pair returns the
    // same list, while a header that differs in one byte gets its own, empty one.
    EXPECT_EQ(f.header_hits("Partitions/1", h)->get(), a->get());
    auto other = h;
    other[4] = std::byte{8};
    EXPECT_TRUE((*f.header_hits("Partitions/1", other))->empty());
    std::array<std::byte, 10> same;
    same.fill(std::byte{0xAB});
    EXPECT_EQ(**f.header_hits("Partitions/2", same), (std::vector<std::size_t>{0}));
    EXPECT_FALSE(f.header_hits("Partitions/9", h));
}

TEST(ErrorType, TextsAndInFile) {
    using rvt::error::Error;
    const support::file::IoError src{support::file::IoError::Kind::Io, 0, "M"};
    const Error cfb = Error::cfb("open", std::nullopt, src);
    EXPECT_EQ(cfb.text(), "CFB open: M");
    // The path is filled in only where a container error has none yet, so the innermost name, "P",
    // survives a second call with "Q". Errors of the other kinds tried here pass through
    // unchanged.
    EXPECT_EQ(in_file(cfb, "P").text(), "CFB open P: M");
    EXPECT_EQ(in_file(in_file(cfb, "P"), "Q").text(), "CFB open P: M");
    EXPECT_EQ(cfb.source()->message, "M");
    EXPECT_EQ(in_file(Error::not_a_cfb_file(), "P").text(), Error::not_a_cfb_file().text());
    EXPECT_EQ(in_file(Error::too_large("x", 300, 200), "P").text(), "x is 300 bytes, over the limit of 200");
    // An error without an underlying I/O error has a null source, so callers must test the pointer
    // before using it.
    EXPECT_EQ(Error::stream_not_found("S").source(), nullptr);
    const std::pair<Error, const char*> texts[] = {
        {Error::io(src), "I/O error: M"},
        {Error::decompress("d"), "Decompression failed: d"},
        {Error::decompress_limit_exceeded("d"), "Decompression output limit exceeded: d"},
        {Error::basic_file_info("b"), "Malformed BasicFileInfo: b"},
        {Error::part_atom("p"), "Malformed PartAtom XML: p"},
        {Error::utf16("u"), "Invalid UTF-16: u"},
        {Error::malformed("Global/ElemTable", "short"), "malformed Global/ElemTable: short"},
        {Error::missing_class("Wall"), "the schema declares no Wall class"},
        {Error::not_located("ArcWall"), "the ArcWall record could not be located"},
        {Error::schema_mismatch("Wall", "Floor"), "Wall decoder received the schema of Floor"},
        {Error::no_decoder("Foo"), "no typed decoder for class Foo"},
        {Error::write_refused("w"), "write refused: w"},
        {Error::cancelled(), "operation cancelled by caller"},
        {Error::invalid_input("just this"), "just this"},
    };
    for (const auto& [e, t] : texts) EXPECT_EQ(e.text(), t);
    EXPECT_EQ(Error::too_large("x", 1, 2).debug(), "TooLarge { what: \"x\", size: 1, limit: 2 }");
    EXPECT_EQ(rvt::ElementId{-1}.text(), "-1");
    // Units are little-endian pairs: 'a' (0x61) and 'b' (0x62) give 0x6261. The odd fifth byte is
    // dropped.
    EXPECT_EQ(rvt::le_bytes::u16_units(text_bytes("abcde")), (std::vector<std::uint16_t>{0x6261, 0x6463}));
}

TEST(Budget, NotesNestAndRestore) {
    using namespace rvt::budget;
    // Nothing is open to collect this stop, so it is lost and does not turn up in the notes opened
    // next.
    stopped("a");
    EXPECT_TRUE(Notes::open().close().empty());
    auto outer = Notes::open();
    stopped("a");
    stopped("a");
    stopped("b");
    {
        // While the inner notes are open they alone collect, so this "a" is missing from the outer
        // count, which stays at 2. Closing them makes the outer ones current again.
        auto inner = Notes::open();
        stopped("a");
        EXPECT_EQ(std::move(inner).close(), (Stops{{"a", 1}}));
    }
    {
        // Leaving the scope without close() discards the stop "c" and restores the outer notes as
        // well, so an early return does not leave stale notes current.
        auto dropped = Notes::open();
        stopped("c");
    }
    EXPECT_EQ(std::move(outer).close(), (Stops{{"a", 2}, {"b", 1}}));
}

}  // namespace
