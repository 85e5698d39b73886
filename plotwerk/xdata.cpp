#include "plotwerk/xdata.hpp"

namespace plotwerk {

std::int32_t XDataValue::group_code() const noexcept {
    static constexpr std::int32_t codes[] = {1000, 1002, 1003, 1004, 1005, 1010, 1011,
                                             1012, 1013, 1040, 1041, 1042, 1070, 1071};
    return codes[static_cast<std::size_t>(kind_)];
}

std::optional<Handle> XDataValue::as_handle() const noexcept {
    if (auto* h = std::get_if<Handle>(&v_)) return *h;
    return std::nullopt;
}
std::optional<Vector3> XDataValue::as_point() const noexcept {
    if (auto* p = std::get_if<Vector3>(&v_)) return *p;
    return std::nullopt;
}
std::optional<double> XDataValue::as_real() const noexcept {
    if (auto* p = std::get_if<double>(&v_)) return *p;
    return std::nullopt;
}
std::optional<std::int32_t> XDataValue::as_integer() const noexcept {
    if (auto* p = std::get_if<std::int32_t>(&v_)) return *p;
    return std::nullopt;
}

const ExtendedDataRecord* ExtendedData::get_record(std::string_view application) const noexcept {
    for (const auto& r : records_)
        if (r.application_name == application) return &r;
    return nullptr;
}

ExtendedDataRecord* ExtendedData::get_record_mut(std::string_view application) noexcept {
    for (auto& r : records_)
        if (r.application_name == application) return &r;
    return nullptr;
}

std::optional<ExtendedDataRecord> ExtendedData::remove_record(std::string_view application) {
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->application_name == application) {
            ExtendedDataRecord r = std::move(*it);
            records_.erase(it);
            return r;
        }
    }
    return std::nullopt;
}

namespace {

void merge_group(std::vector<XDataValue>& base, const std::vector<XDataValue>& group) {
    std::size_t i = 0;
    while (i < base.size() && !(base[i] == group.front())) ++i;
    if (i == base.size()) {
        base.insert(base.end(), group.begin(), group.end());
        return;
    }
    std::size_t depth = 1;
    for (std::size_t j = i + 1; j < base.size(); ++j) {
        if (base[j].is_control("{")) {
            ++depth;
        } else if (base[j].is_control("}")) {
            if (--depth == 0) {
                auto first = base.begin() + static_cast<std::ptrdiff_t>(i);
                auto last = base.begin() + static_cast<std::ptrdiff_t>(j) + 1;
                first = base.erase(first, last);
                base.insert(first, group.begin(), group.end());
                return;
            }
        }
    }
    base.insert(base.end(), group.begin(), group.end());
}

void merge_values(std::vector<XDataValue>& base, const std::vector<XDataValue>& values) {
    std::size_t p = 0;
    for (const auto& v : values) {
        std::size_t k = p;
        while (k < base.size() && base[k].kind() != v.kind()) ++k;
        if (k < base.size()) {
            base[k] = v;
            p = k + 1;
        } else {
            base.push_back(v);
            p = base.size();
        }
    }
}

}  // namespace

void ExtendedData::merge_modeled_record(const ExtendedDataRecord& record) {
    ExtendedDataRecord base =
        remove_record(record.application_name).value_or(ExtendedDataRecord(record.application_name));
    const auto& v = record.values;
    if (v.size() >= 2 && v.front().is_control("{")) {
        merge_group(base.values, v);
    } else if (!v.empty()) {
        merge_values(base.values, v);
    }
    records_.push_back(std::move(base));
}

}  // namespace plotwerk
