#include "support/byte_search.hpp"

#include <cstring>

namespace support::bytes {

namespace {

// How often a byte value turns up in the streams we search, roughly.
int commonness(unsigned char c) noexcept { return c == 0 ? 3 : c == 0xFF ? 2 : c <= 8 ? 1 : 0; }

}  // namespace

std::optional<std::size_t> find(std::span<const std::byte> haystack, std::span<const std::byte> needle,
                                std::size_t from) noexcept {
    if (from > haystack.size() || needle.size() > haystack.size() - from) return std::nullopt;
    if (needle.empty()) return from;
    const auto* base = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto* pattern = reinterpret_cast<const unsigned char*>(needle.data());
    std::size_t anchor = 0;
    for (std::size_t k = 1; k < needle.size() && commonness(pattern[anchor]) > 0; ++k)
        if (commonness(pattern[k]) < commonness(pattern[anchor])) anchor = k;
    const std::size_t last = haystack.size() - needle.size();
    const int key = pattern[anchor];
    std::size_t run = 1;
    while (run < needle.size() && pattern[run] == pattern[0]) ++run;
    if (run > 2 && commonness(static_cast<unsigned char>(key)) > 0) {
        // A needle that starts with a run of one byte value (all-ones
        // padding, zero fill) and holds no rarer byte: its bytes are common,
        // so rather than stopping at each one, a window of the run's length is checked from
        // its end, and the first byte that differs rules out every start up
        // to it. The rest of the needle begins with another byte, so a match
        // can only start where its run ends.
        const unsigned char value = pattern[0];
        const std::size_t rest = needle.size() - run;
        std::size_t start = from;
        while (start <= last) {
            std::size_t k = start + run;
            while (k > start && base[k - 1] == value) --k;
            if (k != start) {
                start = k;
                continue;
            }
            if (rest == 0) return start;
            std::size_t end = start + run;
            while (end - run <= last && base[end] == value) ++end;
            if (end - run > last) return std::nullopt;
            if (std::memcmp(base + end, pattern + run, rest) == 0) return end - run;
            start = end + 1;
        }
        return std::nullopt;
    }
    // The starts memchr gives come in increasing order, so the first match
    // seen is the first match.
    while (from <= last) {
        const void* hit = std::memchr(base + from + anchor, key, last - from + 1);
        if (hit == nullptr) return std::nullopt;
        const auto pos = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - base) - anchor;
        // The needle's two ends, compared in place, turn most false starts
        // away before a library compare is set up.
        if (base[pos] == pattern[0] && base[pos + needle.size() - 1] == pattern[needle.size() - 1] &&
            std::memcmp(base + pos, pattern, needle.size()) == 0) {
            return pos;
        }
        from = pos + 1;
    }
    return std::nullopt;
}

}  // namespace support::bytes
