#pragma once
// RevitFile: one Revit file (project, family, template) held in memory as a
// compound file, with its open limits, its per-document memos and the notes
// that the readers leave for the export. Operations that fill a memo or
// write a note need exclusive access; the shared memo values are immutable
// and may be read from several threads.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "rvt/budget.hpp"
#include "rvt/compression.hpp"
#include "rvt/error.hpp"
#include "rvt/memo_store.hpp"
#include "rvt/progress.hpp"
#include "rvt/phases.hpp"
#include "rvt/project_units.hpp"
#include "rvt/value_source.hpp"
#include "support/compound_file.hpp"

namespace rvt {

struct DecodedElement;
struct BasicFileInfo;
struct StringRecord;
namespace formats {
struct SchemaClasses;
}

using Error = rvt::error::Error;
using Bytes = std::vector<std::byte>;

struct OpenLimits {
    std::uint64_t max_file_bytes = 2'147'483'648ull;
    std::uint64_t max_stream_bytes = 268'435'456ull;
    std::uint64_t max_inflate_bytes = 268'435'456ull;
};

// Why a stream is incomplete: one of three limits, or damage (the stream
// fails its checksum, its inflation or its framing), which larger limits
// would not mend.
enum class UnreadReason : std::uint8_t {
    LargerThanStreamLimit = 0,
    MemberPastInflateLimit = 1,
    TotalPastInflatedLimit = 2,
    Damaged = 3,
};

struct UnreadStream {
    std::string stream;
    std::uint64_t stored_bytes = 0;
    std::uint64_t limit = 0;  // 0 for a damaged stream
    UnreadReason reason = UnreadReason::LargerThanStreamLimit;
    std::string damage;  // what is wrong with a damaged stream
    bool damaged() const noexcept { return reason == UnreadReason::Damaged; }
    std::string text() const;
};

// The five limits of one walk (defaults of the export's first run).
struct WalkScanLimits {
    std::uint64_t max_scan_bytes = 134'217'728;
    std::uint64_t max_candidates = 100'000;
    std::uint64_t max_trial_offsets = 16'000'000;
    std::uint64_t max_per_record_decode_bytes = 1'048'576;
    std::uint64_t max_container_items = 1'000;
    bool operator==(const WalkScanLimits&) const = default;
};

using ElementList = std::vector<DecodedElement>;
using SharedElements = std::shared_ptr<const ElementList>;
using SharedInflated = std::shared_ptr<const compression::InflatedStream>;
using SharedOffsets = std::shared_ptr<const std::vector<std::size_t>>;

class RevitFile {
public:
    static std::expected<RevitFile, Error> open_bytes_with_limits(Bytes bytes, OpenLimits limits);
    // The file's bytes kept alive by `owner`, a read-only mapping say.
    static std::expected<RevitFile, Error> open_shared_with_limits(support::cfb::BytesOwner owner,
                                                                   std::span<const std::byte> bytes, OpenLimits limits);
    // Maps the file read-only: bytes the readers never touch cost no memory.
    static std::expected<RevitFile, Error> open_with_limits(const std::filesystem::path& path, OpenLimits limits);

    RevitFile(RevitFile&&) noexcept;
    RevitFile& operator=(RevitFile&&) noexcept;
    ~RevitFile();

    const OpenLimits& limits() const noexcept { return limits_; }
    const support::cfb::CompoundFile& container() const noexcept { return cfb_; }

    // Every stream's path, slashes between names, no leading slash, sorted.
    std::vector<std::string> stream_names() const;

    // Streams under limits.
    std::expected<Bytes, Error> read_stream_with_limit(std::string_view name, std::uint64_t limit) const;
    std::expected<Bytes, Error> read_stream(std::string_view name);
    std::optional<std::uint64_t> stream_size(std::string_view name) const;
    void note_unread(UnreadStream note);
    // Notes a stream as damaged, with the error that showed it.
    void note_damaged(std::string_view name, const Error& error);
    // Notes as damaged every stream whose sectors the container cannot give
    // whole (a truncated file, a broken chain), read by the export or not:
    // the file is damaged either way.
    void note_broken_streams();
    // Notes a stream as damaged when its gzip member at offset, `length`
    // bytes long and inflated to `inflated`, does not match its trailer.
    void note_unless_trailer_matches(std::string_view name, std::span<const std::byte> bytes, std::uint64_t offset,
                                     std::uint64_t length, std::span<const std::byte> inflated);
    const std::vector<UnreadStream>& unread_streams() const noexcept { return unread_; }

    // Inflated partitions.
    std::expected<SharedInflated, Error> inflated_partition(std::string_view name);
    std::vector<std::string> partition_stream_names() const;
    std::optional<std::string> partition_stream_name() const;
    void report_partition_inflates_to(const WalkerControl& control);
    const std::set<std::string>& inflated_partition_names() const noexcept { return inflated_names_; }
    std::uint64_t inflated_bytes_held() const noexcept { return inflated_held_; }
    // Empties the cache of inflated partitions (later reads inflate again).
    void drop_inflated_partitions() noexcept {
        inflated_.clear();
        inflated_held_ = 0;
    }

    // Record header positions in a partition's inflated bytes.
    std::expected<SharedOffsets, Error> header_hits(std::string_view stream, std::span<const std::byte, 10> header);

    // File information.
    std::expected<BasicFileInfo, Error> basic_file_info();

    // Notes.
    void keep_budget_stops(budget::Stops stops);
    const budget::Stops& budget_stops() const noexcept { return budget_stops_; }
    void report_recovery_section(std::uint64_t n);
    std::pair<std::uint64_t, std::uint64_t> recovery_progress() const noexcept { return {current_section_, section_total_}; }
    void reset_export_notes();

    // Value-source notes: off (absent) until the export turns them on.
    using ValueSources = std::map<std::uint32_t, std::vector<ValueSource>>;
    std::optional<ValueSources>& value_sources() noexcept { return value_sources_; }
    void note_value_source(std::uint32_t id, ValueSource source);
    void forget_value_source(std::uint32_t id, std::string_view field);
    void attribute_value_source(std::uint32_t from_id, std::string_view from_field, std::uint32_t to_id, std::string_view to_field);
    void attribute_value_sources(std::set<std::uint32_t> ids, std::string_view from_field, std::uint32_t to_id,
                                 std::string_view to_field);

    // Walk memo.
    void store_walk(std::uint64_t key, const WalkScanLimits& limits, SharedElements elements);
    SharedElements walk_memo(std::uint64_t key, const WalkScanLimits& limits) const;
    void discard_walk() noexcept { walk_memo_.reset(); }

    // Schema and release memos.
    std::expected<formats::SchemaClasses, Error> schema_classes();
    std::expected<std::shared_ptr<const formats::SchemaClasses>, Error> memoised_schema_classes();
    std::expected<std::uint32_t, Error> layout_release();

    // Partition string records of the first partition stream, memoised.
    std::expected<std::shared_ptr<const std::vector<StringRecord>>, Error> partition_string_records();

    // The project phases, computed once through the source the native
    // readers set (without one the filter is empty), then shared.
    using PhaseFilterSource = std::function<phases::PhaseFilter(RevitFile&)>;
    void set_phase_filter_source(PhaseFilterSource source) { phase_filter_source_ = std::move(source); }
    std::shared_ptr<const phases::PhaseFilter> memoised_phase_filter();
    // The held filter, or null before it was computed.
    const std::shared_ptr<const phases::PhaseFilter>& phase_filter() const noexcept { return phase_filter_; }
    // The project phase whose elements and rooms the export keeps, by name
    // or number; the filter is replaced by one for that phase.
    std::expected<void, Error> set_export_phase(std::string_view phase);
    // The phase rooms were judged by when no export phase was chosen: its
    // name when the phase names hold one, and its id. None for Revit 2008 to
    // 2014, after a failed phase read, once a phase is chosen, or when rooms
    // follow the export phase. Computes the filter when none is stored.
    struct RoomPhase {
        std::optional<std::string> name;
        std::int64_t id = 0;
    };
    std::optional<RoomPhase> room_phase_fallback();
    // That phase as the diagnostics label it, with the number of placed
    // rooms in it.
    struct RoomPhaseFallback {
        std::string phase;
        std::uint64_t count = 0;
    };

    // The project's display units, read once and shared. The unit elements
    // of the native document are read through the source the native readers
    // set; without one only the partition's string records are read.
    SharedProjectUnits project_units();
    using GraphUnitsSource = std::function<GraphUnits(RevitFile&)>;
    void set_graph_units_source(GraphUnitsSource source) { graph_units_source_ = std::move(source); }

    // What the passes above keep for the rest of the run and the notes they
    // leave for the export, each under a key that the pass declares (see
    // memo_store.hpp); reset_export_notes drops the notes.
    MemoStore& memos() noexcept { return memos_; }
    const MemoStore& memos() const noexcept { return memos_; }

private:
    RevitFile(support::cfb::CompoundFile cfb, OpenLimits limits);
    // The first noted source of a field of an element, or null.
    const ValueSource* noted_source(std::uint32_t id, std::string_view field) const;

    struct HeaderKey {
        std::string stream;
        std::array<std::byte, 10> header;
        bool operator==(const HeaderKey&) const = default;
        template <typename H>
        friend H AbslHashValue(H h, const HeaderKey& k) {
            return H::combine(std::move(h), k.stream, std::string_view(reinterpret_cast<const char*>(k.header.data()), 10));
        }
    };

    support::cfb::CompoundFile cfb_;
    absl::flat_hash_map<std::string, SharedInflated> inflated_;
    std::set<std::string> inflated_names_;
    SharedElements walk_memo_;
    std::optional<std::pair<WalkerControl, std::uint64_t>> control_;
    absl::flat_hash_map<HeaderKey, SharedOffsets> header_hits_;
    std::shared_ptr<const formats::SchemaClasses> schema_memo_;
    std::shared_ptr<const std::vector<StringRecord>> string_records_;
    SharedProjectUnits project_units_;
    GraphUnitsSource graph_units_source_;
    std::shared_ptr<const phases::PhaseFilter> phase_filter_;
    PhaseFilterSource phase_filter_source_;
    std::optional<ValueSources> value_sources_;
    std::vector<UnreadStream> unread_;
    budget::Stops budget_stops_;
    MemoStore memos_;

    OpenLimits limits_;
    std::optional<std::uint32_t> layout_release_;
    std::uint64_t inflated_held_ = 0;
    std::uint64_t header_hits_held_ = 0;
    std::uint64_t walk_key_ = 0;
    WalkScanLimits walk_limits_{};
    std::uint64_t current_section_ = 0;
    std::uint64_t section_total_ = 0;
};

}  // namespace rvt
