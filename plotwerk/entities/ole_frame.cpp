// OLE frames: the frame header in front of the embedded compound file, and
// the user type name read from the compound file's CompObj stream.

#include <array>
#include <cmath>
#include <cstring>

#include "plotwerk/entities/other_records.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk {

namespace {

constexpr std::size_t kHeaderBytes = 98;
constexpr std::size_t kRecordSize = 4096;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

template <typename T>
T read_at(std::span<const std::uint8_t> data, std::size_t pos) {
    T v{};
    if (pos <= data.size() && data.size() - pos >= sizeof(T)) {
        support::ByteCursor c(std::as_bytes(data), pos);
        v = c.read_le<T>().value_or(T{});
    }
    return v;
}

template <typename T>
void append_le(std::vector<std::uint8_t>& out, T v) {
    std::array<std::uint8_t, sizeof(T)> b{};
    std::memcpy(b.data(), &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
    const std::size_t at = out.size();
    out.resize(at + b.size());
    std::memcpy(out.data() + at, b.data(), b.size());
}

bool agree(double a, double b) noexcept {
    const double m = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= (m + 1) * 1e-6;
}

}  // namespace

Ole2Frame::Decoded Ole2Frame::decode_payload(std::span<const std::uint8_t> data) {
    Decoded d;
    d.payload = StructuredStoragePayload::decode(data);
    const std::vector<std::uint8_t> header = BinaryRecord::join(d.payload.leading);
    if (header.size() < kHeaderBytes) return d;
    std::array<double, 12> f{};
    bool usable = true;
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i] = read_at<double>(header, 2 + 8 * i);
        usable = usable && std::isfinite(f[i]) && std::fabs(f[i]) < 1e15;
    }
    // Corners 1 to 4: (x0, y0), (x1, y0), (x1, y1), (x0, y1).
    const bool rectangle = usable && agree(f[1], f[4]) && agree(f[7], f[10]) && agree(f[0], f[9]) && agree(f[3], f[6]);
    if (rectangle) {
        d.envelope.kind = OleFrameEnvelope::Kind::Structured;
        d.envelope.value = read_at<std::uint16_t>(header, 0);
        d.envelope.records = BinaryRecord::split(std::span(header).subspan(kHeaderBytes), kRecordSize);
        d.upper_left = {f[0], f[1], f[2]};
        d.lower_right = {f[6], f[7], f[8]};
        d.payload.leading.clear();
    } else {
        d.envelope.kind = OleFrameEnvelope::Kind::Raw;
        d.envelope.records = std::move(d.payload.leading);
        d.payload.leading.clear();
    }
    return d;
}

std::vector<std::uint8_t> Ole2Frame::encoded_payload() const {
    std::vector<std::uint8_t> out;
    switch (envelope.kind) {
        case OleFrameEnvelope::Kind::None:
            break;
        case OleFrameEnvelope::Kind::Raw:
            out = BinaryRecord::join(envelope.records);
            break;
        case OleFrameEnvelope::Kind::Structured: {
            append_le(out, envelope.value);
            const Vector3 a = upper_left, b = lower_right;
            for (double v : {a.x, a.y, a.z, b.x, a.y, a.z, b.x, b.y, b.z, a.x, b.y, b.z}) append_le(out, v);
            const std::vector<std::uint8_t> rest = BinaryRecord::join(envelope.records);
            out.insert(out.end(), rest.begin(), rest.end());
            break;
        }
    }
    const std::vector<std::uint8_t> body = payload.encode();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace {

// A compound-file image read just far enough to find one stream.
class CompactCompoundFile {
public:
    CompactCompoundFile(std::span<const std::uint8_t> image, unsigned shift) : image_(image), shift_(shift) {}

    std::optional<std::span<const std::uint8_t>> sector(std::uint32_t n) const {
        const std::uint64_t start = (std::uint64_t{n} << shift_) + 512;
        const std::uint64_t size = std::uint64_t{1} << shift_;
        if (start > image_.size() || image_.size() - start < size) return std::nullopt;
        return image_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
    }
    static void append_entries(std::vector<std::uint32_t>& table, std::span<const std::uint8_t> s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) table.push_back(read_at<std::uint32_t>(s, 4 * i));
    }
    // The bytes of a chain, at most max_sectors long; ends at an end marker,
    // an entry outside the table or a sector beyond the data.
    std::vector<std::uint8_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                    std::size_t max_sectors) const {
        std::vector<std::uint8_t> out;
        std::uint32_t n = start;
        for (std::size_t i = 0; i < max_sectors && n < kEndOfChain && n < table.size(); ++i) {
            auto s = sector(n);
            if (!s) break;
            out.insert(out.end(), s->begin(), s->end());
            n = table[n];
        }
        return out;
    }

private:
    std::span<const std::uint8_t> image_;
    unsigned shift_;
};

struct DirectoryEntry {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

}  // namespace

std::optional<std::string> ole_user_type(std::span<const std::uint8_t> data) {
    if (data.size() < 8) return std::nullopt;
    std::optional<std::size_t> base;
    for (std::size_t i = 0; i < 4096 && i + 8 <= data.size(); ++i)
        if (std::equal(kCompoundFileSignature.begin(), kCompoundFileSignature.end(), data.begin() + static_cast<std::ptrdiff_t>(i))) {
            base = i;
            break;
        }
    if (!base || data.size() - *base < 512) return std::nullopt;
    const std::span<const std::uint8_t> image = data.subspan(*base);
    const unsigned shift = read_at<std::uint16_t>(image, 30);
    const unsigned mini_shift = read_at<std::uint16_t>(image, 32);
    if (shift < 7 || shift > 15 || mini_shift >= shift) return std::nullopt;
    const auto first_directory = read_at<std::uint32_t>(image, 48);
    const auto cutoff = read_at<std::uint32_t>(image, 56);
    const auto first_mini_fat = read_at<std::uint32_t>(image, 60);
    const auto mini_fat_count = read_at<std::uint32_t>(image, 64);
    auto difat = read_at<std::uint32_t>(image, 68);
    const auto difat_count = read_at<std::uint32_t>(image, 72);
    const CompactCompoundFile file(image, shift);
    const std::size_t per_sector = (std::size_t{1} << shift) / 4;

    // The sector table, from the header's 109 entries and the DIFAT chain.
    std::vector<std::uint32_t> fat_sectors;
    for (std::size_t i = 0; i < 109; ++i) fat_sectors.push_back(read_at<std::uint32_t>(image, 76 + 4 * i));
    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(difat_count, 4096) && difat < kEndOfChain; ++k) {
        auto s = file.sector(difat);
        if (!s) break;
        CompactCompoundFile::append_entries(fat_sectors, *s, per_sector - 1);
        difat = read_at<std::uint32_t>(*s, 4 * (per_sector - 1));
    }
    std::vector<std::uint32_t> fat;
    for (std::uint32_t n : fat_sectors)
        if (n < kEndOfChain)
            if (auto s = file.sector(n)) CompactCompoundFile::append_entries(fat, *s, per_sector);

    const std::vector<std::uint8_t> directory = file.chain(first_directory, fat, fat.size());
    std::vector<DirectoryEntry> entries;
    for (std::size_t pos = 0; pos + 128 <= directory.size(); pos += 128) {
        const std::span<const std::uint8_t> e = std::span(directory).subspan(pos, 128);
        const auto length = read_at<std::uint16_t>(e, 64);
        if (length < 2 || length > 64) continue;
        DirectoryEntry d;
        for (std::size_t i = 0; i < (length - 2u) / 2; ++i) d.name.push_back(read_at<char16_t>(e, 2 * i));
        d.type = e[66];
        d.start = read_at<std::uint32_t>(e, 116);
        d.size = read_at<std::uint32_t>(e, 120);
        entries.push_back(std::move(d));
    }
    const std::vector<std::uint8_t> mini_fat_bytes =
        file.chain(first_mini_fat, fat, std::max<std::uint32_t>(mini_fat_count, 1));
    std::vector<std::uint32_t> mini_fat;
    CompactCompoundFile::append_entries(mini_fat, mini_fat_bytes, mini_fat_bytes.size() / 4);
    std::vector<std::uint8_t> mini_stream;
    for (const DirectoryEntry& d : entries)
        if (d.type == 5) {
            mini_stream = file.chain(d.start, fat, fat.size());
            break;
        }

    const DirectoryEntry* comp_obj = nullptr;
    for (const DirectoryEntry& d : entries)
        if (d.type == 2 && d.name == u"\u0001CompObj") {
            comp_obj = &d;
            break;
        }
    if (!comp_obj) return std::nullopt;
    std::vector<std::uint8_t> stream;
    if (comp_obj->size < cutoff) {
        const std::size_t mini_size = std::size_t{1} << mini_shift;
        std::uint32_t n = comp_obj->start;
        for (std::size_t i = 0; i < mini_fat.size() && n < kEndOfChain && stream.size() < comp_obj->size; ++i) {
            const std::uint64_t at = std::uint64_t{n} * mini_size;
            if (at >= mini_stream.size()) break;
            const std::size_t take = std::min<std::uint64_t>(mini_size, mini_stream.size() - at);
            stream.insert(stream.end(), mini_stream.begin() + static_cast<std::ptrdiff_t>(at),
                          mini_stream.begin() + static_cast<std::ptrdiff_t>(at + take));
            if (n >= mini_fat.size()) break;
            n = mini_fat[n];
        }
    } else {
        stream = file.chain(comp_obj->start, fat, fat.size());
    }
    if (stream.size() > comp_obj->size) stream.resize(comp_obj->size);
    if (stream.size() < 32) return std::nullopt;
    const auto length = read_at<std::uint32_t>(stream, 28);
    if (std::uint64_t{32} + length > stream.size()) return std::nullopt;
    std::string out;
    for (std::size_t i = 32; i < 32 + std::size_t{length} && stream[i] != 0; ++i) {
        const std::uint8_t c = stream[i];  // Latin-1
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace plotwerk
