#pragma once
// What the passes above the container keep on a file for the rest of the
// run. Each entry is reached through a key that the pass making the value
// declares, and the key carries the value's type: getting and keeping
// through it need no cast, and a value of another type does not compile.
// The store holds the values type-erased and knows none of their types.
//
// A key's identity is its address: declare each key once, at namespace
// scope (`inline constexpr` in a header, `constexpr` in the one source file
// that uses it), and pass it by reference.

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

#include <absl/container/flat_hash_map.h>

namespace rvt {

// A result kept for the rest of the run: one immutable value of type T, or,
// with a `Slot` type, one per slot (a stream's name, a release). Entries
// are replaced, never removed.
template <typename T, typename Slot = void>
class MemoKey {
public:
    using Value = T;
    constexpr MemoKey() noexcept = default;
    MemoKey(const MemoKey&) = delete;
    MemoKey& operator=(const MemoKey&) = delete;
};

// A note of the export run: a value of type T made on first use, changed in
// place, and dropped when the file's export notes are reset.
template <typename T>
class NoteKey {
public:
    using Value = T;
    constexpr NoteKey() noexcept = default;
    NoteKey(const NoteKey&) = delete;
    NoteKey& operator=(const NoteKey&) = delete;
};

class MemoStore {
public:
    // The value kept under `key`, or null.
    template <typename T>
    std::shared_ptr<const T> get(const MemoKey<T>& key) const {
        const auto it = kept_.find(&key);
        return it == kept_.end() ? nullptr : std::static_pointer_cast<const T>(it->second);
    }
    template <typename T>
    void keep(const MemoKey<T>& key, std::type_identity_t<std::shared_ptr<const T>> value) {
        kept_.insert_or_assign(&key, std::shared_ptr<const void>(std::move(value)));
    }

    // The value kept under `key` for `slot` (anything the slot type orders
    // against), or null.
    template <typename T, typename Slot, typename Ask>
        requires(!std::is_void_v<Slot>)
    std::shared_ptr<const T> get(const MemoKey<T, Slot>& key, const Ask& slot) const {
        const auto it = slotted_.find(&key);
        if (it == slotted_.end()) return nullptr;
        const auto& slots = *static_cast<const Slots<T, Slot>*>(it->second.get());
        const auto at = slots.find(slot);
        return at == slots.end() ? nullptr : at->second;
    }
    template <typename T, typename Slot>
        requires(!std::is_void_v<Slot>)
    void keep(const MemoKey<T, Slot>& key, std::type_identity_t<Slot> slot,
              std::type_identity_t<std::shared_ptr<const T>> value) {
        auto& held = slotted_[&key];
        if (!held) held = std::make_shared<Slots<T, Slot>>();
        static_cast<Slots<T, Slot>*>(held.get())->insert_or_assign(std::move(slot), std::move(value));
    }

    // The note under `key`, made empty on first use.
    template <typename T>
    T& note(const NoteKey<T>& key) {
        auto& held = notes_[&key];
        if (!held) held = std::make_shared<T>();
        return *static_cast<T*>(held.get());
    }
    // The note under `key`, or null while none was made.
    template <typename T>
    const T* noted(const NoteKey<T>& key) const {
        const auto it = notes_.find(&key);
        return it == notes_.end() ? nullptr : static_cast<const T*>(it->second.get());
    }
    template <typename T>
    T* noted(const NoteKey<T>& key) {
        const auto it = notes_.find(&key);
        return it == notes_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    void drop_notes() noexcept { notes_.clear(); }

private:
    template <typename T, typename Slot>
    using Slots = std::map<Slot, std::shared_ptr<const T>, std::less<>>;

    absl::flat_hash_map<const void*, std::shared_ptr<const void>> kept_;
    absl::flat_hash_map<const void*, std::shared_ptr<void>> slotted_;
    absl::flat_hash_map<const void*, std::shared_ptr<void>> notes_;
};

}  // namespace rvt
