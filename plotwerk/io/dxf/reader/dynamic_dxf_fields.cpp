#include "plotwerk/io/dxf/reader/dynamic_dxf_fields.hpp"

#include <algorithm>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/group_code_value.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

bool is_text_code(std::int32_t code) noexcept {
    const auto t = GroupCodeValueType::from_raw_code(code);
    return t == GroupCodeValueType::Untyped || t == GroupCodeValueType::Text;
}

}  // namespace

// ---- the store ----

void DynamicDxfFields::add(std::string_view marker, std::int32_t code, std::string value) {
    auto it = index_.find(marker);
    if (it == index_.end()) {
        it = index_.emplace(std::string(marker), lists_.size()).first;
        lists_.emplace_back();
    }
    lists_[it->second].emplace_back(code, std::move(value));
    ++count_;
}

bool DynamicDxfFields::has_marker(std::string_view marker) const { return index_.contains(marker); }

std::span<const std::pair<std::int32_t, std::string>> DynamicDxfFields::pairs(std::string_view marker) const {
    const auto it = index_.find(marker);
    if (it == index_.end()) return {};
    return lists_[it->second];
}

std::vector<std::string_view> DynamicDxfFields::values(std::string_view marker, std::int32_t code) const {
    std::vector<std::string_view> out;
    const bool text = is_text_code(code);
    for (const auto& [c, v] : pairs(marker))
        if (c == code) out.push_back(text ? std::string_view(v) : trim_white_space(v));
    return out;
}

bool DynamicDxfFields::has(std::string_view marker, std::int32_t code) const {
    for (const auto& p : pairs(marker))
        if (p.first == code) return true;
    return false;
}

namespace {
// The last value of the code, as stored.
const std::string* last_value(std::span<const std::pair<std::int32_t, std::string>> pairs,
                              std::int32_t code) {
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (it->first == code) return &it->second;
    return nullptr;
}
}  // namespace

double DynamicDxfFields::f64(std::string_view marker, std::int32_t code) const {
    const std::string* v = last_value(pairs(marker), code);
    return v ? parse_double_or_zero(*v) : 0.0;
}

std::int32_t DynamicDxfFields::i32(std::string_view marker, std::int32_t code) const {
    const std::string* v = last_value(pairs(marker), code);
    return v ? parse_integer_or_zero<std::int32_t>(*v) : 0;
}

std::string DynamicDxfFields::text(std::string_view marker, std::int32_t code) const {
    const std::string* v = last_value(pairs(marker), code);
    if (!v) return {};
    return is_text_code(code) ? *v : std::string(trim_white_space(*v));
}

Handle DynamicDxfFields::handle(std::string_view marker, std::int32_t code) const {
    const std::string* v = last_value(pairs(marker), code);
    return v ? parse_dxf_handle(*v) : Handle{};
}

Vector3 DynamicDxfFields::point(std::string_view marker, std::int32_t code) const {
    return {f64(marker, code), f64(marker, code + 10), f64(marker, code + 20)};
}

Vector3 DynamicDxfFields::vector_140(std::string_view marker) const {
    return {f64(marker, 140), has(marker, 141) ? f64(marker, 141) : f64(marker, 150),
            has(marker, 142) ? f64(marker, 142) : f64(marker, 160)};
}

std::vector<BlockPropertiesTableField> DynamicDxfFields::properties_table_fields() const {
    std::vector<BlockPropertiesTableField> out;
    for (const auto& [code, raw] : pairs("AcDbBlockPropertiesTable")) {
        if (code >= 1000 && code <= 1071) continue;
        const std::string_view v = trim_white_space(raw);
        BlockPropertiesTableValue value;
        switch (static_cast<GroupCodeValueType::Value>(GroupCodeValueType::from_raw_code(code))) {
            case GroupCodeValueType::Bool:
                value = parse_integer_or_zero<std::int32_t>(v) != 0;
                break;
            case GroupCodeValueType::Byte:
            case GroupCodeValueType::Int16:
            case GroupCodeValueType::Int32:
            case GroupCodeValueType::Int64:
                value = parse_integer_or_zero<std::int64_t>(v);
                break;
            case GroupCodeValueType::Double:
                value = parse_double_or_zero(v);
                break;
            case GroupCodeValueType::Binary: {
                std::vector<std::uint8_t> bytes;
                append_hex_bytes(bytes, v);
                value = std::move(bytes);
                break;
            }
            case GroupCodeValueType::Handle:
                value = parse_dxf_handle(v);
                break;
            default:
                value = raw;
                break;
        }
        out.push_back({std::move(value), code});
    }
    return out;
}

// ---- numbers ----

std::vector<std::int32_t> dynamic_i32_list(const std::vector<std::string_view>& values) {
    std::vector<std::int32_t> out;
    for (std::string_view v : values)
        if (auto n = parse_decimal_integer<std::int32_t>(v)) out.push_back(*n);
    return out;
}

std::vector<double> dynamic_f64_list(const std::vector<std::string_view>& values) {
    std::vector<double> out;
    for (std::string_view v : values)
        if (auto n = parse_decimal_double(v)) out.push_back(*n);
    return out;
}

// ---- shared parts ----

BlockEvalExpression dynamic_dxf_eval(const DynamicDxfFields& f) {
    constexpr std::string_view m = "AcDbEvalExpr";
    BlockEvalExpression e;
    e.first_long = -1;
    e.value_code = -9999;
    const std::vector<std::string_view> types = f.values(m, 70);
    if (auto code = types.empty() ? std::nullopt : parse_decimal_integer<std::int16_t>(types.front())) {
        e.value_code = *code;
        switch (*code) {
            case 70:
                e.value = dynamic_integer_at<std::int16_t>(types, 1);
                break;
            case 90:
                e.value = f.i32(m, 90);
                break;
            case 91:
                e.value = f.handle(m, 91);
                break;
            case 10:
            case 11:
                e.value = Vector2{f.f64(m, *code), f.f64(m, *code + 10)};
                break;
            case 1:
                e.value = f.text(m, 1);
                break;
            case 40:
                e.value = f.has(m, 140) ? f.f64(m, 140) : f.f64(m, 40);
                break;
            default:
                break;
        }
    }
    e.second_long = f.i32(m, 98);
    e.third_long = f.i32(m, 99);
    const std::vector<std::string_view> ids = f.values(m, 90);
    e.id = ids.empty() ? 0 : parse_integer_or_zero<std::int32_t>(ids.front());
    return e;
}

BlockElement dynamic_dxf_element(const DynamicDxfFields& f) { return read_walked<BlockElement>(f); }

BlockParameterProperty dynamic_dxf_connections(const DynamicDxfFields& f, std::string_view marker,
                                               std::int32_t id_code, std::int32_t name_code) {
    const std::vector<std::string_view> ids = f.values(marker, id_code);
    const std::vector<std::string_view> names = f.values(marker, name_code);
    BlockParameterProperty p;
    for (std::size_t i = 0, n = std::max(ids.size(), names.size()); i < n; ++i)
        p.connections.push_back({dynamic_integer_at<std::int32_t>(ids, i),
                                 i < names.size() ? std::string(names[i]) : std::string()});
    return p;
}


BlockOnePointParameter dynamic_dxf_one_point(const DynamicDxfFields& f) {
    return read_walked<BlockOnePointParameter>(f);
}

BlockTwoPointParameter dynamic_dxf_two_point(const DynamicDxfFields& f) {
    return read_walked<BlockTwoPointParameter>(f);
}

BlockParameterValueSet dynamic_dxf_value_set(const DynamicDxfFields& f, std::string_view marker,
                                             std::int32_t a, std::int32_t b, std::int32_t c) {
    BlockParameterValueSet v;
    DynamicGroupReader io{f, marker};
    dynamic_block_groups::value_set(io, v, a, b, 0, c);
    return v;
}

BlockConstraintParameter dynamic_dxf_constraint(const DynamicDxfFields& f) {
    return read_walked<BlockConstraintParameter>(f);
}

BlockLinearConstraintParameter dynamic_dxf_linear_constraint(const DynamicDxfFields& f,
                                                             std::string_view marker) {
    BlockLinearConstraintParameter p;
    p.constraint = dynamic_dxf_constraint(f);
    DynamicGroupReader io{f, marker};
    dynamic_block_groups::constraint_values(io, p);
    return p;
}

BlockGrip dynamic_dxf_grip(const DynamicDxfFields& f) { return read_walked<BlockGrip>(f); }

BlockAction dynamic_dxf_action(const DynamicDxfFields& f) { return read_walked<BlockAction>(f); }

BlockActionWithBasePoint dynamic_dxf_action_with_base(const DynamicDxfFields& f) {
    return read_walked<BlockActionWithBasePoint>(f);
}

}  // namespace plotwerk::io::dxf::reader
