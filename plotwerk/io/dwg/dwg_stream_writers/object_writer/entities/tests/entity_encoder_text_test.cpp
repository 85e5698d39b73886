// TEXT, MTEXT, ATTDEF and INSERT/MINSERT with attributes written by the
// DWG writer and read back through the DWG reader at every written
// version: the model that comes back, and the same model once more after
// writing what was read.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::Edit;
using testing::expect_round_trips;
using testing::round_trip;

// Writes text and block-insert entities to DWG, reads them back and writes and reads the result
// once more, comparing both models with what the version can hold. Most tests hand
// expect_round_trips a maker, a list of named edits and a step that turns the written entity into
// the one reading should give, so version differences live in that step. The insert tests that
// depend on handles or on a listed class build their drawing themselves and compare field by
// field. The version under test is the suite's parameter and steers the branches of the
// expectations.
class TextEncoders : public ::testing::TestWithParam<DxfVersion> {
protected:
    DxfVersion v() const { return GetParam(); }
    bool r2018() const { return v() == DxfVersion::AC1032; }
};

// Set-up step for the drawing the cases are written from: edits that name the style "Notes" need
// an entry in the style table to refer to. The handle comes from the document's own allocator, so
// it belongs to the same handle space as the entities added later.
void add_notes_style(CadDocument& doc) {
    TextStyle s = TextStyle::make("Notes");
    s.handle = doc.allocate_handle().value();
    doc.text_styles.add(s).value();
}

// What reading gives for an alignment point: kept when the record stores
// one (one at the origin is none) or with an alignment, and at the
// insertion's elevation.
std::optional<Vector3> read_alignment(std::optional<Vector3> a, Vector3 insertion, int h, int v) {
    // The test is exact, without a tolerance, and one non-zero coordinate is enough: (0, 0, 5)
    // counts as stored, (0, 0, 0) does not.
    const bool stored = a && (a->x != 0.0 || a->y != 0.0 || a->z != 0.0);
    if (!stored && h == 0 && v == 0) return std::nullopt;
    // With an alignment but no stored point, the origin stands in: horizontal alignment 2 and an
    // insertion at (1, 1, 5) give (0, 0, 5). A stored point keeps x and y, and its own z is
    // replaced in both cases.
    const Vector3 p = stored ? *a : Vector3{};
    return Vector3{p.x, p.y, insertion.z};
}

TEST_P(TextEncoders, Text) {
    // Edits are applied to what make returns, so a case lists only what differs from that base
    // entity.
    const std::vector<Edit<Text>> cases = {
        {"plain", [](Text&) {}},
        {"every field",
         [](Text& t) {
             t.insertion_point = {1, 2, 3};
             t.alignment_point = Vector3{4, 5, 3};
             t.height = 2.5;
             t.rotation = 0.5;
             t.width_factor = 0.8;
             t.oblique_angle = 0.2;
             t.thickness = 1.5;
             // A unit vector (0.36 + 0.64 = 1) off the z axis, so the normal must really travel
             // through the record.
             t.normal = {0, 0.6, 0.8};
             t.generation_flags = 2;
             t.horizontal_alignment = 1;
             t.vertical_alignment = 2;
             // The two escapes are the UTF-8 bytes of one non-ASCII letter. The second escape ends
             // only because "r" is not a hex digit; a following letter from a to f would be taken
             // into it.
             t.value = "Wand Z\xC3\xBCrich";
             t.style = "Notes";
         }},
        // A left-aligned text keeps the point its record holds.
        {"left-aligned with an alignment point", [](Text& t) { t.alignment_point = Vector3{4, 5, 0}; }},
        // A point at (0, 0, 5) is an alignment point; only the origin is none.
        {"alignment on the z axis",
         [](Text& t) {
             // The insertion shares the elevation 5 with the alignment point, because
             // read_alignment takes z from the insertion.
             t.insertion_point = {1, 1, 5};
             t.alignment_point = Vector3{0, 0, 5};
             t.horizontal_alignment = 2;
         }},
    };
    const auto make = [] {
        Text t = Text::make();
        t.value = "Hi";
        t.insertion_point = {1, 2, 0};
        t.common.layer = InternedName("Walls");
        t.common.color = Color::index(5);
        return t;
    };
    // Changes the written entity in place into the expected one. Layer and colour are checked
    // separately, on the common data of the first read, against the values set in make.
    const auto expected = [](Text& e, const testing::KindRead<Text>& back) {
        e.alignment_point =
            read_alignment(e.alignment_point, e.insertion_point, e.horizontal_alignment, e.vertical_alignment);
        EXPECT_EQ(*back.first_common, (testing::CommonSeen{"Walls", Color::index(5)}));
    };
    expect_round_trips(v(), make, cases, expected, add_notes_style);
}

TEST_P(TextEncoders, MText) {
    const std::vector<Edit<MText>> cases = {
        {"plain", [](MText&) {}},
        {"every field",
         [](MText& t) {
             // Direction and rotation describe the same quarter turn here, bit for bit: the
             // rotation is computed with the same atan2 call the expectation uses. A rounded
             // literal could fail that comparison, and the expected direction would then come from
             // cos and sin, where cos of a quarter turn is not exactly 0.
             t.direction = Vector3{0, 1, 0};
             t.rotation = std::atan2(1.0, 0.0);
             t.defined_height = 3.0;
             t.rectangle_width = 12;
             t.height = 0.5;
             t.attachment_point = 5;
             t.drawing_direction = 3;
             t.vertical_height = 2;
             t.horizontal_width = 11;
             t.line_spacing_style = 2;
             t.line_spacing_factor = 1.25;
             t.background_flags = 1;
             t.fill_box_scale = 1.2;
             t.background_color = Color::index(3);
             t.background_transparency = 0x2000040;
             t.column_type = 2;
             t.column_width = 4;
             t.column_gutter = 0.5;
             t.column_heights = {2, 3};
             t.column_count = 2;
             t.column_flow_reversed = true;
             t.style = "Notes";
         }},
        // The stored direction does not match the rotation: the rotation wins.
        {"rotation over direction",
         [](MText& t) {
             // atan2(1, 0) is a quarter turn and not 0, so the expected direction becomes (cos 0,
             // sin 0, 0) = (1, 0, 0).
             t.direction = Vector3{0, 1, 0};
             t.rotation = 0;
         }},
        {"annotative", [](MText& t) { t.annotative = true; }},
        // A frame without a fill: from R2018 it carries the fill fields.
        {"frame only",
         [](MText& t) {
             // Bit 0x10 is set and bit 1 is clear, so the colour survives only through the R2018
             // half of the fill condition below.
             t.background_flags = 0x10;
             t.background_color = Color::index(2);
         }},
    };
    const auto make = [] {
        MText t = MText::make();
        t.value = "first\\Psecond";
        t.insertion_point = {3, 4, 0};
        return t;
    };
    const auto expected = [this](MText& e, const auto&) {
        // Compared exactly on purpose: a direction is expected back unchanged only if its angle is
        // the very same double as the rotation.
        const bool direction_kept = e.direction && e.rotation == std::atan2(e.direction->y, e.direction->x);
        e.direction = direction_kept ? *e.direction : Vector3{std::cos(e.rotation), std::sin(e.rotation), 0};
        // Must follow the line above, which guarantees that a direction is present. Taking the
        // angle from the final direction gives the expectation the same rounding as the vector it
        // belongs to.
        e.rotation = std::atan2(e.direction->y, e.direction->x);
        if (v() < DxfVersion::AC1021) e.defined_height.reset();
        if (v() < DxfVersion::AC1015) {
            e.line_spacing_style = 1;
            e.line_spacing_factor = 1.0;
        }
        // Has to come before the fill test. "Every field" at AC1015 has flags 1, which become 0
        // here, and so the colour, scale and transparency fall back to their defaults below.
        if (v() < DxfVersion::AC1018) e.background_flags = 0;
        if ((e.background_flags & 1) == 0 && !(r2018() && (e.background_flags & 0x10))) {
            e.background_color = Color::by_block();
            e.fill_box_scale = 1.5;
            e.background_transparency = 0;
        }
        // Cleared before the column test, which reads it. At R2018 an annotative text is expected
        // without columns, while at the other versions columns are dropped whatever this flag
        // says.
        if (!r2018()) e.annotative = false;
        if (!r2018() || e.annotative) {
            e.column_type = 0;
            e.column_count = 0;
            e.column_width = e.column_gutter = 0;
            e.column_heights.clear();
            e.column_flow_reversed = e.column_auto_height = false;
        }
    };
    expect_round_trips(v(), make, cases, expected, add_notes_style);
}

TEST_P(TextEncoders, AttributeDefinition) {
    const std::vector<Edit<AttributeDefinition>> cases = {
        {"plain", [](AttributeDefinition&) {}},
        {"flags and alignment",
         [](AttributeDefinition& a) {
             // 0x9F is 1001 1111 in binary, so bits 0 to 4 and bit 7 are set together.
             a.flags = AttributeFlags::from_bits(0x9F);
             a.lock_position = 1;
             a.field_length = 5;
             a.horizontal_alignment = 4;
             a.alignment_point = {6, 7, 0};
             a.rotation = 0.25;
             a.style = InternedName("Notes");
         }},
        {"left-aligned with an alignment point", [](AttributeDefinition& a) { a.alignment_point = {1, 5, 0}; }},
        // Multi-line only where the drawing has the embedded form.
        {"multi-line",
         [](AttributeDefinition& a) {
             a.is_multiline = true;
             a.mtext_flag = 4;
             a.value = "one\\Ptwo";
             a.line_count = 2;
         }},
    };
    const auto make = [] {
        AttributeDefinition a = AttributeDefinition::make("ROOM", "Room number?", "101");
        a.insertion_point = {1, 1, 0};
        return a;
    };
    const auto expected = [this](AttributeDefinition& e, const auto&) {
        const std::optional<Vector3> align = read_alignment(e.alignment_point, e.insertion_point,
                                                            e.horizontal_alignment, e.vertical_alignment);
        // The alignment point of this type is a plain vector, so "none" from read_alignment is
        // expressed as the origin.
        e.alignment_point = align.value_or(Vector3{});
        if (v() < DxfVersion::AC1021) e.lock_position = 0;
        // Without the embedded form only the multi-line marks are reset; the value "one\\Ptwo" is
        // still expected, as ordinary attribute text.
        if (!r2018()) {
            e.is_multiline = false;
            e.mtext_flag = 0;
        } else if (e.is_multiline) {
            AttributeMText& m = e.mtext.mut();
            m.value = e.value;
            m.insertion_point = e.insertion_point;
            m.height = e.height;
            // The attribute has no width to pass on, so the expected width is the default of a
            // fresh MText rather than a number repeated here.
            m.rectangle_width = MText::make().rectangle_width;
            // Made from the attribute, the text has its style, normal
            // and direction.
            m.style = e.style.str();
            m.normal = e.normal;
            m.rotation = e.rotation;
            m.direction = Vector3{std::cos(e.rotation), std::sin(e.rotation), 0};
        }
    };
    expect_round_trips(v(), make, cases, expected, add_notes_style);
}

TEST_P(TextEncoders, InsertAndMultipleInsert) {
    // The scale cases cover all ones, all equal, x alone at 1, and three different values, since
    // DWG has shorter forms for the simpler patterns. The negative y shows a lost sign.
    const std::vector<Edit<Insert>> cases = {
        {"unit scale", [](Insert&) {}},
        {"uniform scale", [](Insert& i) { i.x_scale = i.y_scale = i.z_scale = 2; }},
        {"x scale 1", [](Insert& i) { i.y_scale = 2; }},
        {"free scales and rotation",
         [](Insert& i) {
             i.x_scale = 3, i.y_scale = -4, i.z_scale = 5;
             i.rotation = 1.0;
             i.normal = {0, 0, -1};
         }},
        // Counts below 2 are written as 1.
        {"multiple insert",
         [](Insert& i) {
             i.is_multiple = true;
             i.column_count = 0;
             i.row_count = 5;
             i.column_spacing = 2.5;
             i.row_spacing = 4;
         }},
    };
    expect_round_trips(v(), [] { return Insert::make("A", {10, 20, 0}); }, cases,
                       [](Insert& e, const testing::KindRead<Insert>& back) {
                           // Column count 0 is expected as 1, while row count 5 stays as it is.
                           // Only the columns are adjusted because no case sets a low row count.
                           if (e.is_multiple) e.column_count = e.column_count < 2 ? 1 : e.column_count;
                           // The insert is made with a block name, so its record handle is known
                           // only after reading. It is taken over from the first read and checked
                           // for presence, not for a value.
                           e.block_record_handle = back.first->block_record_handle;
                           EXPECT_TRUE(e.block_record_handle.has_value());
                       });
}

// An insert that shows a drawing view goes out under the view-representation
// class with its handle, and comes back with it.
TEST_P(TextEncoders, ViewRepresentationInsert) {
    // A handle borrowed from a fixture of the same version; only its value is compared after
    // reading.
    const Handle view = testing::writer_fixture(v()).block_line;
    Insert i = Insert::make("A", {1, 2, 0});
    i.view_rep_handle = view;
    const auto back = round_trip(v(), i, [](CadDocument& doc) {
        DxfClass c = DxfClass::make("ACDBVIEWREPBLOCKREFERENCE", "AcDbViewRepBlockReference");
        c.is_an_entity = true;
        c.item_class_id = 0x1F2;
        // An ASSERT leaves only this lambda, so after a failure here round_trip still goes on.
        ASSERT_TRUE(doc.classes.add_or_update(c));
    });
    ASSERT_TRUE(back.first && back.second);
    EXPECT_EQ(back.first->view_rep_handle, view);
    EXPECT_EQ(*back.second, *back.first);
}

TEST_P(TextEncoders, InsertWithAttributes) {
    Insert i = Insert::make("A", {10, 20, 0});
    for (const char* tag : {"ROOM", "AREA", "USE"}) {
        AttributeEntity a = AttributeEntity::make(tag, std::string(tag) + " value");
        // The attribute is not in the list yet, so the size is its index: y is 20, 19 and 18 for
        // the three tags, and a mix-up of their order shows in the points.
        a.insertion_point = {10, 20 - static_cast<double>(i.attributes.size()), 0};
        // Left-aligned, the point where its field was placed.
        a.alignment_point = a.insertion_point;
        a.common.layer = InternedName("Walls");
        i.attributes.push_back(a);
    }
    i.attributes[1].flags.invisible = true;
    i.attributes[2].is_multiline = true;
    testing::WriterFixture f = testing::writer_fixture(v());
    // The local insert stays as built and serves as the reference for the comparisons below.
    const Handle h = f.doc.add_entity(i).value();
    const testing::ReadBack back = testing::write_and_read_twice(f.doc);
    const Insert* first = back.first.get_entity(h)->get_if<Insert>();
    const Insert* second = back.second.get_entity(h)->get_if<Insert>();
    ASSERT_TRUE(first && second);
    // Fatal checks, because the loops index three attributes and the sequence end's handle is
    // dereferenced afterwards.
    ASSERT_EQ(first->attributes.size(), 3u);
    ASSERT_TRUE(first->seqend.handle.has_value());
    std::vector<std::uint64_t> handles;
    for (std::size_t k = 0; k < 3; ++k) {
        const AttributeEntity& a = first->attributes[k];
        EXPECT_EQ(a.tag, i.attributes[k].tag);
        EXPECT_EQ(a.value, i.attributes[k].value);
        EXPECT_EQ(a.insertion_point, i.attributes[k].insertion_point);
        EXPECT_EQ(a.alignment_point, i.attributes[k].alignment_point);
        EXPECT_EQ(std::string_view(a.common.layer), "Walls");
        EXPECT_EQ(a.common.owner_handle, h);
        handles.push_back(a.common.handle.value);
    }
    EXPECT_TRUE(first->attributes[1].flags.invisible);
    EXPECT_EQ(first->attributes[2].is_multiline, r2018());
    // The attributes and the sequence end took new handles in order, and
    // the drawing's handle seed lies above them.
    handles.push_back(first->seqend.handle->value);
    // Four handles are compared, three attributes and then the sequence end: n, n+1, n+2, n+3.
    for (std::size_t k = 1; k < handles.size(); ++k) EXPECT_EQ(handles[k], handles[k - 1] + 1);
    EXPECT_GT(back.first.header.handle_seed.value, handles.back());
    // Read again, the attributes keep the handles they were given.
    ASSERT_EQ(second->attributes.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(second->attributes[k].common.handle.value, handles[k]);
    EXPECT_EQ(second->seqend.handle, first->seqend.handle);
    // Copies, since handles and other common data are blanked on both sides before the remaining
    // fields are compared as a whole.
    Insert a = *first, b = *second;
    testing::clear_owned_commons(a);
    testing::clear_owned_commons(b);
    a.common = b.common = EntityCommon{};
    EXPECT_EQ(a, b);
}

// Parameterized tests run only through an instantiation; this one creates a run per written
// version, with a readable name as suffix.
INSTANTIATE_TEST_SUITE_P(Versions, TextEncoders, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
