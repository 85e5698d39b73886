#pragma once
// The type and family of family instances from the native records of the
// instances, their family symbols and their families.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_instance_types {

using native_graph_reads::GraphObject;

struct InstanceType {
    std::uint64_t type_id = 0;
    std::string type_name, family_name;
    bool operator==(const InstanceType&) const = default;
};

// Instances whose type, type name or family name cannot be read are absent.
std::expected<std::map<std::uint64_t, InstanceType>, rvt::error::Error> instance_types(
    RevitFile& file, const native_graph_reads::Ids& instances,
    const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

// The non-empty "m_name" of the first object of that class.
std::optional<std::string> text(std::span<const GraphObject> objects, std::string_view class_name);
// The positive identifier of the root object's member.
std::optional<std::uint64_t> root_id(std::span<const GraphObject> objects, std::string_view member);
// Whether an "ElementGroupMembership" object names a group.
bool in_group(std::span<const GraphObject> objects);

}  // namespace rvt::research::native_instance_types
