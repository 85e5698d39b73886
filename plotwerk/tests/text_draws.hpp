#pragma once
// Texts drawn from an alphabet by a generator of fixed seed, for the tests
// that hold a check to its reference on many inputs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plotwerk_test {

class TextDraws {
public:
    explicit TextDraws(std::uint64_t seed) noexcept : state_(seed) {}

    std::uint64_t next() noexcept {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ >> 33;
    }
    // Fewer than `sizes` characters, seven in eight of them from the first
    // `common` letters of the alphabet and the rest from all of it.
    std::string text(std::string_view alphabet, std::size_t common, std::size_t sizes) {
        std::string t(next() % sizes, ' ');
        for (char& c : t) c = alphabet[next() % (next() % 8 == 0 ? alphabet.size() : common)];
        return t;
    }

private:
    std::uint64_t state_;
};

}  // namespace plotwerk_test
