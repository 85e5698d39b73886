#pragma once
// The common part that begins every object record, and the second common
// parts of entities and of non-graphical objects. The readers never fail:
// problems become the merged reader's sticky error, which the caller checks
// after the kind's decoder has run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dwg {

class DwgObjectReader;

struct ObjectCommonData {
    // Raw extended-data blocks (application handle, bytes) in record order.
    std::vector<std::pair<Handle, std::vector<std::byte>>> extended_data;
    Handle handle;
    std::int32_t type_code = 0;
};

struct NonEntityCommonData {
    std::optional<Handle> xdictionary;
    ObjectCommonData common;
    std::vector<Handle> reactors;
    Handle owner;
    bool has_ds_binary_data = false;
};

struct EntityCommonData {
    std::optional<Handle> xdictionary;
    std::optional<Handle> color_handle;
    std::optional<Handle> previous_entity;
    std::optional<Handle> next_entity;
    std::optional<Handle> material;
    std::optional<Handle> plot_style;
    std::optional<Handle> full_visual_style;
    std::optional<Handle> face_visual_style;
    std::optional<Handle> edge_visual_style;
    ObjectCommonData common;
    std::vector<Handle> reactors;
    std::optional<std::vector<std::byte>> graphics;
    Handle owner;
    double line_type_scale = 0.0;
    Handle layer;
    Handle line_type;
    Color color = Color::by_layer();
    std::optional<Transparency> transparency;
    bool graphics_present = false;
    bool invisible = false;
    bool has_ds_binary_data = false;
    std::uint8_t entity_mode = 0;
    std::uint8_t line_weight = 0;
    std::uint8_t line_type_flags = 0;
    std::uint8_t material_flags = 0;
    std::uint8_t shadow_flags = 0;
    std::uint8_t plot_style_flags = 0;
};

ObjectCommonData read_common_data(const DwgObjectReader& reader, DwgMergedReader& r, std::int32_t type_code);
EntityCommonData read_common_entity_data(const DwgObjectReader& reader, DwgMergedReader& r, std::int32_t type_code);
NonEntityCommonData read_common_non_entity_data(const DwgObjectReader& reader, DwgMergedReader& r,
                                                std::int32_t type_code);

}  // namespace plotwerk::io::dwg
