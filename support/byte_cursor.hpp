#pragma once
// A bounds-checked little-endian reader over a byte span. Every read either
// succeeds completely or returns nothing and leaves the position unchanged,
// so a damaged file can never make a reader step outside its buffer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace support {

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::byte> data, std::size_t pos = 0) noexcept
        : data_(data), pos_(pos <= data.size() ? pos : data.size()) {}

    std::size_t position() const noexcept { return pos_; }
    std::size_t size() const noexcept { return data_.size(); }
    std::size_t remaining() const noexcept { return data_.size() - pos_; }
    bool at_end() const noexcept { return pos_ >= data_.size(); }
    std::span<const std::byte> data() const noexcept { return data_; }
    std::span<const std::byte> rest() const noexcept { return data_.subspan(pos_); }

    // Moves to an absolute position; false (and no move) past the end.
    bool seek(std::uint64_t pos) noexcept {
        if (pos > data_.size()) return false;
        pos_ = static_cast<std::size_t>(pos);
        return true;
    }
    bool skip(std::uint64_t n) noexcept {
        if (n > remaining()) return false;
        pos_ += static_cast<std::size_t>(n);
        return true;
    }

    std::optional<std::span<const std::byte>> bytes(std::uint64_t n) noexcept {
        if (n > remaining()) return std::nullopt;
        auto s = data_.subspan(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return s;
    }

    template <typename T>
        requires(std::is_trivially_copyable_v<T> && (std::is_integral_v<T> || std::is_floating_point_v<T>))
    std::optional<T> read_le() noexcept {
        if (sizeof(T) > remaining()) return std::nullopt;
        T v;
        std::memcpy(&v, data_.data() + pos_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
            if constexpr (std::is_integral_v<T>) {
                v = std::byteswap(v);
            } else {
                using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
                v = std::bit_cast<T>(std::byteswap(std::bit_cast<U>(v)));
            }
        }
        pos_ += sizeof(T);
        return v;
    }

    std::optional<std::uint8_t> u8() noexcept { return read_le<std::uint8_t>(); }
    std::optional<std::uint16_t> u16() noexcept { return read_le<std::uint16_t>(); }
    std::optional<std::uint32_t> u32() noexcept { return read_le<std::uint32_t>(); }
    std::optional<std::uint64_t> u64() noexcept { return read_le<std::uint64_t>(); }
    std::optional<std::int16_t> i16() noexcept { return read_le<std::int16_t>(); }
    std::optional<std::int32_t> i32() noexcept { return read_le<std::int32_t>(); }
    std::optional<std::int64_t> i64() noexcept { return read_le<std::int64_t>(); }
    std::optional<double> f64() noexcept { return read_le<double>(); }

private:
    std::span<const std::byte> data_;
    std::size_t pos_ = 0;
};

// Reads a little-endian value at an absolute offset without a cursor.
template <typename T>
std::optional<T> read_le_at(std::span<const std::byte> data, std::uint64_t offset) noexcept {
    ByteCursor c(data);
    if (!c.seek(offset)) return std::nullopt;
    return c.read_le<T>();
}

// Checked 64-bit addition for offsets and sizes computed from file values.
inline std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}
inline std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// Views text or a vector of chars as bytes, and back.
inline std::span<const std::byte> as_bytes(std::string_view s) noexcept {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}
inline std::string_view as_chars(std::span<const std::byte> b) noexcept {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace support
