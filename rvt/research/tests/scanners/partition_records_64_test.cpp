// Element and type frames of the 2024 to 2027 layouts (64-bit ids), on small
// byte fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "rvt/research/partition_type_records.hpp"
#include "rvt/research/tests/frame64_fixture.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using namespace frame64_fixture;
namespace per = rvt::research::partition_element_records;
namespace ptr = rvt::research::partition_type_records;

// The caller passes the id 500 in, so these cases turn on the frame's other fields. Every refused
// frame differs from the default in one field, which ties the refusal to that field.
TEST(PartitionFrames64, DecodeChecks) {
    auto with = [](auto change) {
        Frame64 f;
        change(f);
        return frame64(f);
    };
    // Box entries 0 to 2 are the minimum x, y, z and entries 3 to 5 the maximum. A maximum equal
    // to the minimum on all three axes still decodes as a point; a maximum of -1 against a minimum
    // of 0 does not.
    struct Case {
        const char* what;
        Bytes frame;
        bool decodes;
    } cases[] = {
        {"plain", with([](Frame64&) {}), true},
        {"u16 at +16 set", with([](Frame64& f) { f.zero = 1; }), false},
        {"category above the range", with([](Frame64& f) { f.category = -1989999; }), false},
        {"marker differs", with([](Frame64& f) { f.marker_byte = 7; }), false},
        {"box not a number", with([](Frame64& f) { f.box[0] = std::nan(""); }), false},
        {"box too large", with([](Frame64& f) { f.box[5] = 1e31; }), false},
        {"maximum x below minimum", with([](Frame64& f) { f.box[3] = -1; }), false},
        {"a point", with([](Frame64& f) { f.box[3] = f.box[4] = f.box[5] = 0; }), true},
    };
    for (const auto& c : cases) {
        const auto r = per::decode_frame_as("Partitions/4", c.frame, 0, 500, kMarker);
        EXPECT_EQ(r.has_value(), c.decodes) << c.what;
    }
    const auto r = per::decode_frame_as("Partitions/4", frame64(Frame64{}), 0, 500, kMarker);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->references, (std::vector<std::uint64_t>{355, 500}));
    // The type symbol is the slot just before the frame's own id: in {355, 500} with id 500 that
    // is 355.
    EXPECT_EQ(r->type_symbol_reference, 355u);
    EXPECT_EQ(r->owner_reference, 1234u);
    EXPECT_EQ(r->design_option, 77u);
    EXPECT_EQ(r->class_tag, 9);
    // The bytes stay in a variable because the span only points into them. The marker at 80, its 8
    // bytes and six doubles end at 136, so 135 bytes leave the box one byte short.
    const auto whole = frame64(Frame64{});
    EXPECT_FALSE(per::decode_frame_as("Partitions/4", std::span(whole).first(135), 0, 500, kMarker));
}

// After the lead come three frames: 600 in the second category, 500 with its own id, and one whose
// id word is 0 and which can only get an id from the assigned table.
TEST(PartitionFrames64, CategoryScanOfOneStream) {
    Frame64 window;
    window.id = 600;
    window.category = -2000014;
    Frame64 nested;
    nested.id = 0;
    nested.refs = {700};
    Bytes lead(12, std::byte{0});
    // Six bytes of the wall category at position 12: a frame that would start
    // before the stream.
    put_at<std::int64_t>(lead, 10, -2000011);
    const auto w = frame64(window);
    const auto own = frame64(Frame64{});
    const auto stream = concat({lead, w, own, frame64(nested)});
    // Offsets are computed once lead has its final size: the category written at 10 runs to byte
    // 18, past the 12 bytes it began with.
    const std::size_t window_at = lead.size();
    const std::size_t nested_at = window_at + w.size() + own.size();
    const auto decoded = per::decode_frame_as("s", stream, window_at, 600, kMarker);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->category, -2000014);
    // Results follow the order of this list, one group for each wanted category, so found[0]
    // belongs to -2000014 and found[1] to -2000011.
    const std::int64_t wanted[] = {-2000014, -2000011};
    // The key is the start offset of a frame in the stream, the value the id that frame takes.
    const per::AssignedIds assigned{{nested_at, 700}};
    const auto found = per::find_categories_records_assigned("Partitions/4", stream, wanted, {500, 600, 700}, kMarker, assigned);
    ASSERT_EQ(found.size(), 2u);
    ASSERT_EQ(found[0].size(), 1u);
    EXPECT_EQ(found[0][0].element_id, 600u);
    ASSERT_EQ(found[1].size(), 2u);
    EXPECT_EQ(found[1][0].element_id, 500u);
    EXPECT_FALSE(found[1][0].id_assigned);
    EXPECT_EQ(found[1][1].element_id, 700u);
    EXPECT_TRUE(found[1][1].id_assigned);
    EXPECT_EQ(found[1][1].offset, nested_at);
    // An undeclared own id is not read.
    EXPECT_TRUE(per::find_categories_records_assigned("s", stream, wanted, {700}, kMarker, {})[1].empty());
}

// A chain record of element 900 holding, 40 bytes in, a frame without an
// own id.
Bytes second_prologue_chain(std::uint32_t release, std::uint64_t container, std::uint32_t kind) {
    // The optional is dereferenced unchecked, so release must be one that has a marker. The tests
    // pass 2024 and 2027.
    const auto marker = *per::bbox_marker(release);
    Frame64 f;
    f.id = 0;
    f.container = container;
    f.kind = kind;
    auto frame = frame64(f);
    // frame64 has already written the fixture's marker at 80. The marker of the release replaces
    // it, because the scan is given that one to look for.
    std::memcpy(frame.data() + 80, marker.data(), 8);
    Bytes chain_body(40, std::byte{0});
    chain_body.insert(chain_body.end(), frame.begin(), frame.end());
    Bytes chain(16, std::byte{0});
    // The size counts the 16 header bytes and the body. The frame starts at 16 + 40 = 56 in the
    // chain, which is the offset the tests expect.
    const auto len = static_cast<std::uint32_t>(16 + chain_body.size());
    put_at<std::uint64_t>(chain, 0, 900);
    put_at(chain, 8, len);
    put_at<std::uint16_t>(chain, 12, static_cast<std::uint16_t>(per::closing_tag(marker) - 12));
    chain.insert(chain.end(), chain_body.begin(), chain_body.end());
    // The size is repeated len bytes after the end of the first size word, at 12 + len. That lies
    // beyond the current end, so this put_at has to grow the buffer.
    put_at<std::uint32_t>(chain, len + 12, len);
    chain.resize(chain.size() + 16, std::byte{0});
    return chain;
}

// The frame keeps the default reference list {355, 500}, so 900 comes from the enclosing record
// without being named in the frame. Container and kind decide: a placed instance gets the id only
// outside a container, and a type symbol gets it in 2027 but not in 2024.
TEST(PartitionFrames64, SecondPrologueFramesTakeTheirChainRecordsId) {
    struct Case {
        const char* what;
        std::uint32_t release;
        std::uint64_t container;
        std::uint32_t kind;
        bool assigned;
    } cases[] = {
        {"placed instance", 2024, ~std::uint64_t{0}, 0xFFFFEF7F, true},
        {"placed in a container", 2024, 5, 0xFFFFEF7F, false},
        {"type symbol before 2027", 2024, ~std::uint64_t{0}, 0xFFFF8000, false},
        {"type symbol of 2027", 2027, ~std::uint64_t{0}, 0xFFFF8000, true},
    };
    for (const auto& c : cases) {
        const auto marker = *per::bbox_marker(c.release);
        const auto chain = second_prologue_chain(c.release, c.container, c.kind);
        const auto ids = per::assigned_ids_of_stream(chain, c.release, marker, {900});
        EXPECT_EQ(ids.size(), c.assigned ? 1u : 0u) << c.what;
        if (c.assigned) {
            EXPECT_EQ(ids.begin()->first, 56u);
            EXPECT_EQ(ids.begin()->second, 900u);
        }
    }
}

TEST(PartitionFrames64, SecondPrologueIdsAreFoundOncePerFile) {
    partition_fixture::FileSpec spec;
    spec.year = 2024;
    spec.declared = {900};
    spec.partitions = {{"Partitions/3", second_prologue_chain(2024, ~std::uint64_t{0}, 0xFFFFEF7F)}};
    auto file = partition_fixture::open_file(spec);
    const auto ids = per::memoised_second_prologue_ids(file);
    EXPECT_EQ(*ids, (per::SecondPrologueIds{{"Partitions/3", {{56, 900}}}}));
    // The pointers are compared, not the maps: a second search with an equal result would fail
    // here.
    EXPECT_EQ(per::memoised_second_prologue_ids(file).get(), ids.get());

    // The enclosing record's id is not declared; a 2023 file reads nothing.
    spec.declared = {901};
    // The result is remembered for an opened file, so a changed spec is opened as a new file
    // instead of asking the first one again.
    auto undeclared = partition_fixture::open_file(spec);
    EXPECT_TRUE(per::memoised_second_prologue_ids(undeclared)->empty());
    spec.declared = {900};
    spec.year = 2023;
    auto older = partition_fixture::open_file(spec);
    EXPECT_TRUE(per::memoised_second_prologue_ids(older)->empty());
}

// Writes the own id at 0, the prologue at 12, the category at 18, the kind at 66, the slot count
// at 86 and the slots from 90. A count_override of 0 means the number of slots, so a stored count
// of 0 needs an empty slot list.
Bytes type_frame(std::uint64_t own, std::uint32_t prologue_word, std::vector<std::uint64_t> slots, std::uint32_t kind = 0xFFFF8080,
                 std::uint32_t count_override = 0) {
    Bytes b(98, std::byte{0});
    put_at(b, 0, own);
    put_at(b, 12, prologue_word);
    put_at<std::int64_t>(b, 18, -2000700);
    put_at(b, 66, kind);
    // Marker bytes 2 to 7 go in without the first two, so they end at 86, where the slot count
    // begins.
    std::memcpy(b.data() + 80, kMarker.data() + 2, 6);
    put_at<std::uint32_t>(b, 86, count_override ? count_override : static_cast<std::uint32_t>(slots.size()));
    // The 98 bytes have room for one slot. The second starts at 98, so put_at has to extend the
    // buffer.
    for (std::size_t k = 0; k < slots.size(); ++k) put_at(b, 90 + 8 * k, slots[k]);
    return b;
}

// A frame with the first prologue needs an own id that is declared and stands in its slots. The
// frame with own id 41 shows that it does not fall back to its record's id, although 40 is
// declared and in the slots. With the second prologue and own id 0, the record's id is taken.
TEST(PartitionTypeRecords, Frames) {
    struct Case {
        const char* what;
        Bytes stream;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"first prologue", concat({type_frame(40, kPrologue, {7, 40})}), 40},
        {"prologue with a high half", concat({type_frame(40, kPrologue | 0x10000u, {7, 40})}), std::nullopt},
        {"slots without the own id", concat({type_frame(40, kPrologue, {7, 8})}), std::nullopt},
        {"slot count 0", concat({type_frame(40, kPrologue, {}, 0xFFFF8080, 0)}), std::nullopt},
        {"slot count 1025", concat({type_frame(40, kPrologue, {40}, 0xFFFF8080, 1025)}), std::nullopt},
        {"undeclared own id in a declared record", concat({chain64(40, type_frame(41, kPrologue, {40}))}), std::nullopt},
        {"second prologue in a record", concat({chain64(40, type_frame(0, 0, {40}))}), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = ptr::scan_stream_type_records("Partitions/2", c.stream, -2000700, {40}, kMarker);
        ASSERT_EQ(found.size(), c.id ? 1u : 0u);
        if (c.id) {
            EXPECT_EQ(found[0].element_id, *c.id);
        }
    }
    // Kind 0xFFFF8080 marks a type definition; 13 has the kind of a placed instance and drops out.
    // The result is a set, so 11 comes before 12 although its record is last.
    std::vector<ptr::PartitionTypeRecord> records(3);
    const std::pair<std::uint32_t, std::uint32_t> kinds[] = {{12, 0xFFFF8080}, {13, 0xFFFFEF7F}, {11, 0xFFFF8080}};
    for (std::size_t k = 0; k < 3; ++k) std::tie(records[k].element_id, records[k].placement_kind) = kinds[k];
    EXPECT_EQ(ptr::type_definition_ids(records), (std::set<std::uint32_t>{11, 12}));
}

TEST(PartitionTypeRecords, NonPrimaryOptionsAreLeftOut) {
    rvt::research::partition_design_options::DesignOptions options;
    // The set holds options 5 and 6, with 5 as the primary one. The record in option 6 goes; the
    // record in 5 and the one whose option was never set stay, in their old order.
    options.resolved[40] = {"Set", {5, 6}, 5};
    std::vector<per::PartitionElementRecord> records(3);
    records[0].element_id = 1;
    records[0].design_option = 6;
    records[1].element_id = 2;
    records[1].design_option = 5;
    records[2].element_id = 3;
    const auto kept = rvt::research::partition_schema_mvp::records::without_non_primary_options(options, nullptr, records);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].element_id, 2u);
    EXPECT_EQ(kept[1].element_id, 3u);
}

}  // namespace
