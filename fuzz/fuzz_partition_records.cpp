// The partition element-record, type, level, area and room scanners and the
// recovery driver over arbitrary bytes. The first byte picks a scanner: the
// low selectors run the per-stream readers on the rest of the input; the
// others build a file whose one partition stream (and element table) is the
// rest, declaring the ids the input's next bytes name, and run one file scan
// for the release the selector gives, or the whole recovery.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "fuzz/partition_input.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_area_records.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_parameters.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_room_boundaries.hpp"
#include "rvt/research/partition_room_outlines.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/rooms.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace {

using fuzz_partitions::Bytes;
using fuzz_partitions::f64_at;
using fuzz_partitions::ids_from;
namespace research = rvt::research;
namespace per = research::partition_element_records;
namespace plr = research::partition_level_records;
namespace prb = research::partition_room_boundaries;

// Reads four bytes at any offset in the machine's byte order. memcpy is used because the offset
// need not be aligned. When fewer than four bytes remain the result is 0 rather than a partial
// value: with 9 bytes, offset 5 reads the last four and offset 6 gives 0.
std::uint32_t u32_at(Bytes b, std::size_t at) {
    std::uint32_t v = 0;
    if (b.size() >= at + 4) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Results are thrown away throughout, since only a crash, a hang or a sanitizer report counts as a
// failure. Selectors 0 to 3 have their own case and every higher one falls to the room readers, so
// no selector is lost.
void readers(unsigned which, Bytes b) {
    // The ids are taken from the same leading bytes the readers then scan. The count is clamped
    // because first() must not be asked for more bytes than the span has.
    const auto ids = ids_from(b.first(std::min<std::size_t>(b.size(), 16)));
    // Maps the first four bytes to a release from 2008 to 2027. A value of 25 gives 25 % 20 = 5,
    // so 2013; an input under four bytes gives 2008.
    const std::uint32_t release = 2008 + u32_at(b, 0) % 20;
    switch (which) {
        case 0: {
            (void)per::decode_reference_list(b, 0);
            (void)per::decode_second_reference_list(b, 0);
            (void)per::decode_owner_reference(b, 0);
            (void)rvt::partition_element_records_2023::u32_list(b, 0);
            // The calls below need a marker for the release, so a release without one ends the
            // case here. The reference list readers above take none and have already run.
            const auto marker = per::bbox_marker(release);
            if (!marker) break;
            for (std::uint64_t s = 0; s < b.size() && s < 64; ++s) (void)per::decode_frame_as("Partitions/1", b, s, 7, *marker);
            // The search below must get the assignments made with the same release, marker and
            // ids, so this result is computed first and handed on.
            const auto assigned = per::assigned_ids_of_stream(b, release, *marker, ids);
            const std::array<std::int64_t, 3> wanted{-2000011, -2000100, -2000160};
            (void)per::find_categories_records_assigned("Partitions/1", b, wanted, ids, *marker, assigned);
            (void)research::partition_type_records::scan_stream_type_records("Partitions/1", b, -2000011, ids, *marker);
            break;
        }
        case 1: {
            // This marker comes from the input instead of from a release, so tag values no real
            // release has are tried too.
            rvt::RecordMarker marker;
            std::memcpy(marker.bytes.data(), b.data(), std::min<std::size_t>(b.size(), 8));
            // The cast keeps the low 16 bits of a four-byte read, so on a little-endian machine
            // the tags are bytes 8-9, 10-11 and 12-13. Each read still needs four bytes: with 13
            // bytes of input the first tag is read, while the other two become 0.
            marker.element_header_tag = static_cast<std::uint16_t>(u32_at(b, 8));
            marker.parents_tag = static_cast<std::uint16_t>(u32_at(b, 10));
            marker.outline_tag = static_cast<std::uint16_t>(u32_at(b, 12));
            std::array<std::uint64_t, 21> stage{};
            std::vector<rvt::partition_element_records_2023::LeftOutElement> left_out;
            (void)rvt::partition_element_records_2023::scan_stream_records("Partitions/1", b, release, ids, marker, &stage,
                                                                           &left_out);
            (void)plr::record_spans(b, marker.element_header_tag, ids);
            (void)plr::partition_record_chain(b, marker.parents_tag);
            break;
        }
        case 2: {
            plr::Marker marker{};
            // A short input fills only the front of the marker; the rest stays zero from the
            // initialisation above.
            std::memcpy(marker.data(), b.data(), std::min<std::size_t>(b.size(), marker.size()));
            // Both widths run on each input, whatever release the data resembles.
            for (const unsigned width : {4u, 8u}) {
                (void)plr::find_name_blocks_sized(b, ids, marker, width, 64);
                // Start positions go up to the last byte, so the reader itself must check what is
                // left: in a 10-byte input, position 9 with width 8 has one byte. The bound of 32
                // keeps the work per input small.
                for (std::uint64_t p = 0; p < b.size() && p < 32; ++p) (void)plr::building_story_after(b, p, width);
            }
            for (std::uint64_t p = 0; p < b.size() && p < 32; ++p) (void)plr::framed_plane_elevation(b, p, marker);
            // The array holds a view of the stream, not a copy, so b must stay valid through the
            // calls that take it.
            const std::array<Bytes, 1> one{b};
            (void)plr::level_objects_of(one, ids, ids);
            research::partition_level_parameters::LevelNames names;
            // Every id gets the same name, so the parameter reader meets repeated names whenever
            // there are several ids.
            for (const auto id : ids) names[id] = "Level";
            (void)research::partition_level_parameters::parameters_in(one, names);
            break;
        }
        case 3: {
            // Votes are noted first and then consumed by decided(), which is called on a
            // moved-from object; do not use votes after that.
            research::partition_names::NameVotes votes;
            research::partition_names::note_name_entries(b, ids, votes);
            (void)std::move(votes).decided();
            (void)research::partition_names::find_element_data_names_32(b, release, ids);
            (void)research::partition_names::find_name_entries_64(b, ids);
            (void)research::partition_names::find_mep_curve_type_names(b, ids);
            (void)research::partition_names::framed_string(b, 0, b.size(), static_cast<std::uint16_t>(u32_at(b, 0)));
            (void)research::partition_names::name_ending_at(b, b.size());
            const std::vector<std::uint32_t> options(ids.begin(), ids.end());
            for (const unsigned width : {4u, 8u}) (void)research::partition_design_options::find_set_entries_of_width(b, options, width);
            // Both note calls write into the same working lists and design, and resolve_sets must
            // come last because it works on what they collected. One input can therefore mix sets
            // found by the 32 and the 64 reader.
            research::partition_design_options::SetLists working;
            research::partition_design_options::DesignOptions design;
            research::partition_design_options::note_set_records_32(b, static_cast<std::uint16_t>(u32_at(b, 4)), ids, working, design);
            research::partition_design_options::note_set_records_64(b, static_cast<std::uint16_t>(u32_at(b, 4)), working, design);
            const std::array<Bytes, 1> one{b};
            research::partition_design_options::resolve_sets(working, one, 4, design);
            break;
        }
        default: {
            // Room faces and outlines from every position of the first bytes,
            // with a box from the input's doubles.
            const prb::RecordBox box{f64_at(b, 0), f64_at(b, 1), f64_at(b, 2), f64_at(b, 3), f64_at(b, 4), f64_at(b, 5)};
            // Collects, in ascending order, the positions among the first 48 that are accepted as
            // the start of a solid. The costlier outline readers below run from these only.
            std::vector<std::uint64_t> solids;
            for (std::uint64_t p = 0; p < b.size() && p < 48; ++p) {
                (void)prb::face_at(b, p);
                (void)prb::first_face_at(b, p);
                if (prb::solid_faces_start(b, p)) solids.push_back(p);
            }
            for (const auto s : solids) {
                // The decoded faces feed both outline builders with the same box, while
                // room_outline_at starts again from the position itself.
                const auto faces = prb::solid_faces(b, s);
                (void)prb::walk_outline(faces, box, true);
                (void)prb::span_outline(faces, box, 1e-4);
                (void)prb::room_outline_at(b, s, box);
            }
            (void)prb::follow_faces(b, 0, 64, 16);
            (void)prb::edge_outline_of_solids_at(b, solids, box, true);
            break;
        }
    }
}

// Runs whole-file scans, where readers works on a bare stream. The file pointer is dereferenced in
// every group, so it must not be null.
void scans(unsigned group, std::uint32_t release, const std::set<std::uint32_t>& ids, rvt::RevitFile* f) {
    switch (group) {
        case 0: {
            const std::array<std::int64_t, 3> wanted{-2000011, -2000100, -2000023};
            (void)per::scan_category_records_multi(*f, release, wanted, ids);
            (void)rvt::partition_element_records_2023::scan_records_into(*f, release, nullptr);
            (void)research::partition_type_records::scan_type_records(*f, release, -2000011, ids);
            (void)research::partition_design_options::design_options(*f, release);
            (void)research::partition_names::memoised_element_names(*f);
            break;
        }
        case 1: {
            (void)plr::level_records(*f, release, ids);
            // These levels are used twice: by the object scan that follows and by the area scan at
            // the end of the case.
            const auto levels = plr::scan_partition_level_ids(*f, release, ids);
            (void)plr::scan_level_objects(*f, ids, levels);
            (void)plr::scan_partition_levels(*f, release, ids);
            const auto found = rvt::recover_partition_levels(*f, release);
            (void)research::partition_level_parameters::level_parameters(*f, release);
            // Stands in for the recovered levels when recovery fails, so the area scan runs either
            // way.
            const std::vector<rvt::PartitionLevel> none;
            (void)research::partition_area_records::areas_from_partition_chain_records(*f, release, levels,
                                                                                        found ? *found : none);
            break;
        }
        case 2: {
            auto rooms = research::partition_schema_mvp::rooms::rooms_from_partition_category_records(*f, release, ids);
            // A failed scan has no room list to dereference, so the attach steps are skipped.
            // Otherwise both work on the same list, outlines before heights.
            if (!rooms) break;
            research::partition_schema_mvp::rooms::attach_room_outlines(*f, release, *rooms);
            research::partition_schema_mvp::rooms::attach_room_heights(*f, release, *rooms);
            break;
        }
        default: {
            // The whole recovery is the widest run here, so its limits are set low to keep one
            // input quick: 1,048,576 scanned bytes, 1,000 candidates, 100,000 trial offsets and
            // 65,536 bytes for decoding one record.
            rvt::WalkScanLimits limits;
            limits.max_scan_bytes = 1u << 20;
            limits.max_candidates = 1000;
            limits.max_trial_offsets = 100'000;
            limits.max_per_record_decode_bytes = 65536;
            // into_elements consumes the result, hence the move, and is reached only when recovery
            // succeeded.
            if (auto mvp = research::recover_partition_schema_mvp(*f, release, limits)) (void)std::move(*mvp).into_elements();
            break;
        }
    }
}

}  // namespace

// Only the two callbacks belong to this target; choosing between them and building the file is
// left to the shared dispatch. The selector cases above must stay in step with the numbers it
// passes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_partitions::dispatch(data, size, readers, scans);
}
