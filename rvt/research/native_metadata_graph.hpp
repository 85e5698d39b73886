#pragma once
// Pointer members of decoded element graphs as the metadata readers follow
// them: the edge that leaves a holder object at the pointer's offset.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "rvt/error.hpp"
#include "rvt/research/native_parameters.hpp"

namespace rvt::research::native_metadata::detail {

using graph_value::Fv;

// The messages of one pointer's refusals: offset absent, edge absent,
// target outside the graph, target of another class.
struct PointerErrors {
    std::string_view offset_absent;
    std::string_view edge_absent;
    std::string_view outside;
    std::string_view class_mismatch;
};

// The first edge leaving `source` at `offset`, or null.
const native_parameters::Edge* edge_from(const native_parameters::ObjectGraph& graph, std::uint64_t source,
                                         std::uint64_t offset);

// The target of a pointer value held by object `holder`; none when the
// pointer is null (token U64 0).
std::expected<std::optional<std::uint64_t>, rvt::error::Error> pointer_target(const native_parameters::ObjectGraph& graph,
                                                                             std::uint64_t holder, const Fv& pointer,
                                                                             const PointerErrors& errors);

// The same for the holder's member, whose target must be of `expected`
// class; none when the member is absent or the pointer null.
std::expected<std::optional<std::uint64_t>, rvt::error::Error> member_target(const native_parameters::ObjectGraph& graph,
                                                                            std::uint64_t holder, std::string_view member,
                                                                            std::string_view expected,
                                                                            const PointerErrors& errors);

// An element id as a decoded value: U64 when not negative, else I64.
Fv id_value(std::int64_t id);

// The messages of a stored GUID's refusals: bytes absent (no list), not 16
// of them, a byte that is no U64, a byte above 255.
struct GuidErrors {
    std::string_view absent;
    std::string_view width;
    std::string_view invalid;
    std::string_view too_large;
};

// The GUID text of a list of 16 stored byte values (null: absent).
std::expected<std::string, rvt::error::Error> guid_of_bytes(const Fv* bytes, const GuidErrors& errors);

}  // namespace rvt::research::native_metadata::detail
