/*
 * Writes MEP connector joins, end keys and point pairs as named instance fields, and reads such
 * fields back into plain values. The readers look a field up by name and kind together and treat a
 * missing or differently shaped one as not found, so bad data gives an empty result rather than an
 * error. Writers and readers must keep to the same layouts: an end key is a two-item list, while a
 * join is spread over two fields tied together by the connector number in their names. No state is
 * kept between calls; the field list carries everything.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"

#include <charconv>
#include <limits>

#include <fmt/format.h>

namespace rvt::research::partition_schema_mvp::mep {

namespace {

using K = InstanceField::Kind;

// The pointer aims into the caller's field list, so it holds only while that list is unchanged. A
// field of the right name but another kind is passed over, and a later duplicate of the right kind
// can still be found.
const InstanceField* first(FieldSpan fields, std::string_view name, K kind) {
    for (const auto& [n, v] : fields)
        if (v.kind == kind && n == name) return &v;
    return nullptr;
}

// An integer value as a signed 64-bit word.
std::int64_t word(const InstanceField& f) { return static_cast<std::int64_t>(f.value); }

// An integer value that lies in 0 to 2^32 - 1.
std::optional<std::uint32_t> index_value(const InstanceField& f) {
    if (f.kind != K::Integer) return std::nullopt;
    if (f.is_signed && word(f) < 0) return std::nullopt;
    if (f.value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(f.value);
}

}  // namespace

std::optional<std::uint32_t> number_after(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The size test demands at least one character between prefix and suffix, so the two cannot
    // overlap and the subtraction below cannot wrap. With "m_connector_" and "_element", the name
    // "m_connector_12_element" yields 12.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Parsing must use up every character and fit 32 bits: "12a", "++1" and "4294967296" all give
    // none.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

std::optional<Point3> point_from_fields(FieldSpan fields, std::string_view x, std::string_view y, std::string_view z) {
    const auto* a = first(fields, x, K::Float);
    const auto* b = first(fields, y, K::Float);
    const auto* c = first(fields, z, K::Float);
    if (!a || !b || !c) return std::nullopt;
    return Point3{a->number, b->number, c->number};
}

void push_point_pair(Fields& fields, std::string_view prefix, const Point3& start, const Point3& end) {
    static constexpr std::array<std::string_view, 3> kAxes{"x", "y", "z"};
    for (std::size_t k = 0; k < 3; ++k) push(fields, fmt::format("{}start_{}", prefix, kAxes[k]), float8(start[k]));
    for (std::size_t k = 0; k < 3; ++k) push(fields, fmt::format("{}end_{}", prefix, kAxes[k]), float8(end[k]));
}

InstanceField end_keys_field(const std::vector<EndKey>& keys) {
    std::vector<InstanceField> items;
    items.reserve(keys.size());
    for (const auto& [id, index] : keys) {
        // An id above 2^63 - 1 would turn negative in the signed field, and end_keys_from_fields
        // skips negative ids; the cap keeps such a key in the list.
        const std::uint64_t capped = std::min<std::uint64_t>(id, std::numeric_limits<std::int64_t>::max());
        items.push_back(InstanceField::list_of({InstanceField::integer(capped, 8, true), InstanceField::integer(index, 4, false)}));
    }
    return InstanceField::list_of(std::move(items));
}

std::pair<std::vector<EndKey>, std::vector<EndKey>> end_keys_from_fields(FieldSpan fields, std::string_view start,
                                                                          std::string_view end) {
    auto read = [&](std::string_view name) {
        std::vector<EndKey> out;
        const auto* f = first(fields, name, K::List);
        if (!f) return out;
        for (const auto& item : f->list) {
            // A malformed key is skipped by itself, so the others survive in their order.
            if (item.kind != K::List || item.list.size() != 2) continue;
            const auto& id = item.list[0];
            if (id.kind != K::Integer || word(id) < 0) continue;
            if (const auto index = index_value(item.list[1])) out.emplace_back(id.value, *index);
        }
        return out;
    };
    return {read(start), read(end)};
}

void push_joins(DecodedElement& element, const std::vector<Join>& joins) {
    for (const auto& [own, partner, index] : joins) {
        std::string name = fmt::format("m_connector_{}_element", own);
        // The element field alone decides. A connector that already has one keeps its join, index
        // included, and when the list names a connector twice the first join wins.
        if (has_field(element.fields, name)) continue;
        push(element.fields, name, element_ref(partner));
        push(element.fields, fmt::format("m_connector_{}_index", own), InstanceField::integer(index, 4, false));
    }
}

std::vector<Join> connector_joins_from_fields(FieldSpan fields) {
    std::vector<Join> out;
    for (const auto& [n, v] : fields) {
        if (v.kind != K::Reference) continue;
        const auto own = number_after(n, field_names::connector_prefix, "_element");
        if (!own) continue;
        const std::string index_name = fmt::format("m_connector_{}_index", *own);
        // The index field is found by name anywhere in the list, so it need not follow its element
        // field. An unusable value does not end the search, and a join without a usable index is
        // left out.
        for (const auto& [m, w] : fields) {
            if (m != index_name) continue;
            if (const auto index = index_value(w)) {
                out.emplace_back(*own, v.reference_id(), *index);
                break;
            }
        }
    }
    return out;
}

std::vector<std::pair<std::uint32_t, double>> duct_taps_from_fields(FieldSpan fields) {
    std::vector<std::pair<std::uint32_t, double>> out;
    const auto* f = first(fields, field_names::duct_taps, K::List);
    if (!f) return out;
    for (const auto& item : f->list) {
        if (item.kind != K::List || item.list.size() != 2 || item.list[1].kind != K::Float) continue;
        if (const auto index = index_value(item.list[0])) out.emplace_back(*index, item.list[1].number);
    }
    return out;
}

std::map<std::uint32_t, std::int64_t> pipe_flow_directions_from_fields(FieldSpan fields) {
    std::map<std::uint32_t, std::int64_t> out;
    const auto* f = first(fields, field_names::pipe_flow_directions, K::List);
    if (!f) return out;
    for (const auto& item : f->list) {
        if (item.kind != K::List || item.list.size() != 2 || item.list[1].kind != K::Integer) continue;
        // For a connector listed twice the later direction replaces the earlier one, whereas
        // duct_taps_from_fields keeps both entries.
        if (const auto index = index_value(item.list[0])) out.insert_or_assign(*index, word(item.list[1]));
    }
    return out;
}

std::vector<std::pair<std::uint32_t, std::optional<std::string>>> mep_systems_from_fields(FieldSpan fields) {
    std::vector<std::pair<std::uint32_t, std::optional<std::string>>> out;
    for (const auto& [n, v] : fields) {
        if (v.kind != K::Text) continue;
        const auto id = number_after(n, field_names::mep_system_prefix);
        if (!id) continue;
        out.emplace_back(*id, v.text.empty() ? std::nullopt : std::optional<std::string>(v.text));
    }
    return out;
}

std::optional<PipeBody> pipe_body_from_fields(FieldSpan fields) {
    const auto s = point_from_fields(fields, field_names::pipe_axis_start_x, field_names::pipe_axis_start_y,
                                     field_names::pipe_axis_start_z);
    const auto e = point_from_fields(fields, field_names::pipe_axis_end_x, field_names::pipe_axis_end_y,
                                     field_names::pipe_axis_end_z);
    const auto* r = first(fields, field_names::pipe_radius, K::Float);
    // The axis and the radius stand or fall together: one absent float out of the seven means no
    // body.
    if (!s || !e || !r) return std::nullopt;
    return PipeBody{*s, *e, r->number};
}

}  // namespace rvt::research::partition_schema_mvp::mep
