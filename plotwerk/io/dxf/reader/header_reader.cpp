#include "plotwerk/io/dxf/reader/header_reader.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "plotwerk/header_bounds.hpp"
#include "plotwerk/io/dxf/header_fields.hpp"
#include "plotwerk/io/dxf/reader/read_notes.hpp"
#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/section_head.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

namespace hf = header_fields;
using hf::Kind;

constexpr double kDegToRad = 0.017453292519943295;

// The remainder of a group code by 100, with the code's sign.
constexpr std::int32_t coordinate_slot(std::int32_t code) noexcept { return code % 100; }

// The value pair of a variable. A code-0 or code-9 pair there is not a
// value but the next variable or the section's end: it is pushed back and
// nothing is given, so a variable without a value never swallows "ENDSEC".
DxfResult<std::optional<DxfCodePair>> read_value(DxfStreamReader& stream) {
    auto pair = stream.read_pair();
    if (!pair || !*pair) return pair;
    if ((*pair)->code == 0 || (*pair)->code == 9) {
        stream.push_back(std::move(**pair));
        return std::optional<DxfCodePair>();
    }
    return pair;
}

bool before_ac1021(DxfVersion v) noexcept {
    return static_cast<std::uint8_t>(v) < static_cast<std::uint8_t>(DxfVersion::AC1021);
}

// A code page that the read does not know tells nothing of the texts: they
// are read as where none is named (UTF-8, the bytes that are not as
// windows-1252).
void apply_code_page(DxfStreamReader& stream, std::string_view name) {
    if (!knows_code_page(name)) return;
    if (auto enc = encoding_from_code_page(name)) stream.set_encoding(*enc);
}

// From AC1021 texts are UTF-8; one that is not was left in the drawing's
// code page by its writer.
void apply_fallback_code_page(DxfStreamReader& stream, std::string_view name) {
    stream.set_fallback_encoding(encoding_from_code_page(name));
}

struct HeaderState {
    bool code_page_seen = false;
    bool property_tag_pending = false;
};

template <typename T>
void store(const hf::Member& m, HeaderVariables& h, const std::optional<T>& v) {
    if (!v) return;
    if (T* t = hf::target<T>(m, h)) *t = *v;
}

// Stores the value pair of a variable the section's own rules read.
void store_special(const hf::Field& f, const DxfCodePair& p, CadDocument& doc, DxfStreamReader& stream,
                   HeaderState& st) {
    HeaderVariables& h = doc.header;
    switch (f.special) {
    case hf::Special::Version:
        doc.version = parse_dxf_version(p.value).value_or(DxfVersion::Unknown);
        if (!before_ac1021(doc.version)) {
            stream.set_encoding(std::nullopt);
            if (st.code_page_seen) apply_fallback_code_page(stream, h.dwgcodepage);
        } else if (st.code_page_seen) {
            apply_code_page(stream, h.dwgcodepage);
        }
        return;
    case hf::Special::CodePage:
        h.dwgcodepage = p.value;
        if (before_ac1021(doc.version)) apply_code_page(stream, p.value);
        else apply_fallback_code_page(stream, p.value);
        st.code_page_seen = true;
        return;
    case hf::Special::HandleSeed:
        // Read as every other handle is, white space around it trimmed: the
        // check of the file's values takes such a seed as whole.
        if (auto v = parse_handle_text(p.value)) h.handle_seed = *v;
        return;
    case hf::Special::HyperlinkBase:
        h.hyperlinkbase = p.value;
        doc.summary_info.hyperlink_base = p.value;
        return;
    case hf::Special::Tolerance:
        if (auto v = p.as_double()) h.sktolerance = std::isfinite(*v) ? std::clamp(*v, 0.0, 1.0) : 0.5;
        return;
    case hf::Special::CustomPropertyTag:
        doc.summary_info.custom_properties.emplace_back(p.value, std::string());
        st.property_tag_pending = true;
        return;
    case hf::Special::CustomProperty: {
        auto& props = doc.summary_info.custom_properties;
        if (!props.empty() && st.property_tag_pending) props.back().second = p.value;
        else props.emplace_back(std::string(), p.value);
        st.property_tag_pending = false;
        return;
    }
    case hf::Special::MaintenanceVersion:  // read and dropped
    case hf::Special::LastSavedBy:         // a summary text, stored as its kind is
    case hf::Special::SummaryInfo:
    case hf::Special::None: return;
    }
}

// Stores the value pair of a single-pair variable.
void store_value(const hf::Field& f, const DxfCodePair& p, CadDocument& doc, DxfStreamReader& stream,
                 HeaderState& st) {
    HeaderVariables& h = doc.header;
    const hf::Member& m = f.member;
    auto clamp_small = [](std::optional<std::int16_t> v) {
        return v ? std::optional<std::int16_t>(within_three_modes(*v)) : v;
    };
    switch (f.kind) {
    case Kind::Real: return store(m, h, p.as_double());
    case Kind::Angle: {
        auto v = p.as_double();
        return store(m, h, v ? std::optional<double>(*v * kDegToRad) : v);
    }
    case Kind::Short:
    case Kind::Byte:
    case Kind::FrameByte:
    case Kind::FrameBoolean:
    case Kind::LineWeight: return store(m, h, p.as_i16());
    case Kind::ClampedShort:
    case Kind::ClampedByte: return store(m, h, clamp_small(p.as_i16()));
    case Kind::Long: return store(m, h, p.as_i32());
    case Kind::Int64:
        if (const auto i = p.as_i64()) store(m, h, i);
        return;
    case Kind::Flag:
    case Kind::FlagByte: return store(m, h, std::optional<bool>(p.as_i16() == std::optional<std::int16_t>(1)));
    case Kind::Boolean: {
        const auto b = p.as_bool();
        return store(m, h, std::optional<bool>(b && *b));
    }
    case Kind::BooleanOrTrue: {
        const auto b = p.as_bool();
        return store(m, h, std::optional<bool>(!(b && !*b)));
    }
    case Kind::PositiveByte: {
        auto v = p.as_i16();
        return store(m, h, v ? std::optional<bool>(*v > 0) : std::nullopt);
    }
    case Kind::Color: {
        auto v = p.as_i16();
        return store(m, h, v ? std::optional<Color>(Color::from_index(*v)) : std::nullopt);
    }
    case Kind::Character: {
        auto v = p.as_i16();
        return store(m, h,
                     v ? std::optional<std::int32_t>(static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu))
                       : std::nullopt);
    }
    case Kind::Text:
    case Kind::Arrow: return store(m, h, std::optional<std::string>(p.value));
    case Kind::Handle: return store(m, h, p.as_handle());
    case Kind::SummaryText:
        doc.summary_info.*std::get<std::string SummaryInfo::*>(m) = p.value;
        return;
    case Kind::Special: return store_special(f, p, doc, stream, st);
    case Kind::Point3:
    case Kind::Point2:
    case Kind::WholePoint:
    case Kind::PlanePoint: return;  // read by read_point
    }
}

// The group code a variable of that kind is written under, whose value
// type is the variable's; 0 for the kinds of any code (texts, handles).
std::int32_t usual_code(const hf::Field& f) noexcept {
    switch (f.kind) {
    case Kind::Real:
    case Kind::Angle: return 40;
    case Kind::Short:
    case Kind::Byte:
    case Kind::ClampedShort:
    case Kind::Flag:
    case Kind::PositiveByte:
    case Kind::FlagByte:
    case Kind::FrameByte:
    case Kind::FrameBoolean:
    case Kind::ClampedByte:
    case Kind::Color:
    case Kind::LineWeight:
    case Kind::Character: return 70;
    case Kind::Long: return 90;
    case Kind::Int64: return 160;
    case Kind::Boolean:
    case Kind::BooleanOrTrue: return 290;
    case Kind::Special: return f.special == hf::Special::Tolerance ? 40 : 0;
    default: return 0;
    }
}

// Whether a value of a group of that type is read by the views of a
// variable written under `usual`: the same type, or, for an integer, any
// integer (or flag) within range.
bool same_value_type(std::int32_t code, std::int32_t usual) noexcept {
    using T = GroupCodeValueType;
    const T have = T::from_raw_code(code);
    const T want = T::from_raw_code(usual);
    const auto integer = [](T t) { return t == T::Byte || t == T::Int16 || t == T::Int32 || t == T::Int64; };
    if (have == want) return true;
    if (want == T::Double || want == T::Bool) return false;
    return integer(have) || (want != T::Int64 && have == T::Bool);
}

// A variable's value written under a group code of another type: taken
// where its text reads as the variable's type (a whole real reads as an
// integer), as if written under the variable's own code; else said, and
// the variable keeps its value (nothing).
std::optional<DxfCodePair> as_variable_type(const hf::Field& f, std::string_view name, DxfCodePair&& p,
                                            CadDocument& doc, const DxfStreamReader& stream) {
    const std::int32_t usual = usual_code(f);
    if (usual == 0 || same_value_type(p.code, usual)) return std::move(p);
    const std::int32_t written = p.code;
    DxfCodePair retyped(usual, p.value);
    bool reads = retyped.parsed().has_value();
    if (!reads && usual != 40) {
        if (const auto v = DxfGroupView{40, p.value}.as_double();
            v && std::isfinite(*v) && *v == std::trunc(*v) && std::abs(*v) < 9.2e18) {
            retyped.value = fmt::format("{}", static_cast<std::int64_t>(*v));
            reads = true;
        }
    }
    if (reads) return retyped;
    const DiagnosticContext at = stream.diagnostic_context();
    say_header_value_untyped(doc, name, place_of(at.line, at.byte_offset), written, p.value);
    return std::nullopt;
}

// The coordinate pairs of a point variable.
DxfResult<void> read_point(const hf::Field& f, DxfStreamReader& stream, HeaderVariables& h) {
    switch (f.kind) {
    case Kind::Point3: return read_header_point3(stream, *hf::target<Vector3>(f.member, h));
    case Kind::Point2: return read_header_point2(stream, *hf::target<Vector2>(f.member, h));
    default: break;
    }
    // A point read whole, a missing coordinate 0; of a plane point the
    // drawing keeps x and y.
    Vector3* whole = f.kind == Kind::WholePoint ? hf::target<Vector3>(f.member, h) : nullptr;
    Vector2* plane = f.kind == Kind::PlanePoint ? hf::target<Vector2>(f.member, h) : nullptr;
    Vector3 p{};
    if (auto r = read_header_point3(stream, p); !r) return r;
    if (whole) *whole = p;
    if (plane) *plane = Vector2{p.x, p.y};
    return {};
}

// The variable of a name, whatever its letter case and the white space
// around it.
const hf::Field* find_variable(std::string_view name) {
    if (const hf::Field* f = hf::find(name)) return f;
    const std::string_view trimmed = trim_white_space(name);
    if (trimmed.size() != name.size())
        if (const hf::Field* f = hf::find(trimmed)) return f;
    if (!has_small_letter(trimmed)) return nullptr;
    return hf::find(support::text::to_ascii_upper(trimmed));
}

// Drops the pairs of an unknown variable up to the next code-0 or code-9 pair.
DxfResult<void> skip_variable(DxfStreamReader& stream) {
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        if ((*pair)->code == 0 || (*pair)->code == 9) {
            stream.push_back(std::move(**pair));
            return {};
        }
    }
}

}  // namespace

DxfResult<void> read_header_point3(DxfStreamReader& stream, Vector3& target) {
    for (int i = 0; i < 3; ++i) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        const std::int32_t r = coordinate_slot((*pair)->code);
        if (r < 10 || r > 39) {
            stream.push_back(std::move(**pair));
            return {};
        }
        if (auto v = (*pair)->as_double()) {
            if (r < 20) target.x = *v;
            else if (r < 30) target.y = *v;
            else target.z = *v;
        }
    }
    return {};
}

DxfResult<void> read_header_point2(DxfStreamReader& stream, Vector2& target) {
    for (int i = 0; i < 2; ++i) {
        auto pair = read_value(stream);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        if (auto v = (*pair)->as_double()) {
            if (coordinate_slot((*pair)->code) < 20) target.x = *v;
            else target.y = *v;
        }
    }
    return {};
}

DxfResult<void> read_header(DxfStreamReader& stream, CadDocument& doc, const FrameUse* frame) {
    HeaderState st;
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        if ((*pair)->code == 0) {
            if (ends_section(stream, **pair)) return {};
            if (frame && frame->leaves_out(stream))
                if (auto skipped = skip_record_among_variables(stream, (*pair)->value); !skipped) return skipped;
            continue;
        }
        if ((*pair)->code != 9) continue;
        const hf::Field* field = find_variable((*pair)->value);
        if (!field) {
            if (auto r = skip_variable(stream); !r) return r;
            continue;
        }
        if (field->kind == Kind::Point3 || field->kind == Kind::Point2 || field->kind == Kind::WholePoint ||
            field->kind == Kind::PlanePoint) {
            if (auto r = read_point(*field, stream, doc.header); !r) return r;
            continue;
        }
        const std::string name = std::move((*pair)->value);
        auto value = read_value(stream);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!*value) continue;  // end of stream (ends at the next read) or a pushed-back marker
        if (auto typed = as_variable_type(*field, trim_white_space(name), std::move(**value), doc, stream))
            store_value(*field, *typed, doc, stream, st);
    }
}

DxfResult<void> take_encoding_from_header(DxfStreamReader& stream) {
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair || !*pair) break;
        if ((*pair)->code != 0) continue;
        if ((*pair)->value == "EOF") break;
        if ((*pair)->value != "SECTION") continue;
        auto name = stream.read_pair();
        if (!name || !*name) break;
        // The section's head as the read decides it.
        DxfCodePair& first = **name;
        auto head = read_section_head(first, [&](DxfCodePair& into) { return stream.read_pair_into(into); });
        if (!head) break;
        if (head->is != SectionHead::Is::Named) {
            if (head->is != SectionHead::Is::Empty) stream.push_back(std::move(first));
            continue;
        }
        if (first.value != "HEADER") continue;
        // Read as the read will read it, for the encoding it sets alone.
        CadDocument scratch;
        (void)read_header(stream, scratch);
        break;
    }
    // A problem of the file is the read's to meet.
    return stream.reset();
}

}  // namespace plotwerk::io::dxf::reader
