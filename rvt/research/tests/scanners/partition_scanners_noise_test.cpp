// Every partition scanner over streams of noise sown with its anchors: no
// read past the end, nothing found that its checks reject.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_schema_mvp/curtain_types.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace {

using Bytes = std::vector<std::byte>;
namespace per = rvt::research::partition_element_records;

// Runs the scanners over 2000 short streams. Only three of them have their results checked, by the
// bytes a reported record needs after its offset. For the others the test is that the run itself
// does not fault.
TEST(PartitionScannersNoise, NoiseWithAnchorsReadsSafely) {
    const auto wide = *per::bbox_marker(2024);
    rvt::partition_element_records_2023::RecordMarker narrow;
    narrow.bytes = wide;
    narrow.element_header_tag = 0x05AB;
    const std::vector<Bytes> anchors = {
        Bytes(wide.begin(), wide.end()),
        {std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}},
        {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0x51}, std::byte{0x02}, std::byte{1},
         std::byte{0}, std::byte{0}, std::byte{0}},
        {std::byte{0x75}, std::byte{0x7B}, std::byte{0xE1}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
         std::byte{0xFF}},  // the wall category
        {std::byte{0xA0}, std::byte{0x6A}, std::byte{0xE1}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
         std::byte{0xFF}},  // the design option set category
    };
    // The seed is fixed and the standard defines the sequence of mt19937, so a round that fails
    // comes back the same on the next run.
    std::mt19937 rng(7);
    // The ids 1, 2, 3 and 5 turn up often in noise made of small bytes. 255 and 256 sit on either
    // side of a byte boundary, and 0xFFFFFFFF matches a run of 0xFF.
    const std::set<std::uint32_t> ids{1, 2, 3, 5, 255, 256, 0xFFFFFFFF};
    // In little-endian order -2000011 is 75 7B E1 FF, which is sown above. -2000014 starts with 72
    // instead, so only the noise can form it.
    const std::int64_t wanted[] = {-2000011, -2000014};
    for (int round = 0; round < 2000; ++round) {
        // Sizes run from 0 to 599. The empty stream is wanted too, which is why the sowing loop
        // tests for it before it takes a remainder by the size.
        Bytes b(static_cast<std::size_t>(rng() % 600));
        // About a quarter of the bytes take any value, a quarter are 0xFF and half are 0 to 5, so
        // that counts, small ids and unset fields appear by chance.
        for (auto& x : b) x = std::byte(rng() % 4 == 0 ? rng() & 0xFF : (rng() % 3 == 0 ? 0xFF : rng() % 6));
        for (int k = 0; k < 6 && !b.empty(); ++k) {
            const auto& a = anchors[rng() % anchors.size()];
            const std::size_t at = rng() % b.size();
            // An anchor that starts near the end is cut off there, which gives scanners a marker
            // with little or nothing behind it.
            for (std::size_t j = 0; j < a.size() && at + j < b.size(); ++j) b[at + j] = a[j];
        }
        std::array<std::uint64_t, 21> counts{};
        for (const auto release : {2008u, 2014u})
            for (const auto& r : rvt::partition_element_records_2023::scan_stream_records("P/1", b, release, ids, narrow, &counts, nullptr))
                EXPECT_LE(r.offset + 60, b.size());
        rvt::research::partition_names::NameVotes votes;
        rvt::research::partition_names::note_name_entries(b, ids, votes);
        (void)rvt::research::partition_names::find_element_data_names_32(b, 2014, ids);
        namespace pdo = rvt::research::partition_design_options;
        pdo::SetLists working;
        pdo::DesignOptions options;
        // Both widths note into the same lists, so the 64-bit pass starts from whatever the 32-bit
        // pass left.
        pdo::note_set_records_32(b, 0x05AB, ids, working, options);
        pdo::note_set_records_64(b, 0x05AB, working, options);
        (void)pdo::find_set_entries_of_width(b, std::vector<std::uint32_t>{1, 2}, 4);
        (void)pdo::find_set_entries_of_width(b, std::vector<std::uint32_t>{1}, 8);
        // The ids found here feed the category scan below, as one pass over the same bytes.
        const auto assigned = per::assigned_ids_of_stream(b, 2027, wide, ids);
        for (const auto& list : per::find_categories_records_assigned("P/1", b, wanted, ids, wide, assigned))
            for (const auto& r : list) EXPECT_LE(r.offset + 136, b.size());
        for (const auto& r : rvt::research::partition_type_records::scan_stream_type_records("P/1", b, -2000011, ids, wide))
            EXPECT_LE(r.offset + 98, b.size());
        rvt::research::partition_schema_mvp::curtain::FamilySlots slots;
        rvt::research::partition_schema_mvp::curtain::note_type_families(b, 2014, ids, {{1, "a"}}, slots);
    }
}

}  // namespace
