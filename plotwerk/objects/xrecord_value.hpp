#pragma once
// The parts of an xrecord entry's value that do not fit in a word: a
// drawing holds many thousands of entries, so each value takes 16 bytes and
// what is larger lives outside it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace plotwerk {

// The marker texts of a visual style's round-trip record: the property
// ("RTVSPost2010Prop28", with "ColorIndex" or "ColorRGB" after it for a
// colour), its operation ("RTVSPost2010PropOp28") and the legacy operation
// list ("RTVSPropertyOp0"). Every style of a drawing repeats the same ones.
inline constexpr std::string_view kRoundTripProperty = "RTVSPost2010Prop";
inline constexpr std::string_view kRoundTripPropertyOperation = "RTVSPost2010PropOp";
inline constexpr std::string_view kRoundTripOperation = "RTVSPropertyOp";
inline constexpr std::size_t kRoundTripFirstProperty = 28;  // before it, the style's own properties
inline constexpr std::size_t kRoundTripProperties = 58;     // core and extended properties
inline constexpr std::size_t kRoundTripOperations = 63;     // legacy operation pairs

// An immutable text in one word: up to seven bytes in place, a longer one
// in a block its copies share (a copied entry or drawing holds no second
// copy), and the round-trip marker texts in one block each for the whole
// program.
class XRecordText {
public:
    XRecordText() noexcept = default;
    XRecordText(std::string_view s);
    XRecordText(const std::string& s) : XRecordText(std::string_view(s)) {}
    XRecordText(const char* s) : XRecordText(std::string_view(s)) {}
    XRecordText(const XRecordText& o) noexcept;
    XRecordText(XRecordText&& o) noexcept : word_(std::exchange(o.word_, kEmpty)) {}
    XRecordText& operator=(const XRecordText& o) noexcept {
        XRecordText(o).swap(*this);
        return *this;
    }
    XRecordText& operator=(XRecordText&& o) noexcept {
        XRecordText(std::move(o)).swap(*this);
        return *this;
    }
    ~XRecordText() { release(); }
    void swap(XRecordText& o) noexcept { std::swap(word_, o.word_); }

    std::string_view view() const noexcept;
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return view().empty(); }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }

    friend bool operator==(const XRecordText& a, const XRecordText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const XRecordText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const XRecordText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const XRecordText& a, const char* b) noexcept { return a.view() == b; }

private:
    struct Block;
    // The low bit marks a text in place; its length is in the rest of the
    // low byte and its bytes in the word's other bytes.
    static constexpr std::uintptr_t kEmpty = 1;
    static constexpr std::size_t kInPlace = sizeof(std::uintptr_t) - 1;
    bool in_place() const noexcept { return (word_ & 1) != 0; }
    const Block* block() const noexcept { return reinterpret_cast<const Block*>(word_); }
    void release() noexcept;
    std::uintptr_t word_ = kEmpty;
};

// A value too large for an entry, held by one pointer and copied with it
// (points and binary chunks are few next to texts and numbers).
template <typename T>
class XRecordBox {
public:
    XRecordBox() = default;
    XRecordBox(T v) : p_(std::make_unique<T>(std::move(v))) {}
    XRecordBox(const XRecordBox& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    XRecordBox(XRecordBox&&) noexcept = default;
    XRecordBox& operator=(const XRecordBox& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    XRecordBox& operator=(XRecordBox&&) noexcept = default;

    // An empty box (default-made or moved from) holds T{}.
    const T& get() const noexcept { return p_ ? *p_ : empty(); }
    const T& operator*() const noexcept { return get(); }
    const T* operator->() const noexcept { return &get(); }
    friend bool operator==(const XRecordBox& a, const XRecordBox& b) { return a.get() == b.get(); }

private:
    static const T& empty() noexcept {
        static const T e{};
        return e;
    }
    std::unique_ptr<T> p_;
};

}  // namespace plotwerk
