/*
 * Searches and prunes an element's ordered list of named fields, in which a name may occur more
 * than once and with different kinds. The typed readers build on first_of, so a field of the right
 * name but another kind is passed over instead of ending the search.
 */
#include "rvt/research/partition_schema_mvp/fields.hpp"

#include <algorithm>

namespace rvt::research::partition_schema_mvp {

// The pointer leads into the vector itself: a later push or remove_fields on the same list can
// leave it dangling, so read the value first.
const InstanceField* first_of(const Fields& fields, std::string_view name, InstanceField::Kind kind) {
    for (const auto& [n, v] : fields)
        if (v.kind == kind && n == name) return &v;
    return nullptr;
}

const InstanceField* last_of(const Fields& fields, std::string_view name, InstanceField::Kind kind) {
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (it->second.kind == kind && it->first == name) return &it->second;
    return nullptr;
}

bool has_field(const Fields& fields, std::string_view name) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
}

std::optional<double> first_float(const Fields& fields, std::string_view name) {
    if (const auto* f = first_of(fields, name, InstanceField::Kind::Float)) return f->number;
    return std::nullopt;
}

std::optional<std::uint32_t> first_ref_id(const Fields& fields, std::string_view name) {
    if (const auto* f = first_of(fields, name, InstanceField::Kind::Reference)) return f->reference_id();
    return std::nullopt;
}

void remove_fields(Fields& fields, std::initializer_list<std::string_view> names) {
    std::erase_if(fields, [&](const auto& f) { return std::find(names.begin(), names.end(), f.first) != names.end(); });
}

}  // namespace rvt::research::partition_schema_mvp
