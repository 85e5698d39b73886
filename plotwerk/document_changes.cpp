/*
 * Keeps, per thread, a table from document serial to recorder, and passes on the states entities
 * had before an edit. Edits go through record_entity_before or fetch the active recorder
 * themselves, and both paths end in the table look-up. The table needs no lock because it is
 * thread-local, whereas a recorder can be shared between threads and guards its list and map with
 * one mutex.
 */
#include "plotwerk/document_changes.hpp"

#include <atomic>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/document.hpp"

namespace plotwerk {

namespace {

using Registry = absl::flat_hash_map<std::uint64_t, std::shared_ptr<EntityChangeRecorder>>;

Registry& registry() {
    thread_local Registry r;
    return r;
}

std::uint64_t identity(const CadDocument& doc) { return doc.serial.value(); }

}  // namespace

std::uint64_t DocumentSerial::fresh() noexcept {
    // Relaxed order is enough, since only the uniqueness of the number matters; numbering starts
    // at 1.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void EntityChangeRecorder::record(Handle handle, SharedEntity before) {
    std::lock_guard lock(mutex_);
    // Tested before both inserts, so order_ and before_ hold the same handles, without duplicates.
    if (before_.contains(handle)) return;
    order_.push_back(handle);
    before_.emplace(handle, std::move(before));
}

std::vector<Handle> EntityChangeRecorder::handles() const {
    std::lock_guard lock(mutex_);
    return order_;
}

std::optional<SharedEntity> EntityChangeRecorder::before_state(Handle handle) const {
    std::lock_guard lock(mutex_);
    auto it = before_.find(handle);
    if (it == before_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<EntityChangeRecorder> active_entity_change_recorder(const CadDocument& doc) {
    const Registry& r = registry();
    if (r.empty()) return nullptr;
    auto it = r.find(identity(doc));
    // Returned as an owning copy, so the recorder outlives an unregistration during its use.
    return it == r.end() ? nullptr : it->second;
}

void record_entity_before(const CadDocument& doc, Handle handle, SharedEntity before) {
    if (auto recorder = active_entity_change_recorder(doc)) recorder->record(handle, std::move(before));
}

void register_entity_change_recorder(const CadDocument& doc, std::shared_ptr<EntityChangeRecorder> recorder) {
    if (!recorder) {
        unregister_entity_change_recorder(doc);
        return;
    }
    registry().insert_or_assign(identity(doc), std::move(recorder));
}

void unregister_entity_change_recorder(const CadDocument& doc) { registry().erase(identity(doc)); }

}  // namespace plotwerk
