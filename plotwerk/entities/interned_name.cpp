#include "plotwerk/entities/interned_name.hpp"

#include <deque>
#include <mutex>

#include <absl/container/flat_hash_map.h>

namespace plotwerk {

namespace {

// The pool never shrinks: names live as long as the process.
struct Pool {
    std::mutex mutex;
    std::deque<std::string> texts;  // stable addresses
    absl::flat_hash_map<std::string_view, const std::string*> index;

    const std::string* intern(std::string_view text) {
        std::lock_guard lock(mutex);
        if (auto it = index.find(text); it != index.end()) return it->second;
        const std::string& stored = texts.emplace_back(text);
        index.emplace(std::string_view(stored), &stored);
        return &stored;
    }
};

Pool& pool() {
    static Pool* p = new Pool();  // intentionally leaked: used during static teardown
    return *p;
}

const std::string* empty_text() {
    static const std::string* e = pool().intern("");
    return e;
}

// Layer "0" is what every new entity starts on: skip the pool's lock.
const std::string* layer_zero_text() {
    static const std::string* z = pool().intern("0");
    return z;
}

// Nor for "Standard", the text style every new text and attribute starts
// with.
const std::string* standard_text() {
    static const std::string* s = pool().intern("Standard");
    return s;
}

const std::string* interned(std::string_view text) {
    if (text.empty()) return empty_text();
    if (text == "0") return layer_zero_text();
    if (text == "Standard") return standard_text();
    return pool().intern(text);
}

}  // namespace

InternedName::InternedName() noexcept : p_(empty_text()) {}
InternedName::InternedName(std::string_view text) : p_(interned(text)) {}

}  // namespace plotwerk
