// The HEADER section: version, code page, handle seed and the header
// variables in the order of the header field table, gated by the output
// version.

#include <algorithm>
#include <array>

#include "plotwerk/header_bounds.hpp"
#include "plotwerk/io/dxf/header_fields.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

namespace hf = header_fields;

constexpr std::array<std::int16_t, 54> kValidLineWeights = {
    0,   5,   9,   13,  14,  15,  16,  18,  20,  23,  25,  30,  35,  40,  45,  50,  53,  55,
    60,  65,  70,  75,  78,  80,  85,  90,  95,  100, 103, 105, 109, 112, 118, 120, 125, 130,
    135, 140, 145, 150, 155, 158, 160, 165, 170, 175, 180, 185, 190, 195, 200, 205, 209, 211};

// A weight that is neither listed nor in -3 to -1 becomes -1: 211 passes, 212 does not.
std::int16_t validated_line_weight(std::int16_t v) noexcept {
    if (v >= -3 && v <= -1) return v;
    return std::find(kValidLineWeights.begin(), kValidLineWeights.end(), v) != kValidLineWeights.end() ? v : -1;
}

std::int16_t color_number(const Color& c) noexcept { return static_cast<std::int16_t>(c.approximate_index()); }

// One variable of the generic kinds: the name pair, then its value pairs.
void write_header_value(SectionWriter& s, const hf::Field& f, const CadDocument& doc) {
    const HeaderVariables& h = doc.header;
    StickyWriter& w = s.encoder();
    // Results are not checked here; a failure has to reach the caller through the state of the
    // shared writer.
    auto var = [&](auto&& value) { s.write_header_variable(f.name, value); };
    using K = hf::Kind;
    // The kind fixes the type asked of source, and the pointer it returns is dereferenced
    // untested, so the kind of a table entry has to agree with the type of its member.
    switch (f.kind) {
    case K::Real: {
        double v = *hf::source<double>(f.member, h);
        // The fallback steps in only for a stored zero, and the bound comes last so that it covers
        // the fallback's value too. With 0 stored and 2.5 in the fallback, 2.5 is bounded and then
        // written.
        if (const double* other = hf::source<double>(f.fallback, h); other && v == 0) v = *other;
        if (f.bound) v = f.bound(v);
        return var([&] { w.write_double(f.code, v); });
    }
    case K::Angle: return var([&] { w.write_double(f.code, degrees(*hf::source<double>(f.member, h))); });
    case K::Short: return var([&] { w.write_i16(f.code, *hf::source<std::int16_t>(f.member, h)); });
    case K::Byte:
        return var([&] { w.write_byte(f.code, static_cast<std::uint8_t>(*hf::source<std::int16_t>(f.member, h))); });
    case K::Int64: return var([&] { w.write_i64(f.code, *hf::source<std::int64_t>(f.member, h)); });
    case K::ClampedShort:
        return var([&] { w.write_i16(f.code, within_three_modes(*hf::source<std::int16_t>(f.member, h))); });
    case K::Long:
    case K::Character:
        return var([&] { w.write_i16(f.code, static_cast<std::int16_t>(*hf::source<std::int32_t>(f.member, h))); });
    case K::Flag: return var([&] { w.write_i16(f.code, *hf::source<bool>(f.member, h) ? 1 : 0); });
    case K::Boolean:
    case K::BooleanOrTrue: return var([&] { w.write_bool(f.code, *hf::source<bool>(f.member, h)); });
    case K::PositiveByte:
    case K::FlagByte: return var([&] { w.write_byte(f.code, *hf::source<bool>(f.member, h) ? 1 : 0); });
    case K::FrameByte:
    case K::ClampedByte:
        return var([&] {
            w.write_byte(f.code, static_cast<std::uint8_t>(within_three_modes(*hf::source<std::int16_t>(f.member, h))));
        });
    // Reduces an integer mode to on or off: 1 and 2 give true, 0 and negative numbers give false.
    case K::FrameBoolean: return var([&] { w.write_bool(f.code, *hf::source<std::int16_t>(f.member, h) > 0); });
    case K::Color: return var([&] { w.write_i16(f.code, color_number(*hf::source<Color>(f.member, h))); });
    case K::LineWeight:
        return var([&] { w.write_i16(f.code, validated_line_weight(*hf::source<std::int16_t>(f.member, h))); });
    case K::Text: {
        const std::string& v = *hf::source<std::string>(f.member, h);
        // Tested before var runs, so that no name pair is left without a value. Texts without this
        // omit rule are written even when empty.
        if (f.omit == hf::Omit::WhenStandard && (v.empty() || support::text::equals_ignore_ascii_case(v, "Standard")))
            return;
        return var([&] { w.write_string(f.code, v); });
    }
    case K::Handle: {
        // A reference to nothing would be a dangling one in the file.
        const Handle v = *hf::source<Handle>(f.member, h);
        // The variable still appears, with a null handle, when the document does not contain the
        // object.
        return var([&] { w.write_handle(f.code, doc.objects.contains(v) ? v : Handle{}); });
    }
    case K::Point3: return var([&] { w.write_point3d(f.code, *hf::source<Vector3>(f.member, h)); });
    case K::Point2: {
        const Vector2& p = *hf::source<Vector2>(f.member, h);
        return var([&] { w.write_point2d(f.code, p.x, p.y); });
    }
    // Written elsewhere or never.
    case K::Arrow:
    // Arrow and Special fields are taken by write_header before it gets here. With no default
    // label, a compiler that checks enum switches can point out a new Kind that lacks a case.
    case K::WholePoint:
    case K::PlanePoint:
    case K::SummaryText:
    case K::Special: return;
    }
}

}  // namespace

// Walks the field table once, so the table order is the file order, and a new variable of an
// existing kind needs only a table entry. A failure does not stop the loop; the caller gets the
// result of the closing ENDSEC write.
DxfResult<void> SectionWriter::write_header() {
    StickyWriter& w = w_;
    const HeaderVariables& h = doc_.header;
    w.write_string(0, "SECTION");
    w.write_string(2, "HEADER");
    for (const hf::Field& f : hf::fields()) {
        // The gate comes ahead of the dispatch, so it covers ordinary, arrow and special variables
        // alike.
        if (!hf::written_at(f, version_)) continue;
        if (f.kind == hf::Kind::Special) {
            write_special_header_variable(f);
            continue;
        }
        // For an arrow, f.fallback names the member with the block handle, not a substitute value
        // as it does for a Real.
        if (f.kind == hf::Kind::Arrow) {
            // Empty for the default arrow.
            std::string name = passes::dimension_arrow_dxf_name(doc_.block_records, *hf::source<std::string>(f.member, h),
                                                                *hf::source<Handle>(f.fallback, h));
            write_header_variable(f.name, [&] { return w.write_string(f.code, name); });
            continue;
        }
        write_header_value(*this, f, doc_);
    }
    return w.write_string(0, "ENDSEC");
}

// Handles variables that the generic kinds do not cover, such as those drawn from version_ and
// handle_seed_. Both are read as they stand, so they must be set before write_header runs.
void SectionWriter::write_special_header_variable(const hf::Field& f) {
    StickyWriter& w = w_;
    const HeaderVariables& h = doc_.header;
    switch (f.special) {
    case hf::Special::Version:
        write_header_variable(f.name, [&] {
            return w.write_string(1, version_ == DxfVersion::Unknown ? std::string_view("UNKNOWN")
                                                                     : dxf_version_name(version_));
        });
        return;
    case hf::Special::MaintenanceVersion:
        write_header_variable(f.name, [&] {
            return at_least(DxfVersion::AC1032) ? w.write_i32(90, 377) : w.write_i16(70, 0);
        });
        return;
    case hf::Special::CodePage: write_header_variable(f.name, [&] { return w.write_string(3, h.dwgcodepage); }); return;
    // One table entry stands for the whole block of summary variables, so its position decides
    // where they land. The result can be dropped because both methods write through w_.
    case hf::Special::SummaryInfo: write_summary_info(); return;
    case hf::Special::HandleSeed: write_header_variable(f.name, [&] { return w.write_handle(5, handle_seed_); }); return;
    case hf::Special::HyperlinkBase: {
        // The summary info comes first and the header's value second. There is no test for empty,
        // so the variable is written even when both are blank.
        const std::string& base =
            doc_.summary_info.hyperlink_base.empty() ? h.hyperlinkbase : doc_.summary_info.hyperlink_base;
        write_header_variable(f.name, [&] { return w.write_string(f.code, base); });
        return;
    }
    default: return;  // the variables the writer leaves to others or never writes
    }
}

DxfResult<void> SectionWriter::write_summary_info() {
    const SummaryInfo& s = doc_.summary_info;
    auto pair = [this](std::string_view name, std::string_view value) {
        write_header_variable(name, [&] { return w_.write_string(1, value); });
    };
    for (const hf::Field& f : hf::summary_fields()) {
        if (!hf::written_at(f, version_)) continue;
        switch (f.special) {
        case hf::Special::None:
            // A plain entry must hold a pointer to a string member of SummaryInfo, since std::get
            // is asked for exactly that type. An empty string writes nothing.
            if (const std::string& value = s.*std::get<std::string SummaryInfo::*>(f.member); !value.empty())
                pair(f.name, value);
            break;
        case hf::Special::LastSavedBy: {
            // An empty one only ahead of custom properties.
            const std::string& by = s.last_saved_by;
            // Only named properties count, matching the loop that writes them, so an unnamed one
            // does not force out an empty saver's name.
            const bool properties = std::any_of(s.custom_properties.begin(), s.custom_properties.end(),
                                                [](const auto& p) { return !p.first.empty(); });
            if (!by.empty() || properties) pair(f.name, by);
            break;
        }
        case hf::Special::CustomPropertyTag:
            // Each named property as a tag and value pair.
            for (const auto& [name, value] : s.custom_properties) {
                if (name.empty()) continue;
                pair(f.name, name);
                pair("$CUSTOMPROPERTY", value);
            }
            break;
        default: break;  // $CUSTOMPROPERTY goes with its tag
        }
    }
    // Stands in for the results that pair discards above.
    return w_.status();
}

}  // namespace plotwerk::io::dxf::writer
