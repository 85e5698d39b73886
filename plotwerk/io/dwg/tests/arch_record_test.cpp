// Architectural records synthesised with the bit writer: values read and
// rewritten at bit positions, the plan frame and wall fields located, the
// sizes of openings, stairs and members, and the edits that move a wall.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "plotwerk/entities/modification/transform.hpp"
#include "plotwerk/entities/proxy_graphics.hpp"
#include "plotwerk/io/dwg/arch_record.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::classes::arch {
namespace {

using io::dwg::DwgBitWriter;
using io::dwg::DwgMergedWriter;
using U8 = std::vector<std::uint8_t>;

// ---- bit strings ----

// The bytes of a string of '0' and '1', padded with zero bits.
U8 bits(const std::string& s) {
    // Bits fill each byte from the top, and the size is rounded up: "101" becomes the single byte
    // 0xA0. The padding makes a cut-off stream up to 7 bits longer than its string.
    U8 out((s.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '1') out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    return out;
}

// A full bit double: code 00, then the value's bytes, least significant
// first, each most significant bit first.
std::string full(double v) {
    std::string out = "00";
    const auto b = std::bit_cast<std::uint64_t>(v);
    // The outer loop walks the bytes upwards and the inner one the bits downwards. For 1.0,
    // 0x3FF0000000000000, this gives 48 zero bits, then 11110000 and 00111111. With the code in
    // front, a full double takes 66 bits.
    for (int k = 0; k < 8; ++k)
        for (int i = 7; i >= 0; --i) out += ((b >> (8 * k + i)) & 1) ? '1' : '0';
    return out;
}

TEST(ArchGeometry, EncodedDoublesAtBitPositions) {
    struct Case {
        std::string stream;
        std::uint64_t at;
        // The value and the position just behind it, or nothing when no finite double can be read.
        std::optional<std::pair<double, std::uint64_t>> read;
        // Set only for the full encoding. The 2-bit values 0.0 and 1.0 can be read, but they have
        // no 64 bits to overwrite.
        std::optional<double> full_value;
    };
    // The prefixed case starts at bit 3 and ends at 3 + 66 = 69. The string cut to 60 bits is
    // padded to 64, still short of the 66 it needs. The last position lies far beyond any buffer
    // and must be refused without overflowing.
    const std::vector<Case> cases = {
        {"01", 0, std::pair{1.0, 2ull}, std::nullopt},
        {"10", 0, std::pair{0.0, 2ull}, std::nullopt},
        {"11", 0, std::nullopt, std::nullopt},
        {"101" + full(2.5), 3, std::pair{2.5, 69ull}, 2.5},
        {full(0.0), 0, std::pair{0.0, 66ull}, 0.0},
        {full(INFINITY), 0, std::nullopt, std::nullopt},
        {full(2.5).substr(0, 60), 0, std::nullopt, std::nullopt},  // cut short
        {"01", std::uint64_t{1} << 63, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const U8 b = bits(c.stream);
        EXPECT_EQ(geometry::read_encoded_double(b, c.at), c.read) << c.stream;
        EXPECT_EQ(geometry::read_bit_double_at(b, c.at), c.full_value) << c.stream;
    }
}

TEST(ArchGeometry, DoublesRewrittenInPlaceOrGrown) {
    // A 2-bit 1.0 growing to 2.5 moves the full 5.0 behind it (given with
    // its old position) and the tail by 64 bits; updates in descending
    // order are applied in ascending order.
    U8 r = bits("01" + full(5.0) + "1011");
    const std::size_t size = r.size();
    // Both positions refer to the record before the edit: 2 is where the 5.0 starts while the
    // first value still has its 2-bit form. If the writer did not correct for the growth, 7.0
    // would land inside the new 2.5.
    const geometry::DoubleUpdate grow[] = {{2, 7.0}, {0, 2.5}};
    ASSERT_TRUE(geometry::write_bit_doubles_at(r, grow));
    // The stream grows from 2 + 66 + 4 = 72 bits to 66 + 66 + 4 = 136, which is 9 bytes to 17.
    EXPECT_EQ(r.size(), size + 8);
    EXPECT_EQ(geometry::read_bit_double_at(r, 0), 2.5);
    EXPECT_EQ(geometry::read_bit_double_at(r, 66), 7.0);
    EXPECT_EQ(r, bits(full(2.5) + full(7.0) + "1011"));

    struct Case {
        std::string before;
        double value;
        std::string after;  // empty: the update fails
    };
    // A full value keeps its 66 bits even for 0.0 and 1.0, so the bits behind it stay in place. A
    // 2-bit value can switch between 0.0 and 1.0 at the same length. The trailing "11" shows that
    // the neighbouring bits are untouched.
    const std::vector<Case> cases = {
        {full(5.0), 1.0, full(1.0)},    // a full encoding stays full
        {full(5.0), 0.0, full(0.0)},
        {"01" "11", 1.0 + 1e-13, "01" "11"},  // close enough to the 2-bit 1.0
        {"01" "11", 0.0, "10" "11"},
        {"10" "11", 1.0, "01" "11"},
        {"11" "11", 2.0, ""},  // no encoded double there
        {full(5.0), NAN, ""},
    };
    for (const Case& c : cases) {
        U8 b = bits(c.before);
        const geometry::DoubleUpdate u[] = {{0, c.value}};
        EXPECT_EQ(geometry::write_bit_doubles_at(b, u), !c.after.empty()) << c.before;
        if (!c.after.empty()) {
            EXPECT_EQ(b, bits(c.after)) << c.before;
        }
    }
}

TEST(ArchGeometry, BytesWrittenAtBitPositions) {
    U8 b{0, 0};
    // The byte straddles two bytes of the buffer: its upper half fills the low bits of the first,
    // its lower half the high bits of the second.
    EXPECT_TRUE(geometry::write_bytes_at_bit(b, 4, U8{0xFF}));
    EXPECT_EQ(b, (U8{0x0F, 0xF0}));
    // Bits 9 to 16 would need a 17th bit, and the buffer has 16, so nothing is written.
    EXPECT_FALSE(geometry::write_bytes_at_bit(b, 9, U8{0xFF}));
    // A position out of range is refused even when there are no bytes to write.
    EXPECT_FALSE(geometry::write_bytes_at_bit(b, std::uint64_t{1} << 63, U8{}));
    EXPECT_EQ(b, (U8{0x0F, 0xF0}));
}

// ---- records ----

// Proxy graphics holding one polyline record per outline.
U8 outline_graphics(const std::vector<std::vector<Vector3>>& outlines, const ProxyGraphicRecord* extra = nullptr) {
    ProxyGraphics g;
    for (const auto& outline : outlines) {
        ProxyGraphicRaw r{6, {}};
        // The point count comes first, as four bytes with the low byte first, and the points
        // follow directly.
        for (int i = 0; i < 4; ++i) r.data.push_back(static_cast<std::uint8_t>(outline.size() >> (8 * i)));
        for (const Vector3& p : outline) write_vector(r.data, p);
        g.records.emplace_back(std::move(r));
    }
    if (extra) g.records.push_back(*extra);
    return *g.encode();
}

// The part of the record that places the entity in the plan. The tests use another class version
// to get a frame that the wall code must not accept.
struct Frame {
    std::uint16_t class_version = geometry::kWallClassVersion;
    Vector3 origin;
    // Must have unit length, since the wall's end is the origin plus this axis times the length.
    Vector3 x_axis{0.6, 0.8, 0};
};

// Writes to the main, text and handle streams of the merged writer. The plan frame is located by
// its layout, so adding, dropping or reordering a value within a stream moves what follows it.
void write_frame(DwgMergedWriter& w, const Frame& f) {
    DwgBitWriter& m = w.main();
    DwgBitWriter& t = w.text_stream();
    m.write_bit_short(80);
    m.write_bit(true);
    m.write_bit(true);
    m.write_2bits(0);
    // The cast changes only the type the writer expects; the 16 bits stay the same.
    m.write_raw_short(static_cast<std::int16_t>(f.class_version));
    m.write_bit_short(80);
    t.write_variable_text("");
    m.write_bit_short(80);
    m.write_bit_short(0);
    m.write_byte(1);
    m.write_bit(false);
    m.write_bit_short(80);
    t.write_variable_text("Standard");
    // The x axis turned by 90 degrees: (0.6, 0.8) gives (-0.8, 0.6). For the axis (1, 0) the first
    // value is a negative zero, which still equals 0.
    const Vector3 y{-f.x_axis.y, f.x_axis.x, 0};
    for (const Vector3& v : {f.origin, f.x_axis, y, Vector3{0, 0, 1}}) {
        m.write_bit_double(v.x);
        m.write_bit_double(v.y);
        m.write_bit_double(v.z);
    }
    t.write_variable_text("");
    w.handles().write_handle(5, 0x77);
    m.write_bit_short(80);
}

void write_empty_group(DwgMergedWriter& w) {
    w.main().write_bit_short(80);
    w.text_stream().write_variable_text("");
    w.main().write_bit_short(80);
    w.main().write_bit_long(0);
}

// The dimensions from which both the record and the matching outline are made, so the two agree
// unless a test changes one of them on purpose.
struct Wall {
    Frame frame;
    double length = 4, width = 0.25, height = 3;
    bool two_bit_height = false;  // stored as the 2-bit 1.0
    // Five points make a closed rectangle with the first corner repeated; 4 leaves it open.
    int outline_points = 5;
};

void write_wall(DwgMergedWriter& w, const Wall& s) {
    DwgBitWriter& m = w.main();
    write_frame(w, s.frame);
    w.handles().write_handle(5, 0x78);
    w.handles().write_handle(5, 0x79);
    // The code 01 alone stands for 1.0 and replaces 66 bits by 2, so the height field of the
    // struct is ignored in this case.
    if (s.two_bit_height) m.write_2bits(1);
    else m.write_bit_double(s.height);
    m.write_bit_double(-1.0);
    m.write_bit_double(s.width);
    m.write_bit_double(12.0);
    m.write_bit(false);
    m.write_bit(false);
    // The length comes behind these groups, well away from the height and width. The wall code has
    // to get past all of them to find it.
    for (int i = 0; i < 5; ++i) write_empty_group(w);
    m.write_bit_short(2);
    write_empty_group(w);
    m.write_bit_short(80);
    m.write_bit_double(s.length);
}

// Keeps the entity's graphics beside the record, which has its own copy of them inside. An edit
// has to change both.
struct Built {
    ArchEntityData data;
    std::optional<U8> graphics;
};

Built build(const std::string& name, const U8& graphics, const std::function<void(DwgMergedWriter&)>& body,
            std::uint8_t version = 9) {
    // The same graphics go into the record and into the result, so the two copies are equal at the
    // start.
    io::dwg::testing::EntityFixture e;
    e.graphics = graphics;
    const auto parts = io::dwg::testing::entity_record_parts(DxfVersion::AC1032, 500, e, body);
    Built b{ArchEntityData::from_parts(name, "", std::span<const std::uint8_t>(graphics)), graphics};
    U8 record;
    for (std::byte x : parts.record) record.push_back(static_cast<std::uint8_t>(x));
    // The handle stream runs from handle_start to the end of the record, so its length is the
    // total number of bits minus that position.
    b.data.handle_stream_bits = record.size() * 8 - static_cast<std::uint64_t>(parts.handle_start);
    b.data.native_record = std::move(record);
    b.data.native_version = version;
    // Must come last: the fields are derived from the record, its version and the length of the
    // handle stream set above.
    b.data.decode_fields();
    return b;
}

std::vector<Vector3> outline_of(const Wall& s) {
    const Vector3 start = s.frame.origin;
    return *entity::centered_wall_profile(start, start + s.frame.x_axis * s.length, s.width);
}

Built build_wall(const Wall& s, const std::string& name = "AEC_WALL", std::uint8_t version = 9) {
    std::vector<Vector3> outline = outline_of(s);
    // Dropping the fifth point leaves a rectangle that does not return to its start.
    outline.resize(static_cast<std::size_t>(s.outline_points));
    return build(name, outline_graphics({outline}), [&](DwgMergedWriter& w) { write_wall(w, s); }, version);
}

TEST(ArchRecord, StraightWallFieldsAndGeometry) {
    const Wall wall{{geometry::kWallClassVersion, {2, 3, 0}, {0.6, 0.8, 0}}, 5, 0.25, 3};
    const Built b = build_wall(wall);
    EXPECT_EQ(b.data.kind, ArchKind::Wall);
    EXPECT_EQ(b.data.class_name, "AecDbWall");
    // The profile comes from the polyline in the graphics, independently of the dimensions in the
    // record.
    EXPECT_EQ(b.data.profiles, std::vector<std::vector<Vector3>>{outline_of(wall)});
    ASSERT_EQ(b.data.preview.size(), 1u);
    EXPECT_EQ(b.data.preview[0].kind, PreviewRecord::Kind::Polyline);
    const auto g = b.data.straight_wall_geometry();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->start, (Vector3{2, 3, 0}));
    // The end is the origin plus the axis times the length, here (2 + 3, 3 + 4) = (5, 7).
    EXPECT_EQ(g->end, (Vector3{2 + 0.6 * 5, 3 + 0.8 * 5, 0}));
    EXPECT_EQ(g->width, 0.25);
    EXPECT_EQ(g->height, 3);
    std::vector<std::pair<ArchFieldRole, double>> fields;
    for (const ArchField& f : b.data.fields) fields.emplace_back(f.role, f.value);
    using R = ArchFieldRole;
    // The order is that of the decoder, not of the record, where the height comes before the width
    // and the length comes last.
    EXPECT_EQ(fields, (std::vector<std::pair<R, double>>{
                          {R::OriginX, 2}, {R::OriginY, 3}, {R::Width, 0.25}, {R::Length, 5}, {R::Height, 3}}));

    // Records whose wall is not read as straight.
    Wall two_bit = wall;
    two_bit.two_bit_height = true;
    const Built stored_one = build_wall(two_bit);
    // The position of the height is still found, but a 2-bit value gives neither geometry nor
    // fields.
    EXPECT_TRUE(geometry::find_straight_wall_fields(stored_one.data));
    EXPECT_FALSE(stored_one.data.straight_wall_geometry());
    EXPECT_TRUE(stored_one.data.fields.empty());
    // The class name is compared with its case, and a record of native version 8 is not decoded,
    // even though the same bits were accepted above.
    for (const Built& other : {build_wall(wall, "aec_wall"), build_wall(wall, "AEC_WALL", 8)}) {
        EXPECT_FALSE(other.data.straight_wall_geometry());
        EXPECT_TRUE(other.data.fields.empty());
    }
    Wall door_frame = wall;
    door_frame.frame.class_version = 558;
    EXPECT_FALSE(build_wall(door_frame).data.straight_wall_geometry());
}

// Writes full doubles over the zero bits after the graphics.
Built sized(const std::string& name, const std::vector<std::pair<std::uint64_t, double>>& at_offsets) {
    const U8 graphics = outline_graphics({{{0, 0, 0}, {1, 0, 0}}});
    // The zero bits serve as a blank area: 66 of them are a full 0.0, so a double can be put at
    // any offset without moving the rest. The 5600 bits reach beyond the highest offset used, 4464
    // + 66.
    Built b = build(name, graphics, [](DwgMergedWriter& w) {
        for (int i = 0; i < 700; ++i) w.main().write_byte(0);
    });
    const auto layout = geometry::native_record_layout(b.data);
    EXPECT_TRUE(layout);
    if (!layout) return b;
    // graphics_offset is a bit position while the graphics are counted in bytes, hence the factor
    // 8. The sum is the first bit behind the graphics.
    const std::uint64_t s = layout->graphics_offset + 8 * layout->graphics.size();
    std::vector<geometry::DoubleUpdate> updates;
    for (const auto& [offset, value] : at_offsets) updates.push_back({s + offset, value});
    EXPECT_TRUE(geometry::write_bit_doubles_at(*b.data.native_record, updates));
    // The fields decoded by build came from zero bits, so they have to be derived again from the
    // new values.
    b.data.decode_fields();
    return b;
}

TEST(ArchMetrics, OpeningStairAndMemberSizes) {
    const Frame door_frame{558, {1, 1, 0}, {1, 0, 0}};
    const Built door = build("AEC_DOOR", outline_graphics({{{0, 0, 0}, {1, 0, 0}}}), [&](DwgMergedWriter& w) {
        write_frame(w, door_frame);
        w.main().write_bit_double(0.9);
        w.main().write_bit_double(2.1);
    });
    const auto pair = metrics::opening_pair(door.data, ArchKind::Door);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->width.value, 0.9);
    EXPECT_EQ(pair->height.value, 2.1);
    // The height follows directly behind the full width, 2 + 64 bits later.
    EXPECT_EQ(pair->height.position, pair->width.position + 66);
    EXPECT_FALSE(metrics::opening_pair(door.data, ArchKind::Window));

    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, double>> values;
        std::vector<std::pair<ArchFieldRole, double>> fields;
    };
    using R = ArchFieldRole;
    // A stair stores its sizes repeatedly: the height 3 three times, the length 4.5 three times
    // and the width 1.2 twice. The fields are reported only when the copies agree.
    const std::vector<std::pair<std::uint64_t, double>> stair = {
        {350, 3}, {416, 3}, {4224, 3}, {482, 4.5}, {3812, 4.5}, {4360, 4.5}, {3040, 1.2}, {4464, 1.2}};
    auto off_repeat = stair;
    off_repeat[1].second = 3 + 3e-5;  // beyond 1e-6 of the height
    auto near_repeat = stair;
    // A difference of 1e-6 is within the tolerance, which for a height of 3 is 3e-6; the 3e-5
    // above is ten times too large.
    near_repeat[1].second = 3 + 1e-6;
    // The length 6 appears twice. Each section size is paired with a negative value: -0.15 is
    // minus half of 0.3, and -0.2 is minus the whole of 0.2.
    const std::vector<std::pair<std::uint64_t, double>> member = {
        {232, 6}, {934, 6}, {304, 0.3}, {100, -0.15}, {376, 0.2}, {166, -0.2}};
    // The last case puts the stair values into a slab, where they must not be taken for sizes, as
    // the offsets hold only for their own kind.
    const std::vector<Case> cases = {
        {"AEC_STAIR", stair, {{R::Length, 4.5}, {R::Width, 1.2}, {R::Height, 3}}},
        {"AEC_STAIR", near_repeat, {{R::Length, 4.5}, {R::Width, 1.2}, {R::Height, 3}}},
        {"AEC_STAIR", off_repeat, {}},
        {"AECS_MEMBER", member, {{R::Length, 6}, {R::Section, 0.3}, {R::Section, 0.2}}},
        {"AEC_SLAB", stair, {}},
    };
    EXPECT_EQ(door.data.fields.size(), 2u);
    for (const Case& c : cases) {
        const Built b = sized(c.name, c.values);
        std::vector<std::pair<R, double>> fields;
        for (const ArchField& f : b.data.fields) fields.emplace_back(f.role, f.value);
        EXPECT_EQ(fields, c.fields) << c.name;
    }
}

// The end points may differ by rounding, since they are recomputed from origin, axis and length.
// Width and height are not touched by a move and must be exact.
void expect_near(const std::optional<StraightWall>& got, const StraightWall& want, const char* what) {
    ASSERT_TRUE(got) << what;
    EXPECT_LE((got->start - want.start).length(), 1e-12) << what;
    EXPECT_LE((got->end - want.end).length(), 1e-12) << what;
    EXPECT_EQ(got->width, want.width) << what;
    EXPECT_EQ(got->height, want.height) << what;
}

// The record, the entity's graphics, profiles and fields agree after an
// applied edit.
void expect_consistent(const Built& b) {
    const auto layout = geometry::native_record_layout(b.data);
    ASSERT_TRUE(layout);
    if (b.graphics) {
        EXPECT_EQ(*b.graphics, layout->graphics);
    }
    EXPECT_EQ(geometry::decode_profiles(std::span<const std::uint8_t>(layout->graphics)), b.data.profiles);
    // Decoding a copy again shows whether the edit left the stored fields behind the record; a
    // stale value or position would differ.
    ArchEntityData again = b.data;
    again.decode_fields();
    EXPECT_EQ(again.fields, b.data.fields);
}

TEST(ArchEdit, SetWallRewritesFrameDimensionsAndOutline) {
    Built b = build_wall(Wall{{geometry::kWallClassVersion, {2, 3, 0}, {0.6, 0.8, 0}}, 5, 0.25, 3});
    ASSERT_EQ(entity::set_wall(b.data, b.graphics, {0, 0, 0}, {10, 0, 0}, 2, 3.5), ArchEdit::Applied);
    // Half the width of 2 lies on each side of the line from start to end, so the corners are at y
    // = -1 and y = 1, and the first corner is repeated to close the outline.
    const std::vector<Vector3> outline = {{0, -1, 0}, {10, -1, 0}, {10, 1, 0}, {0, 1, 0}, {0, -1, 0}};
    EXPECT_EQ(b.data.profiles, std::vector<std::vector<Vector3>>{outline});
    EXPECT_EQ(geometry::decode_profiles(std::span<const std::uint8_t>(*b.graphics)), std::vector<std::vector<Vector3>>{outline});
    EXPECT_EQ(b.data.straight_wall_geometry(), (StraightWall{{0, 0, 0}, {10, 0, 0}, 2, 3.5}));
    const auto frame = geometry::native_plan_frame(b.data, geometry::kWallClassVersion);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->x_axis, (Vector3{1, 0, 0}));
    EXPECT_EQ(frame->y_axis, (Vector3{0, 1, 0}));
    // The y axis is made from the x axis by negating its y of 0, which gives -0.0. The comparison
    // above treats both zeros as equal, so the sign is checked separately.
    EXPECT_TRUE(std::signbit(frame->y_axis.x));
    expect_consistent(b);

    // Refusals leave data and graphics as they were.
    struct Case {
        const char* what;
        Wall wall;
        Vector3 start, end;
        double width;
        ArchEdit expected;
    };
    const Wall plain{{geometry::kWallClassVersion, {2, 3, 0}, {0.6, 0.8, 0}}, 5, 0.25, 3};
    Wall four = plain;
    four.outline_points = 4;
    Wall door = plain;
    door.frame.class_version = 558;
    // Rejected is for arguments that describe no wall in the plan, Unsupported for a wall whose
    // outline is not the closed rectangle, and NotApplicable for a record that is not read as a
    // straight wall.
    const std::vector<Case> cases = {
        {"raised start", plain, {0, 0, 0.5}, {10, 0, 0}, 2, ArchEdit::Rejected},
        {"no length", plain, {1, 1, 0}, {1, 1, 0}, 2, ArchEdit::Rejected},
        {"no width", plain, {0, 0, 0}, {10, 0, 0}, 0, ArchEdit::Rejected},
        {"open outline", four, {0, 0, 0}, {10, 0, 0}, 2, ArchEdit::Unsupported},
        {"no straight wall", door, {0, 0, 0}, {10, 0, 0}, 2, ArchEdit::NotApplicable},
    };
    for (const Case& c : cases) {
        Built before = build_wall(c.wall);
        Built edited = before;
        EXPECT_EQ(entity::set_wall(edited.data, edited.graphics, c.start, c.end, c.width, 3), c.expected) << c.what;
        EXPECT_EQ(edited.data, before.data) << c.what;
        EXPECT_EQ(edited.graphics, before.graphics) << c.what;
    }
}

TEST(ArchEdit, MovesStayWithinThePlan) {
    // A wall whose origin and axes are 2-bit values: moving it grows the
    // record, the width and height stay.
    Built wall = build_wall(Wall{{geometry::kWallClassVersion, {0, 0, 0}, {1, 0, 0}}, 4, 0.5, 2.5});
    const std::size_t size = wall.data.native_record->size();
    ASSERT_EQ(wall.data.translate(wall.graphics, {5, 5, 0}), ArchEdit::Applied);
    EXPECT_EQ(wall.data.straight_wall_geometry(), (StraightWall{{5, 5, 0}, {9, 5, 0}, 0.5, 2.5}));
    // Origin x and y grow from the 2-bit 0.0 to a full 5.0, 64 bits each, so the record gains 128
    // bits or 16 bytes. Everything behind them moves.
    EXPECT_EQ(wall.data.native_record->size(), size + 16);
    expect_consistent(wall);
    // The plan has no height to move in, so any z offset is refused.
    EXPECT_EQ(wall.data.translate(wall.graphics, {0, 0, 1}), ArchEdit::Rejected);

    // Another kind moves by its plan frame and its outlines.
    const U8 outline = outline_graphics({{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}});
    // Only the frame is written, with no dimensions behind it, since a move of this kind needs
    // just the origin and the outlines.
    const auto slab = [&](double z) {
        return build("AEC_SLAB", outline, [&](DwgMergedWriter& w) { write_frame(w, Frame{569, {1, 2, z}, {1, 0, 0}}); });
    };
    Built moved = slab(0);
    ASSERT_EQ(moved.data.translate(moved.graphics, {1, 1, 0}), ArchEdit::Applied);
    EXPECT_EQ(moved.data.profiles, (std::vector<std::vector<Vector3>>{{{1, 1, 0}, {3, 1, 0}, {3, 2, 0}}}));
    EXPECT_EQ(geometry::native_plan_frame(moved.data, 569)->origin, (Vector3{2, 3, 0}));
    expect_consistent(moved);

    // Even an origin this little above the plan is refused, although the move itself is flat.
    Built raised = slab(1e-6);
    EXPECT_EQ(entity::translate_plan_frame(raised.data, raised.graphics, {1, 1, 0}), ArchEdit::Unsupported);
    // Without a native record there is no frame to move, so both calls report NotApplicable rather
    // than moving the profiles alone.
    ArchEntityData bare = ArchEntityData::from_parts("AEC_SLAB", "", std::span<const std::uint8_t>(outline));
    std::optional<U8> none;
    EXPECT_EQ(entity::translate_plan_frame(bare, none, {1, 1, 0}), ArchEdit::NotApplicable);
    EXPECT_EQ(bare.translate(none, {1, 1, 0}), ArchEdit::NotApplicable);

    // Graphics that would encode to another length (bytes after a text's
    // terminator) are not rewritten.
    ProxyGraphicRaw text{36, U8(96, 0)};
    const U8 tail{'a', 0, 0, 0, 9, 9, 9, 9};
    text.data.insert(text.data.end(), tail.begin(), tail.end());
    const ProxyGraphicRecord extra = text;
    Built padded = build("AEC_SLAB", outline_graphics({{{0, 0, 0}, {2, 0, 0}}}, &extra),
                         [&](DwgMergedWriter& w) { write_frame(w, Frame{569, {1, 2, 0}, {1, 0, 0}}); });
    const Built before = padded;
    EXPECT_EQ(padded.data.translate(padded.graphics, {1, 1, 0}), ArchEdit::Unsupported);
    // The refusal must come before anything is changed, or the frame would have moved while the
    // outline stayed behind.
    EXPECT_EQ(padded.data, before.data);
}

// Keeps just role and value of each field, in order, so that a record written behind another
// entity's common data can be compared with the one built here.
std::vector<std::pair<ArchFieldRole, double>> values_of(const ArchEntityData& d) {
    std::vector<std::pair<ArchFieldRole, double>> out;
    for (const ArchField& f : d.fields) out.emplace_back(f.role, f.value);
    return out;
}

// A moved wall is written behind its entity's common data and reads back
// with the moved geometry, outline and graphics.
TEST(ArchEdit, MovedWallWritesAndReadsBack) {
    io::dwg::testing::WriterFixture f = io::dwg::testing::writer_fixture(DxfVersion::AC1032);
    Built b = build_wall(Wall{{geometry::kWallClassVersion, {2, 3, 0}, {0.6, 0.8, 0}}, 5, 0.25, 3});
    ExtendedEntity x;
    // Taking over the common data of an entity already in the drawing lets the wall replace it
    // under the same handle.
    x.common = f.doc.get_entity(f.model_line)->common();
    x.data.variant = ExtendedEntityData::Variant::Named;
    x.data.class_name = "AEC_WALL";
    // A reference into x, so the move below updates the entity's own graphics together with the
    // record.
    auto& graphics = x.common.rare_fields_mut().proxy_graphics;
    graphics = b.graphics;
    ASSERT_EQ(b.data.translate(graphics, {1, -1, 0}), ArchEdit::Applied);
    // Copied after the move; an earlier copy would carry the old record beside the new graphics.
    x.data.arch.mut() = b.data;
    *f.doc.get_entity_mut(f.model_line) = EntityType(x);
    // An entity type outside the fixed DWG types is identified through the class table, so its
    // class has to be registered before writing.
    f.doc.classes.add_or_update(io::dwg::testing::entity_class("AEC_WALL", "AecDbWall"));
    f.doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1032);

    const CadDocument back = io::dwg::testing::read_drawing(io::dwg::dwg_writer::write_to_vec(f.doc).value());
    const EntityType* e = back.get_entity(f.model_line);
    ASSERT_TRUE(e);
    const ExtendedEntity* read = e->get_if<ExtendedEntity>();
    ASSERT_TRUE(read && read->data.arch.get().native_record) << e->entity_type();
    const ArchEntityData& arch = read->data.arch.get();
    expect_near(arch.straight_wall_geometry(), StraightWall{{3, 2, 0}, {3 + 0.6 * 5, 2 + 0.8 * 5, 0}, 0.25, 3}, "read back");
    EXPECT_EQ(arch.profiles, b.data.profiles);
    EXPECT_EQ(values_of(arch), values_of(b.data));
    // The point lists kept beside the architectural data must show the moved outline as well.
    EXPECT_EQ(read->data.arch_point_lists, b.data.profiles);
    EXPECT_EQ(read->common.rare_fields().proxy_graphics, graphics);
}

// The entity transforms move an architectural entity only within its plan.
TEST(ArchEdit, EntityTransformsOnlyMoveInThePlan) {
    const Wall wall{{geometry::kWallClassVersion, {2, 3, 0}, {0.6, 0.8, 0}}, 5, 0.25, 3};
    const auto entity = [&] {
        Built b = build_wall(wall);
        ExtendedEntity x;
        x.data.variant = ExtendedEntityData::Variant::Named;
        x.data.class_name = "AEC_WALL";
        x.common.rare_fields_mut().proxy_graphics = b.graphics;
        // The profiles have to be copied before the next statement moves b.data away.
        x.data.arch_point_lists = b.data.profiles;
        x.data.arch.mut() = std::move(b.data);
        return EntityType(std::move(x));
    };
    const auto geometry_of = [](const EntityType& e) {
        return e.get_if<ExtendedEntity>()->data.arch.get().straight_wall_geometry();
    };
    const StraightWall moved{{3, 2, 0}, {3 + 0.6 * 5, 2 + 0.8 * 5, 0}, 0.25, 3};
    struct Case {
        const char* what;
        std::optional<Transform> transform;  // none: translate by (1, -1, 0)
        bool moves;
    };
    // Turning about the z axis and scaling within the plan are refused as well: only a pure
    // translation with no z part is carried out.
    const std::vector<Case> cases = {
        {"translate", std::nullopt, true},
        {"pure move", Transform::translation({1, -1, 0}), true},
        {"lift", Transform::translation({1, -1, 0.5}), false},
        {"rotation", Transform::from_rotation_with_origin({0, 0, 1}, 0.5, {0, 0, 0}), false},
        {"scaling", Transform::scaling({2, 2, 1}), false},
    };
    for (const Case& c : cases) {
        EntityType e = entity();
        const EntityType before = e;
        if (c.transform) modification::apply_transform(e, *c.transform);
        else modification::translate(e, {1, -1, 0});
        if (!c.moves) {
            // A refused transform leaves the whole entity as it was, including its graphics and
            // point lists.
            EXPECT_EQ(e, before) << c.what;
            continue;
        }
        expect_near(geometry_of(e), moved, c.what);
        const ExtendedEntity& x = *e.get_if<ExtendedEntity>();
        EXPECT_EQ(x.data.arch_point_lists, x.data.arch.get().profiles) << c.what;
        // The outline exists in the point lists, the entity's graphics and the graphics inside the
        // record, and a move has to keep them all in step.
        EXPECT_EQ(x.common.rare_fields().proxy_graphics, geometry::native_record_layout(x.data.arch.get())->graphics)
            << c.what;
    }
}

}  // namespace
}  // namespace plotwerk::classes::arch
