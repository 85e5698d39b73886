#pragma once
// InternedName: a text kept once per process in a shared pool, so that the
// layer and line type names that millions of entities repeat cost one
// pointer each. Values are immutable; assigning a new text re-interns.

#include <string>
#include <string_view>

namespace plotwerk {

class InternedName {
public:
    InternedName() noexcept;  // the empty text
    InternedName(std::string_view text);  // NOLINT: implicit on purpose
    InternedName(const std::string& text) : InternedName(std::string_view(text)) {}  // NOLINT
    InternedName(const char* text) : InternedName(std::string_view(text)) {}  // NOLINT

    const std::string& str() const noexcept { return *p_; }
    operator std::string_view() const noexcept { return *p_; }  // NOLINT
    bool empty() const noexcept { return p_->empty(); }
    std::size_t size() const noexcept { return p_->size(); }

    // Interned texts are unique, so pointer equality is text equality.
    friend bool operator==(const InternedName& a, const InternedName& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const InternedName& a, std::string_view b) noexcept { return *a.p_ == b; }
    friend bool operator==(const InternedName& a, const char* b) noexcept { return *a.p_ == b; }
    friend bool operator==(const InternedName& a, const std::string& b) noexcept { return *a.p_ == b; }

private:
    const std::string* p_;
};

}  // namespace plotwerk
