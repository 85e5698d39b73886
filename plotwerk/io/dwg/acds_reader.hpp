#pragma once
// The data store section ("AcDb:AcDsPrototype_1b"): recovers the ACIS
// payloads of 3D solids, regions, bodies and surfaces that the paged
// layouts keep there instead of in the object records, and attaches them
// to the drawing's entities.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/handle_map.hpp"

namespace plotwerk {
class CadDocument;
struct EntityType;
}  // namespace plotwerk

namespace plotwerk::io::dwg::dwg_reader {

using AcdsPayload = std::vector<std::uint8_t>;

struct AcdsMarker {
    std::size_t position = 0;
    std::size_t length = 0;
};

// Where a marker next lies wholly in the data from a position on, for
// searches whose positions move forward: an occurrence found, or that none
// is left, answers every later position up to it, so that the data is read
// about once for the marker however many searches there are. A position
// before the last one searched from searches again.
class MarkerSearch {
public:
    MarkerSearch(std::span<const std::byte> data, std::string_view marker) : data_(data), marker_(marker) {}
    // The first occurrence from `first` on, or npos.
    std::size_t next_from(std::size_t first);

private:
    std::span<const std::byte> data_;
    std::string_view marker_;
    bool searched_ = false;
    std::size_t from_ = 0;                       // the position last searched from
    std::size_t at_ = std::string_view::npos;    // what that found
};

// The earliest end marker lying wholly in [first, min(size, limit)).
std::optional<AcdsMarker> find_acds_end(std::span<const std::byte> data, std::size_t first, std::size_t limit);
// The (start, end) ranges of the payloads in the data, start and end
// markers included.
std::vector<std::pair<std::size_t, std::size_t>> extract_acds_sab_blob_ranges(std::span<const std::byte> data);
std::vector<AcdsPayload> extract_acds_sab_blobs(std::span<const std::byte> data);
// The payloads the data segments' records hold for their owner handles;
// records without a payload of their own whose handle is a candidate take
// the section's unclaimed payloads in order when the numbers match.
std::vector<std::pair<Handle, AcdsPayload>> extract_acds_record_blobs(std::span<const std::byte> data,
                                                                      const HandleSet& candidates);

// Applies each pair to the entity its handle names; empties the document's
// list of data-store handles. Returns how many were applied.
std::size_t attach_acds_record_blobs(CadDocument& doc, std::span<const std::pair<Handle, AcdsPayload>> pairs);
// Pairs the payloads with the document's data-store handles in order, or,
// when it has none, with its modeler entities in document order.
std::size_t attach_acds_sab_blobs(CadDocument& doc, std::span<const AcdsPayload> payloads);
// 1 when the entity is a 3D solid, region, body or surface and took the
// payload, else 0.
int acds_apply(EntityType& entity, std::span<const std::uint8_t> payload);
// The payload, freed of its embedded 80-byte blob segment headers, as the
// entity's SAB data.
void acds_fill(AcisData& data, std::span<const std::uint8_t> payload);

}  // namespace plotwerk::io::dwg::dwg_reader
