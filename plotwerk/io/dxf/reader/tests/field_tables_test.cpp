// Every HEADER variable and DIMSTYLE field the writer writes reads back to
// the value it was written from, at every output version: the reader and
// the writer walk one table, so no field may be lost between them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plotwerk/io/dxf/dimstyle_fields.hpp"
#include "plotwerk/io/dxf/header_fields.hpp"
#include "plotwerk/io/dxf/reader/header_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "support/byte_cursor.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;

// Both tests below loop over this list, so a further output version is tested only once it is
// added here.
constexpr DxfVersion kVersions[] = {DxfVersion::AC1012, DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                    DxfVersion::AC1021, DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032};

// A value of each header variable that differs from the default and that
// the writer keeps as it is; a handle is that of one of the drawing's
// objects.
void set_distinct(const header_fields::Field& f, CadDocument& doc, int i) {
    using K = header_fields::Kind;
    using header_fields::target;
    HeaderVariables& h = doc.header;
    switch (f.kind) {
    // Steps of 0.5 are exact in binary, so the value can be compared for equality after its trip
    // through text; for i = 3 it is 2.75. Fields with a bound all get 1.25.
    case K::Real: *target<double>(f.member, h) = f.bound ? 1.25 : 1.25 + 0.5 * i; break;
    // The angle runs from 0.125 to 1 and then starts again: i = 10 gives 0.125 * 3 = 0.375.
    case K::Angle: *target<double>(f.member, h) = 0.125 * (i % 8 + 1); break;
    case K::Short:
    case K::Byte: *target<std::int16_t>(f.member, h) = static_cast<std::int16_t>(3 + i % 50); break;
    // The value lies above 2^40, so it would not survive being cut to 32 bits on the way.
    case K::Int64: *target<std::int64_t>(f.member, h) = (std::int64_t{1} << 40) + i; break;
    case K::Handle: {
        // The index wraps around the number of objects, so the drawing must hold at least one:
        // with none, the remainder would be a division by zero.
        auto object = doc.objects.begin();
        std::advance(object, i % static_cast<int>(doc.objects.size()));
        *target<Handle>(f.member, h) = object->first;
        break;
    }
    case K::ClampedShort:
    case K::FrameByte:
    case K::FrameBoolean:
    case K::ClampedByte: *target<std::int16_t>(f.member, h) = 1; break;
    case K::LineWeight: *target<std::int16_t>(f.member, h) = 25; break;
    case K::Long: *target<std::int32_t>(f.member, h) = 3 + i; break;
    case K::Character: *target<std::int32_t>(f.member, h) = ','; break;
    case K::Flag:
    case K::Boolean:
    case K::BooleanOrTrue:
    case K::PositiveByte:
    case K::FlagByte: {
        // Flipping the current value makes it differ from the default, whichever that is.
        bool& b = *target<bool>(f.member, h);
        b = !b;
        break;
    }
    // The index stays between 1 and 200, which fits the eight bits of the cast.
    case K::Color: *target<Color>(f.member, h) = Color::index(static_cast<std::uint8_t>(1 + i % 200)); break;
    case K::Text:
    case K::Arrow: *target<std::string>(f.member, h) = "T" + std::to_string(i); break;
    // The three components differ, so swapped axes are noticed: i = 4 gives (4, 4.5, 4.25).
    case K::Point3: *target<Vector3>(f.member, h) = Vector3{1.0 * i, 0.5 + i, 0.25 + i}; break;
    case K::Point2: *target<Vector2>(f.member, h) = Vector2{2.0 * i, 0.75 + i}; break;
    // Kinds without a case above keep their default value.
    default: break;
    }
}

template <typename T>
bool same(const header_fields::Member& m, const HeaderVariables& a, const HeaderVariables& b) {
    // The pointer may be null, and a field that is absent from either header counts as different,
    // not as equal.
    const T* x = header_fields::source<T>(m, a);
    const T* y = header_fields::source<T>(m, b);
    return x && y && *x == *y;
}

// The whole points and plane points are not set apart (set_distinct).
bool same_value(const header_fields::Field& f, const HeaderVariables& a, const HeaderVariables& b) {
    using K = header_fields::Kind;
    if (f.kind == K::WholePoint || f.kind == K::PlanePoint) return true;
    // The kind is only known at run time, so with_value_type calls the lambda with the matching
    // C++ type. Kinds with no value type arrive as void and count as equal.
    return header_fields::with_value_type(f.kind, [&]<typename T>(std::type_identity<T>) {
        if constexpr (std::is_void_v<T>) return true;
        else return same<T>(f.member, a, b);
    });
}

TEST(FieldTables, EveryWrittenHeaderVariableReadsBack) {
    CadDocument doc;
    // The legacy part has to exist before the loop below, as set_distinct writes straight through
    // the pointer that target() returns.
    doc.header.legacy.emplace();
    int i = 0;
    // The number grows only for fields that are written, so neighbouring fields of one kind tend
    // to get different values and a mix-up between them shows.
    for (const header_fields::Field& f : header_fields::fields())
        if (f.since != header_fields::kNotWritten) set_distinct(f, doc, ++i);
    for (DxfVersion v : kVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        doc.version = v;
        std::vector<std::uint8_t> out;
        writer::DxfSink sink(out);
        writer::DxfTextWriter w(sink, std::nullopt);
        writer::SectionWriter s(w, doc, v);
        // Only the header section is written, not a whole file, which is why it is also read back
        // by read_header alone.
        ASSERT_TRUE(s.write_header());

        auto bytes = support::as_bytes(std::string_view(reinterpret_cast<const char*>(out.data()), out.size()));
        reader::XDataRecorder stream(std::make_unique<reader::DxfTextReader>(
            std::make_unique<reader::MemorySource>(std::vector<std::byte>(bytes.begin(), bytes.end()))));
        // The reader starts after the section's name, as the read calls it.
        for (const char* opening : {"SECTION", "HEADER"}) {
            auto pair = stream.read_pair();
            ASSERT_TRUE(pair && *pair);
            ASSERT_EQ((*pair)->value, opening);
        }
        CadDocument back;
        ASSERT_TRUE(reader::read_header(stream, back));
        EXPECT_EQ(back.version, v);
        int written = 0;
        for (const header_fields::Field& f : header_fields::fields()) {
            // Fields that this version does not write would come back as defaults and differ from
            // the values set above, so they are skipped.
            if (!header_fields::written_at(f, v) || f.kind == header_fields::Kind::Special) continue;
            ++written;
            EXPECT_TRUE(same_value(f, back.header, doc.header)) << f.name;
        }
        // This guards the loop itself: if the table or the filter let almost nothing through, the
        // comparisons above would pass without testing anything.
        EXPECT_GT(written, 120);
    }
}

TEST(FieldTables, EveryWrittenDimStyleFieldReadsBack) {
    using K = dimstyle_fields::Kind;
    using dimstyle_fields::value;
    CadDocument doc;
    DimStyle d = DimStyle::make("Distinct");
    d.handle = *doc.allocate_handle();
    int i = 0;
    for (const dimstyle_fields::Field& f : dimstyle_fields::fields()) {
        // The same filter as for the header: a field that is never written keeps its default and
        // takes no number.
        if (f.since == dimstyle_fields::kNotWritten) continue;
        ++i;
        switch (f.kind) {
        case K::Text: value<std::string>(d, f.member) = "P" + std::to_string(i); break;
        case K::Real: value<double>(d, f.member) = 1.5 + i; break;
        case K::Angle: value<double>(d, f.member) = 0.5; break;
        case K::Short:
        // Short and Long differ as kinds but are both stored in sixteen bits, so one case serves
        // for both.
        case K::Long: value<std::int16_t>(d, f.member) = static_cast<std::int16_t>(2 + i); break;
        case K::Switch:
        case K::OnFlag: value<bool>(d, f.member) = !value<bool>(d, f.member); break;
        case K::Color: value<Color>(d, f.member) = Color::index(static_cast<std::uint8_t>(i)); break;
        case K::Handle: break;  // references are checked against the drawing on writing
        }
    }
    // The style is added once all its fields are set; d itself stays as the reference for the
    // comparisons below.
    doc.dim_styles.add_or_replace(d);
    for (DxfVersion v : kVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        // Unlike the header test, this one writes and reads a complete drawing and then looks the
        // style up by name.
        auto bytes = writer::DxfWriter{doc, static_cast<std::uint8_t>(v), false}.write_to_vec();
        ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
        auto read = reader::fixtures::read_drawing(std::string(bytes->begin(), bytes->end()), false);
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        const DimStyle* back = read->document.dim_styles.get("Distinct");
        ASSERT_NE(back, nullptr);
        for (const dimstyle_fields::Field& f : dimstyle_fields::fields()) {
            // Whether a field is written can depend on the style as well as on the version, so d
            // is passed along.
            if (!dimstyle_fields::is_written(f, v, d)) continue;
            SCOPED_TRACE(f.code);
            switch (f.kind) {
            case K::Text: EXPECT_EQ(value<std::string>(*back, f.member), value<std::string>(d, f.member)); break;
            case K::Real: EXPECT_EQ(value<double>(*back, f.member), value<double>(d, f.member)); break;
            // Angles alone are allowed a small difference; the other kinds have to match exactly.
            case K::Angle: EXPECT_NEAR(value<double>(*back, f.member), value<double>(d, f.member), 1e-12); break;
            case K::Short:
            case K::Long: EXPECT_EQ(value<std::int16_t>(*back, f.member), value<std::int16_t>(d, f.member)); break;
            case K::Switch:
            case K::OnFlag: EXPECT_EQ(value<bool>(*back, f.member), value<bool>(d, f.member)); break;
            case K::Color: EXPECT_EQ(value<Color>(*back, f.member), value<Color>(d, f.member)); break;
            case K::Handle: break;
            }
        }
    }
}

}  // namespace
