#pragma once
// Table<T>: an insertion-ordered map from a case-blind name key to a symbol
// table record, plus the handle of the table's control object. Records keep
// their names unchanged; keys are the upper-cased names. A record is found
// by its handle through an index (table_handle_index.hpp) once the table is
// large enough for one to pay.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "plotwerk/error.hpp"
#include "plotwerk/table_handle_index.hpp"
#include "plotwerk/table_key.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk {

// T must have `std::string name` and `Handle handle`.
template <typename T>
class Table {
public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    // Inserts under the record's key; a taken key leaves the table unchanged
    // and gives the error "Entry '{}' already exists in table".
    DxfResult<void> add(T record) {
        std::string key = table_key(record.name);
        if (index_.contains(key))
            return std::unexpected(DxfError::custom(fmt::format("Entry '{}' already exists in table", record.name)));
        insert_back(std::move(key), std::move(record));
        return {};
    }

    // Inserts, or replaces the record under the same key in place; gives
    // the record's position.
    std::size_t add_or_replace(T record) {
        std::string key = table_key(record.name);
        if (auto it = index_.find(key); it != index_.end()) {
            records_[it->second] = std::move(record);
            by_handle_.lent(it->second);
            return it->second;
        }
        insert_back(std::move(key), std::move(record));
        return records_.size() - 1;
    }

    // Inserts under the record's key or, when it is taken, under a derived
    // key: key, NUL, the handle in hexadecimal (or the record count when the
    // handle is 0), then key, NUL, decimal handle, "-", 1, 2 ... Never fails;
    // gives the record's position.
    std::size_t add_allow_duplicate(T record) {
        std::string key = table_key(record.name);
        if (index_.contains(key)) {
            std::string base = key;
            base.push_back('\0');
            std::string candidate =
                base + (record.handle.value != 0 ? fmt::format("{:X}", record.handle.value) : std::to_string(size()));
            for (std::uint64_t n = 1; index_.contains(candidate); ++n)
                candidate = base + fmt::format("{}-{}", record.handle.value, n);
            key = std::move(candidate);
        }
        insert_back(std::move(key), std::move(record));
        return records_.size() - 1;
    }

    const T* get(std::string_view name) const {
        auto it = index_.find(table_key(name));
        return it == index_.end() ? nullptr : &records_[it->second];
    }
    T* get_mut(std::string_view name) {
        auto it = index_.find(table_key(name));
        if (it == index_.end()) return nullptr;
        by_handle_.lent(it->second);
        return &records_[it->second];
    }
    // The first record with a handle; none for the null handle, which
    // names no record.
    const T* with_handle(Handle h) const {
        if (h.is_null()) return nullptr;
        if (records_.size() <= kScanAtMost) {
            for (const T& r : records_)
                if (r.handle == h) return &r;
            return nullptr;
        }
        const std::size_t* pos =
            by_handle_.find(h, records_.size(), [this](std::size_t i) { return records_[i].handle; });
        return pos ? &records_[*pos] : nullptr;
    }
    T* with_handle(Handle h) {
        const T* found = std::as_const(*this).with_handle(h);
        if (!found) return nullptr;
        by_handle_.lent(static_cast<std::size_t>(found - records_.data()));
        return const_cast<T*>(found);
    }
    // Lookup by an exact key (plain or derived).
    const T* get_by_key(std::string_view key) const {
        auto it = index_.find(std::string(key));
        return it == index_.end() ? nullptr : &records_[it->second];
    }
    bool contains_key(std::string_view key) const { return index_.contains(std::string(key)); }

    std::optional<T> remove(std::string_view name) { return remove_by_key(table_key(name)); }
    std::optional<T> remove_by_key(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        std::size_t pos = it->second;
        T out = std::move(records_[pos]);
        index_.erase(it);
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(pos));
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(pos));
        by_handle_.changed_all();
        for (std::size_t i = pos; i < keys_.size(); ++i) index_[keys_[i]] = i;
        return out;
    }

    // Whether a record's key no longer matches its name.
    bool has_stale_keys() const {
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (!is_current_table_key(keys_[i], records_[i].name)) return true;
        return false;
    }

    // Re-keys every record whose key is stale, from the front, keeping each
    // record at its position. The new key is the plain key of the name or,
    // when another record holds that, the plain key, NUL and the handle in
    // hexadecimal, then that and "-1", "-2" ... Returns (old key, name) of
    // each re-keyed record in order.
    std::vector<std::pair<std::string, std::string>> resync_stale_keys() {
        std::vector<std::pair<std::string, std::string>> renamed;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (is_current_table_key(keys_[i], records_[i].name)) continue;
            std::string old_key = std::move(keys_[i]);
            index_.erase(old_key);
            std::string key = table_key(records_[i].name);
            if (index_.contains(key)) {
                std::string base = key;
                base.push_back('\0');
                base += fmt::format("{:X}", records_[i].handle.value);
                key = base;
                for (std::uint64_t n = 1; index_.contains(key); ++n) key = fmt::format("{}-{}", base, n);
            }
            index_.emplace(key, i);
            keys_[i] = std::move(key);
            renamed.emplace_back(std::move(old_key), records_[i].name);
        }
        return renamed;
    }

    // Re-keys the record at a position in place (keeps the order); false
    // when the key is held by another record.
    bool rekey_at(std::size_t pos, std::string new_key) {
        if (pos >= keys_.size()) return false;
        if (auto it = index_.find(new_key); it != index_.end()) return it->second == pos;
        index_.erase(keys_[pos]);
        index_.emplace(new_key, pos);
        keys_[pos] = std::move(new_key);
        return true;
    }

    // Puts the records, each with its key, in a new order: `order` names
    // every position once, in the order the records are to take. Anything
    // else leaves the table as it is.
    void reorder(std::span<const std::size_t> order) {
        if (order.size() != records_.size()) return;
        std::vector<bool> named(records_.size(), false);
        for (const std::size_t pos : order) {
            if (pos >= named.size() || named[pos]) return;
            named[pos] = true;
        }
        std::vector<T> records;
        std::vector<std::string> keys;
        records.reserve(order.size());
        keys.reserve(order.size());
        for (const std::size_t pos : order) {
            records.push_back(std::move(records_[pos]));
            keys.push_back(std::move(keys_[pos]));
        }
        records_ = std::move(records);
        keys_ = std::move(keys);
        by_handle_.changed_all();
        for (std::size_t i = 0; i < keys_.size(); ++i) index_[keys_[i]] = i;
    }

    // A walk for change may change any record's handle.
    iterator begin() {
        by_handle_.changed_all();
        return records_.begin();
    }
    iterator end() {
        by_handle_.changed_all();
        return records_.end();
    }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    std::size_t size() const noexcept { return records_.size(); }
    bool empty() const noexcept { return records_.empty(); }
    const T& at(std::size_t pos) const { return records_.at(pos); }
    T& at(std::size_t pos) {
        T& r = records_.at(pos);
        by_handle_.lent(pos);
        return r;
    }
    const std::vector<std::string>& keys() const noexcept { return keys_; }

    Handle handle() const noexcept { return handle_; }
    void set_handle(Handle h) noexcept { handle_ = h; }

private:
    void insert_back(std::string key, T record) {
        index_.emplace(key, records_.size());
        keys_.push_back(std::move(key));
        records_.push_back(std::move(record));
        by_handle_.appended(records_.size() - 1, records_.back().handle);
    }

    // Up to this many records a walk finds a handle as fast as a lookup.
    static constexpr std::size_t kScanAtMost = 16;

    std::vector<T> records_;
    std::vector<std::string> keys_;
    absl::flat_hash_map<std::string, std::size_t> index_;
    TableHandleIndex by_handle_;
    Handle handle_{};
};

}  // namespace plotwerk
