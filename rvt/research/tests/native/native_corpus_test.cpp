// The native readers over the real Revit 2014 files of the shared corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <array>
#include <map>

#include "rvt/compression.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/tests/native_corpus_files.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/native_segments.hpp"
#include "rvt/research/schema_registry.hpp"

namespace {

// The corpus files, opened; empty when there is no corpus.
std::vector<std::pair<std::string, rvt::RevitFile>> open_corpus() { return native_corpus::open_files(native_corpus::Releases::only_2014); }

// Goes through each file from the outside in: single envelopes first, then the schema, then the
// partition streams, which can only be walked and decoded with the schema registry parsed before
// them.
TEST(NativeCorpus, SchemaRegistryParses) {
    auto files = open_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        auto* f = &file;
        auto inflated = rvt::research::native_document::read_single_envelope(*f, "Formats/Latest");
        // A failed ASSERT leaves the whole test, so the files after a broken one are not looked
        // at; the EXPECT checks let the run go on.
        ASSERT_TRUE(inflated) << inflated.error().text();
        // The schema stream starts directly with its compressed data, unlike the streams below,
        // which carry 8 bytes in front of it.
        EXPECT_EQ(inflated->second.prefix_bytes, 0u);
        // The document-wide streams are each one envelope.
        for (const char* stream : {"Global/History", "Global/ElemTable", "Global/DocumentIncrementTable", "Global/Latest"}) {
            auto e = rvt::research::native_document::read_single_envelope(*f, stream);
            ASSERT_TRUE(e) << stream << ": " << e.error().text();
            const auto& env = e->second;
            EXPECT_EQ(env.prefix_bytes, 8u);
            // Prefix, compressed part and suffix must add up to the stored size, so no byte of the
            // stream goes unaccounted for.
            EXPECT_EQ(env.prefix_bytes + env.gzip_bytes + env.suffix_bytes, env.stored_bytes);
            EXPECT_EQ(env.suffix_empty, env.suffix_bytes == 0);
            EXPECT_FALSE(e->first.empty()) << stream;
        }
        auto reg = rvt::research::schema_registry::parse(inflated->first);
        ASSERT_TRUE(reg) << reg.error().text();
        EXPECT_EQ(reg->classes.size(), 3619u);
        // The parser has to use up the inflated schema to its last byte; a right class count with
        // bytes left over would still fail.
        EXPECT_EQ(reg->bytes_read, inflated->first.size());
        for (const char* cls : {"ContentMarker", "ContentKey", "SegmentMarker", "SegmentCheckback"})
            EXPECT_TRUE(reg->named(cls)) << cls;
        // Every partition stream walks cleanly into groups of records, with
        // and without the file's memoised inflation.
        std::uint64_t groups = 0, records = 0, memo_groups = 0, complete = 0, unsupported = 0;
        std::string first_refusal;
        // One cache serves all partition streams of a file. It is made anew for each file,
        // together with the registry its decoding relies on.
        rvt::research::native_parameters::PlanCache cache;
        for (const auto& stream : f->partition_stream_names()) {
            SCOPED_TRACE(stream);
            auto bytes = f->read_stream(stream);
            ASSERT_TRUE(bytes) << bytes.error().text();
            // The walk below gets the bytes without their page checksums, in both passes.
            auto stripped = rvt::compression::strip_revit_page_checksums(*bytes);
            auto memo = f->inflated_partition(stream);
            ASSERT_TRUE(memo) << memo.error().text();
            std::uint64_t plain_records = 0;
            // The pass without memoised inflation must come first, because it sets the record
            // count that the second pass is compared with. The cast gives both list entries the
            // same type, which the loop needs to deduce its list.
            for (const rvt::compression::InflatedStream* m : {static_cast<const rvt::compression::InflatedStream*>(nullptr),
                                                              memo->get()}) {
                std::uint64_t walked_records = 0;
                auto stats = rvt::research::native_segments::walk_inflated(
                    stripped, 0, m, 268'435'456, *reg,
                    [&](const auto& header, std::span<const std::byte> group,
                        std::optional<std::uint64_t> base) -> std::expected<void, rvt::error::Error> {
                        // A group that cannot be split returns its error through the callback, and
                        // the check on the walk's result after it then reports that error.
                        auto split = rvt::research::native_document::group_records(header, group, 2014);
                        if (!split) return std::unexpected(split.error());
                        walked_records += split->size();
                        // Bodies are decoded in the first pass only, otherwise each would be
                        // counted twice. Other channels count as records but are not decoded: of
                        // the 62019 records in the ceiling file, 20486 + 187 = 20673 are channel
                        // 102 bodies.
                        if (!m && header.channel == 102)
                            for (const auto& r : *split) {
                                // The body bounds are offsets into the group, so the length is the
                                // end minus the start.
                                auto g = rvt::research::native_parameters::decode_graph_in(
                                    group.subspan(r.body_start, r.body_end - r.body_start), *reg, {100000, 100000, 128},
                                    nullptr, nullptr, cache);
                                // A refused body is counted and does not fail the test by itself;
                                // the totals further down decide whether the number is right.
                                ++(g ? complete : unsupported);
                                if (!g && first_refusal.empty()) first_refusal = g.error().text();
                            }
                        // A base is present when the group lies in the memoised data as one run.
                        // The count must equal the number of groups from the first pass, so a
                        // single group without a base fails the file.
                        if (m && base) ++memo_groups;
                        return {};
                    });
                ASSERT_TRUE(stats) << stats.error().text();
                if (!m) {
                    groups += stats->groups;
                    records += walked_records;
                    plain_records = walked_records;
                } else {
                    EXPECT_EQ(walked_records, plain_records);
                }
            }
        }
        // Counts of these four files (groups, records, channel-102 bodies that
        // decode to complete graphs, refused ones); every group is one
        // contiguous memoised run. The refusals are modifier-4 fields, which
        // the cursor does not read.
        const std::map<std::string, std::array<std::uint64_t, 4>> expected = {
            {"ceiling-2014.rvt", {97, 62019, 20486, 187}},
            {"model-line-2014.rvt", {101, 62124, 20521, 187}},
            {"wall-level1-to-level2-2014.rvt", {97, 62001, 20481, 186}},
            {"wall-profile-square-opening-2014.rvt", {98, 62091, 20510, 187}},
        };
        // A file that is not in the table skips the exact counts but still has to pass every other
        // check.
        if (auto it = expected.find(name); it != expected.end()) {
            EXPECT_EQ((std::array<std::uint64_t, 4>{groups, records, complete, unsupported}), it->second);
        }
        // This also fails when nothing was refused, since the text is then empty and the search
        // finds nothing.
        EXPECT_NE(first_refusal.find("unsupported native modifier 4"), std::string::npos) << first_refusal;
        EXPECT_EQ(memo_groups, groups);
    }
}

// The test above walks 2014 partitions through the lower-level functions; the full record reader
// must turn the same release down before it hands over any record.
TEST(NativeCorpus, RecordWalkRefusesRelease2014) {
    auto files = open_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        auto* f = &file;
        rvt::research::native_document::Options options;
        options.channels = {102};
        options.releases = {2015, 2027};  // the framing gate comes first whatever the caller says
        int visited = 0;
        auto walked = rvt::research::native_document::extract_records(
            *f, options, [&](rvt::research::native_document::Record) { ++visited; });
        ASSERT_FALSE(walked);
        // The exact text matters, because the caller's release list leaves out 2014 too and a
        // refusal for that reason would also be an error.
        EXPECT_EQ(walked.error().text(), "native record framing is unvalidated for Revit 2014");
        EXPECT_EQ(visited, 0);
    }
}

}  // namespace
