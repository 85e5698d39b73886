#pragma once
// The instance walker: finds schema instances in "Global/Latest" by trying,
// at every even offset, the classes whose tag matches the u16 found there,
// keeps trials that read cleanly and score well by their reference fields,
// and decodes them best first.

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/formats.hpp"
#include "rvt/progress.hpp"
#include "rvt/reader.hpp"

namespace rvt::walker {

using Error = rvt::error::Error;

struct ScanCandidate {
    std::string class_name;
    std::uint64_t offset = 0;  // where the fields start: two bytes past the tag
    std::int64_t score = 0;
    std::uint16_t tag = 0;
};

inline constexpr std::uint8_t kStopNone = 255;
inline constexpr std::uint8_t kStopBytes = 0;
inline constexpr std::uint8_t kStopCandidates = 1;
inline constexpr std::uint8_t kStopTrials = 2;
inline constexpr std::uint8_t kStopInstance = 3;

// The stop's code, ": " and its message, such as "walker-max-scan-bytes:
// walker scan stopped at max_scan_bytes"; none for kStopNone or an unknown
// stop.
std::optional<std::string> stop_note(std::uint8_t stop);

struct CandidateScan {
    std::vector<ScanCandidate> candidates;  // best first
    std::uint64_t scanned_bytes = 0;
    std::uint64_t attempts = 0;
    std::uint8_t stop = kStopNone;
};

struct RefSlot {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};
inline constexpr std::uint32_t kMarker = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::int64_t kNoScore = std::numeric_limits<std::int64_t>::min();

std::int64_t walk_score(std::span<const RefSlot> slots);

// The schema table parsed from inflated Formats/Latest bytes, kept for the
// file: the walk and the diagnostics both read it. A table is reused only
// for the same bytes.
std::shared_ptr<const formats::SchemaTable> schema_table(RevitFile& file, std::span<const std::byte> formats_inflated);

std::expected<CandidateScan, Error> scan_candidates_with_control(const formats::SchemaTable& table,
                                                                 std::span<const std::byte> global, std::int64_t min_score,
                                                                 const WalkScanLimits& limits, const WalkerControl& control);
CandidateScan scan_candidates_with_limits(const formats::SchemaTable& table, std::span<const std::byte> global,
                                          std::int64_t min_score, const WalkScanLimits& limits);

// The schema instances of Global/Latest, decoded best first (progress
// stages 0 to 2). An instance whose id is already held is skipped; one
// without an id is kept only for a low minimum score. The full walk, with the
// arc walls and the partition recovery appended, is research::element_walk.
struct InstanceWalk {
    ElementList elements;
    std::set<std::uint32_t> seen;  // the ids of the elements
};
std::expected<InstanceWalk, Error> walk_instances(RevitFile& file, std::int64_t min_score, const WalkScanLimits& limits,
                                                  const WalkerControl& control);

// ---- Element decoder registry ---------------------------------------------------

using HandleIndex = std::map<std::uint32_t, std::optional<std::uint32_t>>;

class ElementDecoder {
public:
    virtual ~ElementDecoder() = default;
    virtual std::string_view class_name() const = 0;
    virtual std::expected<DecodedElement, Error> decode(std::span<const std::byte> bytes, const formats::ClassEntry& cls) const = 0;
    virtual std::expected<DecodedElement, Error> decode_with_limits(std::span<const std::byte> bytes,
                                                                    const formats::ClassEntry& cls, const HandleIndex& handles,
                                                                    const WalkScanLimits& limits) const = 0;
};

class SimpleDecoder final : public ElementDecoder {
public:
    explicit constexpr SimpleDecoder(std::string_view name) : name_(name) {}
    std::string_view class_name() const override { return name_; }
    std::expected<DecodedElement, Error> decode(std::span<const std::byte> bytes, const formats::ClassEntry& cls) const override;
    std::expected<DecodedElement, Error> decode_with_limits(std::span<const std::byte> bytes, const formats::ClassEntry& cls,
                                                            const HandleIndex& handles,
                                                            const WalkScanLimits& limits) const override;

private:
    std::string_view name_;
};

// The process-wide decoders, built once.
const std::vector<const ElementDecoder*>& all_decoders();

std::expected<DecodedElement, Error> decode_typed_with_limits(std::span<const std::byte> bytes, const formats::ClassEntry& cls,
                                                              const HandleIndex& handles, const WalkScanLimits& limits);
std::optional<DecodedElement> decode_instance_prefer_typed_with_limits(std::span<const std::byte> bytes, std::size_t offset,
                                                                       const formats::ClassEntry& cls,
                                                                       const WalkScanLimits& limits);

}  // namespace rvt::walker
