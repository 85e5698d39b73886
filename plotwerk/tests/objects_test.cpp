/*
 * Pins down the conversions, default values and lookup rules of the object records. Flag words are
 * packed and unpacked, factory functions are checked for the values they fill in, and the sort
 * table, dictionary and extended record are built up step by step, so later expectations there
 * rely on the earlier calls. The last test reads the name, owner and tag of several records
 * through the common ObjectType wrapper.
 */
#include <gtest/gtest.h>

#include "plotwerk/objects/object.hpp"

namespace plotwerk {
namespace {

TEST(ObjectRecords, FlagPackings) {
    struct Scaled {
        std::uint32_t code;
        std::uint16_t kind;
    };
    // Codes 0, 16 and 31 are kept, while 1, 7, 15, 32 and 1000 become 1. The last code, 0x10010,
    // gives 16 because only its low 16 bits, 0x0010, count; taken whole it would be a large code
    // like 1000.
    const Scaled scaled[] = {{0, 0}, {1, 1}, {7, 1}, {15, 1}, {16, 16}, {31, 31}, {32, 1}, {1000, 1}, {0x10010, 16}};
    for (const auto& c : scaled) EXPECT_EQ(ScaledType::from_code(c.code).kind, c.kind) << c.code;

    // Bits 0, 8, 10 and 15 must survive the round trip. Bit 16 lies outside the flags, so a word
    // with only that bit comes back as 0.
    const std::uint32_t word = 1u | (1u << 8) | (1u << 10) | (1u << 15);
    PlotFlags f = PlotFlags::from_bits(word);
    EXPECT_TRUE(f.plot_viewport_borders);
    EXPECT_TRUE(f.model_type);
    EXPECT_EQ(f.to_bits(), word);
    EXPECT_EQ(PlotFlags::from_bits(1u << 16).to_bits(), 0u);

    MLineStyleFlags m;
    m.end_round_cap = true;
    EXPECT_EQ(m.to_bits(), 1024);
    // All eight flags together give 0x773, which is bits 0, 1, 4, 5, 6, 8, 9 and 10; bits 2, 3 and
    // 7 stay clear, so the flags can't be packed as eight neighbouring bits.
    m = {true, true, true, true, true, true, true, true};
    EXPECT_EQ(m.to_bits(), 0x773);
}

TEST(ObjectRecords, Constructors) {
    EXPECT_TRUE(Scale::make("1:1", 1, 1).is_unit_scale);
    EXPECT_FALSE(Scale::make("1:2", 1, 2).is_unit_scale);
    Layout l = Layout::make("Model");
    EXPECT_EQ(l.extents_max, (Vector3{12, 9, 0}));
    EXPECT_EQ(l.limits_max, (Vector2{0, 0}));
    EXPECT_EQ(l.plot_type, 5);
    EXPECT_EQ(l.shade_plot_custom_dpi, 300);
    PlotSettings p = PlotSettings::make("Setup");
    EXPECT_EQ(p.plot_type, 4);
    EXPECT_EQ(p.shade_plot_resolution_level, 2);
    EXPECT_EQ(p.paper.real_world_units, 1);
    MLineStyle s = MLineStyle::standard();
    ASSERT_EQ(s.elements.size(), 2u);
    EXPECT_EQ(s.elements[0].offset, 0.5);
    EXPECT_EQ(s.elements[0].line_type, "BYLAYER");
    // The angle is in radians: this is a quarter turn, pi / 2.
    EXPECT_EQ(s.start_angle, 1.5707963267948966);
    DictionaryVariable v = DictionaryVariable::make("N", "V");
    EXPECT_EQ(v.schema, 0);

    SortEntitiesTable t;
    // add_entry returns the handle it replaced, or nothing when the entity is new to the table.
    // The second entry for handle 1 therefore returns 10 and leaves two entries, with the new pair
    // still in first place.
    EXPECT_FALSE(t.add_entry(Handle(1), Handle(10)).has_value());
    EXPECT_FALSE(t.add_entry(Handle(2), Handle(20)).has_value());
    EXPECT_EQ(t.add_entry(Handle(1), Handle(30)), Handle(10));
    ASSERT_EQ(t.entries().size(), 2u);
    EXPECT_EQ(t.entries()[0], (SortEntitiesEntry{Handle(1), Handle(30)}));
    // Without its index (let go after a read) the table still replaces.
    t.release_index();
    EXPECT_EQ(t.add_entry(Handle(2), Handle(40)), Handle(20));
    // A new entity is still appended after the index is gone: the table grows from two entries to
    // three, and handle 2 keeps its place.
    EXPECT_FALSE(t.add_entry(Handle(3), Handle(50)).has_value());
    ASSERT_EQ(t.entries().size(), 3u);
    EXPECT_EQ(t.entries()[1], (SortEntitiesEntry{Handle(2), Handle(40)}));
    EXPECT_EQ(t.marker, 255);

    TableStyle ts = TableStyle::make("Standard");
    EXPECT_EQ(ts.vertical_margin, 0.06);
    EXPECT_EQ(ts.data_row.fill_color, Color::index(7));
    EXPECT_EQ(ts.data_row.data_type, 512);
    EXPECT_EQ(ts.header_row.left.line_weight, LineWeight::by_block());
    EXPECT_EQ(ts.value1, 8);
    EXPECT_EQ(ts.value2, 101);
}

TEST(Dictionary, LookupAndHardOwnership) {
    Dictionary d;
    // The names differ only in case. A lookup in a third spelling finds the handle added first.
    d.add_entry("Layout1", Handle(1));
    d.add_entry("LAYOUT1", Handle(2));
    EXPECT_EQ(d.get("layout1"), Handle(1));
    EXPECT_FALSE(d.get("missing").has_value());
    // Marking the same key twice stores it once, and clearing it ignores case, so "KEY" removes
    // "Key".
    d.set_entry_hard_owner("Key", true);
    d.set_entry_hard_owner("Key", true);
    EXPECT_EQ(d.hard_owner_names.size(), 1u);
    d.set_entry_hard_owner("KEY", false);
    EXPECT_TRUE(d.hard_owner_names.empty());
    // The set of marked names is empty here, so this key counts as hard owned by its name alone.
    // The name must match in full: one more letter is enough to lose that.
    EXPECT_TRUE(d.entry_is_owned_hard("acad_field"));
    EXPECT_FALSE(d.entry_is_owned_hard("acad_fields"));
    EXPECT_FALSE(Dictionary::is_canonical_hard_owner_key(""));
}

TEST(XRecord, ValueTypesAndReferences) {
    struct Case {
        std::int32_t code;
        XRecordValueType want;
    };
    using T = XRecordValueType;
    // The code alone decides the type. Codes without one, such as 103, 180 and 1072, must give
    // Invalid, and negative codes such as -5 are legal input.
    const Case cases[] = {{1000, T::Text}, {999, T::Text},   {1043, T::Point3D}, {1069, T::Point3D},
                          {-5, T::Handle}, {480, T::Handle}, {103, T::Invalid},  {180, T::Invalid},
                          {1072, T::Invalid}, {150, T::Int64}, {290, T::Boolean}, {1004, T::Binary},
                          {340, T::ObjectReference}};
    for (const auto& c : cases) EXPECT_EQ(xrecord_value_type_from_code(c.code), c.want) << c.code;

    XRecord x;
    x.entries = {{340, Handle(9)}, {1005, Handle(2)}, {350, Handle(5)}};
    // Only object references are collected, in entry order: 340 gives a hard pointer to 9 and 350
    // a soft owner of 5. Code 1005 holds a plain handle, so 2 is left out here, yet get_references
    // returns it too, with all three handles in ascending order.
    x.synchronize_object_references();
    ASSERT_EQ(x.references.size(), 2u);
    EXPECT_EQ(x.references[0], (XRecordReference{Handle(9), ReferenceKind::HardPointer}));
    EXPECT_EQ(x.references[1], (XRecordReference{Handle(5), ReferenceKind::SoftOwner}));
    EXPECT_EQ(x.get_references(), (std::vector<Handle>{Handle(2), Handle(5), Handle(9)}));
}

TEST(ObjectType, NamesAndOwners) {
    ObjectType u = UnderlayDefinition{Handle(3), {}, {}, 1, "a.dwf", "s"};
    EXPECT_EQ(u.dxf_name(), "DWFDEFINITION");
    EXPECT_TRUE(u.owner_handle().is_null());
    ObjectType p = PlaceHolder{Handle(4), Handle(5)};
    EXPECT_EQ(p.dxf_name(), "ACDBPLACEHOLDER");
    EXPECT_EQ(p.owner_handle(), Handle(5));
    p.set_owner_handle(Handle(6));
    EXPECT_EQ(p.owner_handle(), Handle(6));
    ClassObject c;
    // A class object takes its DXF name from its data, unlike a layout, whose name follows from
    // its type.
    c.data.class_name = "SUN";
    EXPECT_EQ(ObjectType(c).dxf_name(), "SUN");
    EXPECT_EQ(ObjectType(Layout::make("L")).dxf_name(), "LAYOUT");
    // The tag is a fixed number, so a change to the record types that shifts it fails here.
    EXPECT_EQ(ObjectType(Layout::make("L")).tag(), 1u);
}

}  // namespace
}  // namespace plotwerk
