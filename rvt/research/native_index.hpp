#pragma once
// The document-wide streams that say which elements a document holds and
// where their current data lives: the element index ("Global/ElemTable"),
// the history episodes ("Global/History") and the increment table
// ("Global/DocumentIncrementTable"), and the routing of an element's last
// change to the partition that stores it now.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt::research::native_index {

using graph_value::Fv;

// One fixed-size leaf of a row layout: its dotted field path, its offset in
// the row and its width in bytes.
struct Leaf {
    std::string path;
    std::uint64_t offset = 0;
    std::uint8_t width = 0;
};

namespace fixed_layout {
// Appends the leaves of class `tag` under `prefix`, advancing `offset`;
// `steps` counts the fields visited over the whole layout.
std::expected<void, rvt::error::Error> visit(const schema_registry::Registry& registry, std::uint16_t tag,
                                             const std::string& prefix, std::uint64_t& offset, std::vector<Leaf>& leaves,
                                             std::uint32_t depth, std::uint64_t& steps);
}  // namespace fixed_layout

// The value of the one leaf whose path begins with `prefix`, with its width;
// `slot` remembers the leaf for the next rows.
std::expected<std::pair<std::uint64_t, std::uint8_t>, rvt::error::Error> leaf_value(std::span<const std::byte> row,
                                                                                    const std::vector<Leaf>& leaves,
                                                                                    std::optional<std::size_t>& slot,
                                                                                    std::string_view prefix);

struct Identity {
    std::vector<std::uint32_t> raw_words;
    std::string unique_id;
    std::uint64_t id = 0;
    std::uint64_t original_id = 0;
    std::uint64_t row_offset = 0;
    std::int64_t owner_id = 0;
    std::int64_t partition_id = 0;
    std::uint32_t created_episode = 0;
    std::uint32_t modified_episode = 0;
    std::uint32_t user_modified_episode = 0;
};

struct ProjectIndex {
    std::vector<Fv> graveyard;
    Fv index_source;
    std::map<std::uint64_t, Identity> identities;
    std::uint64_t row_width = 0;
};

struct Increment {
    std::vector<std::pair<std::int64_t, std::uint64_t>> redirects;  // (caused-by increment, element count)
    std::vector<std::pair<std::uint64_t, std::uint64_t>> permutation;
    std::int64_t greatest_episode = 0;
    std::uint64_t total_episodes = 0;
    std::uint64_t stored_elements = 0;
    friend bool operator==(const Increment&, const Increment&) = default;
};

// The GUID text of a decoded Episode object.
std::expected<std::string, rvt::error::Error> episode_guid(const Fv& episode);

struct Episodes {
    std::vector<std::string> guids;
    std::uint64_t inline_count = 0;
};
// The episode GUIDs of an inflated history stream.
std::expected<Episodes, rvt::error::Error> read_creation_episodes(std::span<const std::byte> history,
                                                                  const schema_registry::Registry& registry,
                                                                  bool allow_inline);

// The rows of an "m_increments" or "m_localIncrements" value.
std::expected<std::vector<Increment>, rvt::error::Error> decode_increment_rows(const Fv& rows);

// The increment (partition number) that stores the elements last modified in
// `episode`, following redirects to later increments.
std::expected<std::uint32_t, rvt::error::Error> route_episode(std::uint32_t episode, const std::vector<Increment>& increments,
                                                              const std::set<std::uint32_t>& present);

// Reads the element index rows of an inflated "Global/ElemTable" and its
// trailer (graveyard records and identifier source); the episode list names
// the creation episodes.
std::expected<ProjectIndex, rvt::error::Error> read_element_index(std::span<const std::byte> table,
                                                                  const schema_registry::Registry& registry,
                                                                  const std::vector<std::string>& episodes);

// Reads an inflated "Global/DocumentIncrementTable" with its permutation.
std::expected<std::vector<Increment>, rvt::error::Error> read_increments(std::span<const std::byte> table,
                                                                         const schema_registry::Registry& registry);
// The increments of the decoded table object: the global rows, which the
// local rows must repeat, with the permutation applied.
std::expected<std::vector<Increment>, rvt::error::Error> increments_of(const Fv& table);

// The text of a GUID's 16 bytes in registry form.
std::string guid_text(std::span<const std::uint8_t, 16> b);

}  // namespace rvt::research::native_index
