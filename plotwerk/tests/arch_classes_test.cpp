#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/objects/arch_classes.hpp"
#include "plotwerk/objects/host.hpp"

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

void add_entity(CadDocument& doc, std::uint64_t handle) {
    Line l;
    l.common.handle = H(handle);
    doc.entity_index[H(handle)] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(EntityType(std::move(l))));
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
    EXPECT_EQ(host::entities_anchored_to(doc, H(0x100)), (std::vector<Handle>{H(0x101), H(0x102)}));
    EXPECT_TRUE(host::entities_anchored_to(doc, H(0x101)).empty());
}

}  // namespace
}  // namespace plotwerk::classes::arch
