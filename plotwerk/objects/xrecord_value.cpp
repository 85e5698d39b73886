/*
 * Stores an immutable text in one pointer-sized word whose low bit tells two forms apart: set for
 * bytes held in the word itself, clear for the address of a block. Construction tries the word
 * first, then, for texts with the marker prefix, a table built on first use, and last a heap
 * block. Copies share a heap block by counting references, and the last release frees it. Table
 * blocks keep a count of 0, which copying and releasing leave alone.
 */
#include "plotwerk/objects/xrecord_value.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fmt/format.h>

namespace plotwerk {

// A text's bytes follow its block. The program's shared texts count no
// references (0); a block of one's own starts at 1.
struct XRecordText::Block {
    mutable std::atomic<std::uint32_t> refs;
    std::size_t size;
    const char* data() const noexcept { return reinterpret_cast<const char*>(this + 1); }
};

namespace {

// Where the bytes of a text in place start inside the word: the low byte
// holds the tag.
constexpr std::size_t kInPlaceStart = std::endian::native == std::endian::little ? 1 : 0;

// The round-trip marker texts, each in one block of one buffer, sorted for
// the search.
template <typename Header>
class SharedTexts {
public:
    // Header is a parameter because Block is private to XRecordText; the constructor below may
    // name it, this class may not.
    SharedTexts() {
        std::vector<std::string> names;
        for (std::size_t i = kRoundTripFirstProperty; i < kRoundTripProperties; ++i) {
            names.push_back(fmt::format("{}{}", kRoundTripProperty, i));
            names.push_back(fmt::format("{}{}ColorIndex", kRoundTripProperty, i));
            names.push_back(fmt::format("{}{}ColorRGB", kRoundTripProperty, i));
            names.push_back(fmt::format("{}{}", kRoundTripPropertyOperation, i));
        }
        for (std::size_t l = 0; l < kRoundTripOperations; ++l) names.push_back(fmt::format("{}{}", kRoundTripOperation, l));
        // Blocks are laid out in this order, which find's binary search relies on:
        // "RTVSPropertyOp10" comes before "RTVSPropertyOp2".
        std::sort(names.begin(), names.end());
        std::size_t bytes = 0;
        for (const std::string& n : names) bytes += slot(n.size());
        storage_ = std::make_unique<std::byte[]>(bytes);
        std::size_t at = 0;
        for (const std::string& n : names) {
            auto* b = new (storage_.get() + at) Header{0, n.size()};
            std::memcpy(storage_.get() + at + sizeof(Header), n.data(), n.size());
            blocks_.push_back(b);
            at += slot(n.size());
        }
    }
    const Header* find(std::string_view s) const noexcept {
        auto it = std::lower_bound(blocks_.begin(), blocks_.end(), s,
                                   [](const Header* b, std::string_view k) { return text_of(b) < k; });
        // The search may stop at a neighbour: "RTVSPost2010Prop27" lands on "RTVSPost2010Prop28",
        // hence the equality test.
        return it != blocks_.end() && text_of(*it) == s ? *it : nullptr;
    }

private:
    static std::string_view text_of(const Header* b) noexcept {
        return {reinterpret_cast<const char*>(b + 1), b->size};
    }
    static std::size_t slot(std::size_t n) noexcept {
        const std::size_t a = alignof(Header);
        // Rounds up so the next header is aligned, which also keeps the tag bit of its address
        // clear. With a 16-byte header aligned to 8, 18 characters take 40 bytes.
        return (sizeof(Header) + n + a - 1) / a * a;
    }
    std::unique_ptr<std::byte[]> storage_;
    std::vector<const Header*> blocks_;
};

}  // namespace

XRecordText::XRecordText(std::string_view s) {
    if (s.size() <= kInPlace) {
        std::array<unsigned char, sizeof(std::uintptr_t)> bytes{};
        std::memcpy(bytes.data() + kInPlaceStart, s.data(), s.size());
        std::uintptr_t w;
        std::memcpy(&w, bytes.data(), bytes.size());
        // The tag byte is still zero here. "abc" sets it to 3 << 1 | 1 = 7, an empty text to 1,
        // the same word as kEmpty.
        set_word(w | static_cast<std::uintptr_t>(s.size() << 1 | 1));
        return;
    }
    if (s.starts_with("RTVS")) {
        // Never destroyed: texts in objects destroyed at exit may still
        // point into it.
        static const SharedTexts<Block>& shared = *new SharedTexts<Block>();
        if (const Block* b = shared.find(s)) {
            set_word(reinterpret_cast<std::uintptr_t>(b));
            return;
        }
    }
    void* memory = ::operator new(sizeof(Block) + s.size());
    auto* b = new (memory) Block{{1}, s.size()};
    std::memcpy(static_cast<std::byte*>(memory) + sizeof(Block), s.data(), s.size());
    set_word(reinterpret_cast<std::uintptr_t>(b));
}

XRecordText::XRecordText(const XRecordText& o) noexcept {
    set_word(o.word());
    // Relaxed order is enough, as the source's own reference keeps the block alive meanwhile.
    if (!in_place() && block()->refs.load(std::memory_order_relaxed) != 0)
        block()->refs.fetch_add(1, std::memory_order_relaxed);
}

void XRecordText::release() noexcept {
    if (in_place() || block()->refs.load(std::memory_order_relaxed) == 0) return;
    // fetch_sub returns the count before it, so 1 means the last reference. acq_rel makes other
    // threads' earlier use of the block happen before its deletion.
    if (block()->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const Block* b = block();
        b->~Block();
        ::operator delete(const_cast<Block*>(b));
    }
}

std::string_view XRecordText::view() const noexcept {
    // This view points into the object itself, so it ends when the text is destroyed, moved from
    // or assigned.
    if (in_place())
        return {reinterpret_cast<const char*>(bytes_) + kInPlaceStart, static_cast<std::size_t>((word() & 0xFF) >> 1)};
    return {block()->data(), block()->size};
}

}  // namespace plotwerk
