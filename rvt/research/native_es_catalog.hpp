#pragma once
// The extensible-storage catalogue of a document, read from the object graph
// of its "Global/Latest" stream: the application-info manager below the
// document root, the schema storage below that, and every stored schema.
// Every check is strict: the first inconsistency fails the catalogue.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "rvt/error.hpp"
#include "rvt/research/native_extensible_storage.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt::research::native_es_catalog {

using graph_value::Fv;
using native_extensible_storage::Catalog;

// The GUID text of a value holding "guid_bytes", directly or in "m_guid".
std::expected<std::string, rvt::error::Error> guid(const Fv& value);
// The target of a pointer owned by object `owner`.
std::expected<std::uint64_t, rvt::error::Error> owned(const native_parameters::ObjectGraph& graph, std::uint64_t owner,
                                                      const Fv& pointer);
// A copy of the member's text.
std::expected<std::string, rvt::error::Error> string(const Fv& value, std::string_view member);

// The catalogue and its report from the stream's graph (footer excluded) and
// the whole inflated stream.
std::expected<std::pair<Catalog, nlohmann::json>, rvt::error::Error> from_graph(const native_parameters::ObjectGraph& graph,
                                                                                std::span<const std::byte> stream);

// Checks the inflated "Global/Latest" body (size, zero footer), decodes its
// graph and builds the catalogue.
std::expected<std::pair<Catalog, nlohmann::json>, rvt::error::Error> read_global(const schema_registry::Registry& registry,
                                                                                 std::span<const std::byte> body);

}  // namespace rvt::research::native_es_catalog
