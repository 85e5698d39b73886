#pragma once
// The rule by which copies of one value found in several places agree: a
// key keeps its value while every copy equals the first; a copy that differs
// leaves the key without a value for good.

#include <map>
#include <optional>
#include <utility>

namespace rvt::research::copy_agreement {

template <typename K, typename T>
void merge(std::map<K, std::optional<T>>& findings, const K& key, T value) {
    const auto [it, fresh] = findings.try_emplace(key, std::move(value));
    if (!fresh && it->second && !(*it->second == value)) it->second.reset();
}

// The keys whose copies agreed, with their values.
template <typename K, typename T>
std::map<K, T> settled(std::map<K, std::optional<T>> findings) {
    std::map<K, T> out;
    for (auto& [k, v] : findings)
        if (v) out.emplace(k, std::move(*v));
    return out;
}

}  // namespace rvt::research::copy_agreement
