/*
 * Turns raw bytes into typed values by following a schema class. decode_instance_with_limits walks
 * the class's fields in order and passes one shared cursor to read_field_by_type, which moves it
 * past what it consumed, so each field's position depends on the ones before it. A value that does
 * not fit the window usually comes back as the remaining raw bytes with the cursor left in place.
 * Arrays, and containers with a known item code, go through read_array.
 */
#include "rvt/elements.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "rvt/field_names.hpp"
#include "rvt/le_bytes.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt {

namespace {
using formats::FieldType;
using support::read_le_at;
}  // namespace

// Each factory sets the kind and just the members that kind uses; the others keep their defaults,
// so check kind before reading a member.
InstanceField InstanceField::pointer(std::uint64_t v) {
    InstanceField f;
    f.kind = Kind::Pointer;
    f.value = v;
    return f;
}
InstanceField InstanceField::reference(std::uint64_t v) {
    InstanceField f;
    f.kind = Kind::Reference;
    f.value = v;
    return f;
}
// The value is held as 64 plain bits, to be read together with width and is_signed. In
// read_field_by_type a 2-byte -2 is sign-extended to all 64 bits, while a 4-byte -2 is stored as
// 0x00000000FFFFFFFE.
InstanceField InstanceField::integer(std::uint64_t v, std::uint8_t width, bool is_signed) {
    InstanceField f;
    f.kind = Kind::Integer;
    f.value = v;
    f.width = width;
    f.is_signed = is_signed;
    return f;
}
InstanceField InstanceField::floating(double v, std::uint8_t width) {
    InstanceField f;
    f.kind = Kind::Float;
    f.number = v;
    f.width = width;
    return f;
}
InstanceField InstanceField::boolean(bool v) {
    InstanceField f;
    f.kind = Kind::Bool;
    f.flag = v;
    return f;
}
InstanceField InstanceField::text_value(std::string v) {
    InstanceField f;
    f.kind = Kind::Text;
    f.text = std::move(v);
    return f;
}
InstanceField InstanceField::list_of(std::vector<InstanceField> items) {
    InstanceField f;
    f.kind = Kind::List;
    f.list = std::move(items);
    return f;
}
InstanceField InstanceField::raw(std::span<const std::byte> b) {
    InstanceField f;
    f.kind = Kind::Bytes;
    f.bytes.assign(b.begin(), b.end());
    return f;
}

// Generic decodes carry a lower confidence than the typed ones below, 0.55 against 0.9, and name
// the class in the decoder text.
ElementProvenance ElementProvenance::schema_generic(std::string_view stream, std::uint64_t offset, std::string_view class_name) {
    ElementProvenance p;
    p.offset = offset;
    p.stream = std::string(stream);
    p.strategy = "schema_instance";
    p.decoder = fmt::format("generic_decode_instance:{}", class_name);
    p.confidence = 0.55f;
    return p;
}

ElementProvenance ElementProvenance::schema_typed(std::string_view stream, std::uint64_t offset, std::string_view decoder) {
    ElementProvenance p;
    p.offset = offset;
    p.stream = std::string(stream);
    p.strategy = "schema_instance";
    p.decoder = std::string(decoder);
    p.confidence = 0.9f;
    return p;
}

ElementProvenance ElementProvenance::partition(std::string_view stream, std::uint64_t offset, std::string_view strategy,
                                               std::string_view decoder, std::optional<std::string_view> detail,
                                               float confidence) {
    ElementProvenance p;
    p.offset = offset;
    p.stream = std::string(stream);
    p.strategy = std::string(strategy);
    p.decoder = std::string(decoder);
    if (detail) p.details.emplace_back(*detail);
    // Confidence is capped from above only: 1.5 becomes 1, and lower values stay as given.
    p.confidence = confidence > 1.0f ? 1.0f : confidence;
    return p;
}

// The scan does not stop at the first match, which is how the last duplicate wins. The pointer
// refers into fields and is valid only until that vector changes.
const InstanceField* DecodedElement::field(std::string_view name) const noexcept {
    const InstanceField* hit = nullptr;
    for (const auto& [n, v] : fields)
        if (n == name) hit = &v;
    return hit;
}

// NaN fails the comparison too, so NaN, infinities and magnitudes above 1e30 keep their original
// bytes instead of becoming a number.
InstanceField float_field(std::uint8_t width, std::span<const std::byte> raw, double value) {
    if (std::fabs(value) <= 1e30) return InstanceField::floating(value, width);
    return InstanceField::raw(raw);
}

namespace {

// A byte order mark selects UTF-8 or either UTF-16 order; without one the bytes are taken as
// little-endian UTF-16. Nothing is returned for an odd UTF-16 length or a failed strict
// conversion, and the caller then keeps the raw bytes.
std::optional<std::string> decode_text(std::span<const std::byte> b) {
    namespace text = support::text;
    auto at = [&](std::size_t i) { return std::to_integer<unsigned>(b[i]); };
    auto utf16 = [](std::span<const std::byte> rest, bool big) -> std::optional<std::string> {
        if (rest.size() % 2) return std::nullopt;
        std::u16string u;
        // Big-endian units arrive with their bytes swapped: 00 41 reads as 0x4100 and is turned
        // back into 0x0041. The mask drops the bits that the shift pushes above 16.
        for (auto unit : le_bytes::u16_units(rest)) u.push_back(static_cast<char16_t>(big ? ((unit >> 8) | (unit << 8)) & 0xFFFF : unit));
        auto r = text::utf16_strict(u);
        if (!r) return std::nullopt;
        return std::move(*r);
    };
    if (b.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
        auto r = text::utf8_strict(b.subspan(3));
        if (!r) return std::nullopt;
        return std::move(*r);
    }
    if (b.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return utf16(b.subspan(2), false);
    if (b.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF) return utf16(b.subspan(2), true);
    return utf16(b, false);
}

// One array element of kind k at p (bytes known to be there).
InstanceField array_item(std::span<const std::byte> b, std::size_t p, std::uint8_t k) {
    // The reads are dereferenced unchecked, so the widths used here must agree with the size table
    // in read_array, which has already checked the whole array.
    switch (k) {
        case 1: return InstanceField::boolean(b[p] != std::byte{0});
        case 4: case 5: return InstanceField::integer(*read_le_at<std::uint32_t>(b, p), 4, k == 4);
        case 7: return float_field(8, b.subspan(p, 8), *read_le_at<double>(b, p));
        case 11: return InstanceField::integer(*read_le_at<std::uint64_t>(b, p), 8, true);
        case 13: {
            const double x = *read_le_at<double>(b, p), y = *read_le_at<double>(b, p + 8), z = *read_le_at<double>(b, p + 16);
            // One coordinate out of range turns the whole triple into raw bytes, so a list from
            // here has exactly three floats.
            if (std::fabs(x) <= 1e30 && std::fabs(y) <= 1e30 && std::fabs(z) <= 1e30)
                return InstanceField::list_of({InstanceField::floating(x, 8), InstanceField::floating(y, 8), InstanceField::floating(z, 8)});
            return InstanceField::raw(b.subspan(p, 24));
        }
        default: return InstanceField::raw(b.subspan(p, 0));
    }
}

// A 4-byte count comes first. When the count or the items do not fit, the remaining bytes are
// returned and cur stays put; on success cur moves past count and items.
InstanceField read_array(std::span<const std::byte> b, std::size_t end, std::size_t& cur, std::uint8_t k) {
    const std::size_t left = end - cur;
    if (left < 4) return InstanceField::raw(b.subspan(cur, left));
    const std::uint64_t n = *read_le_at<std::uint32_t>(b, cur);
    // Items of code 2 stay one raw block that still includes the count, so n = 3 gives 7 bytes.
    if (k == 2) {
        const std::uint64_t take = 4 + n;
        if (take > left) return InstanceField::raw(b.subspan(cur, left));
        auto r = InstanceField::raw(b.subspan(cur, static_cast<std::size_t>(take)));
        cur += static_cast<std::size_t>(take);
        return r;
    }
    std::size_t size = 0;
    switch (k) {
        case 1: size = 1; break;
        case 4: case 5: size = 4; break;
        case 7: case 11: size = 8; break;
        case 13: size = 24; break;
        // With an unknown item code the item size is unknown as well, so just the count is
        // consumed.
        default: {
            auto r = InstanceField::raw(b.subspan(cur, 4));
            cur += 4;
            return r;
        }
    }
    // A 32-bit count times 24 cannot overflow 64 bits, and the test runs before reserve, so a huge
    // count allocates nothing. For code 13 and n = 2 this is 52, with the second item at cur + 28.
    const std::uint64_t need = 4 + n * size;
    if (need > left) return InstanceField::raw(b.subspan(cur, left));
    std::vector<InstanceField> items;
    items.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) items.push_back(array_item(b, cur + 4 + static_cast<std::size_t>(i) * size, k));
    cur += static_cast<std::size_t>(need);
    return InstanceField::list_of(std::move(items));
}

}  // namespace

InstanceField read_field_by_type(std::span<const std::byte> b, std::size_t end, std::size_t& cur, const FieldType& t) {
    // Both clamps must come before left is computed: they keep end inside the buffer and cur at or
    // below end, so the subtraction cannot wrap.
    end = std::min(end, b.size());
    if (cur > end) cur = end;
    const std::size_t left = end - cur;
    // Returns the remaining bytes without moving cur, so the next field is tried from the same
    // position.
    auto rest = [&] { return InstanceField::raw(b.subspan(cur, left)); };
    auto need = [&](std::size_t n) { return left >= n; };
    using K = FieldType::Kind;
    switch (t.kind) {
        case K::Primitive: {
            switch (t.base) {
                case 1: if (!need(1)) return rest(); cur += 1; return InstanceField::boolean(b[cur - 1] != std::byte{0});
                case 2: if (!need(1)) return rest(); cur += 1; return InstanceField::integer(std::to_integer<std::uint8_t>(b[cur - 1]), 1, false);
                case 3: {
                    if (!need(2)) return rest();
                    const std::int16_t v = *read_le_at<std::int16_t>(b, cur);
                    cur += 2;
                    return InstanceField::integer(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)), 2, true);
                }
                case 4: case 5: {
                    if (!need(4)) return rest();
                    const std::uint32_t v = *read_le_at<std::uint32_t>(b, cur);
                    cur += 4;
                    return InstanceField::integer(v, 4, t.base == 4);
                }
                case 6: {
                    if (!need(4)) return rest();
                    const float v = *read_le_at<float>(b, cur);
                    auto r = float_field(4, b.subspan(cur, 4), static_cast<double>(v));
                    cur += 4;
                    return r;
                }
                case 7: {
                    if (!need(8)) return rest();
                    auto r = float_field(8, b.subspan(cur, 8), *read_le_at<double>(b, cur));
                    cur += 8;
                    return r;
                }
                case 11: {
                    if (!need(8)) return rest();
                    const std::uint64_t v = *read_le_at<std::uint64_t>(b, cur);
                    cur += 8;
                    return InstanceField::integer(v, 8, true);
                }
                default: return rest();
            }
        }
        case K::Text: {
            if (!need(4)) return rest();
            const std::uint64_t n = *read_le_at<std::uint32_t>(b, cur);
            // The count is in 16-bit units, not bytes: n = 5 takes 14 bytes with the count. From
            // here on cur moves past the text even if it does not decode, and the raw fallback
            // leaves out the count.
            if (4 + 2 * n > left) return rest();
            const auto body = b.subspan(cur + 4, static_cast<std::size_t>(2 * n));
            cur += 4 + static_cast<std::size_t>(2 * n);
            if (auto s = decode_text(body)) return InstanceField::text_value(std::move(*s));
            return InstanceField::raw(body);
        }
        case K::Guid: {
            if (!need(16)) return rest();
            InstanceField f;
            f.kind = InstanceField::Kind::Guid;
            std::memcpy(f.guid.data(), b.data() + cur, 16);
            cur += 16;
            return f;
        }
        case K::ElementIdRef:
        case K::ClassRef:
        case K::Pointer: {
            if (!need(8)) return rest();
            const std::uint64_t v = *read_le_at<std::uint64_t>(b, cur);
            cur += 8;
            // All 64 bits are kept; reference_id later takes the upper half, so 0x0000002A00000001
            // refers to element 42.
            return t.kind == K::Pointer ? InstanceField::pointer(v) : InstanceField::reference(v);
        }
        case K::Array: return read_array(b, end, cur, t.base);
        case K::Container: {
            const std::uint8_t k = t.base;
            if (k == 1 || k == 2 || k == 4 || k == 5 || k == 7 || k == 11 || k == 13) return read_array(b, end, cur, k);
            // For other item codes at most four bytes are consumed, fewer if the window ends
            // sooner.
            const std::size_t take = std::min<std::size_t>(4, left);
            auto r = InstanceField::raw(b.subspan(cur, take));
            cur += take;
            return r;
        }
        case K::Opaque:
        case K::Wrapped:
        case K::CountedRef:
        case K::ModifiedRef: {
            // These kinds take the whole window, so later fields find nothing left. rest must run
            // before cur moves, because it reads cur by reference.
            auto r = rest();
            cur = end;
            return r;
        }
    }
    return rest();
}

DecodedElement decode_instance_with_limits(std::span<const std::byte> bytes, std::size_t offset, const formats::ClassEntry& cls,
                                           const WalkScanLimits& limits) {
    // If the sum wraps around, the window runs to the end of the buffer. Otherwise offset 100 with
    // a limit of 50 ends at 150, or at the buffer's end if that is sooner.
    const std::uint64_t sum = static_cast<std::uint64_t>(offset) + limits.max_per_record_decode_bytes;
    const std::size_t end = static_cast<std::size_t>(
        sum < offset ? bytes.size() : std::min<std::uint64_t>(bytes.size(), sum));
    std::size_t cur = std::min(offset, bytes.size());
    DecodedElement e;
    e.fields.reserve(cls.fields.size());
    for (const auto& f : cls.fields) {
        if (!f.field_type) {
            // An untyped field still gets an empty entry, so positions in e.fields match those in
            // cls.fields, the index find_self_id_field returns. The cursor does not move.
            e.fields.emplace_back(f.name, InstanceField::raw({}));
            continue;
        }
        e.fields.emplace_back(f.name, read_field_by_type(bytes, end, cur, *f.field_type));
    }
    e.provenance = ElementProvenance::schema_generic("schema", offset, cls.name);
    e.class_name = cls.name;
    // This is the offset as requested, even beyond the buffer, while end is where the cursor
    // stopped. The id is left unset here.
    e.offset = offset;
    e.end = cur;
    return e;
}

std::optional<std::size_t> find_self_id_field(const formats::ClassEntry& cls) {
    using K = FieldType::Kind;
    auto is_ref = [](const formats::FieldEntry& f) {
        return f.field_type && (f.field_type->kind == K::ElementIdRef || f.field_type->kind == K::ClassRef);
    };
    // The name loop is the outer one, so name priority beats field order: with m_elementId at 0
    // and m_handle at 1, both references, the result is 1.
    for (std::string_view want : {field_names::id, field_names::id64, "m_handle", "m_elementId"})
        for (std::size_t i = 0; i < cls.fields.size(); ++i)
            if (cls.fields[i].name == want && is_ref(cls.fields[i])) return i;
    // Without a name match the first ElementIdRef field is taken whatever its name; a ClassRef
    // counts only when its name matched above.
    for (std::size_t i = 0; i < cls.fields.size(); ++i)
        if (cls.fields[i].field_type && cls.fields[i].field_type->kind == K::ElementIdRef) return i;
    return std::nullopt;
}

}  // namespace rvt
