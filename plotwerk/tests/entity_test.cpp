/*
 * Checks the type that can hold any one of the entity kinds, together with the common data that
 * its records carry. The first two tests walk a list with one default record per kind and compare
 * names, common fields and bounding boxes with tables in the same order. The rest cover value
 * semantics: copies are independent, rare data is allocated only when written, and holders that
 * share a block of extended data never see each other's changes.
 */
#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {
namespace {

// One default record of every kind, in tag order.
std::vector<EntityType> one_of_each() {
    // The position of a record here has to equal its tag, because the tests below use one index
    // for the record, its name and its box. A new kind goes in at the place of its tag, and both
    // tables need an entry at the same place.
    return {
        Point::make(),
        Line::make(),
        Circle::make(),
        Arc::make(),
        Ellipse::make(),
        Polyline::make(),
        Polyline2D::make(),
        Polyline3D::make(),
        LwPolyline::make(),
        Text::make(),
        MText::make(),
        Spline::make(),
        Helix::make(),
        Dimension(DimensionLinear::make({0, 0, 0}, {3, 4, 0})),
        Hatch::make(),
        Solid::make({}, {}, {}, {}),
        Face3D::make({}, {}, {}, {}),
        Insert::make("B", {}),
        Block::make("B"),
        BlockEnd::make(),
        Ray::make({}, {1, 0, 0}),
        XLine::make({}, {1, 0, 0}),
        Viewport::make(),
        AttributeDefinition::make("T", "P", "D"),
        AttributeEntity::make("T", "V"),
        Leader::make(),
        MultiLeader::make(),
        MLine::make(),
        Mesh::make(),
        RasterImage::make("a.png", {}, 640, 480),
        Solid3D::make(),
        Region::make(),
        Body::make(),
        Surface::make(SurfaceKind::Generic),
        TableEntity::make(),
        Tolerance::make(),
        PolyfaceMesh::make(),
        Wipeout::make(),
        Shape::make(),
        Underlay::make(UnderlayKind::Dwf),
        Seqend::make(),
        Ole2Frame::make(),
        PolygonMesh::make(),
        Light::make(),
        SectionSymbol::make(),
        ViewBorder::make(),
        ExtendedEntity{},
        UnknownEntity::make("FOO"),
    };
}

TEST(EntityType, KindsNamesAndCommonData) {
    // Names are not unique: three polyline kinds, the polyface mesh and the polygon mesh all
    // answer POLYLINE. The tag, not the name, tells kinds apart.
    const char* names[] = {
        "POINT",     "LINE",         "CIRCLE",          "ARC",         "ELLIPSE",     "POLYLINE",   "POLYLINE",
        "POLYLINE",  "LWPOLYLINE",   "TEXT",            "MTEXT",       "SPLINE",      "HELIX",      "DIMENSION_LINEAR",
        "HATCH",     "SOLID",        "3DFACE",          "INSERT",      "BLOCK",       "ENDBLK",     "RAY",
        "XLINE",     "VIEWPORT",     "ATTDEF",          "ATTRIB",      "LEADER",      "MULTILEADER", "MLINE",
        "MESH",      "IMAGE",        "3DSOLID",         "REGION",      "BODY",        "SURFACE",    "ACAD_TABLE",
        "TOLERANCE", "POLYLINE",     "WIPEOUT",         "SHAPE",       "DWFUNDERLAY", "SEQEND",     "OLE2FRAME",
        "POLYLINE",  "LIGHT",        "SECTIONLINE",     "DRAWINGVIEW", "EXTENDED_ENTITY", "UNKNOWN",
    };
    auto all = one_of_each();
    // This has to be fatal, since the loop indexes the name table by position. A kind that is
    // missing from the list stops the test here.
    ASSERT_EQ(all.size(), kEntityKindCount);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EntityType& e = all[i];
        EXPECT_EQ(e.tag(), i);
        EXPECT_EQ(e.entity_type(), names[i]) << i;
        // The common data is the record's own, boxed or not.
        const EntityCommon* via_record = e.visit([](const auto& r) { return &record_common(r); });
        // Addresses are compared, not values: a copy of the common data would be equal in content
        // and still lose later writes.
        EXPECT_EQ(&e.common(), via_record) << i;
        const EntityCommon& c = e.common();
        EXPECT_EQ(c.layer, "0");
        EXPECT_TRUE(c.linetype.empty());
        EXPECT_EQ(c.linetype_scale, 1.0);
        EXPECT_EQ(c.color, Color::by_layer());
        EXPECT_EQ(c.line_weight, LineWeight::by_layer());
        EXPECT_EQ(c.transparency, Transparency::by_layer());
        EXPECT_TRUE(c.handle.is_null());
        EXPECT_TRUE(c.owner_handle.is_null());
        // The change is made through the outer type and then read back both from it and from the
        // record inside, so a write that went to a temporary would show.
        e.set_layer("Walls");
        e.set_handle(Handle(7));
        EXPECT_EQ(e.layer(), "Walls");
        EXPECT_EQ(e.visit([](const auto& r) { return record_common(r).handle; }), Handle(7));
    }
}

TEST(EntityType, DefaultBoundingBoxes) {
    struct Box {
        Vector3 lo, hi;
    };
    const Box z{};
    // Entries follow tag order, and z stands for a box shrunk to the origin. Rays end at 1e10
    // because they have no end of their own. The one-character attributes are 0.6 * 2.5 = 1.5 wide
    // at their default height of 2.5, and the viewport is centred on the origin, so 297 by 210
    // gives 148.5 and 105 to each side.
    const Box want[] = {
        z,                                        // Point
        z,                                        // Line
        {{-1, -1, 0}, {1, 1, 0}},                 // Circle
        {{0, 0, 0}, {1, 1, 0}},                   // Arc: a quarter circle
        {{-1, -0.5, 0}, {1, 0.5, 0}},             // Ellipse: whole, axes 1 and 0.5
        z, z, z, z,                               // polylines without vertices
        {{0, 0, 0}, {0, 1, 0}},                   // Text: empty value, height 1
        {{0, 0, 0}, {10, 2, 0}},                  // MText
        z, z,                                     // Spline, Helix
        {{0, 0, 0}, {3, 4, 0}},                   // Dimension (linear, 0 to (3, 4))
        z, z, z, z, z, z,                         // Hatch, Solid, Face3D, Insert, Block, BlockEnd
        {{0, 0, 0}, {1e10, 0, 0}},                // Ray
        {{-1e10, 0, 0}, {1e10, 0, 0}},            // XLine
        {{-148.5, -105, 0}, {148.5, 105, 0}},     // Viewport 297 by 210
        {{0, 0, 0}, {1.5, 2.5, 0}},               // ATTDEF "D"
        {{0, 0, 0}, {1.5, 2.5, 0}},               // ATTRIB "V"
        z, z, z, z,                               // Leader, MultiLeader, MLine, Mesh
        {{0, 0, 0}, {640, 480, 0}},               // RasterImage 640 by 480
        z, z, z, z, z,                            // Solid3D, Region, Body, Surface, Table
        {{0, -0.09, 0}, {0, 0.09, 0}},            // Tolerance: one empty line of 0.18
        z,                                        // PolyfaceMesh
        {{0, 0, 0}, {1, 1, 0}},                   // Wipeout
        {{-0.5, -0.5, 0}, {0.5, 0.5, 0}},         // Shape of size 1
        z, z,                                     // Underlay, Seqend
        {{0, 0, 0}, {1, 1, 0}},                   // Ole2Frame: corners (1, 1, 0) and (0, 0, 0)
        z, z, z, z, z, z,                         // PolygonMesh ... UnknownEntity
    };
    auto all = one_of_each();
    // The loop reads both sequences by the same index, so unequal lengths must end the test before
    // it starts.
    ASSERT_EQ(std::size(want), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        BoundingBox3D b = all[i].bounding_box();
        // Both corners go through the same three checks. The tolerance is needed because some
        // extents come from arithmetic that need not be exact.
        for (auto [got, exp] : {std::pair{b.min, want[i].lo}, std::pair{b.max, want[i].hi}}) {
            EXPECT_NEAR(got.x, exp.x, 1e-9) << i;
            EXPECT_NEAR(got.y, exp.y, 1e-9) << i;
            EXPECT_NEAR(got.z, exp.z, 1e-9) << i;
        }
    }
}

TEST(EntityType, InsertNameAndCopySemantics) {
    Insert i = Insert::make("B", {});
    EXPECT_EQ(EntityType(i).entity_type(), "INSERT");
    // More than one column is enough for the MINSERT name. The count then goes back to 1 so that
    // the flag is tested on its own.
    i.column_count = 2;
    EXPECT_EQ(EntityType(i).entity_type(), "MINSERT");
    i.column_count = 1;
    i.is_multiple = true;
    EXPECT_EQ(EntityType(i).entity_type(), "MINSERT");

    // Boxed records copy by value.
    EntityType a = MText::make();
    EntityType b = a;
    // MText is one of the boxed kinds, so a copy that took over only the pointer would change the
    // value in both.
    b.get_if_mut<MText>()->value = "changed";
    EXPECT_EQ(a.get_if<MText>()->value, "");
    EXPECT_FALSE(a == b);
}

TEST(EntityType, SmallCommonData) {
    // Names are interned, rare fields and extended data live in lazily
    // allocated blocks and records larger than a line are boxed.
    EXPECT_EQ(sizeof(EntityCommon), 112u);
    // These sizes depend on the platform's type layout. A field added to the common data is paid
    // for by each entity, and it shows up here as a failure.
    EXPECT_EQ(sizeof(EntityType), 208u);
    EntityCommon c;
    EXPECT_FALSE(c.rare.allocated());
    // Reading the reactors of a fresh record must give an empty list without creating the block,
    // which is why the allocation is checked again afterwards.
    EXPECT_TRUE(c.reactors().empty());
    EXPECT_FALSE(c.rare.allocated());
    // Extended data alone leaves the rare block unmade.
    EXPECT_TRUE(c.extended_data().empty());
    c.extended_data_mut().add_record(ExtendedDataRecord("APP"));
    EXPECT_FALSE(c.rare.allocated());
    // Asking for mutable access is what creates the rare block. From here on both lazily held
    // parts are filled, so the copy below has to duplicate both.
    c.rare_fields_mut().reactors.push_back(Handle(3));
    EntityCommon copy = c;
    EXPECT_EQ(copy.reactors().size(), 1u);
    ASSERT_NE(copy.extended_data().get_record("APP"), nullptr);
    EXPECT_EQ(copy, c);
    // Equality looks into the extended data, and clearing it in the copy must not reach the
    // original. If the two shared storage, they would still compare equal.
    copy.extended_data_mut().records_mut().clear();
    EXPECT_NE(copy, c);
    EXPECT_EQ(InternedName("Walls"), InternedName(std::string("Walls")));
}

TEST(EntityType, SharedExtendedDataIsNeverSeen) {
    // `b` holds the block of `a`; whatever happens to one of them, or to a
    // copy, leaves the other as it was.
    const auto tagged = [](std::string app) {
        EntityExtendedData d;
        d.mut().add_record(ExtendedDataRecord(std::move(app)));
        return d;
    };
    const auto app_of = [](const EntityExtendedData& d) {
        // A holder without data has no first record to read, so it is reported as an empty name.
        return d.get().empty() ? std::string() : d.get().records()[0].application_name;
    };
    struct Case {
        const char* what;
        // A plain function pointer is enough because the actions capture nothing: they work on the
        // two holders passed in. The last field tells whether both should still use one block
        // afterwards.
        void (*act)(EntityExtendedData& a, EntityExtendedData& b);
        std::string a_app, b_app;
        bool shared;
    };
    // A write through either holder must first give that holder a block of its own. In "b changed"
    // the two start on the block with A; b detaches and writes B, so a still reads A and nothing
    // is shared any more.
    const Case cases[] = {
        {"left alone", [](EntityExtendedData&, EntityExtendedData&) {}, "A", "A", true},
        {"b changed", [](EntityExtendedData&, EntityExtendedData& b) { b.mut().records_mut()[0].application_name = "B"; },
         "A", "B", false},
        {"a changed", [](EntityExtendedData& a, EntityExtendedData&) { a.mut().records_mut()[0].application_name = "B"; },
         "B", "A", false},
        {"a copy changed",
         [](EntityExtendedData& a, EntityExtendedData&) {
             // The temporary is a separate value. Clearing it must neither change nor split the
             // pair, which goes on sharing.
             EntityExtendedData c = a;
             c.mut().records_mut().clear();
         },
         "A", "A", true},
        {"b assigned a copy of another",
         [](EntityExtendedData&, EntityExtendedData& b) {
             EntityExtendedData other;
             other.mut().add_record(ExtendedDataRecord("B"));
             // Assignment replaces what b held, so b leaves the common block and a keeps it
             // unchanged.
             b = other;
         },
         "A", "B", false},
        {"a moved away, the new holder changed",
         [](EntityExtendedData& a, EntityExtendedData&) {
             // The move leaves a empty and hands its place in the shared block to m. Since b still
             // uses that block, clearing m has to detach it first, and b goes on reading A.
             EntityExtendedData m = std::move(a);
             m.mut().records_mut().clear();
         },
         "", "A", false},
        {"a emptied", [](EntityExtendedData& a, EntityExtendedData&) { a = {}; }, "", "A", false},
        {"b shares an empty holder", [](EntityExtendedData&, EntityExtendedData& b) { b.share(EntityExtendedData{}); },
         "A", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntityExtendedData a = tagged("A");
        EntityExtendedData b;
        // Sharing is requested explicitly, and anew for each case, so no action sees the effects
        // of the one before.
        b.share(a);
        c.act(a, b);
        EXPECT_EQ(app_of(a), c.a_app);
        EXPECT_EQ(app_of(b), c.b_app);
        EXPECT_EQ(a.shares_with(b), c.shared);
        // Each holder has at most one record, so equal names mean equal data. Equality must follow
        // the content, whether or not the block is shared.
        EXPECT_EQ(a == b, c.a_app == c.b_app);
    }
    // Equal data in blocks of their own compares equal, and a copy holds
    // a block of its own.
    const EntityExtendedData a = tagged("A");
    const EntityExtendedData copy = a;
    EXPECT_EQ(a, tagged("A"));
    EXPECT_EQ(copy, a);
    // Copying differs from share here: the content is equal but the storage is separate.
    EXPECT_FALSE(copy.shares_with(a));
}

}  // namespace
}  // namespace plotwerk
