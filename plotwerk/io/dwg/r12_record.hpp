#pragma once
// The neutral record of the AC1009 (R12) DWG codecs: a kind name and DXF
// group pairs with text values, plus the few values DXF text cannot carry.
// Also the bounded little-endian reader and the growing writer the table,
// entity and extended-data codecs share, and look-ups of names by position.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/dxf_code.hpp"
#include "plotwerk/error.hpp"

namespace plotwerk::io::dwg::r12 {

inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kDegToRad = 0.017453292519943295;

// Table slots in file order.
inline constexpr std::size_t kBlock = 0, kLayer = 1, kStyle = 2, kLtype = 3, kView = 4, kUcs = 5, kVport = 6,
                             kAppid = 7, kDimstyle = 8, kVx = 9;
inline constexpr std::array<std::string_view, 10> kTableNames = {"BLOCK", "LAYER", "STYLE", "LTYPE", "VIEW",
                                                                 "UCS", "VPORT", "APPID", "DIMSTYLE", "VX"};

using Sentinel = std::array<std::uint8_t, 16>;
// Begin sentinels of the header/entities, blocks and extras sections and of
// the ten tables; every end sentinel is the bitwise complement of its begin.
inline constexpr std::size_t kEntitiesSentinel = 0, kBlocksSentinel = 1, kExtrasSentinel = 2, kFirstTableSentinel = 3;
const Sentinel& begin_sentinel(std::size_t id) noexcept;
Sentinel end_sentinel(std::size_t id) noexcept;
inline constexpr Sentinel kAuxBegin = {0x29, 0x8D, 0xD1, 0x49, 0xA9, 0x73, 0x1F, 0xEA,
                                       0x99, 0xDE, 0x32, 0xF9, 0x4D, 0x0A, 0xE0, 0x19};

std::uint16_t crc(std::span<const std::byte> bytes) noexcept;
std::uint16_t crc(std::span<const std::uint8_t> bytes) noexcept;

DxfError format_error(std::string message);

struct EntityRecord {
    std::string kind;
    std::vector<std::pair<std::int32_t, std::string>> pairs;
    std::optional<std::uint32_t> address;
    std::optional<std::uint16_t> extra_word;
    std::optional<std::uint8_t> shape_style;
    std::optional<std::int16_t> table_word;
    std::optional<std::uint32_t> block_flags;

    EntityRecord() = default;
    explicit EntityRecord(std::string k) : kind(std::move(k)) {}

    void put(std::int32_t code, std::string value) { pairs.emplace_back(code, std::move(value)); }
    void put(std::int32_t code, std::string_view value) { pairs.emplace_back(code, std::string(value)); }
    void put(std::int32_t code, const char* value) { pairs.emplace_back(code, std::string(value)); }
    void put_int(std::int32_t code, std::int64_t value);
    void put_real(std::int32_t code, double value);

    const std::string* find(std::int32_t code) const;
    bool has(std::int32_t code) const { return find(code) != nullptr; }
    std::string text(std::int32_t code) const;
    // Trimmed decimal real, or the default.
    double number(std::int32_t code, double fallback) const;
    // Trimmed decimal integer with an optional sign that fits 32 bits, or
    // the default.
    std::int32_t integer(std::int32_t code, std::int32_t fallback) const;
    // True when a pair exists whose real differs from v.
    bool real_differs(std::int32_t code, double v) const;
    void remove(std::int32_t code);
    void set(std::int32_t code, std::string value) {
        remove(code);
        put(code, std::move(value));
    }
};

// The shortest text that reads back to the same real, without exponent.
// (Group texts are read back as every DXF reader reads them: the number
// and handle parsers of dxf_code.hpp.)
std::string real_text(double value);
std::string hex(std::uint64_t value);
std::string quoted(std::string_view text);
bool iequals(std::string_view a, std::string_view b) noexcept;
std::string upper(std::string_view text);

// Name lists entity fields refer to by position.
struct EntityTables {
    std::vector<std::string> layers, linetypes, styles, blocks, dimstyles, appids;
};

DxfResult<std::uint16_t> lookup(const std::vector<std::string>& names, std::string_view name);
DxfResult<std::string> table_name(const std::vector<std::string>& names, std::int16_t index);

// Text decoding shared by the codecs: the code page's bytes, then the
// \M+ escapes (when asked) and the \U+ escapes.
std::string decode_text(std::span<const std::byte> bytes, const LegacyEncoding& encoding, bool mif);
LegacyEncoding record_encoding(std::string_view code_page);

class Reader {
public:
    Reader(std::span<const std::byte> bytes, LegacyEncoding encoding, std::size_t pos = 0)
        : bytes_(bytes), enc_(std::move(encoding)), pos_(pos) {}
    std::size_t position() const noexcept { return pos_; }
    std::size_t remaining() const noexcept { return bytes_.size() - pos_; }
    DxfResult<std::uint8_t> byte();
    DxfResult<std::int16_t> i16();
    DxfResult<std::uint16_t> u16();
    DxfResult<std::int32_t> i32();
    DxfResult<std::uint32_t> u32();
    DxfResult<double> real();
    DxfResult<std::span<const std::byte>> take(std::size_t n);
    DxfResult<std::string> string();
    DxfResult<void> angle(EntityRecord& r, std::int32_t code);
    DxfResult<void> number(EntityRecord& r, std::int32_t code);
    DxfResult<void> point(EntityRecord& r, std::int32_t code, bool three_d, double z = 0.0);
    const LegacyEncoding& encoding() const noexcept { return enc_; }

private:
    std::span<const std::byte> bytes_;
    LegacyEncoding enc_;
    std::size_t pos_;
};

class Writer {
public:
    explicit Writer(LegacyEncoding encoding) : enc_(std::move(encoding)) {}
    std::vector<std::uint8_t>& bytes() noexcept { return buf_; }
    void u8(std::uint8_t v) { buf_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void real(double v);
    DxfResult<void> string(std::string_view text);
    void angle(const EntityRecord& r, std::int32_t code);
    void number(const EntityRecord& r, std::int32_t code, double fallback);
    void point(const EntityRecord& r, std::int32_t code, bool three_d);
    DxfResult<void> ref_index(std::uint16_t index, bool one_byte);
    const LegacyEncoding& encoding() const noexcept { return enc_; }

private:
    std::vector<std::uint8_t> buf_;
    LegacyEncoding enc_;
};

// Little-endian stores into a byte buffer.
void store_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v);
void store_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v);
void append_u16(std::vector<std::uint8_t>& b, std::uint16_t v);
void append_u32(std::vector<std::uint8_t>& b, std::uint32_t v);
void append_real(std::vector<std::uint8_t>& b, double v);

}  // namespace plotwerk::io::dwg::r12
