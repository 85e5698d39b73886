#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/solid_passes.hpp"
#include "plotwerk/objects/arch_classes.hpp"
#include "plotwerk/objects/host.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::classes::arch {
namespace {

Handle H(std::uint64_t v) { return Handle(v); }

TEST(ArchClasses, KindsAndClassNames) {
    struct Case {
        std::string_view name;
        std::optional<ArchKind> kind;
        std::optional<std::string_view> class_name;
        bool architectural;
    };
    const std::vector<Case> cases = {
        {"aec_wall", ArchKind::Wall, "AecDbWall", true},
        {" AEC_Wall ", ArchKind::Wall, "AecDbWall", true},
        {"AEC_LAYOUT_GRID3D", ArchKind::LayoutGrid, "AecDbLayoutGrid3d", true},
        {"AECS_MEMBER", ArchKind::Member, "AecsDbMember", true},
        {"AEC_WALL_STYLE", std::nullopt, std::nullopt, true},
        {"AAECFOO", std::nullopt, std::nullopt, true},
        {"ABST_X", std::nullopt, std::nullopt, true},
        {"ABSTX", std::nullopt, std::nullopt, false},
        {"AE", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kind_of(c.name), c.kind) << c.name;
        EXPECT_EQ(cpp_class_name(c.name), c.class_name) << c.name;
        EXPECT_EQ(host::is_architecture_class_name(c.name), c.architectural) << c.name;
    }
}

// An architectural entity, or a line when `architectural` is false.
void add_entity(CadDocument& doc, std::uint64_t handle, bool architectural = true) {
    EntityType e = Line{};
    if (architectural) {
        ExtendedEntity x;
        x.data.variant = ExtendedEntityData::Variant::Named;
        x.data.class_name = "AEC_DOOR";
        e = EntityType(std::move(x));
    }
    e.common_mut().handle = H(handle);
    doc.entity_index[H(handle)] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(std::move(e)));
}

void add_object(CadDocument& doc, std::uint64_t handle, std::uint64_t owner) {
    doc.objects.insert_or_assign(H(handle), Dictionary::make(H(handle), H(owner)));
}

// A dependency on `host`, owned by `owner`.
void add_dependency(CadDocument& doc, std::uint64_t handle, std::uint64_t owner, std::uint64_t host, bool geometry) {
    AssociativeObject a;
    a.handle = H(handle);
    a.owner_handle = H(owner);
    objects::AssocDependency d;
    d.handle_a = H(host);
    if (geometry) {
        objects::AssocGeomDependency g;
        g.dependency = d;
        a.data = g;
    } else {
        a.data = d;
    }
    doc.objects.insert_or_assign(H(handle), std::move(a));
}

TEST(ArchHost, OwningEntityClimbsTheOwnerChain) {
    CadDocument doc;
    add_entity(doc, 0x100);
    add_object(doc, 0x200, 0x100);
    add_object(doc, 0x201, 0x200);
    add_object(doc, 0x202, 0x201);
    add_object(doc, 0x300, 0x300);  // owns itself
    EXPECT_EQ(host::owning_entity(doc, H(0x100)), H(0x100));
    EXPECT_EQ(host::owning_entity(doc, H(0x202)), H(0x100));
    EXPECT_EQ(host::owning_entity(doc, H(0x300)), std::nullopt);
    // A chain of 24 objects above which the entity would be the 25th handle.
    std::uint64_t owner = 0x100;
    for (std::uint64_t h = 0x400; h < 0x400 + 24; ++h) {
        add_object(doc, h, owner);
        owner = h;
    }
    EXPECT_EQ(host::owning_entity(doc, H(0x400 + 22)), H(0x100));
    EXPECT_EQ(host::owning_entity(doc, H(0x400 + 23)), std::nullopt);
}

TEST(ArchHost, DependentsOfAHostAreAnchoredToIt) {
    CadDocument doc;
    add_entity(doc, 0x100);  // the host
    add_entity(doc, 0x101);  // a door
    add_entity(doc, 0x102);  // a window
    add_object(doc, 0x200, 0x101);  // the door's dictionary
    add_dependency(doc, 0x300, 0x200, 0x100, false);
    add_dependency(doc, 0x301, 0x101, 0x100, true);  // the door again
    add_dependency(doc, 0x302, 0x102, 0x100, true);
    add_dependency(doc, 0x303, 0x100, 0x100, false);  // the host's own
    add_dependency(doc, 0x304, 0x102, 0x999, false);  // on something else
    add_dependency(doc, 0x305, 0x888, 0x100, false);  // owned by no entity
    add_entity(doc, 0x103, false);
    add_dependency(doc, 0x306, 0x103, 0x100, false);  // a plain line is no anchored element
    EXPECT_EQ(host::entities_anchored_to(doc, H(0x100)), (std::vector<Handle>{H(0x101), H(0x102)}));
    EXPECT_TRUE(host::entities_anchored_to(doc, H(0x101)).empty());
}

// An anchor object whose record ends in a handle stream of the given
// bytes (code and count byte, then the handle bytes, per reference).
void add_anchor(CadDocument& doc, std::uint64_t handle, std::uint64_t owner, std::string name,
                const std::vector<std::uint8_t>& references) {
    ArchObject a = ArchObject::make(std::move(name), H(handle), H(owner));
    a.native_record = std::vector<std::uint8_t>{0xAB, 0xCD};  // the record's other data
    a.native_record->insert(a.native_record->end(), references.begin(), references.end());
    a.handle_stream_bits = references.size() * 8;
    a.native_version = 9;
    doc.objects.insert_or_assign(H(handle), std::move(a));
}

TEST(ArchHost, AnchorObjectsTieElementsToTheirHost) {
    CadDocument doc;
    add_entity(doc, 0x100);  // the host
    for (std::uint64_t h = 0x101; h <= 0x106; ++h) add_entity(doc, h);
    add_entity(doc, 0x107, false);
    add_anchor(doc, 0x201, 0x101, "AEC_ANCHOR_OPENING_BASE_TO_WALL", {0x51, 0x05, 0x32, 0x01, 0x00, 0x00});
    add_anchor(doc, 0x202, 0x102, "AEC_ANCHOR_X", {0x41, 0x99, 0xA1, 0x0D});  // 0x99, then 0x202 + 0xD
    add_anchor(doc, 0x0FF, 0x103, "aec_anchor_x", {0x60, 0x00});              // own + 1
    add_anchor(doc, 0x204, 0x104, "AEC_ANCHOR_X", {0x00, 0x32, 0x01, 0x00});  // a leading 0 ends it
    add_anchor(doc, 0x205, 0x105, "AEC_DISP_REP_ANCHOR", {0x32, 0x01, 0x00}); // a display representation
    add_anchor(doc, 0x206, 0x107, "AEC_ANCHOR_X", {0x32, 0x01, 0x00});        // a line is no element
    add_anchor(doc, 0x207, 0x106, "AEC_ANCHOR_X", {0x32, 0x01});              // cut short
    add_dependency(doc, 0x300, 0x101, 0x100, false);  // the first door, anchored twice
    std::vector<Handle> found = host::entities_anchored_to(doc, H(0x100));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<Handle>{H(0x101), H(0x103)}));
    EXPECT_EQ(host::entities_anchored_to(doc, H(0x20F)), std::vector<Handle>{H(0x102)});
}

TEST(ArchHost, EveryHostAtOnceAsEachAlone) {
    CadDocument doc;
    for (std::uint64_t h = 0x100; h <= 0x104; ++h) add_entity(doc, h);
    add_entity(doc, 0x105, false);
    add_dependency(doc, 0x300, 0x101, 0x100, false);
    add_dependency(doc, 0x301, 0x102, 0x100, true);
    add_dependency(doc, 0x302, 0x103, 0x101, false);
    add_dependency(doc, 0x303, 0x105, 0x101, false);  // a line is no element
    add_dependency(doc, 0x304, 0x104, 0x104, false);  // its own
    add_anchor(doc, 0x201, 0x104, "AEC_ANCHOR_X", {0x32, 0x01, 0x00});                     // to 0x100
    add_anchor(doc, 0x202, 0x101, "AEC_ANCHOR_X", {0x32, 0x01, 0x00});                     // to 0x100 again
    const auto all = host::anchored_entities(doc);
    for (std::uint64_t h = 0x100; h <= 0x105; ++h) {
        const auto it = all.find(H(h));
        const std::vector<Handle> at_once = it == all.end() ? std::vector<Handle>{} : it->second;
        EXPECT_EQ(at_once, host::entities_anchored_to(doc, H(h))) << h;
    }
    EXPECT_EQ(all.size(), 2u);  // hosts 0x100 and 0x101 only
    add_object(doc, 0x400, 0x101);
    add_object(doc, 0x401, 0x400);
    add_object(doc, 0x402, 0x102);
    EXPECT_EQ(host::objects_owned_by_any(doc, HandleSet{H(0x101), H(0x102)}),
              (std::vector<Handle>{H(0x300), H(0x301), H(0x202), H(0x400), H(0x401), H(0x402)}));
}

// Removing many entities at once leaves the drawing as removing them one
// by one, in the same order, does: the anchored entities and the owned
// objects go with their hosts, a handle asked for twice or already gone
// gives nothing, the others keep their order.
TEST(ArchHost, RemovingManyIsRemovingEachInTurn) {
    CadDocument doc;
    for (std::uint64_t h = 0x100; h <= 0x103; ++h) add_entity(doc, h);
    add_entity(doc, 0x110, false);
    add_entity(doc, 0x111, false);
    add_dependency(doc, 0x300, 0x101, 0x100, false);  // 0x101 anchored to 0x100
    add_dependency(doc, 0x301, 0x102, 0x101, false);  // 0x102 to 0x101
    add_object(doc, 0x400, 0x101);
    add_object(doc, 0x401, 0x400);
    add_object(doc, 0x402, 0x111);
    add_object(doc, 0x403, 0x999);
    Group group;
    group.entities = {H(0x100), H(0x102), H(0x103), H(0x110), H(0x111)};
    doc.objects.insert_or_assign(H(0x500), group);
    const std::vector<Handle> asked{H(0x110), H(0x100), H(0x102), H(0x777), H(0x110), H(0x111)};

    CadDocument one_by_one = doc;
    std::vector<std::optional<Handle>> each;
    for (Handle h : asked) {
        const std::optional<EntityType> gone = one_by_one.remove_entity(h);
        each.push_back(gone ? std::optional(gone->handle()) : std::nullopt);
    }
    std::vector<std::optional<Handle>> together;
    for (const std::optional<EntityType>& gone : doc.remove_entities(asked))
        together.push_back(gone ? std::optional(gone->handle()) : std::nullopt);
    EXPECT_EQ(together, each);
    EXPECT_EQ(together, (std::vector<std::optional<Handle>>{H(0x110), H(0x100), std::nullopt, std::nullopt, std::nullopt,
                                                             H(0x111)}));
    auto handles = [](const CadDocument& d) {
        std::vector<Handle> out;
        for (const SharedEntity& e : d.entities) out.push_back(e->handle());
        return out;
    };
    EXPECT_EQ(handles(doc), handles(one_by_one));
    EXPECT_EQ(handles(doc), (std::vector<Handle>{H(0x103)}));
    EXPECT_EQ(doc.entity_index.at(H(0x103)), 0u);
    EXPECT_TRUE(doc.objects == one_by_one.objects);
    EXPECT_EQ(doc.get_object(H(0x500))->get_if<Group>()->entities, std::vector<Handle>{H(0x103)});
    EXPECT_EQ(doc.get_object(H(0x400)), nullptr);
    EXPECT_NE(doc.get_object(H(0x403)), nullptr);
}

// The strip of to-dxf replaces an entity anchored to another one it
// removes by its lines too, and counts every entity and object it removes.
TEST(ArchHost, StripReplacesAnchoredEntitiesAndCountsThem) {
    CadDocument doc;
    add_entity(doc, 0x100);
    add_entity(doc, 0x101);
    for (std::size_t i = 0; i < 2; ++i)
        doc.entities[i]->get_if_mut<ExtendedEntity>()->data.arch_point_lists = {
            {{0, double(i), 0}, {1, double(i), 0}}};
    add_dependency(doc, 0x300, 0x101, 0x100, false);  // 0x101 anchored to 0x100
    add_object(doc, 0x400, 0x100);
    EXPECT_EQ(plotwerk::arch::strip(doc), (std::pair<std::uint64_t, std::uint64_t>{2, 2}));
    std::vector<double> lines;
    for (const SharedEntity& e : doc.entities)
        if (const Line* l = e->get_if<Line>()) lines.push_back(l->start.y);
    EXPECT_EQ(lines, (std::vector<double>{0, 1}));
    EXPECT_EQ(doc.get_object(H(0x300)), nullptr);
    EXPECT_EQ(doc.get_object(H(0x400)), nullptr);
}

}  // namespace
}  // namespace plotwerk::classes::arch
