#pragma once
// Handle-keyed containers. HandleHash mixes with a fixed seed (lookups are
// fast and reproducible); OrderedHandleMap keeps insertion order, so that
// walking it never depends on hashing.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "plotwerk/types/handle.hpp"

namespace plotwerk {

// The splitmix64 finaliser over the handle and a fixed seed.
struct HandleHash {
    std::size_t operator()(Handle h) const noexcept {
        std::uint64_t z = h.value + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(z ^ (z >> 31));
    }
};

template <typename V>
using HandleHashMap = absl::flat_hash_map<Handle, V, HandleHash>;
using HandleSet = absl::flat_hash_set<Handle, HandleHash>;

template <typename V>
class OrderedHandleMap {
public:
    using value_type = std::pair<Handle, V>;

    // Inserts or replaces (a replaced value keeps its position). The value
    // is moved or copied straight into its place.
    template <typename U = V>
    V& insert_or_assign(Handle key, U&& value) {
        // One lookup: the key is placed with the position its value takes.
        const auto [it, fresh] = index_.try_emplace(key, items_.size());
        if (!fresh) {
            items_[it->second].second = std::forward<U>(value);
            return items_[it->second].second;
        }
        try {
            items_.emplace_back(key, std::forward<U>(value));
        } catch (...) {
            index_.erase(key);
            throw;
        }
        return items_.back().second;
    }
    // Room for n entries in all, so that adding up to n moves none of them.
    void reserve(std::size_t n) {
        items_.reserve(n);
        index_.reserve(n);
    }
    const V* find(Handle key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    V* find_mut(Handle key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &items_[it->second].second;
    }
    bool contains(Handle key) const { return index_.contains(key); }
    // Removes and returns the value; the others keep their order. Costs a
    // pass over the entries behind it: to remove many, use erase_if.
    std::optional<V> erase(Handle key) {
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        std::size_t pos = it->second;
        V out = std::move(items_[pos].second);
        index_.erase(it);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (std::size_t i = pos; i < items_.size(); ++i) index_[items_[i].first] = i;
        return out;
    }
    // Removes, in one pass, every entry for which pick(handle, value) is
    // true; the others keep their order. Returns how many went.
    template <typename Pick>
    std::size_t erase_if(Pick&& pick) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (pick(std::as_const(items_[i].first), std::as_const(items_[i].second))) {
                index_.erase(items_[i].first);
                continue;
            }
            if (kept != i) {
                items_[kept] = std::move(items_[i]);
                index_[items_[kept].first] = kept;
            }
            ++kept;
        }
        const std::size_t removed = items_.size() - kept;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(kept), items_.end());
        return removed;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    friend bool operator==(const OrderedHandleMap& a, const OrderedHandleMap& b) { return a.items_ == b.items_; }

private:
    std::vector<value_type> items_;
    HandleHashMap<std::size_t> index_;
};

}  // namespace plotwerk
