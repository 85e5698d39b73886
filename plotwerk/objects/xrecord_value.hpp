#pragma once
// The alternatives of an xrecord entry's value: a drawing holds many
// thousands of entries, so each alternative takes eight bytes at four-byte
// alignment (a value takes 12 bytes, an entry with its group code 16) and
// what is larger lives outside it.

#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <type_traits>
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
    XRecordText() noexcept { set_word(kEmpty); }
    XRecordText(std::string_view s);
    XRecordText(const std::string& s) : XRecordText(std::string_view(s)) {}
    XRecordText(const char* s) : XRecordText(std::string_view(s)) {}
    XRecordText(const XRecordText& o) noexcept;
    XRecordText(XRecordText&& o) noexcept { set_word(o.take()); }
    XRecordText& operator=(const XRecordText& o) noexcept {
        XRecordText(o).swap(*this);
        return *this;
    }
    XRecordText& operator=(XRecordText&& o) noexcept {
        XRecordText(std::move(o)).swap(*this);
        return *this;
    }
    ~XRecordText() { release(); }
    void swap(XRecordText& o) noexcept {
        const std::uintptr_t w = word();
        set_word(o.word());
        o.set_word(w);
    }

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
    // The low bit of the word marks a text in place; its length is in the
    // rest of the low byte and its bytes in the word's other bytes.
    static constexpr std::uintptr_t kEmpty = 1;
    static constexpr std::size_t kInPlace = sizeof(std::uintptr_t) - 1;
    std::uintptr_t word() const noexcept {
        std::uintptr_t w;
        std::memcpy(&w, bytes_, sizeof w);
        return w;
    }
    void set_word(std::uintptr_t w) noexcept { std::memcpy(bytes_, &w, sizeof w); }
    std::uintptr_t take() noexcept {
        const std::uintptr_t w = word();
        set_word(kEmpty);
        return w;
    }
    bool in_place() const noexcept { return (word() & 1) != 0; }
    const Block* block() const noexcept { return reinterpret_cast<const Block*>(word()); }
    void release() noexcept;
    alignas(4) unsigned char bytes_[sizeof(std::uintptr_t)];
};

// A value too large for an entry, held by one pointer and copied with it
// (points and binary chunks are few next to texts and numbers).
template <typename T>
class XRecordBox {
public:
    XRecordBox() noexcept { set(nullptr); }
    XRecordBox(T v) { set(new T(std::move(v))); }
    XRecordBox(const XRecordBox& o) { set(o.ptr() ? new T(*o.ptr()) : nullptr); }
    XRecordBox(XRecordBox&& o) noexcept {
        set(o.ptr());
        o.set(nullptr);
    }
    XRecordBox& operator=(const XRecordBox& o) {
        if (this != &o) *this = XRecordBox(o);
        return *this;
    }
    XRecordBox& operator=(XRecordBox&& o) noexcept {
        if (this != &o) {
            delete ptr();
            set(o.ptr());
            o.set(nullptr);
        }
        return *this;
    }
    ~XRecordBox() { delete ptr(); }

    // An empty box (default-made or moved from) holds T{}.
    const T& get() const noexcept { return ptr() ? *ptr() : empty(); }
    const T& operator*() const noexcept { return get(); }
    const T* operator->() const noexcept { return &get(); }
    friend bool operator==(const XRecordBox& a, const XRecordBox& b) { return a.get() == b.get(); }

private:
    static const T& empty() noexcept {
        static const T e{};
        return e;
    }
    T* ptr() const noexcept {
        T* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    void set(T* p) noexcept { std::memcpy(bytes_, &p, sizeof p); }
    alignas(4) unsigned char bytes_[sizeof(T*)];
};

// A number or handle of eight bytes at four-byte alignment, read and set
// by value.
template <typename T>
class XRecordPacked {
    static_assert(sizeof(T) == 8 && std::is_trivially_copyable_v<T>);

public:
    XRecordPacked() noexcept : XRecordPacked(T{}) {}
    // From what becomes a T implicitly and without narrowing, so that a
    // value made from a number picks the alternative it did as a plain T.
    template <typename U>
        requires(std::is_convertible_v<U, T> && requires(U&& u) { T{std::forward<U>(u)}; })
    XRecordPacked(U&& u) noexcept {
        const T v{std::forward<U>(u)};
        std::memcpy(bytes_, &v, sizeof v);
    }
    T get() const noexcept { return std::bit_cast<T>(bytes_); }
    operator T() const noexcept { return get(); }
    // Compared as T: a NaN equals nothing, -0.0 equals 0.0.
    friend bool operator==(const XRecordPacked& a, const XRecordPacked& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const XRecordPacked& a, const T& b) noexcept { return a.get() == b; }

private:
    alignas(4) unsigned char bytes_[8];
};

}  // namespace plotwerk
