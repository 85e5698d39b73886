// The DXF groups of the class-backed objects after their header: the kinds
// with a fixed sequence of groups by the field descriptions the DXF reader
// and the DWG codec share (class_object_fields.hpp), the others written
// here.

#include <algorithm>
#include <span>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/group_list.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dwg/record_codecs.hpp"
#include "plotwerk/io/dxf/class_object_fields.hpp"

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace c = class_object;

// The writing direction of the shared field descriptions
// (class_object_fields.hpp): each operation appends the group made from
// its field; the DWG forms play no part. An unsigned field is written as
// the signed value of its width, as the reader takes it.
struct Writing {
    Groups& g;
    DxfVersion dxf{};

    // Reinterprets an unsigned value at the stated width: a 16-bit 40000 becomes -25536. Signed
    // values pass through unchanged.
    template <typename Signed, typename T>
    static std::int64_t as(T v) {
        if constexpr (std::is_unsigned_v<T>) return static_cast<Signed>(v);
        else return v;
    }
    void marker(const char* m) { g.marker(m); }
    template <typename T>
    void bl(std::int32_t c, const T& v) { g.integer(c, as<std::int32_t>(v)); }
    template <typename T>
    void bs(std::int32_t c, const T& v) { g.integer(c, as<std::int16_t>(v)); }
    void bd(std::int32_t c, double v) { g.real(c, v); }
    void rd(std::int32_t c, double v) { g.real(c, v); }
    void b(std::int32_t c, bool v) { g.flag(c, v); }
    void rc(std::int32_t c, std::uint8_t v) { g.integer(c, v); }
    void t(std::int32_t c, const std::string& v) { g.text(c, v); }
    // The group is written even for an empty string, with the fallback in its place.
    void t_or(std::int32_t c, const std::string& v, const std::string& fallback) {
        g.text(c, v.empty() ? fallback : v);
    }
    void cmc(std::int32_t c, const Color& v) { g.color(c, v); }
    // The second group appears only for an RGB color; other kinds are fully given by the first.
    void cmc_true(std::int32_t c, std::int32_t rgb, const Color& v) {
        g.color(c, v);
        if (v.kind() == Color::Kind::Rgb) g.integer(rgb, static_cast<std::int32_t>(v.rgb_value()));
    }
    void p3(std::int32_t c, const Vector3& v) { g.point(c, v); }
    void rd2(std::int32_t c, const Vector2& v) { g.point2(c, v); }
    // The unnamed first argument has no use in DXF, so this and main_h write the same group.
    void h(std::uint8_t, std::int32_t c, Handle v) { g.handle(c, v); }
    void main_h(std::uint8_t, std::int32_t c, Handle v) { g.handle(c, v); }
    // Integer division drops the remainder toward zero: 2999 gives 2.
    void ms(std::int32_t c, std::int32_t v) { g.integer(c, v / 1000); }
    // A 64-bit value goes out as signed decimal text, so one with all bits set is written as -1.
    void bll(std::int32_t c, std::uint64_t v) { g.text(c, fmt::format("{}", static_cast<std::int64_t>(v))); }
    void id_bytes(std::int32_t c, std::uint64_t v) { bll(c, v); }
    // Eight groups with the same code, lowest byte first: 0x0102 gives 2, 1 and then six zeros.
    void bytes8(std::int32_t c, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) g.integer(c, (v >> (8 * i)) & 0xFF);
    }
    // The sum is formed unsigned so that it wraps instead of overflowing a signed integer: -1 with
    // a shift of 1 gives 0.
    void bl_shifted(std::int32_t c, std::int32_t v, std::uint32_t shift) {
        g.integer(c, static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + shift));
    }
    void constant(std::int32_t c, std::int32_t v) { g.integer(c, v); }
    void constant_text(std::int32_t c, std::string_view v) { g.text(c, std::string(v)); }
    // Hands the condition back as it is, so what is written depends on the value alone.
    bool written_if(bool written) const { return written; }

    template <typename V>
    std::int64_t count(std::int32_t c, const V& v) {
        g.integer(c, static_cast<std::int64_t>(v.size()));
        return static_cast<std::int64_t>(v.size());
    }
    // The passed count is ignored and the container decides, so the entries written agree with the
    // size that count() put before them.
    template <typename V, typename F>
    void items(const V& list, std::int64_t, std::int32_t, F&& item) {
        for (const auto& e : list) item(e);
    }
    template <typename V, typename F>
    void list(std::int32_t c, const V& v, std::int32_t first, F&& item) {
        items(v, count(c, v), first, item);
    }
    // The limit has no effect in this direction; a longer list is still written whole.
    template <typename V, typename F>
    void capped_list(std::int32_t c, const V& v, std::int32_t first, std::int64_t, F&& item) {
        list(c, v, first, item);
    }
    template <typename V, typename F>
    void short_list(std::int32_t c, const V& v, std::int32_t first, const char*, F&& item) {
        list(c, v, first, item);
    }
    bool dwg_r2000_on() const { return true; }
    static constexpr bool in_dwg() { return false; }
    // Day and time of day join in one real: day 2460000 with 43200000 milliseconds gives
    // 2460000.5.
    void julian(std::int32_t c, std::int32_t day, std::int32_t milliseconds) {
        g.real(c, day + milliseconds / 86400000.0);
    }
    void empty_index(std::int32_t) {}
    // Writes and returns the rows as given, without using the last argument.
    std::int64_t row_count(std::int32_t c, std::int32_t rows, std::int64_t) {
        g.integer(c, rows);
        return rows;
    }
    // The number of values actually held is used, not the number the caller expects.
    template <typename V>
    std::int64_t cells(std::int64_t, const V& values) const { return static_cast<std::int64_t>(values.size()); }
    static constexpr bool known_cell_kind(std::int32_t) { return true; }
    void label(std::int32_t c, std::string_view v) { g.text(c, std::string(v)); }
    void t_after(std::int32_t c, const std::string& v, std::string_view) { g.text(c, v); }
    template <typename V, typename F>
    void list_first(std::int32_t c, const V& v, std::int32_t first, std::int64_t, F&& item) {
        list(c, v, first, item);
    }
    void byte32(std::int32_t c, std::uint8_t v) { g.integer(c, v); }
    // Does nothing, because the value being written is const and already complete.
    template <typename T>
    void set(const T&, const T&) {}
    // The alternative the value holds, or none.
    template <typename T, typename... A>
    const T* choose(const std::variant<A...>& v, bool) { return std::get_if<T>(&v); }
    // The number of entries less one (0 for none), then every entry.
    template <typename V, typename F>
    void less_one_list(std::int32_t c, const V& v, std::int32_t first, std::int64_t, const char*, F&& item) {
        // One entry and no entries both give 0 here; three entries give 2, followed by all three.
        g.integer(c, v.empty() ? 0 : static_cast<std::int64_t>(v.size()) - 1);
        items(v, static_cast<std::int64_t>(v.size()), first, item);
    }
    // A handle written when there is one.
    void optional_h(std::uint8_t, std::int32_t c, const std::optional<Handle>& v, bool) {
        if (v) g.handle(c, *v);
    }
    // Takes the 32-bit path, so an unsigned 16-bit 40000 stays 40000, where bs would make it
    // negative.
    template <typename T>
    void bs_l(std::int32_t c, const T& v) { bl(c, v); }
    // A segment writes the kind it holds.
    std::int32_t segment_kind(std::int32_t held) const { return held; }
    // The flag is written even when the value is absent, unlike optional_h, which then writes
    // nothing.
    template <typename T, typename F>
    void optional(std::int32_t c, const std::optional<T>& v, F&& item) {
        g.flag(c, v.has_value());
        if (v) item(*v);
    }
};

// The constraint limits this overload to types that have a field description. A body type without
// one needs an overload of its own, or the visit in class_object_groups does not compile.
template <typename T>
    requires requires(Writing& io, const T& v) { class_object_fields::walk(io, v); }
void body_groups(Groups& g, const T& v, DxfVersion version) {
    Writing io{g, version};
    class_object_fields::walk(io, v);
}


// The total length comes first, then the bytes in pieces of at most 127: 300 bytes give pieces of
// 127, 127 and 46. An empty payload gives a length of 0 and no pieces.
void body_groups(Groups& g, const c::VbaProject& p, DxfVersion) {
    g.marker("AcDbVbaProject");
    const std::vector<std::uint8_t> bytes = p.payload.encode();
    g.integer(90, static_cast<std::int64_t>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += 127)
        g.bytes(310, std::span(bytes).subspan(at, std::min<std::size_t>(127, bytes.size() - at)));
}

// This kind adds no groups after the header, but the overload must exist because the visit has to
// accept every alternative.
void body_groups(Groups&, const c::CsacDocumentOptions&, DxfVersion) {}

}  // namespace

namespace class_object {

// The header groups go in first and the body is appended to the same list, so the order of the
// calls is the order of the groups in the result.
PreservedPairs class_object_groups(const ClassObjectData& body, const std::vector<Handle>& reactors,
                                   const std::optional<Handle>& xdictionary, DxfVersion version) {
    Groups g = head_groups(reactors, xdictionary);
    std::visit([&](const auto& b) { body_groups(g, b, version); }, body);
    // The list is a member of a local object, which a plain return would copy, so it is moved out.
    return std::move(g.out);
}

}  // namespace class_object

}  // namespace plotwerk::io::dwg::object_reader

// The maker the DXF writer reaches through the model's class_object_groups.
namespace plotwerk::io::dwg::record_codecs {

namespace {

// Passes no reactors and no extension dictionary, since this interface receives only the value and
// the version.
PreservedPairs body_groups(const ClassObjectData& value, DxfVersion version) {
    return object_reader::class_object::class_object_groups(value, {}, std::nullopt, version);
}

std::string_view dxf_name(const ClassObjectData& value) noexcept {
    return object_reader::class_object::class_object_dxf_name(value);
}

}  // namespace

::plotwerk::objects::class_object_groups::Maker class_object_group_maker() noexcept { return {&body_groups, &dxf_name}; }

}  // namespace plotwerk::io::dwg::record_codecs
