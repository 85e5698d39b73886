// The decoders of the objects known by their class (data objects and
// class-backed objects), of fields and field lists, geographic data and
// visibility parameters, over bodies written with the bit writer.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::object_reader {
namespace {

using Body = testing::StreamBody;
namespace d = data_objects;
namespace c = class_object;
using class_object::class_object_dxf_name;
using class_object::read_class_object_data;
using data_objects::read_data_object_data;

// Gives an empty string when the reader has recorded no error, otherwise the error's text. The
// tests stream it into failed assertions, and the id buffer test searches it for the expected
// wording.
std::string error_of(const DwgMergedReader& r) {
    auto e = r.check_error();
    return e ? std::string() : e.error().to_string();
}

// A class-backed kind's body as `write` makes it, and what `check` expects
// of its decoded value.
struct KindCase {
    // Serves as the class name given to the decoder and as the trace label, so a spelling here
    // also tests how that name is matched.
    const char* name;
    std::function<void(Body&)> write;
    std::function<void(const ClassObjectData&)> check;
};

// Each case decoded at `v` from its whole body (the kind `reads_nothing`
// from none of it).
void expect_decoded(DxfVersion v, std::span<const KindCase> cases, std::string_view reads_nothing = {}) {
    // An ASSERT leaves this helper at once, so the cases after a failed one do not run;
    // SCOPED_TRACE names the one that failed.
    for (const KindCase& k : cases) {
        SCOPED_TRACE(k.name);
        Body b(v);
        k.write(b);
        auto r = b.reader();
        // Taken before decoding, as the mark against which a kind that must leave its body alone
        // is measured.
        const std::int64_t before = r.main_remaining_bits();
        const auto got = read_class_object_data(r, k.name, b.family, b.version);
        ASSERT_TRUE(got);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        k.check(*got);
        // The comparison is by content, because one side is a string_view. With the default empty
        // reads_nothing no named kind matches, and the whole-body check applies to each case.
        if (k.name == reads_nothing) EXPECT_EQ(r.main_remaining_bits(), before) << "nothing read";
        else EXPECT_EQ(r.main_remaining_bits() / 8, 0);
    }
}

// Writes the same colour index in the form that the body's version calls for: a plain bit short
// before AC1018, a true-colour value from AC1018 on. Tests that loop over versions can then expect
// Color::from_index(index) from both forms, and the fields after the colour stay in step.
void write_color(Body& b, std::int16_t index) {
    if (b.version < DxfVersion::AC1018)
        b.w.write_bit_short(index);
    else
        b.w.write_cm_true_color(Color::from_index(index));
}

TEST(ClassObjectChecks, DataTablesAreValidatedBeforeWriting) {
    // Builds a column whose cells are default values. Only the name, the kind and the number of
    // cells differ between the cases, as these are what the expected errors speak of.
    auto column = [](std::string name, std::int32_t kind, std::size_t values) {
        c::DataTableColumn col;
        col.name = std::move(name);
        col.kind = kind;
        col.values.resize(values);
        return col;
    };
    struct Case {
        const char* name;
        std::int32_t rows;
        std::vector<c::DataTableColumn> columns;
        std::optional<std::pair<DxfError::Kind, std::string>> error;
    };
    // Each failing case breaks one rule. The column of kind 6 has the 3 cells that its table asks
    // for, so the kind alone is refused, and the short column has a valid kind but 2 cells for 3
    // rows. The error kinds differ too: an unsupported cell type is NotImplemented, a count that
    // does not fit is InvalidFormat.
    const std::vector<Case> cases = {
        {"valid", 3, {column("A", 1, 3), column("B", 5, 3)}, std::nullopt},
        {"negative rows", -1, {}, std::pair{DxfError::Kind::InvalidFormat, std::string("negative DATATABLE row count")}},
        {"cell type first", 3, {column("A", 6, 3)}, std::pair{DxfError::Kind::NotImplemented, std::string("DATATABLE cell type 6")}},
        {"short column", 3, {column("A", 1, 2)},
         std::pair{DxfError::Kind::InvalidFormat, std::string("DATATABLE column \"A\" has 2 rows, expected 3")}},
    };
    for (const Case& k : cases) {
        c::DataTable t;
        t.row_count = k.rows;
        t.columns = k.columns;
        const auto r = c::validate_data_table(t);
        // Must stop the test on a mismatch, since r.error() below may be called only when r holds
        // no value.
        ASSERT_EQ(r.has_value(), !k.error) << k.name;
        if (k.error) {
            EXPECT_EQ(r.error().kind(), k.error->first) << k.name;
            EXPECT_EQ(r.error().text(), k.error->second) << k.name;
        }
    }
}

TEST(DataObjectDecoders, NamesSelectKinds) {
    struct Case {
        const char* name;
        // The index of the expected alternative in the decoded variant. These numbers follow the
        // order in which the variant lists its types, so a type inserted or moved there changes
        // them.
        int kind;  // -1: none
    };
    // Case does not matter, as "layer_index" and "BreakPointRef" show, but the rest of the name
    // must match exactly: "INDEX " with its trailing space selects nothing, and neither does the
    // empty name.
    for (const Case& k : {Case{"layer_index", 8}, Case{"BreakPointRef", 0}, Case{"LONG_TRANSACTION", 9},
                          Case{"ACDSRECORD", 3}, Case{"ACDSSCHEMA", 4}, Case{"PARTIAL_VIEWING_FILTER", 11},
                          Case{"DUMMY", -1}, Case{"OBJECT_PTR", -1}, Case{"INDEX ", -1}, Case{"", -1}}) {
        SCOPED_TRACE(k.name);
        Body b(DxfVersion::AC1018);
        for (int i = 0; i < 3; ++i) b.w.write_bit_long(0);  // stamps and an empty entry list, or trailing bits
        auto r = b.reader();
        const std::int64_t before = r.main_remaining_bits();
        const auto got = read_data_object_data(r, k.name);
        ASSERT_EQ(got.has_value(), k.kind >= 0);
        if (!got) {
            // An unknown name must not move the reader, so that the body is still whole for
            // whatever handles it next.
            EXPECT_EQ(r.main_remaining_bits(), before) << "nothing read";
            continue;
        }
        EXPECT_EQ(static_cast<int>(got->index()), k.kind);
        EXPECT_TRUE(r.check_error());
        // The kinds without a body leave what follows unread.
        if (k.kind != 8) {
            EXPECT_EQ(r.main_remaining_bits(), before);
        }
    }
}

TEST(DataObjectDecoders, Bodies) {
    {
        // An id buffer whose count is not possible keeps its version byte.
        for (std::int32_t count : {-1, 5000}) {
            Body b(DxfVersion::AC1018);
            b.w.write_byte(7);
            b.w.write_bit_long(count);
            b.w.write_handle(4, 0x20);
            auto r = b.reader();
            // The decoder returns a value even though the read failed. The byte 7 was read ahead
            // of the bad count and is kept, the handle list stays empty, and the failure shows
            // only in the reader's error state. A caller has to look at both.
            const auto got = read_data_object_data(r, "IDBUFFER");
            const auto& buffer = std::get<d::IdBuffer>(*got);
            EXPECT_EQ(buffer.class_version, 7);
            EXPECT_TRUE(buffer.handles.empty());
            EXPECT_NE(error_of(r).find("Invalid DWG array count"), std::string::npos) << error_of(r);
        }
    }
    {
        // Break data without points still reads its two references.
        Body b(DxfVersion::AC1018);
        // Here the flag value 3 is followed by a count of 1 and one point record, which ends with
        // the short 6. The two references come after the point list, so handles 0x31 and 0x32 are
        // right only if the record was read to its end.
        b.w.write_bit_short(3);
        b.w.write_bit_long(1);
        b.w.write_bit_short(1), b.w.write_bit(true), b.w.write_bit_long(2), b.w.write_bit_short(4);
        b.w.write_bit_long(5), b.w.write_3bit_double({1, 2, 3}), b.w.write_3bit_double({4, 5, 6});
        b.w.write_bit_short(6);
        b.w.write_handle(4, 0x31);
        b.w.write_handle(5, 0x32);
        auto r = b.reader();
        const auto got = read_data_object_data(r, "BREAKDATA");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& br = std::get<d::BreakData>(*got);
        EXPECT_EQ(br.flag_value, 3);
        ASSERT_EQ(br.points.size(), 1u);
        EXPECT_EQ(br.points[0], (BreakPointReference{1, true, 2, 4, 5, {1, 2, 3}, {4, 5, 6}, 6}));
        EXPECT_EQ(br.first_reference, Handle(0x31));
        EXPECT_EQ(br.second_reference, Handle(0x32));
    }
    {
        // Table geometry: a cell without contents, then one with a content;
        // a BD coded 11 reads as 0.0 from its two code bits.
        Body b(DxfVersion::AC1018);
        // Two rows, then a long of 1, then the number of cells, 2. The cell count is stored on its
        // own, and it is what sizes the list.
        b.w.write_bit_long(2), b.w.write_bit_long(1), b.w.write_bit_long(2);
        // The code is written by hand with write_2bits(3), as this cell's height. It has no 64-bit
        // value behind it; a reader that went on to fetch one would take the handle and the whole
        // second cell from the wrong bits.
        b.w.write_bit_long(9), b.w.write_bit_double(1.5), b.w.write_2bits(3), b.w.write_handle(4, 0x40);
        b.w.write_bit_long(0);
        b.w.write_bit_long(10), b.w.write_bit_double(2), b.w.write_bit_double(3), b.w.write_handle(4, 0x41);
        b.w.write_bit_long(1);
        // A content is two points, four doubles and a long. The four doubles differ, so
        // fourth_extent = 4.0 proves that the last of them landed in the last field, and 77 that
        // the flags follow directly.
        b.w.write_3bit_double({1, 1, 0}), b.w.write_3bit_double({2, 2, 0});
        for (double e : {0.5, 1.0, 2.0, 4.0}) b.w.write_bit_double(e);
        b.w.write_bit_long(77);
        auto r = b.reader();
        const auto got = read_data_object_data(r, "TableGeometry");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& g = std::get<d::TableGeometry>(*got);
        EXPECT_EQ(g.rows, 2);
        ASSERT_EQ(g.cells.size(), 2u);
        EXPECT_EQ(g.cells[0].height, 0.0);
        EXPECT_TRUE(g.cells[0].contents.empty());
        EXPECT_EQ(g.cells[1].handle, Handle(0x41));
        ASSERT_EQ(g.cells[1].contents.size(), 1u);
        EXPECT_EQ(g.cells[1].contents[0].fourth_extent, 4.0);
        EXPECT_EQ(g.cells[1].contents[0].flags, 77);
    }
    {
        Body b(DxfVersion::AC1018);
        // The first two longs are the time stamp, of which 12 is the milliseconds part; the third
        // is the entry count.
        b.w.write_bit_long(11), b.w.write_bit_long(12), b.w.write_bit_long(1);
        b.w.write_bit_long(3), b.w.write_variable_text("WALLS"), b.w.write_handle(5, 0x50);
        auto r = b.reader();
        const auto got = read_data_object_data(r, "LAYER_INDEX");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& l = std::get<d::LayerIndex>(*got);
        EXPECT_EQ(l.timestamp_ms, 12);
        ASSERT_EQ(l.entries.size(), 1u);
        // The struct's order is not the body's. The body holds the long 3, the name and then the
        // handle, while the initialiser lists name, handle and long.
        EXPECT_EQ(l.entries[0], (LayerIndexEntry{"WALLS", Handle(0x50), 3}));
    }
}

// One cell style of the later table-style layout with `borders` borders,
// the extra ones included, then its id, type and name.
void write_cell_style(Body& b, int borders, const char* name) {
    // The fields carry no tags, so the reader finds them by position only. A field added, dropped
    // or moved here shifts everything behind it, including the styles that follow in the same map.
    b.w.write_bit_long(1);   // style type
    b.w.write_bit_short(1);  // data flags: the full block follows
    b.w.write_bit_long(0), b.w.write_bit_long(0);
    b.w.write_cm_true_color(Color::by_layer());
    b.w.write_bit_long(0), b.w.write_bit_long(0), b.w.write_bit_long(0);
    b.w.write_bit_long(4), b.w.write_bit_long(0);
    b.w.write_variable_text("%lu2");
    b.w.write_bit_double(0), b.w.write_bit_double(1);
    b.w.write_bit_long(5);
    b.w.write_cm_true_color(Color::from_index(3));
    b.w.write_handle(5, 0x11);
    b.w.write_bit_double(0.25);
    b.w.write_bit_short(0);  // no margins
    // The count is written as given, even above the number of borders that the decoder keeps. That
    // many edge flags must then follow, because the decoder has to pass over the surplus ones to
    // reach the id.
    b.w.write_bit_long(borders);
    for (int i = 0; i < borders; ++i) b.w.write_bit_long(0);  // edge flags 0: nothing more
    b.w.write_bit_long(101);
    b.w.write_bit_long(2);
    b.w.write_variable_text(name);
}

// The style with nine borders comes first on purpose. If its surplus borders were left unread, its
// own id and name would be taken from border flags, and the second style would start at the wrong
// bit. Reading 101, "_TITLE" and then "_DATA" shows that the cap limits what is stored and not
// what is consumed.
TEST(DataObjectDecoders, CellStyleMapKeepsItsFieldsPastTheBorderCap) {
    Body b(DxfVersion::AC1018);
    b.w.write_bit_long(2);
    write_cell_style(b, 9, "_TITLE");
    write_cell_style(b, 1, "_DATA");
    auto r = b.reader();
    const auto got = read_data_object_data(r, "CELLSTYLEMAP");
    ASSERT_TRUE(r.check_error()) << error_of(r);
    const auto& map = std::get<d::CellStyleMap>(*got);
    ASSERT_EQ(map.styles.size(), 2u);
    EXPECT_EQ(map.styles[0].name, "_TITLE");
    EXPECT_EQ(map.styles[0].data.id, 101);
    EXPECT_EQ(map.styles[1].name, "_DATA");
    EXPECT_EQ(map.styles[1].style.text_height, 0.25);
    // Nothing but the padding of the last byte may remain, so the second style was also read to
    // its end.
    EXPECT_EQ(r.main_remaining_bits() / 8, 0);
}

TEST(ClassObjectDecoders, NamesAndAliases) {
    struct Case {
        const char* name;
        const char* dxf;  // "" for none
    };
    // Names match without regard to case, yet a space before or after makes them unknown. Several
    // spellings lead to one kind, and the decoded value reports its canonical DXF name and not the
    // one asked for: "IBL_BACKGROUND" comes back as "RAPIDRTRENDERENVIRONMENT", and
    // "ACDBPOINTCLOUDDEFEX" gains an underscore.
    for (const Case& k : {Case{"SUN", "SUN"}, Case{"sun", "SUN"}, Case{"Sun", "SUN"}, Case{" SUN", ""},
                          Case{"SUN ", ""}, Case{"SPATIAL_INDEX", ""}, Case{"", ""},
                          Case{"IBL_BACKGROUND", "RAPIDRTRENDERENVIRONMENT"},
                          Case{"RapidRTRenderEnvironment", "RAPIDRTRENDERENVIRONMENT"},
                          Case{"DETAILVIEWSTYLE", "ACDBDETAILVIEWSTYLE"},
                          Case{"SectionViewStyle", "ACDBSECTIONVIEWSTYLE"}, Case{"SOLID_BACKGROUND", "SOLID_BACKGROUND"},
                          Case{"VBA_PROJECT", "VBA_PROJECT"}, Case{"AcDbViewRepOrientationDef", "ACDBVIEWREPORIENTATIONDEF"},
                          Case{"ACDBPOINTCLOUDDEFEX", "ACDBPOINTCLOUDDEF_EX"},
                          Case{"POINTCLOUDDEF_REACTOR", "ACDBPOINTCLOUDDEF_REACTOR"}}) {
        SCOPED_TRACE(k.name);
        Body b(DxfVersion::AC1018);
        for (int i = 0; i < 8; ++i) b.w.write_bit_long(0);
        auto r = b.reader();
        const std::int64_t before = r.main_remaining_bits();
        const auto got = read_class_object_data(r, k.name, b.family, b.version);
        // An expected name whose first character is the terminator is the empty string, which
        // marks a name that no decoder takes.
        ASSERT_EQ(got.has_value(), *k.dxf != 0);
        if (got) {
            EXPECT_EQ(class_object_dxf_name(*got), k.dxf);
        } else {
            EXPECT_EQ(r.main_remaining_bits(), before) << "nothing read";
        }
    }
}

// The name is one the decoder knows, as the AC1027 case further down shows, so it is the version
// AC1014 alone that turns it away. The refusal has to come before the first read, which the
// unchanged bit count confirms.
TEST(ClassObjectDecoders, VbaProjectOnlyFromR2000) {
    Body b(DxfVersion::AC1014);
    b.w.write_bit_long(0);
    auto r = b.reader();
    const std::int64_t before = r.main_remaining_bits();
    EXPECT_FALSE(read_class_object_data(r, "VBA_PROJECT", b.family, b.version));
    EXPECT_EQ(r.main_remaining_bits(), before) << "nothing read";
}

TEST(ClassObjectDecoders, SunAndBackgrounds) {
    // One version on either side of AC1018, so that write_color produces both of its forms. The
    // expected Sun is the same for both.
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024}) {
        SCOPED_TRACE(static_cast<int>(v));
        Body b(v);
        b.w.write_bit_long(1), b.w.write_bit(true);
        write_color(b, 2);
        // The day number and the milliseconds of the day are separate longs: 43200000 ms is 12
        // hours, so the time is noon. The decoder keeps them apart, as the expected value below
        // shows.
        b.w.write_bit_double(1.5), b.w.write_bit(true), b.w.write_bit_long(2459000), b.w.write_bit_long(43200000);
        b.w.write_bit(false), b.w.write_bit_long(1), b.w.write_bit_short(256), b.w.write_byte(3);
        auto r = b.reader();
        const auto got = read_class_object_data(r, "SUN", b.family, b.version);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(std::get<c::Sun>(*got),
                  (c::Sun{1, true, Color::from_index(2), 1.5, true, 2459000, 43200000, false, 1, 256, 3}));
    }
    {
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1), b.w.write_variable_text("sky.png"), b.w.write_bit(true), b.w.write_bit(false);
        // The three flags alternate and the four doubles differ, so two fields exchanged by the
        // decoder would make the comparison fail.
        b.w.write_bit(true), b.w.write_2bit_double(0.5, 0.25), b.w.write_2bit_double(2, 3);
        auto r = b.reader();
        const auto got = read_class_object_data(r, "IMAGE_BACKGROUND", b.family, b.version);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(std::get<c::ImageBackground>(*got),
                  (c::ImageBackground{1, "sky.png", true, false, true, {0.5, 0.25}, {2, 3}}));
    }
    {
        // A record cut short still gives its kind, with the error recorded.
        Body b(DxfVersion::AC1018);
        // Only the class version is present. The decoder returns the gradient background with that
        // version, and the reader's error tells that the rest is missing. A returned value is
        // therefore no proof of a complete read.
        b.w.write_bit_long(1);
        auto r = b.reader();
        const auto got = read_class_object_data(r, "GRADIENT_BACKGROUND", b.family, b.version);
        ASSERT_TRUE(got);
        EXPECT_EQ(std::get<c::GradientBackground>(*got).class_version, 1);
        EXPECT_FALSE(r.check_error());
    }
}

TEST(ClassObjectDecoders, SunStudyOptionalPartsAndCappedLists) {
    struct Case {
        std::int32_t output_type;
        bool range;
        std::int32_t dates;
    };
    // The first case has every optional part, the second has none, and the third carries 12000
    // dates, more than the 10000 that the decoder keeps.
    for (const Case& k : {Case{0, true, 2}, Case{1, false, 0}, Case{1, false, 12000}}) {
        SCOPED_TRACE(k.dates);
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(2), b.w.write_variable_text("Study"), b.w.write_variable_text("");
        b.w.write_bit_long(k.output_type);
        // Present for output type 0 alone. For type 1 the reader must go straight to the next
        // flag, and use_subset and the names keep their defaults.
        if (k.output_type == 0) b.w.write_bit(true), b.w.write_variable_text("Set"), b.w.write_variable_text("Sub");
        b.w.write_bit(true);
        b.w.write_bit_long(k.dates);
        // A date is two longs, a day and a time, so 12000 dates take 24000 longs.
        for (std::int32_t i = 0; i < k.dates; ++i) b.w.write_bit_long(i), b.w.write_bit_long(0);
        b.w.write_bit(k.range);
        // The range's three longs exist only behind a true flag. The last of them, 3, is the
        // interval, which stays 0 when the flag is false.
        if (k.range) b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(3);
        b.w.write_bit_long(2), b.w.write_bit(true), b.w.write_bit(false);
        // The fourth of these is the column count, which is why 7 is expected below.
        for (std::int32_t n : {4, 5, 6, 7}) b.w.write_bit_long(n);
        b.w.write_bit_double(0.5), b.w.write_bit(true), b.w.write_bit(false);
        for (std::uint64_t h : {0x61, 0x62, 0x63, 0x64}) b.w.write_handle(5, h);
        auto r = b.reader();
        const auto got = read_class_object_data(r, "SUNSTUDY", b.family, b.version);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& s = std::get<c::SunStudy>(*got);
        EXPECT_EQ(s.use_subset, k.output_type == 0);
        EXPECT_EQ(s.sheet_subset_name, k.output_type == 0 ? "Sub" : "");
        // Of 12000 dates 10000 are stored. The other 2000 still have to be read and dropped, or
        // the flag, the hours and the handles behind them would be decoded from date bits.
        EXPECT_EQ(s.dates.size(), static_cast<std::size_t>(std::min(k.dates, 10000)));
        EXPECT_EQ(s.range_interval, k.range ? 3 : 0);
        EXPECT_EQ(s.hours, (std::vector<bool>{true, false}));
        EXPECT_EQ(s.viewport_columns, 7);
        EXPECT_EQ(s.text_style, Handle(0x64)) << "the fields after a capped list stay in place";
    }
}

TEST(ClassObjectDecoders, SectionObjects) {
    {
        // A 16-bit count of 0x8000 or more is negative: no sections.
        for (std::int16_t count : {std::int16_t(0), std::int16_t(-32768)}) {
            Body b(DxfVersion::AC1018);
            b.w.write_bit(true), b.w.write_bit_short(count), b.w.write_handle(4, 0x70);
            auto r = b.reader();
            const auto got = read_class_object_data(r, "SECTION_MANAGER", b.family, b.version);
            EXPECT_TRUE(std::get<c::SectionManager>(*got).sections.empty());
            EXPECT_EQ(r.check_error().has_value(), count == 0);
        }
    }
    // Six type settings of which four are read; geometry settings of R14
    // take a colour index and no line weight.
    for (DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1018}) {
        SCOPED_TRACE(static_cast<int>(v));
        Body b(v);
        b.w.write_bit_long(1), b.w.write_bit_long(6);
        // The index runs through the type and the source handle (0x80 + t), so a decoded entry can
        // be traced to the block it came from.
        for (int t = 0; t < 6; ++t) {
            b.w.write_bit_long(t), b.w.write_bit_long(0);
            b.w.write_bit_long(1), b.w.write_handle(4, 0x80 + t);
            b.w.write_handle(5, 0), b.w.write_variable_text("out.dwg");
            b.w.write_bit_long(1);
            b.w.write_bit_long(2), b.w.write_bit_long(0), b.w.write_bit_long(0);
            write_color(b, 5);
            b.w.write_variable_text("0"), b.w.write_variable_text("ByLayer"), b.w.write_bit_double(1);
            b.w.write_variable_text("");
            // R14 bodies go from the empty text straight to the shorts. Writing the weight there
            // would shift those shorts and the hatch pattern name.
            if (v >= DxfVersion::AC1015) b.w.write_bit_long(25);
            b.w.write_bit_short(0), b.w.write_bit_short(0), b.w.write_bit_short(1);
            b.w.write_variable_text("ANSI31");
            b.w.write_bit_double(0), b.w.write_bit_double(1), b.w.write_bit_double(1);
        }
        auto r = b.reader();
        const auto got = read_class_object_data(r, "SECTION_SETTINGS", b.family, b.version);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& s = std::get<c::SectionSettings>(*got);
        ASSERT_EQ(s.type_settings.size(), 4u);
        // Handle 0x83 is 0x80 + 3, so the fourth block was read from its own bits and the three
        // before it were consumed exactly.
        EXPECT_EQ(s.type_settings[3].source_objects, std::vector<Handle>{Handle(0x83)});
        ASSERT_EQ(s.type_settings[3].geometry_settings.size(), 1u);
        const c::SectionGeometrySettings& g = s.type_settings[3].geometry_settings[0];
        EXPECT_EQ(g.color, Color::from_index(5));
        // In R14 the field is absent from the body, and the decoded weight keeps its default of 0.
        EXPECT_EQ(g.line_weight, v >= DxfVersion::AC1015 ? 25 : 0);
        EXPECT_EQ(g.hatch_pattern_name, "ANSI31");
        // Unlike a capped list in the sun study, the surplus here is not consumed. The reader
        // stops after the fourth block, so leftover bits are the expected result and the usual
        // whole-body check would fail.
        EXPECT_GT(r.main_remaining_bits(), 0) << "the last two are left unread";
    }
}

TEST(ClassObjectDecoders, ViewStylesByVersion) {
    for (DxfVersion v : {DxfVersion::AC1027, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        const bool names = v >= DxfVersion::AC1032;
        // Both view styles open with the same base fields. From AC1032 that base also has a
        // display name and a long of flags, written between the first flag and the two numbers;
        // before that, the decoded fields stay "" and 0.
        auto head = [&](Body& b) {
            b.w.write_bit_short(0), b.w.write_variable_text("Metric50"), b.w.write_bit(false);
            if (names) b.w.write_variable_text("Metric 50"), b.w.write_bit_long(9);
            b.w.write_bit_short(1), b.w.write_bit_long(2);
        };
        {
            Body b(v);
            head(b);
            // The handles rise from 0x11 to 0x16 and the colour indexes from 1 to 6 through the
            // body. Each checked value thus names its place: the border line type must be 0x16 and
            // the border colour 6, the last of their kind.
            b.w.write_handle(5, 0x11), write_color(b, 1), b.w.write_bit_double(5);
            b.w.write_variable_text("IOQ"), b.w.write_bit_double(2), b.w.write_byte(1);
            b.w.write_handle(5, 0x12), write_color(b, 2), b.w.write_bit_double(3);
            b.w.write_handle(5, 0x13), b.w.write_bit_long(-2), write_color(b, 3);
            b.w.write_handle(5, 0x14), write_color(b, 4), b.w.write_bit_double(5), b.w.write_bit_long(1);
            b.w.write_bit_double(5), b.w.write_bit_long(1), b.w.write_variable_text("%<\\AcVar ViewType>%");
            b.w.write_handle(5, 0x15), b.w.write_bit_long(-2), write_color(b, 5);
            b.w.write_handle(5, 0x16), b.w.write_bit_long(-2), write_color(b, 6);
            b.w.write_byte(1);
            auto r = b.reader();
            const auto got = read_class_object_data(r, "ACDBDETAILVIEWSTYLE", b.family, b.version);
            ASSERT_TRUE(r.check_error()) << error_of(r);
            const auto& s = std::get<c::DetailViewStyle>(*got);
            EXPECT_EQ(s.base.description, "Metric50");
            EXPECT_EQ(s.base.display_name, names ? "Metric 50" : "");
            EXPECT_EQ(s.base.flags, names ? 9 : 0);
            EXPECT_EQ(s.identifier_exclude_characters, "IOQ");
            EXPECT_EQ(s.border_linetype, Handle(0x16));
            EXPECT_EQ(s.border_line_color, Color::from_index(6));
            EXPECT_EQ(s.model_display_mode, 1);
            EXPECT_EQ(r.main_remaining_bits() / 8, 0);
        }
        {
            Body b(v);
            head(b);
            b.w.write_handle(5, 0x21), write_color(b, 1), b.w.write_bit_double(5);
            // Two symbols stand side by side, the start arrow's and then the end arrow's, so
            // arrow_end_symbol has to be 0x23.
            b.w.write_handle(5, 0x22), b.w.write_handle(5, 0x23), write_color(b, 2), b.w.write_bit_double(3);
            b.w.write_variable_text("IOQ"), b.w.write_bit_double(1.5);
            // Two groups of line type, weight and colour that differ only in the handle. The bend
            // line is the second, hence 0x25.
            for (int i = 0; i < 2; ++i) b.w.write_handle(5, 0x24 + i), b.w.write_bit_long(-2), write_color(b, 3);
            b.w.write_bit_double(4), b.w.write_bit_double(6);
            b.w.write_handle(5, 0x26), write_color(b, 4), b.w.write_bit_double(5), b.w.write_bit_long(1);
            b.w.write_bit_double(5), b.w.write_bit_long(1), b.w.write_variable_text("SECTION");
            // The hatch has two colours in a row. The second, index 9, is the background.
            write_color(b, 8), write_color(b, 9), b.w.write_variable_text("ANSI31"), b.w.write_bit_double(2);
            b.w.write_bit_long(50), b.w.write_bit(true), b.w.write_bit(false);
            // Two pairs of a long and a double. Only the last double is 0.5, which ties
            // end_line_overshoot to the second pair.
            b.w.write_bit_long(3), b.w.write_bit_double(1), b.w.write_bit_long(4), b.w.write_bit_double(0.5);
            // The number of hatch angles, zero. The count must be read even so, since it ends the
            // body and the leftover check follows.
            b.w.write_bit_long(0);
            auto r = b.reader();
            const auto got = read_class_object_data(r, "ACDBSECTIONVIEWSTYLE", b.family, b.version);
            ASSERT_TRUE(r.check_error()) << error_of(r);
            const auto& s = std::get<c::SectionViewStyle>(*got);
            EXPECT_EQ(s.arrow_end_symbol, Handle(0x23));
            EXPECT_EQ(s.bend_linetype, Handle(0x25));
            EXPECT_EQ(s.hatch_background_color, Color::from_index(9));
            EXPECT_EQ(s.hatch_transparency, 50);
            EXPECT_TRUE(s.flag_a);
            EXPECT_EQ(s.end_line_overshoot, 0.5);
            EXPECT_TRUE(s.hatch_angles.empty());
            EXPECT_EQ(r.main_remaining_bits() / 8, 0);
        }
    }
}

TEST(ClassObjectDecoders, LightList) {
    // With a count of 0 the body ends right after it. With 2, the second light shows that handle
    // and name are read in turn, entry by entry, and not as two separate lists.
    for (std::int32_t count : {0, 2}) {
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1), b.w.write_bit_long(count);
        for (std::int32_t i = 0; i < count; ++i) b.w.write_handle(5, 0x90 + i), b.w.write_variable_text("Spot");
        auto r = b.reader();
        const auto got = read_class_object_data(r, "LIGHTLIST", b.family, b.version);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& l = std::get<c::LightList>(*got);
        ASSERT_EQ(l.lights.size(), static_cast<std::size_t>(count));
        if (count) {
            EXPECT_EQ(l.lights[1], (c::LightListEntry{Handle(0x91), "Spot"}));
        }
        EXPECT_EQ(r.main_remaining_bits() / 8, 0);
    }
}

TEST(ClassObjectDecoders, SmallerKinds) {
    const KindCase cases[] = {
        {"LayerFilter",
         [](Body& b) { b.w.write_bit_long(2), b.w.write_variable_text("A"), b.w.write_variable_text("B"); },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::LayerFilter>(d).layer_names, (std::vector<std::string>{"A", "B"}));
         }},
        {"PERSUBENTMGR",
         [](Body& b) {
             // Five header longs come first, whose values equal their indexes, so header_values[4]
             // is 4. Two id lists follow, each with its own count: one id, 7, and then none.
             for (int i = 0; i < 5; ++i) b.w.write_bit_long(i);
             b.w.write_bit_long(1), b.w.write_bit_long(7), b.w.write_bit_long(0);
         },
         [](const ClassObjectData& d) {
             const auto& p = std::get<c::PersistentSubentityManager>(d);
             EXPECT_EQ(p.header_values[4], 4);
             EXPECT_EQ(p.ids_a, std::vector<std::int32_t>{7});
             EXPECT_TRUE(p.ids_b.empty());
         }},
        {"PARTIAL_VIEWING_INDEX", [](Body& b) { b.w.write_bit_long(0); },
         [](const ClassObjectData& d) {
             // The flag belongs to a filled index. Its body here ends at the count, and a reader
             // that asked for the flag anyway would run past the fields that were written.
             EXPECT_FALSE(std::get<c::PartialViewingIndex>(d).flag) << "no entries: no flag read";
         }},
        {"PARTIAL_VIEWING_INDEX",
         [](Body& b) {
             b.w.write_bit_long(1), b.w.write_bit(true), b.w.write_3bit_double({0, 0, 0});
             b.w.write_3bit_double({1, 1, 1}), b.w.write_handle(5, 0x77);
         },
         [](const ClassObjectData& d) {
             const auto& p = std::get<c::PartialViewingIndex>(d);
             EXPECT_TRUE(p.flag);
             ASSERT_EQ(p.entries.size(), 1u);
             EXPECT_EQ(p.entries[0].object, Handle(0x77));
         }},
        {"GEOMAPIMAGE",
         [](Body& b) {
             // These coordinates are raw doubles of a fixed 64 bits, not the compressed bit
             // doubles used in most other bodies. Mixing up the two forms would spoil the fields
             // behind them.
             b.w.write_bit_long(1), b.w.write_raw_double(1), b.w.write_raw_double(2), b.w.write_raw_double(3);
             b.w.write_2raw_double(4, 5), b.w.write_bit_short(3), b.w.write_bit(true);
             b.w.write_byte(50), b.w.write_byte(60), b.w.write_byte(70);
         },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::GeoMapImage>(d), (c::GeoMapImage{1, {1, 2, 3}, {4, 5}, 3, true, 50, 60, 70}));
         }},
        {"MotionPath",
         [](Body& b) {
             b.w.write_bit_long(1);
             for (std::uint64_t h : {0x1A, 0x1B, 0x1C}) b.w.write_handle(5, h);
             b.w.write_bit_short(30), b.w.write_bit_short(24), b.w.write_bit(true);
         },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::MotionPath>(d),
                       (c::MotionPath{1, Handle(0x1A), Handle(0x1B), Handle(0x1C), 30, 24, true}));
         }},
        {"POINTPATH", [](Body& b) { b.w.write_bit_short(1), b.w.write_3bit_double({1, 2, 3}); },
         [](const ClassObjectData& d) { EXPECT_EQ(std::get<c::PointPath>(d).point, (Vector3{1, 2, 3})); }},
        {"TVDEVICEPROPERTIES",
         [](Body& b) {
             b.w.write_bit_long(1), b.w.write_bit_short(2), b.w.write_bit_long(3);
             // The third value, 0x1122334455, needs more than 32 bits. Kept in 32 bits it would
             // shrink to 0x22334455, so it proves that the full width is read and stored.
             for (std::uint64_t v : {4ull, 5ull, 0x1122334455ull}) b.w.write_bit_long_long(v);
             b.w.write_bit_long(6), b.w.write_bit_double(0.5), b.w.write_bit_double(1);
         },
         [](const ClassObjectData& d) {
             const auto& t = std::get<c::TvDeviceProperties>(d);
             EXPECT_EQ(t.values64[2], 0x1122334455ull);
             EXPECT_EQ(t.double_b, 1.0);
         }},
        {"COORDINATION_MODEL_DEFINITION",
         [](Body& b) {
             b.w.write_bit_short(1), b.w.write_variable_text("site.nwd"), b.w.write_bit(true);
             b.w.write_3bit_double({0, 0, 0}), b.w.write_3bit_double({9, 9, 9}), b.w.write_bit(false);
         },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::NavisworksModelDefinition>(d).path, "site.nwd");
             // The name asked for is an alias, and the value reports the one DXF name of its kind.
             EXPECT_EQ(class_object_dxf_name(d), "NAVISWORKSMODELDEF");
         }},
        {"ACMESCOPE", [](Body& b) { b.w.write_bit_short(3); },
         [](const ClassObjectData& d) {
             // This kind holds nothing but a class version. The DXF name has to be remembered with
             // it, since the struct type alone does not tell which class it was.
             EXPECT_EQ(std::get<c::ClassVersionOnly>(d).class_version, 3);
             EXPECT_EQ(class_object_dxf_name(d), "ACMESCOPE");
         }},
    };
    // No kind is named as reading nothing, so each case must use up its whole body.
    expect_decoded(DxfVersion::AC1024, cases);
}

TEST(ClassObjectGroups, RunsOfTheirKinds) {
    using Pairs = PreservedPairs;
    struct Case {
        ClassObjectData body;
        Pairs want;
    };
    // The comparison is of whole sequences, order and number text included. Doubles are written
    // without needless zeros ("1", "2.5"), and a null handle is "0". The value of
    // ClassVersionOnly{1, 3} gives its subclass marker alone, with no 90 for the version 3. An
    // empty sun study still writes its counts and repeats group 91 for two different fields.
    const Case cases[] = {
        {c::LayerFilter{{"A", "B"}}, Pairs{{100, "AcDbLayerFilter"}, {90, "2"}, {8, "A"}, {8, "B"}}},
        {c::ClassVersionOnly{1, 3}, Pairs{{100, "AcMeScope"}}},
        {c::PointPath{2, {1, 2.5, 0}},
         Pairs{{100, "AcDbPointPath"}, {90, "2"}, {10, "1"}, {20, "2.5"}, {30, "0"}}},
        {c::SunStudy{},
         Pairs{{100, "AcDbSunStudy"}, {90, "0"}, {1, ""}, {2, ""}, {70, "0"}, {290, "0"}, {3, ""}, {4, ""},
               {291, "0"}, {91, "0"}, {292, "0"}, {91, "0"}, {74, "0"}, {75, "0"}, {76, "0"}, {77, "0"},
               {40, "0"}, {293, "0"}, {294, "0"}, {340, "0"}, {341, "0"}, {342, "0"}, {343, "0"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(class_object_dxf_name(k.body)));
        EXPECT_EQ(class_object::class_object_groups(k.body, {}, std::nullopt, DxfVersion::AC1024), k.want);
    }
    // Reactors and the extension dictionary come first.
    const Pairs head = class_object::class_object_groups(c::SkyBackground{1, Handle(0x2A)}, {Handle(0xC)},
                                                         Handle(0xD), DxfVersion::AC1024);
    EXPECT_EQ(head, (Pairs{{102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"}, {102, "{ACAD_XDICTIONARY"}, {360, "D"},
                           {102, "}"}, {100, "AcDbSkyBackground"}, {90, "1"}, {340, "2A"}}));
    // Data objects: the time stamp as one value; a cell-style map in the
    // DXF writer's layout.
    EXPECT_EQ(data_objects::data_object_groups(d::Index{2459000, 43200000}, {}, std::nullopt),
              (Pairs{{100, "AcDbIndex"}, {40, "2459000.5"}}));
    EXPECT_EQ(data_objects::data_object_groups(d::CellStyleMap{}, {}, std::nullopt),
              (Pairs{{100, "AcDbCellStyleMap"}, {90, "0"}}));
}

// The common render-settings block with a class version of `version`.
void write_render_block(Body& b, std::int32_t version, bool predefined_field) {
    b.w.write_bit_long(version), b.w.write_variable_text("Preset");
    for (bool f : {true, false, true, false}) b.w.write_bit(f);
    b.w.write_variable_text("env.hdr"), b.w.write_variable_text("desc"), b.w.write_bit_long(3);
    // This bit sits inside the common block for plain render settings from AC1027 on. Other kinds
    // and earlier files go on without it, so the caller decides.
    if (predefined_field) b.w.write_bit(true);
}

TEST(ClassObjectDecoders, RenderSettingsVersions) {
    struct Case {
        const char* name;
        DxfVersion version;
        std::int32_t read, stored;
        bool predefined;  // read, in the common block or (RapidRT) at the end
    };
    // The stored class version can differ from the one in the file. From AC1027, plain settings
    // keep one less (5 gives 4, 0 gives -1), and the subtraction wraps, so INT32_MIN gives
    // INT32_MAX. RAPIDRTRENDERSETTINGS is the exception in this table: it keeps 6 for a 5 at
    // AC1027 and the number unchanged at AC1032.
    for (const Case& k : {Case{"RENDERSETTINGS", DxfVersion::AC1024, 5, 5, false},
                          Case{"RENDERSETTINGS", DxfVersion::AC1027, 5, 4, true},
                          Case{"RENDERSETTINGS", DxfVersion::AC1032, 0, -1, true},
                          Case{"RENDERSETTINGS", DxfVersion::AC1032, INT32_MIN, INT32_MAX, true},
                          Case{"MENTALRAYRENDERSETTINGS", DxfVersion::AC1027, 5, 4, false},
                          Case{"RAPIDRTRENDERSETTINGS", DxfVersion::AC1024, 5, 5, true},
                          Case{"RAPIDRTRENDERSETTINGS", DxfVersion::AC1027, 5, 6, true},
                          Case{"RAPIDRTRENDERSETTINGS", DxfVersion::AC1032, 5, 5, true}}) {
        SCOPED_TRACE(fmt::format("{} {} {}", k.name, static_cast<int>(k.version), k.read));
        Body b(k.version);
        const std::string_view name = k.name;
        // The common block carries the predefined bit for the plain kind alone.
        // RAPIDRTRENDERSETTINGS also has the flag, but as the last bit of its own part, written
        // further down.
        write_render_block(b, k.read, name == "RENDERSETTINGS" && k.predefined);
        if (name == "MENTALRAYRENDERSETTINGS") {
            b.w.write_bit_long(2), b.w.write_bit_long(-1), b.w.write_bit_long(1), b.w.write_bit_short(1);
            // The six doubles are 0, 0.5, 1, 1.5, 2 and 2.5. The contrast colour is the last four,
            // after two others, which is why {1, 1.5, 2, 2.5} is expected.
            for (int i = 0; i < 6; ++i) b.w.write_bit_double(0.5 * i);
            b.w.write_bit_short(2), b.w.write_bit(true), b.w.write_bit(true);
            for (int i = 0; i < 3; ++i) b.w.write_bit_long(5);
            b.w.write_bit(false), b.w.write_bit_long(500), b.w.write_bit(false), b.w.write_bit_double(1);
            // The values 10000 to 10003 mark their places; the maximum photon depth is the fourth.
            for (int i = 0; i < 4; ++i) b.w.write_bit_long(10000 + i);
            b.w.write_bit(true), b.w.write_bit_long(200);
            // The single false is in the middle and must come back as the flag of the maximum
            // radius, with the minimum and the pixel flag true on either side.
            b.w.write_bit(true), b.w.write_bit(false), b.w.write_bit(true);  // stored as read
            for (int i = 0; i < 3; ++i) b.w.write_bit_double(i);
            for (int i = 0; i < 2; ++i) b.w.write_bit_short(0);
            b.w.write_bit_double(10), b.w.write_bit_short(0), b.w.write_bit_short(0), b.w.write_bit(false);
            b.w.write_variable_text("out.mi"), b.w.write_bit_long(32), b.w.write_bit_short(3);
            b.w.write_bit_long(1048), b.w.write_bit(true), b.w.write_bit_double(1);
        } else if (name == "RAPIDRTRENDERSETTINGS") {
            // The longs are 1 to 6, and the filter type is the last. Of the two doubles behind
            // them the second, 2.5, is the height.
            for (int i = 0; i < 6; ++i) b.w.write_bit_long(i + 1);
            b.w.write_bit_double(1.5), b.w.write_bit_double(2.5), b.w.write_bit(k.predefined);
        }
        auto r = b.reader();
        const auto got = read_class_object_data(r, k.name, b.family, b.version);
        ASSERT_TRUE(got);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(class_object_dxf_name(*got), k.name);
        EXPECT_EQ(r.main_remaining_bits() / 8, 0) << "every field read, none past the body";
        // Gets the common settings out of whichever kind was decoded. The lambda returns a
        // reference, so base points into got and is valid only while got lives, which is to the
        // end of this loop pass.
        const c::RenderSettings& base = std::visit(
            [](const auto& v) -> const c::RenderSettings& {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, c::RenderSettings>)
                    return v;
                else if constexpr (requires { v.base.predefined; })
                    return v.base;
                else
                    throw std::logic_error("not a render-settings kind");
            },
            *got);
        EXPECT_EQ(base.class_version, k.stored);
        EXPECT_EQ(base.predefined, k.predefined);
        EXPECT_EQ(base.environment_image_file, "env.hdr");
        EXPECT_EQ(base.display_index, 3);
        if (const auto* m = std::get_if<c::MentalRayRenderSettings>(&*got)) {
            EXPECT_EQ(m->sampling_minimum, -1);
            EXPECT_EQ(m->sampling_contrast_color, (std::array<double, 4>{1, 1.5, 2, 2.5}));
            EXPECT_EQ(m->photon_depth_maximum, 10003);
            EXPECT_TRUE(m->final_gathering_radius_minimum_enabled);
            EXPECT_FALSE(m->final_gathering_radius_maximum_enabled);
            EXPECT_TRUE(m->final_gathering_radius_in_pixels);
            EXPECT_EQ(m->mi_file, "out.mi");
            EXPECT_EQ(m->memory_limit, 1048);
        }
        if (const auto* rt = std::get_if<c::RapidRtRenderSettings>(&*got)) {
            EXPECT_EQ(rt->filter_type, 6);
            EXPECT_EQ(rt->filter_height, 2.5);
        }
        // The DXF groups give the class version back as the file held it.
        const PreservedPairs groups = class_object::class_object_groups(*got, {}, std::nullopt, k.version);
        ASSERT_GE(groups.size(), 2u);
        EXPECT_EQ(groups[0], (std::pair<std::int32_t, std::string>(100, "AcDbRenderSettings")));
        // The change made on reading is undone on writing. A plain AC1027 file with 5 is stored as
        // 4 and must give "5" again, and the wrapped INT32_MAX must return to INT32_MIN.
        EXPECT_EQ(groups[1], (std::pair<std::int32_t, std::string>(90, std::to_string(k.read))));
    }
}

TEST(ClassObjectDecoders, RenderEnvironmentEntryAndGlobal) {
    Body b(DxfVersion::AC1027);
    // An entry with empty texts still reads its fourteen time parts and
    // the counters after them.
    b.w.write_bit_long(1);
    for (int i = 0; i < 3; ++i) b.w.write_variable_text("");
    b.w.write_bit_long(640), b.w.write_bit_long(480);
    // The parts run from 2000 to 2013, seven for the start and seven for the end. end_time[6] is
    // the fourteenth, 2013.
    for (std::int16_t i = 0; i < 14; ++i) b.w.write_bit_short(static_cast<std::int16_t>(2000 + i));
    b.w.write_bit_double(12.5);
    // The five counters are 100 to 104, and the display index is the last of them. With the
    // whole-body check it shows that no counter was skipped.
    for (int i = 0; i < 5; ++i) b.w.write_bit_long(100 + i);
    auto r = b.reader();
    const auto entry = read_class_object_data(r, "RENDERENTRY", b.family, b.version);
    ASSERT_TRUE(r.check_error()) << error_of(r);
    const auto& e = std::get<c::RenderEntry>(*entry);
    EXPECT_EQ(e.end_time[6], 2013);
    EXPECT_EQ(e.render_time, 12.5);
    EXPECT_EQ(e.display_index, 104);
    EXPECT_EQ(r.main_remaining_bits() / 8, 0);

    // A second body at another version, with its own reader, so nothing from the entry above
    // carries over.
    Body env(DxfVersion::AC1024);
    env.w.write_bit_long(1), env.w.write_bit(true), env.w.write_bit(false);
    for (std::uint8_t v : {10, 20, 30}) env.w.write_byte(v);
    for (int i = 0; i < 4; ++i) env.w.write_bit_double(i);
    env.w.write_bit(true), env.w.write_variable_text("sky.hdr");
    auto re = env.reader();
    const auto got = read_class_object_data(re, "RenderEnvironment", env.family, env.version);
    ASSERT_TRUE(re.check_error()) << error_of(re);
    EXPECT_EQ(std::get<c::RenderEnvironment>(*got),
              (c::RenderEnvironment{1, true, false, {10, 20, 30}, 0, 1, 2, 3, true, "sky.hdr"}));
    // The three colour bytes become one 280 pair apiece and the flags 290 pairs, in the order of
    // the body.
    EXPECT_EQ(class_object::class_object_groups(*got, {}, std::nullopt, DxfVersion::AC1024),
              (PreservedPairs{{100, "AcDbRenderEnvironment"}, {90, "1"}, {290, "1"}, {290, "0"}, {280, "10"},
                              {280, "20"}, {280, "30"}, {40, "0"}, {40, "1"}, {40, "2"}, {40, "3"}, {290, "1"},
                              {1, "sky.hdr"}}));
}

// Writes a GUID as a long, two shorts and eight single bytes. The first byte is the lowest of the
// 64-bit part, so the bytes 1 to 8 are expected back as 0x0807060504030201. Two tests use it, and
// both rely on these very values.
void write_guid(Body& b) {
    b.w.write_bit_long(0x11223344), b.w.write_bit_short(0x5566), b.w.write_bit_short(0x7788);
    for (std::uint8_t v = 1; v <= 8; ++v) b.w.write_byte(v);
}

// A sketch whose geometry kind is `kind`, with the geometry that kind has.
void write_sketch(Body& b, std::int32_t kind) {
    b.w.write_bit_long(1), b.w.write_bit_long(2);
    b.w.write_bit_long(1), b.w.write_handle(5, 0x30), b.w.write_bit(true);
    b.w.write_bit_long(3), b.w.write_bit(false), b.w.write_bit_long(kind);
    // The kind decides what lies between itself and the closing flag. Kind 11 has three points and
    // four doubles, 19 and 23 have two points, 42 has lists, and any other number has nothing at
    // all. There is no length to skip by, so a reader must know these shapes exactly.
    if (kind == 11) {
        for (int i = 0; i < 3; ++i) b.w.write_3bit_double({1.0 * i, 0, 0});
        for (int i = 0; i < 4; ++i) b.w.write_bit_double(i);
    } else if (kind == 19 || kind == 23) {
        b.w.write_3bit_double({1, 2, 3}), b.w.write_3bit_double({4, 5, 6});
    } else if (kind == 42) {
        b.w.write_bit(true), b.w.write_bit(false), b.w.write_bit_short(7), b.w.write_bit_double(0.5);
        // A list opens with three longs, the item count first, and its items follow. Here 2, 8 and
        // 9 lead to the doubles 1 and 2, so value_b is 9. The next list is empty yet still has its
        // three longs, and the last holds one point.
        b.w.write_bit_long(2), b.w.write_bit_long(8), b.w.write_bit_long(9);
        b.w.write_bit_double(1), b.w.write_bit_double(2);
        b.w.write_bit_long(0), b.w.write_bit_long(0), b.w.write_bit_long(0);
        b.w.write_bit_long(1), b.w.write_bit_long(0), b.w.write_bit_long(0), b.w.write_3bit_double({7, 8, 9});
    }
    // The flag behind the geometry. It is read as true only if the reader consumed the geometry to
    // the last bit.
    b.w.write_bit(true);
}

TEST(ClassObjectDecoders, ViewRepresentation) {
    struct Case {
        std::vector<std::int32_t> sketch_kinds;
        std::vector<std::int16_t> path_counts;  // each: handles minus one
        std::int32_t value_g;
        bool block_path;
    };
    // One body with every optional part and one with none. The kinds are mixed on purpose: 5 has
    // no geometry and stands between two that do, so a wrong step there would upset the sketches
    // behind it.
    for (const Case& k : {Case{{23, 5, 42, 11, 19}, {0, 2}, 4, true}, Case{{}, {}, 0, false}}) {
        SCOPED_TRACE(k.sketch_kinds.size());
        Body b(DxfVersion::AC1032);
        for (int i = 0; i < 5; ++i) b.w.write_bit_long(i);
        b.w.write_variable_text("View1"), b.w.write_bit_long(6), b.w.write_bit_long(7);
        // The id 0x123456789 does not fit in 32 bits, so a shortened read would show.
        b.w.write_variable_text("front"), b.w.write_bit_long_long(0x123456789ull), b.w.write_bit(true);
        b.w.write_bit_long(8), b.w.write_bit_long_long(9);
        write_guid(b);
        b.w.write_byte(0xAB);
        // Gives the identity matrix: i % 5 is 0 at 0, 5, 10 and 15, which are the diagonal places
        // of a 4 by 4 matrix.
        for (int i = 0; i < 16; ++i) b.w.write_bit_double(i % 5 == 0 ? 1 : 0);
        b.w.write_bit_long(10), b.w.write_bit_long_long(11), b.w.write_bit_long(12), b.w.write_bit_long(13);
        b.w.write_bit_long(static_cast<std::int32_t>(k.sketch_kinds.size()));
        for (std::int32_t kind : k.sketch_kinds) write_sketch(b, kind);
        for (std::uint64_t h = 0x60; h < 0x67; ++h) b.w.write_handle(5, h);
        b.w.write_2raw_double(1.5, 2.5), b.w.write_bit_double(0.25), b.w.write_handle(5, 0x70);
        b.w.write_bit(true), b.w.write_bit_short(14), b.w.write_handle(5, 0x71), b.w.write_handle(5, 0x72);
        b.w.write_bit_long(static_cast<std::int32_t>(k.path_counts.size()));
        for (std::int16_t n : k.path_counts) {
            b.w.write_variable_text("path"), b.w.write_bit_short(n);
            // The stored number is one less than the handles that follow, hence i <= n: 0 means
            // one handle and 2 means three.
            for (int i = 0; i <= n; ++i) b.w.write_handle(5, 0x80 + static_cast<std::uint64_t>(i));
        }
        b.w.write_bit_long(k.value_g);
        // The handle exists only when the long before it is not zero. Written without the test, it
        // would be taken for the fields after it.
        if (k.value_g) b.w.write_handle(5, 0x90);
        b.w.write_bit(false), b.w.write_handle(5, 0x91), b.w.write_bit_long(15), b.w.write_bit_long(16);
        b.w.write_bit_long_long(17), b.w.write_bit_long(18), b.w.write_bit_long(19), b.w.write_bit_long_long(20);
        b.w.write_bit(k.block_path);
        // The block path is likewise present only behind a true bit, and handle 0x99 comes next in
        // both cases.
        if (k.block_path) {
            b.w.write_variable_text("blk"), b.w.write_bit_long(21), b.w.write_bit_long(1);
            b.w.write_byte(1), b.w.write_byte(2), b.w.write_handle(5, 0x92);
        }
        b.w.write_handle(5, 0x99);
        auto r = b.reader();
        const auto got = read_class_object_data(r, "ACDBVIEWREP", b.family, b.version);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& v = std::get<c::ViewRep>(*got);
        EXPECT_EQ(v.guid, (c::ViewRepGuid{0x11223344, 0x5566, 0x7788, 0x0807060504030201ull}));
        EXPECT_EQ(v.id_a, 0x123456789ull);
        EXPECT_EQ(v.byte_value, 0xAB);
        EXPECT_EQ(v.transform[15], 1.0);
        EXPECT_EQ(v.handles[6], Handle(0x66));
        EXPECT_EQ(v.point, (Vector2{1.5, 2.5}));
        EXPECT_EQ(v.optional_handle.has_value(), k.value_g != 0);
        EXPECT_EQ(v.block_path.has_value(), k.block_path);
        EXPECT_EQ(v.handle_l, Handle(0x99)) << "the last handle follows in step";
        ASSERT_EQ(v.object_paths.size(), k.path_counts.size());
        // Adds the one that the stored number leaves out, so a stored 2 has to give three handles.
        for (std::size_t i = 0; i < k.path_counts.size(); ++i)
            EXPECT_EQ(v.object_paths[i].handles.size(), static_cast<std::size_t>(k.path_counts[i]) + 1);
        ASSERT_EQ(v.sketches.size(), k.sketch_kinds.size());
        if (!k.sketch_kinds.empty()) {
            // std::get throws if the sketch holds another type, so this line checks the geometry's
            // type along with its kind.
            EXPECT_EQ(std::get<c::ViewRepSketchSegment>(v.sketches[0].geometry).kind, 23);
            EXPECT_TRUE(std::holds_alternative<std::monostate>(v.sketches[1].geometry)) << "kind 5 has none";
            const auto& lists = std::get<c::ViewRepSketchLists>(v.sketches[2].geometry);
            EXPECT_EQ(lists.list_a.items, (std::vector<double>{1, 2}));
            EXPECT_EQ(lists.list_a.value_b, 9);
            EXPECT_EQ(lists.points.items, (std::vector<Vector3>{{7, 8, 9}}));
            // The doubles of kind 11 are 0 to 3, so the fourth is 3.0.
            EXPECT_EQ(std::get<c::ViewRepSketchTriangle>(v.sketches[3].geometry).values[3], 3.0);
            EXPECT_EQ(std::get<c::ViewRepSketchSegment>(v.sketches[4].geometry).end, (Vector3{4, 5, 6}));
            for (const c::ViewRepSketch& s : v.sketches) EXPECT_TRUE(s.flag_b);
            // Groups: an object path of three handles says 2; a sketch
            // without geometry writes 90 = 0 before its last flag.
            const PreservedPairs g = class_object::class_object_groups(*got, {}, std::nullopt, b.version);
            // Finds the first object path by its name pair. The second search starts one pair
            // further on, or it would find the same pair again. The 70 behind each name is the
            // number as stored, one less than the handles: "0" and then "2".
            const auto path = std::find(g.begin(), g.end(), std::pair<std::int32_t, std::string>(1, "path"));
            ASSERT_NE(path, g.end());
            EXPECT_EQ(*(path + 1), (std::pair<std::int32_t, std::string>(70, "0")));
            const auto second = std::find(path + 1, g.end(), std::pair<std::int32_t, std::string>(1, "path"));
            ASSERT_NE(second, g.end());
            EXPECT_EQ(*(second + 1), (std::pair<std::int32_t, std::string>(70, "2")));
        }
    }
}

TEST(ClassObjectDecoders, CompanionAndContainerKinds) {
    const KindCase cases[] = {
        {"ACDBVIEWREPORIENTATIONDEF", [](Body& b) { b.w.write_byte(0xFF); },  // not its own
         [](const ClassObjectData& d) { EXPECT_TRUE(std::holds_alternative<c::ViewRepOrientationDefinition>(d)); }},
        {"ACDBVIEWREPSOURCEMGR", [](Body& b) { b.w.write_bit(true), b.w.write_handle(5, 0x21), b.w.write_bit_long(3); },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::ViewRepSourceManager>(d), (c::ViewRepSourceManager{true, Handle(0x21), 3}));
         }},
        {"ACDBVIEWREPSECTIONDEFINITION",
         [](Body& b) { b.w.write_bit_long(1), b.w.write_bit_double(2.5), b.w.write_bit_long(3), b.w.write_bit_long(4); },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::ViewRepSectionDefinition>(d), (c::ViewRepSectionDefinition{1, 2.5, 3, 4}));
         }},
        {"ACDBVIEWREPMODELSPACESOURCE",
         [](Body& b) {
             b.w.write_bit(true);
             // The longs and the doubles both count up from 0, so transform[15] is 15.0 when the
             // matrix starts at the right place.
             for (int i = 0; i < 6; ++i) b.w.write_bit_long(i);
             for (int i = 0; i < 16; ++i) b.w.write_bit_double(i);
             b.w.write_bit_long(6), b.w.write_bit_long(7), b.w.write_handle(5, 0x44);
             write_guid(b);
             b.w.write_handle(5, 0x45), b.w.write_handle(5, 0x46), b.w.write_bit_long(8), b.w.write_bit_long(9);
             b.w.write_handle(5, 0x47);
         },
         [](const ClassObjectData& d) {
             const auto& s = std::get<c::ViewRepModelSpaceSource>(d);
             EXPECT_EQ(s.source_handle, Handle(0x44));
             EXPECT_EQ(s.transform[15], 15.0);
             EXPECT_EQ(s.guid.data3, 0x7788);
             EXPECT_EQ(s.handle_c, Handle(0x47));
         }},
        {"ACDBSYMODELSPACEVIEWSELSET",
         [](Body& b) { b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_handle(5, 0x51), b.w.write_handle(5, 0x52); },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::ViewRepModelSpaceViewSelectionSet>(d).entities,
                       (std::vector<Handle>{Handle(0x51), Handle(0x52)}));
         }},
        {"POINTCLOUDDEFEX",
         [](Body& b) {
             b.w.write_bit_long(1), b.w.write_variable_text("scan.rcs"), b.w.write_bit(true);
             // The point count is written as eight single bytes: 1 + 2 * 256 = 513. Read from the
             // other end it would be an enormous number.
             for (std::uint8_t v : {1, 2, 0, 0, 0, 0, 0, 0}) b.w.write_byte(v);
             b.w.write_3bit_double({0, 0, 0}), b.w.write_3bit_double({5, 5, 5});
         },
         [](const ClassObjectData& d) {
             const auto& p = std::get<c::PointCloudDefinition>(d);
             EXPECT_EQ(p.point_count, 513u) << "the first byte is the lowest";
             EXPECT_TRUE(p.extended);
             // The two definition kinds share one struct, and the extended flag goes with the
             // name: with it the DXF name ends in _EX, while the plain "POINTCLOUDDEF" below gives
             // the one without.
             EXPECT_EQ(class_object_dxf_name(d), "ACDBPOINTCLOUDDEF_EX");
         }},
        {"POINTCLOUDDEF",
         [](Body& b) {
             b.w.write_bit_long(1), b.w.write_variable_text(""), b.w.write_bit(false);
             for (int i = 0; i < 8; ++i) b.w.write_byte(0);
             b.w.write_3bit_double({0, 0, 0}), b.w.write_3bit_double({0, 0, 0});
         },
         [](const ClassObjectData& d) { EXPECT_EQ(class_object_dxf_name(d), "ACDBPOINTCLOUDDEF"); }},
        {"POINTCLOUDDEF_REACTOR_EX", [](Body& b) { b.w.write_bit_long(2); },
         [](const ClassObjectData& d) {
             EXPECT_EQ(std::get<c::PointCloudDefinitionReactor>(d).class_version, 2);
             EXPECT_EQ(class_object_dxf_name(d), "ACDBPOINTCLOUDDEF_REACTOR_EX");
         }},
        {"POINTCLOUDCOLORMAP",
         [](Body& b) {
             b.w.write_bit_short(1);
             for (const char* t : {"Int", "Elev", "Class"}) b.w.write_variable_text(t);
             b.w.write_bit_long(0);  // no colour ramps: the second list follows at once
             b.w.write_bit_long(2);
             // A ramp is a name, a short, a colour count, the colours as a long and a flag, and a
             // closing text. The closing text is there for a count of 0 too; if it were skipped,
             // "after" would be taken for the name of the second ramp.
             b.w.write_variable_text("Ramp"), b.w.write_bit_short(3), b.w.write_bit_long(0);
             b.w.write_variable_text("after");  // read although the ramp has no colours
             b.w.write_variable_text("Two"), b.w.write_bit_short(4), b.w.write_bit_long(1);
             b.w.write_bit_long(0xFF00FF), b.w.write_bit(true), b.w.write_variable_text("");
         },
         [](const ClassObjectData& d) {
             const auto& m = std::get<c::PointCloudColorMap>(d);
             EXPECT_TRUE(m.color_ramps.empty());
             ASSERT_EQ(m.classification_ramps.size(), 2u);
             EXPECT_EQ(m.classification_ramps[0].text, "after");
             EXPECT_EQ(m.classification_ramps[1].colors, (std::vector<c::PointCloudRampColor>{{0xFF00FF, true}}));
         }},
        {"CONTEXTDATAMANAGER",
         [](Body& b) {
             // A count of two sub-managers, the first without entries. An entry is a handle and a
             // text, so "1:1" belongs to 0x13, and the empty first one must not swallow the
             // second.
             b.w.write_handle(5, 0x10), b.w.write_bit_long(2);
             b.w.write_handle(5, 0x11), b.w.write_bit_long(0);
             b.w.write_handle(5, 0x12), b.w.write_bit_long(1), b.w.write_handle(5, 0x13);
             b.w.write_variable_text("1:1");
         },
         [](const ClassObjectData& d) {
             const auto& m = std::get<c::ContextDataManager>(d);
             ASSERT_EQ(m.sub_managers.size(), 2u);
             EXPECT_TRUE(m.sub_managers[0].entries.empty());
             EXPECT_EQ(m.sub_managers[1], (c::ContextDataSubManager{Handle(0x12), {{Handle(0x13), "1:1"}}}));
         }},
        {"VBA_PROJECT",
         [](Body& b) {
             b.w.write_bit_long(300);
             // The cast wraps at 256, so the payload is 0 to 255 and then 0 to 43.
             for (int i = 0; i < 300; ++i) b.w.write_byte(static_cast<std::uint8_t>(i));
         },
         [](const ClassObjectData& d) {
             // Not a compound file: kept raw, and written back in runs of
             // at most 127 bytes.
             EXPECT_EQ(std::get<c::VbaProject>(d).payload.encode().size(), 300u);
             const PreservedPairs g = class_object::class_object_groups(d, {}, std::nullopt, DxfVersion::AC1027);
             // The marker, the length and three runs. 300 bytes split into 127, 127 and 46, and at
             // two hex digits a byte the texts have 254, 254 and 92 characters. The last run
             // starts at byte 254, which is FE.
             ASSERT_EQ(g.size(), 5u);
             EXPECT_EQ(g[1], (std::pair<std::int32_t, std::string>(90, "300")));
             EXPECT_EQ(g[2].second.size(), 254u);
             EXPECT_EQ(g[4].second.size(), 92u);
             EXPECT_EQ(g[4].second.substr(0, 2), "FE") << "byte 254 opens the last run";
         }},
        {"DATALINK",
         [](Body& b) {
             for (const char* t : {"Excel", "d", "tip", "file.xlsx"}) b.w.write_variable_text(t);
             b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(3);
             // Eight shorts equal to their index, so update_time[7] must be 7.
             for (std::int16_t i = 0; i < 8; ++i) b.w.write_bit_short(i);
             b.w.write_bit_long(4), b.w.write_variable_text("ok"), b.w.write_bit_long(0), b.w.write_handle(5, 0x3F);
         },
         [](const ClassObjectData& d) {
             const auto& l = std::get<c::DataLink>(d);
             EXPECT_EQ(l.update_time[7], 7);
             EXPECT_EQ(l.owned_object, Handle(0x3F));
             // Without custom data the map markers are still written.
             const PreservedPairs g = class_object::class_object_groups(d, {}, std::nullopt, DxfVersion::AC1024);
             // Takes the last five pairs. The zero count of custom data does not drop the frame
             // around it, and the owned object's handle closes the object.
             const PreservedPairs tail(g.end() - 5, g.end());
             EXPECT_EQ(tail, (PreservedPairs{{94, "0"}, {305, "CUSTOMDATA"}, {1, "DATAMAP_BEGIN"},
                                             {309, "DATAMAP_END"}, {360, "3F"}}));
         }},
    };
    // Names the orientation definition as the kind that must leave its body unread. Its byte 0xFF
    // has to be still there afterwards.
    expect_decoded(DxfVersion::AC1027, cases, "ACDBVIEWREPORIENTATIONDEF");
}

TEST(ClassObjectDecoders, DataTables) {
    struct Case {
        const char* what;
        std::int32_t columns, rows;
        std::vector<std::int32_t> kinds;  // as written; the cells follow for kinds 1 to 5
        bool decoded;
    };
    // The last two cases fail in different ways. Kind 6 has no known cell layout, so decoding
    // cannot go on. In the other, 40000 columns of 40000 rows ask for 1600000000 cells, a number
    // that still fits in 32 bits but is far beyond what the body can hold.
    for (const Case& k : {Case{"no rows", 3, 0, {1, 3, 5}, true}, Case{"every kind", 5, 2, {1, 2, 3, 4, 5}, true},
                          Case{"unknown kind", 2, 1, {1, 6}, false},
                          Case{"cells do not fit", 40000, 40000, {}, false}}) {
        SCOPED_TRACE(k.what);
        Body b(DxfVersion::AC1024);
        b.w.write_bit_short(1), b.w.write_bit_long(k.columns), b.w.write_bit_long(k.rows);
        b.w.write_variable_text("T");
        for (std::int32_t kind : k.kinds) {
            b.w.write_bit_long(kind), b.w.write_variable_text("col");
            // No cells are written for kind 6, and none for a table without rows; such a column is
            // only its kind and its name.
            for (std::int32_t i = 0; i < k.rows && kind <= 5; ++i) {
                if (kind == 1) b.w.write_bit_long(i + 1);
                if (kind == 2) b.w.write_bit_double(0.5);
                if (kind == 3) b.w.write_variable_text("x");
                if (kind == 4) b.w.write_3bit_double({1, 2, 3});
                if (kind == 5) b.w.write_handle(5, 0x20);
            }
        }
        // Room for the counts of the last case to pass each alone.
        for (int i = 0; i < 5000; ++i) b.w.write_raw_long(0);
        auto r = b.reader();
        const auto got = read_class_object_data(r, "DATATABLE", b.family, b.version);
        ASSERT_EQ(got.has_value(), k.decoded);
        EXPECT_EQ(class_object::class_object_may_read_partly("DataTable"), true);
        if (!got) {
            // The unknown kind gives no value but leaves the reader without an error, so the
            // missing value is the only sign of it. The impossible cell count is recorded as an
            // error as well.
            EXPECT_EQ(r.has_error(), k.columns == 40000) << "only the cells' count is an error";
            continue;
        }
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& t = std::get<c::DataTable>(*got);
        ASSERT_EQ(t.columns.size(), k.kinds.size());
        // Holds for zero rows too: the three columns are kept, each with an empty list.
        for (const c::DataTableColumn& col : t.columns) EXPECT_EQ(col.values.size(), static_cast<std::size_t>(k.rows));
        // Picks out the case with every kind, where column n has kind n + 1. The integer cells are
        // i + 1, so row 1 holds 2.
        if (k.columns == 5) {
            EXPECT_EQ(t.columns[0].values[1].integer, 2);
            // A cell has room for every sort of value but fills only the one of its kind. The
            // others have to stay at their defaults for this comparison to hold.
            EXPECT_EQ(t.columns[3].values[0], (c::DataTableValue{0, 0, "", {1, 2, 3}, Handle{}})) << "point only";
            EXPECT_EQ(t.columns[4].values[1].handle, Handle(0x20));
        }
    }
    EXPECT_FALSE(class_object::class_object_may_read_partly("DATALINK"));
}

// A double cell value: from R2007 with its flags, unit type and format texts.
void write_double_value(Body& b, double v) {
    // The flags stand before the data type and the unit and texts after the value, so this check
    // and the one below go together. A body with just one of the two parts would fit neither
    // layout.
    if (b.family >= DwgVersion::AC21) {
        b.w.write_bit_long(0);  // value flags
    }
    b.w.write_bit_long(2);  // data type: double
    b.w.write_bit_double(v);
    if (b.family >= DwgVersion::AC21) {
        b.w.write_bit_long(0);  // unit type
        b.w.write_variable_text("");
        b.w.write_variable_text("");
    }
}

TEST(FieldDecoders, FieldByVersionAndFieldList) {
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(v));
        Body b(v);
        b.w.write_variable_text("AcVar"), b.w.write_variable_text("\\AcVar Date");
        // The numbers of child fields and of objects, 2 and 1, are written here, but their handles
        // come at the very end. The reader has to keep both counts until then.
        b.w.write_bit_long(2), b.w.write_bit_long(1);
        // The format text has its own place only before R2007. From then on the field must come
        // back empty, and nothing may be read for it.
        if (b.family < DwgVersion::AC21) b.w.write_variable_text("%tc1");
        // The last of the five longs is the evaluation error code, 5.
        for (std::int32_t n : {1, 2, 3, 4, 5}) b.w.write_bit_long(n);
        b.w.write_variable_text("");
        write_double_value(b, 2.5);
        b.w.write_variable_text("2.5"), b.w.write_bit_long(3);
        // One named child value, written with the same helper as the field's own, so its layout
        // changes with the version too.
        b.w.write_bit_long(1), b.w.write_variable_text("ACFD_FIELD_VALUE");
        write_double_value(b, 7);
        // A single run of handles is divided by the two counts: 0xA1 and 0xA2 are the child fields
        // and 0xA3 is the object.
        for (std::uint64_t h : {0xA1, 0xA2, 0xA3}) b.w.write_handle(3, h);
        auto r = b.reader();
        const FieldData f = field::read_field_object(r, b.family);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(f.field_code, "\\AcVar Date");
        EXPECT_EQ(f.format, b.family < DwgVersion::AC21 ? "%tc1" : "");
        EXPECT_EQ(f.evaluation_error_code, 5);
        EXPECT_EQ(f.value.number, 2.5);
        EXPECT_EQ(f.value_string, "2.5");
        ASSERT_EQ(f.child_values.size(), 1u);
        EXPECT_EQ(f.child_values[0].value.number, 7.0);
        EXPECT_EQ(f.child_fields, (std::vector<Handle>{Handle(0xA1), Handle(0xA2)}));
        EXPECT_EQ(f.objects, std::vector<Handle>{Handle(0xA3)});
    }
    for (std::int32_t count : {0, 2}) {
        Body b(DxfVersion::AC1018);
        // The flag follows the count even when the list is empty, unlike the partial viewing
        // index, where no entries means no flag.
        b.w.write_bit_long(count), b.w.write_bit(true);
        for (std::int32_t i = 0; i < count; ++i) b.w.write_handle(5, 0xB0 + i);
        auto r = b.reader();
        const FieldListData l = field::read_field_list(r);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_TRUE(l.flag);
        EXPECT_EQ(l.fields.size(), static_cast<std::size_t>(count));
    }
}

TEST(GeoDataDecoder, VersionsAndCappedMesh) {
    struct Case {
        std::int32_t version;
        std::int32_t points;
    };
    // Version 1 has a layout of its own, while 2 and 3 share one. The 60000 points exceed the
    // 50000 that are kept, and version 3 runs with no points at all.
    for (const Case& k : {Case{1, 1}, Case{2, 60000}, Case{3, 0}}) {
        SCOPED_TRACE(k.version);
        Body b(DxfVersion::AC1024);
        b.w.write_bit_long(k.version), b.w.write_handle(5, 0x1F), b.w.write_bit_short(1);
        if (k.version == 1) {
            // Version 1 puts the reference point first and the design point after the units. The
            // later layout writes the design point first. The same two points are used in both, so
            // the checks below catch a swap.
            b.w.write_3bit_double({1, 2, 0}), b.w.write_bit_long(6), b.w.write_3bit_double({3, 4, 0});
            b.w.write_3bit_double({0, 0, 0}), b.w.write_3bit_double({0, 0, 1}), b.w.write_bit_double(0);
            b.w.write_3bit_double({1, 1, 1}), b.w.write_variable_text("<xml/>"), b.w.write_variable_text("rss");
            b.w.write_bit_double(0.5), b.w.write_variable_text("a"), b.w.write_variable_text("b");
        } else {
            b.w.write_3bit_double({3, 4, 0}), b.w.write_3bit_double({1, 2, 0});
            // The later layout has a scale and a unit for each direction: 0.5 and 6 for
            // horizontal, 1 and 2 for vertical. Version 1 has the single unit 6, which is also
            // reported as the vertical one.
            b.w.write_bit_double(0.5), b.w.write_bit_long(6), b.w.write_bit_double(1), b.w.write_bit_long(2);
            b.w.write_3bit_double({0, 0, 1}), b.w.write_2raw_double(0, 1);
            b.w.write_bit_long(1), b.w.write_bit_double(1), b.w.write_bit(false), b.w.write_bit_double(0);
            b.w.write_bit_double(6378137), b.w.write_variable_text("<xml/>"), b.w.write_variable_text("rss");
        }
        for (int i = 0; i < 3; ++i) b.w.write_variable_text("");
        b.w.write_bit_long(k.points);
        // A mesh point is two pairs of raw doubles. All the points are written, those above the
        // cap included.
        for (std::int32_t i = 0; i < k.points; ++i) b.w.write_2raw_double(i, 0), b.w.write_2raw_double(0, i);
        // One face with the corners 0, 1 and 2. It is expected back even where the mesh has no
        // points, so the decoder does not hold the corners against the point list.
        b.w.write_bit_long(1), b.w.write_bit_long(0), b.w.write_bit_long(1), b.w.write_bit_long(2);
        // Version 1 goes on after the mesh, and its last double, 7, is the projection radius. The
        // later layout gave the radius ahead of the texts and ends with the faces, so the trailing
        // longs stay 0 there.
        if (k.version == 1) {
            b.w.write_bit(true), b.w.write_bit(false), b.w.write_2raw_double(1, 1), b.w.write_2raw_double(2, 2);
            b.w.write_bit_long(3), b.w.write_bit_long(4), b.w.write_bit(true), b.w.write_2raw_double(3, 3);
            b.w.write_2raw_double(4, 4), b.w.write_bit(true), b.w.write_bit_double(5), b.w.write_bit_double(6);
            b.w.write_bit_long(2), b.w.write_bit_double(1), b.w.write_bit(true), b.w.write_bit_double(0);
            b.w.write_bit_double(7);
        }
        auto r = b.reader();
        const GeoDataData g = objects::read_geodata(r);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(g.host_block, Handle(0x1F));
        EXPECT_EQ(g.design_point, (Vector3{3, 4, 0}));
        EXPECT_EQ(g.reference_point, (Vector3{1, 2, 0}));
        EXPECT_EQ(g.horizontal_unit_scale, 0.5);
        EXPECT_EQ(g.vertical_units, k.version == 1 ? 6 : 2);
        // Version 1 writes no direction pair such as the (0, 1) of the later layout, yet it must
        // give the same north. The tolerance on x leaves room for a computed value.
        EXPECT_NEAR(g.north_direction.x, 0, 1e-12);
        EXPECT_EQ(g.north_direction.y, 1);
        EXPECT_EQ(g.geo_rss_tag, "rss");
        EXPECT_EQ(g.mesh_points.size(), static_cast<std::size_t>(std::min(k.points, 50000)));
        ASSERT_EQ(g.mesh_faces.size(), 1u) << "the faces follow the last point read, kept or not";
        EXPECT_EQ(g.mesh_faces[0], (GeoDataMeshFace{0, 1, 2}));
        EXPECT_EQ(g.coordinate_projection_radius, k.version == 1 ? 7 : 6378137);
        EXPECT_EQ(g.trailing_longs[1], k.version == 1 ? 4 : 0);
        EXPECT_EQ(r.main_remaining_bits() / 8, 0);
    }
}

TEST(BlockVisibilityDecoder, StatesAndExpressionValues) {
    // The code tells which value follows: 91 a handle, 1 a text, and 99 nothing.
    for (std::int16_t code : {std::int16_t(91), std::int16_t(1), std::int16_t(99)}) {
        SCOPED_TRACE(code);
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(3), b.w.write_bit_short(code);
        if (code == 91) b.w.write_handle(5, 0xC1);
        if (code == 1) b.w.write_variable_text("x");
        // The id comes after the value, whose size depends on the code. Reading 4 here shows that
        // the value was passed over exactly, also when there was none.
        b.w.write_bit_long(4);
        b.w.write_variable_text("Visibility1"), b.w.write_bit_long(0), b.w.write_bit_long(0), b.w.write_bit_long(0);
        b.w.write_bit(true), b.w.write_bit(false), b.w.write_3bit_double({1, 2, 0});
        // The first property has one connection, 1010 with "p". The next long, 0, says that the
        // second has none, and the 9 after it is a field of the parameter itself.
        b.w.write_bit_long(1), b.w.write_bit_long(1010), b.w.write_variable_text("p");
        b.w.write_bit_long(0);
        b.w.write_bit_long(9);
        b.w.write_bit(true), b.w.write_variable_text("Visibility State"), b.w.write_variable_text("d");
        b.w.write_bit(false);
        b.w.write_bit_long(3);
        for (std::uint64_t h : {0xD1, 0xD2, 0xD3}) b.w.write_handle(4, h);
        // Two states. A state is a name and two lists, each with its own count, and "Closed" has
        // both lists empty but both counts present.
        b.w.write_bit_long(2);
        b.w.write_variable_text("Open"), b.w.write_bit_long(3);
        for (std::uint64_t h : {0xD1, 0xD2, 0xD3}) b.w.write_handle(4, h);
        b.w.write_bit_long(0);
        b.w.write_variable_text("Closed"), b.w.write_bit_long(0), b.w.write_bit_long(0);
        auto r = b.reader();
        const BlockVisibilityParameter p = objects::read_block_visibility_parameter(r);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        // Code 99 is expected to give the default value, which holds neither a handle nor a text.
        const BlockEvalValue want = code == 91 ? BlockEvalValue(Handle(0xC1))
                                    : code == 1 ? BlockEvalValue(std::string("x"))
                                                : BlockEvalValue();
        EXPECT_EQ(p.one_point.parameter.element.eval.value, want);
        EXPECT_EQ(p.one_point.parameter.element.eval.id, 4);
        EXPECT_EQ(p.one_point.position, (Vector3{1, 2, 0}));
        EXPECT_EQ(p.one_point.properties[0].connections, (std::vector<BlockConnection>{{1010, "p"}}));
        EXPECT_EQ(p.one_point.first_long, 9);
        EXPECT_TRUE(p.initialised);
        EXPECT_EQ(p.name, "Visibility State");
        EXPECT_EQ(p.entities.size(), 3u);
        ASSERT_EQ(p.states.size(), 2u);
        EXPECT_EQ(p.states[0].first_handles.size(), 3u);
        EXPECT_EQ(p.states[1].name, "Closed");
        EXPECT_TRUE(p.states[1].first_handles.empty());
        EXPECT_EQ(r.main_remaining_bits() / 8, 0);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader
