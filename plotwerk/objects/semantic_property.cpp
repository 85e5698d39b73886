/*
 * Packs a registered-class record, its names, inner payload and typed properties, into one byte
 * stream that is itself carried as a ProxyPayload, and unpacks it again. Encoding writes through
 * Writer and cuts the stream into records; decoding joins the records and reads the fields back in
 * the same order through EnvelopeReader. The two functions must therefore change together.
 * Decoding is all or nothing: any malformed field gives no envelope.
 */
#include "plotwerk/objects/semantic_property.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "support/text.hpp"

namespace plotwerk::objects::semantic_property {

namespace {

constexpr std::string_view kMarker = "PLOTWERK-REGISTERED-CLASS";
constexpr std::uint8_t kVersion = 1;
// Checked by the decoder before it reserves or reads any property.
constexpr std::uint32_t kMaxProperties = 1'000'000;
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t sub_floor(std::uint32_t a, std::uint32_t b) noexcept { return a > b ? a - b : 0; }
// Compares against the room left, since a + b itself could wrap.
std::uint32_t add_cap(std::uint32_t a, std::uint32_t b) noexcept { return b > kU32Max - a ? kU32Max : a + b; }
std::uint32_t cap32(std::uint64_t v) noexcept { return v > kU32Max ? kU32Max : static_cast<std::uint32_t>(v); }

class Writer {
public:
    void u8(std::uint8_t v) { out.push_back(v); }
    template <typename T>
    void le(T v) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));  // the build targets are little-endian
        out.insert(out.end(), b, b + sizeof(T));
    }
    void raw(std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
    // A length (capped to 32 bits) and exactly that many bytes.
    void text(std::string_view s) {
        const std::uint32_t n = cap32(s.size());
        le(n);
        raw({reinterpret_cast<const std::uint8_t*>(s.data()), n});
    }
    void blob(std::span<const std::uint8_t> b) {
        const std::uint32_t n = cap32(b.size());
        le(n);
        // Cut to the length just written, so the prefix and the bytes after it always agree.
        raw(b.first(n));
    }
    std::vector<std::uint8_t> out;
};

}  // namespace

// Cuts the bytes into records of kRecordBytes, the last one possibly shorter, and spreads the bit
// count over them in order. Bytes beyond the bit count are still stored, in records whose bit
// length is cut down to 0 where nothing is left.
ProxyPayload ProxyPayload::from_data(std::span<const std::uint8_t> bytes, std::uint32_t bit_count,
                                     bool explicit_bit_count) {
    ProxyPayload p;
    p.bit_count = bit_count;
    p.explicit_bit_count = explicit_bit_count;
    p.records.reserve((bytes.size() + kRecordBytes - 1) / kRecordBytes);
    std::uint32_t offset = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kRecordBytes) {
        const std::size_t n = std::min(kRecordBytes, bytes.size() - at);
        ProxyPayloadRecord r;
        r.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        r.index = cap32(p.records.size());
        r.bit_offset = offset;
        // A last record of 3 bytes with 20 bits remaining gets 20, not 24.
        r.bit_length = std::min(static_cast<std::uint32_t>(8 * n), sub_floor(bit_count, offset));
        offset = add_cap(offset, r.bit_length);
        p.records.push_back(std::move(r));
    }
    return p;
}

// Rebuilds the bytes from the records. The size comes from bit_count alone, so ranges that no
// record covers stay zero and anything past the end is left out.
std::vector<std::uint8_t> ProxyPayload::data() const {
    // Widened before adding 7, so a count near the 32-bit limit does not wrap.
    const std::size_t size = (static_cast<std::size_t>(bit_count) + 7) / 8;
    std::vector<std::uint8_t> out(size, 0);
    if (size == 0) return out;
    std::vector<const ProxyPayloadRecord*> order;
    order.reserve(records.size());
    for (const auto& r : records) order.push_back(&r);
    // Where records overlap, the one with the higher index is copied later and wins; equal indexes
    // keep their stored order. Sorting pointers leaves the records themselves untouched.
    std::stable_sort(order.begin(), order.end(),
                     [](const ProxyPayloadRecord* a, const ProxyPayloadRecord* b) { return a->index < b->index; });
    for (const ProxyPayloadRecord* r : order) {
        // Placement is by whole bytes; the offsets from_data gives to records with bits are
        // multiples of 8.
        const std::size_t p = r->bit_offset / 8;
        if (p >= size) continue;
        // The smallest of three limits: the output, the bytes the record's bits cover and the
        // bytes it really has. None is below p, so the copy length cannot be negative.
        const std::size_t end = std::min({size, p + (static_cast<std::size_t>(r->bit_length) + 7) / 8, p + r->data.size()});
        std::copy(r->data.begin(), r->data.begin() + static_cast<std::ptrdiff_t>(end - p), out.begin() + static_cast<std::ptrdiff_t>(p));
    }
    // Bits count from the high end of a byte: 20 bits make 3 bytes, and the last is masked with
    // 0xF0.
    if (const unsigned rest = bit_count % 8; rest != 0) out.back() &= static_cast<std::uint8_t>(0xFFu << (8 - rest));
    return out;
}

// Reads a 32-bit length and that many bytes, the counterpart of Writer::text. Text that is not
// valid UTF-8 fails like a short read, which makes the whole decode fail.
std::optional<std::string> EnvelopeReader::string() {
    auto n = cursor.u32();
    if (!n) return std::nullopt;
    auto b = cursor.bytes(*n);
    if (!b) return std::nullopt;
    std::string s(reinterpret_cast<const char*>(b->data()), b->size());
    if (!support::text::is_valid_utf8(s)) return std::nullopt;
    return s;
}

// The layout is the marker, a zero byte and the version, the two names, the payload's flag, bit
// count and bytes, then the property count and the properties.
ProxyPayload encode_registered_class_envelope(std::string_view dxf_name, std::string_view class_name,
                                              const std::vector<SemanticProperty>& properties,
                                              const ProxyPayload& payload) {
    Writer w;
    w.raw({reinterpret_cast<const std::uint8_t*>(kMarker.data()), kMarker.size()});
    w.u8(0);
    w.u8(kVersion);
    w.text(dxf_name);
    w.text(class_name);
    w.u8(payload.explicit_bit_count ? 1 : 0);
    w.le(payload.bit_count);
    w.blob(payload.data());
    const std::uint32_t count = cap32(properties.size());
    w.le(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const SemanticProperty& p = properties[i];
        w.text(p.name);
        w.le(p.group_code);
        // The type tag is the variant's index, so the order of its alternatives is part of the
        // stored format and has to match the decoder's cases.
        w.u8(static_cast<std::uint8_t>(p.value.index()));
        std::visit(
            [&w](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) w.text(v);
                else if constexpr (std::is_same_v<T, bool>) w.u8(v ? 1 : 0);
                else if constexpr (std::is_same_v<T, SemanticHandle>) w.le(v.value);
                else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) w.blob(v);
                else w.le(v);
            },
            p.value);
    }
    // The test divides rather than multiplies, so the size in bits is formed only when it fits in
    // 32 bits.
    const std::uint32_t bits = w.out.size() > kU32Max / 8 ? kU32Max : static_cast<std::uint32_t>(8 * w.out.size());
    return ProxyPayload::from_data(w.out, bits, false);
}

std::optional<RegisteredClassEnvelope> decode_registered_class_envelope(const ProxyPayload& payload) {
    // The reader below only views this buffer, so it has to live until decoding ends.
    const std::vector<std::uint8_t> bytes = payload.data();
    const std::size_t head = kMarker.size() + 2;
    // Comes first, because the comparison and the two byte reads that follow need the whole head
    // to be present.
    if (bytes.size() < head) return std::nullopt;
    if (std::memcmp(bytes.data(), kMarker.data(), kMarker.size()) != 0 || bytes[kMarker.size()] != 0 ||
        bytes[kMarker.size() + 1] != kVersion)
        return std::nullopt;
    EnvelopeReader r(std::as_bytes(std::span(bytes)).subspan(head));
    support::ByteCursor& c = r.cursor;
    RegisteredClassEnvelope env;
    auto dxf_name = r.string();
    if (!dxf_name) return std::nullopt;
    auto class_name = r.string();
    if (!class_name) return std::nullopt;
    env.dxf_name = std::move(*dxf_name);
    env.class_name = std::move(*class_name);

    auto flag = c.u8();
    auto bit_count = c.u32();
    auto length = c.u32();
    if (!flag || !bit_count || !length) return std::nullopt;
    auto inner = c.bytes(*length);
    // The bytes must hold all the bits: a length of 2 with 20 bits fails, as 16 is less than 20.
    // The 64-bit product cannot wrap.
    if (!inner || 8ull * *length < *bit_count) return std::nullopt;
    // Without the flag the count must fill the bytes exactly, 24 bits for 3 bytes; with it, 17 to
    // 24 bits, or fewer, are accepted.
    if (*flag > 1 || (*flag == 0 && *bit_count != 8ull * *length)) return std::nullopt;
    env.payload = ProxyPayload::from_data({reinterpret_cast<const std::uint8_t*>(inner->data()), inner->size()},
                                          *bit_count, *flag == 1);

    auto count = c.u32();
    if (!count || *count > kMaxProperties) return std::nullopt;
    // Each property takes at least nine bytes (an empty name, code, type).
    env.properties.reserve(std::min<std::size_t>(*count, c.remaining() / 9));
    for (std::uint32_t i = 0; i < *count; ++i) {
        SemanticProperty p;
        auto name = r.string();
        if (!name) return std::nullopt;
        p.name = std::move(*name);
        // Four bytes of group code and one of tag; the check is what allows the two reads below to
        // be dereferenced directly.
        if (c.remaining() < 5) return std::nullopt;
        p.group_code = *c.i32();
        const std::uint8_t tag = *c.u8();
        switch (tag) {
            case 0: {
                auto t = r.string();
                if (!t) return std::nullopt;
                p.value = std::move(*t);
                break;
            }
            case 1: {
                auto v = c.u8();
                if (!v) return std::nullopt;
                // Any nonzero byte reads as true, though the encoder writes only 0 or 1.
                p.value = *v != 0;
                break;
            }
            case 2: {
                auto v = c.u8();
                if (!v) return std::nullopt;
                p.value = *v;
                break;
            }
            case 3: {
                auto v = c.i16();
                if (!v) return std::nullopt;
                p.value = *v;
                break;
            }
            case 4: {
                auto v = c.i32();
                if (!v) return std::nullopt;
                p.value = *v;
                break;
            }
            case 5: {
                auto v = c.i64();
                if (!v) return std::nullopt;
                p.value = *v;
                break;
            }
            case 6: {
                auto v = c.f64();
                if (!v) return std::nullopt;
                p.value = *v;
                break;
            }
            case 7: {
                auto v = c.u64();
                if (!v) return std::nullopt;
                p.value = SemanticHandle{*v};
                break;
            }
            case 8: {
                auto n = c.u32();
                if (!n) return std::nullopt;
                auto b = c.bytes(*n);
                if (!b) return std::nullopt;
                const auto* first = reinterpret_cast<const std::uint8_t*>(b->data());
                p.value = std::vector<std::uint8_t>(first, first + b->size());
                break;
            }
            // The length of an unknown type's value is not known, so it cannot be skipped.
            default: return std::nullopt;
        }
        env.properties.push_back(std::move(p));
    }
    // Leftover bytes reject the envelope, so nothing can be appended without changing the decoder.
    if (!c.at_end()) return std::nullopt;
    return env;
}

}  // namespace plotwerk::objects::semantic_property
