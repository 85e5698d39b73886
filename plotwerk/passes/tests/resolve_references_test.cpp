#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/passes/dangling.hpp"
#include "plotwerk/passes/few_handles.hpp"
#include "plotwerk/passes/handle_fields.hpp"
#include "plotwerk/passes/resolve_references.hpp"

namespace plotwerk::passes {
namespace {

Handle H(std::uint64_t v) { return Handle(v); }

// A drawing with no entities beyond what the test adds.
CadDocument drawing() { return CadDocument(); }

void add_entity(CadDocument& doc, EntityType e) {
    doc.entity_index[e.handle()] = doc.entities.size();
    doc.entities.push_back(std::make_shared<EntityType>(std::move(e)));
}

EntityType line(std::uint64_t handle, std::uint64_t owner = 0) {
    Line l;
    l.common.handle = H(handle);
    l.common.owner_handle = H(owner);
    return EntityType(std::move(l));
}

TEST(HandleRepair, GivesMissingHandlesAndPutsAcadFirst) {
    CadDocument doc = drawing();
    doc.handle_allocator().restart_at(0x200);
    doc.header.handle_seed = H(0x300);
    Layer a;
    a.name = "walls";
    Layer b;
    b.name = "WALLS";  // the same key: both kept, one handle each
    doc.layers.add_allow_duplicate(a);
    doc.layers.add_allow_duplicate(b);
    // Registered applications with "ACAD" third and two sharing a key.
    Table<AppId> apps;
    for (const char* n : {"ONE", "one", "ACAD"}) {
        AppId app;
        app.name = n;
        app.handle = H(0x100 + apps.size());
        apps.add_allow_duplicate(app);
    }
    apps.set_handle(H(0x1F0));
    doc.app_ids = apps;
    Dictionary under_null = Dictionary::make(Handle{}, H(0xC));
    doc.objects.insert_or_assign(Handle{}, under_null);
    Dictionary no_own = Dictionary::make(Handle{}, H(0xC));
    doc.objects.insert_or_assign(H(0x150), no_own);

    resolve_references(doc);
    EXPECT_EQ(doc.layers.at(1).handle, H(0x300));
    EXPECT_EQ(doc.layers.at(2).handle, H(0x301));
    EXPECT_EQ(doc.next_handle(), 0x303u);  // the object under key 0 took 0x302
    EXPECT_EQ(doc.header.handle_seed, H(0x303));
    EXPECT_FALSE(doc.objects.contains(Handle{}));
    ASSERT_NE(doc.get_object(H(0x302)), nullptr);
    EXPECT_EQ(doc.get_object(H(0x302))->handle(), H(0x302));
    EXPECT_EQ(doc.get_object(H(0x150))->handle(), H(0x150));
    std::vector<std::string> names;
    for (const AppId& app : doc.app_ids) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ACAD", "ONE", "one"}));
    EXPECT_EQ(doc.app_ids.handle(), H(0x1F0));
}

TEST(HandleRepair, MovesCollidingControlsAndBlockEnds) {
    CadDocument doc = drawing();
    const Handle layer0 = doc.layers.at(0).handle;
    // The layer table's control equals an object's key; a block's begin
    // handle equals the layer's handle; its end handle equals its begin.
    doc.objects.insert_or_assign(H(0x90), Dictionary::make(H(0x90), H(0xC)));
    doc.layers.set_handle(H(0x90));
    doc.header.layers_control = H(0x90);
    BlockRecord& model = doc.block_records.at(0);
    model.block_entity_handle = layer0;
    model.block_end_handle = layer0;
    Block begin;
    begin.common.handle = layer0;
    add_entity(doc, EntityType(std::move(begin)));
    // The entries under an object's key stay its own; the text style
    // control, equal to a line type's handle, takes its entries along.
    doc.extension_dictionaries[H(0x90)] = H(0x50);
    const Handle line_type = doc.line_types.at(0).handle;
    doc.text_styles.set_handle(line_type);
    doc.header.text_styles_control = line_type;
    doc.extension_dictionaries[line_type] = H(0x51);
    doc.object_reactors[line_type] = {H(0x52)};
    const std::uint64_t next = 0x91;  // above every handle in use

    resolve_references(doc);
    EXPECT_TRUE(doc.objects.contains(H(0x90)));
    EXPECT_EQ(doc.layers.handle(), H(next));
    EXPECT_EQ(doc.header.layers_control, H(next));
    EXPECT_EQ(doc.extension_dictionaries.at(H(0x90)), H(0x50));
    const Handle styles = doc.text_styles.handle();
    EXPECT_EQ(styles, H(next + 1));
    EXPECT_EQ(doc.header.text_styles_control, styles);
    EXPECT_EQ(doc.extension_dictionaries.at(styles), H(0x51));
    EXPECT_EQ(doc.object_reactors.at(styles), std::vector<Handle>{H(0x52)});
    EXPECT_FALSE(doc.extension_dictionaries.contains(line_type));
    const BlockRecord& m = doc.block_records.at(0);
    EXPECT_EQ(m.block_entity_handle, H(next + 2));
    EXPECT_EQ(m.block_end_handle, H(next + 3));
    EXPECT_EQ(doc.entities[0]->handle(), H(next + 2));
    EXPECT_EQ(doc.entities[0]->common().owner_handle, m.handle);
    EXPECT_EQ(doc.entity_index.at(H(next + 2)), 0u);
    EXPECT_FALSE(doc.entity_index.contains(layer0));
}

TEST(ResolveReferences, RenumbersCollidingObjectsAndFollowsThem) {
    CadDocument doc = drawing();
    const Handle layer0 = doc.layers.at(0).handle;
    add_entity(doc, line(0x400, doc.header.model_space_block_record.value));
    add_entity(doc, line(0x300, doc.header.model_space_block_record.value));
    // Two objects whose keys equal entity handles, and one equal to a layer.
    Dictionary ext = Dictionary::make(H(0x400), H(0x300));
    doc.objects.insert_or_assign(H(0x400), ext);
    doc.objects.insert_or_assign(H(0x300), XRecord{});
    doc.objects.insert_or_assign(layer0, Dictionary::make(layer0, doc.header.named_objects_dictionary));
    Dictionary* root = doc.get_object_mut(doc.header.named_objects_dictionary)->get_if_mut<Dictionary>();
    root->add_entry("MINE", layer0);
    root->reactors.push_back(H(0x400));
    doc.header.acad_group_dictionary = layer0;
    doc.entities[1]->common_mut().rare_fields_mut().xdictionary_handle = H(0x400);
    doc.entities[1]->common_mut().layer_handle = layer0;
    doc.object_xdata[H(0x400)] = ExtendedData{};
    doc.extension_dictionaries[H(0x300)] = H(0x400);
    doc.extension_dictionaries[layer0] = H(0x40);  // the layer's own
    const std::uint64_t next = 0x401;  // above every handle in use

    resolve_references(doc);
    // Ascending old handles: the layer's 0x10, then 0x300, then 0x400.
    const Handle new_layer_obj = H(next), new_xrecord = H(next + 1), new_dict = H(next + 2);
    EXPECT_EQ(doc.layers.at(0).handle, layer0);
    EXPECT_EQ(doc.get_object(new_layer_obj)->handle(), new_layer_obj);
    EXPECT_NE(doc.get_object(new_xrecord)->get_if<XRecord>(), nullptr);
    EXPECT_FALSE(doc.objects.contains(H(0x300)));
    EXPECT_FALSE(doc.objects.contains(H(0x400)));
    root = doc.get_object_mut(doc.header.named_objects_dictionary)->get_if_mut<Dictionary>();
    EXPECT_EQ(*root->get("MINE"), new_layer_obj);
    // A dictionary's reactors keep the values they were read with.
    EXPECT_EQ(root->reactors.back(), H(0x400));
    EXPECT_EQ(doc.header.acad_group_dictionary, new_layer_obj);
    const EntityCommonRare& rare = doc.entities[1]->common().rare_fields();
    EXPECT_EQ(rare.xdictionary_handle, new_dict);
    EXPECT_EQ(doc.entities[1]->common().layer_handle, layer0);  // names the layer, which kept its handle
    // The dictionary is the extension dictionary of the entity 0x300, which
    // kept its handle: its owner still names the entity, and the xrecord
    // that shared the handle does not claim it as well.
    EXPECT_EQ(doc.get_object(new_dict)->owner_handle(), H(0x300));
    EXPECT_TRUE(doc.object_xdata.contains(new_dict));
    EXPECT_FALSE(doc.object_xdata.contains(H(0x400)));
    EXPECT_FALSE(doc.extension_dictionaries.contains(new_xrecord));
    EXPECT_EQ(doc.extension_dictionaries.at(layer0), H(0x40));
    EXPECT_FALSE(doc.extension_dictionaries.contains(new_layer_obj));
    EXPECT_GE(doc.header.handle_seed.value, doc.next_handle());
}

// Every field of every kind is set to one old handle; after the remap the
// fields that may name an object hold the new handle and the others the
// old one, and no field names the old handle where an object was meant.
TEST(ResolveReferences, RemapChangesExactlyTheObjectFields) {
    const Handle old_h = H(0x77), new_h = H(0x9000);
    std::vector<ObjectType> objects{Dictionary{}, Layout{}, XRecord{}, Group{}, MLineStyle{}, ImageDefinition{},
                                    UnderlayDefinition{}, PlotSettings{}, MultiLeaderStyle{}, TableStyle{},
                                    TableContent{}, Scale{}, ObjectContextData{}, DictionaryVariable{},
                                    VisualStyle{}, Material{}, GeoData{}, PlaceHolder{}, DictionaryWithDefault{},
                                    BlockVisibilityParameter{}, DynamicBlockObject{}, ClassObject{}, DataObject{},
                                    Field{}, FieldList{}, ProxyObject{}, UnsupportedObject{}};
    // Give the list fields one element each so that there is something to see.
    for (ObjectType& o : objects) {
        o.visit([&](auto& r) {
            if constexpr (requires { r.reactors; }) r.reactors.push_back(old_h);
            if constexpr (requires { r.xdictionary_handle; }) r.xdictionary_handle = old_h;
            if constexpr (requires { r.entries; } && requires { r.entries.front().name; })
                r.entries.push_back({"A", old_h});
            if constexpr (requires { r.data.handles; }) r.data.handles.push_back(old_h);
            if constexpr (requires { r.data.pairs; }) r.data.pairs.push_back({340, "77"});
            if constexpr (requires { r.viewport_handles; }) r.viewport_handles.push_back(old_h);
        });
        if (XRecord* x = o.get_if_mut<XRecord>()) {
            x->entries.push_back({340, old_h});
            x->entries.push_back({1, std::string("77")});
            x->references.push_back({old_h, ReferenceKind::SoftPointer});
        }
        // A DXF file may pad a handle as it pads integers.
        if (Layout* l = o.get_if_mut<Layout>())
            l->preserved_pairs = PreservedPairs{{333, "+77"}, {330, "77"}, {330, "      77"}};
        if (DataObject* d = o.get_if_mut<DataObject>()) d->table_geometry = TableGeometry{1, 1, {{0, 1, 1, old_h, {}}}};
        visit_object_handles(o, [&](Handle& h, RefTarget) { h = old_h; });
    }
    HandleHashMap<Handle> map{{old_h, new_h}};
    for (ObjectType o : objects) {
        std::vector<RefTarget> targets;
        visit_object_handles(o, [&](Handle& h, RefTarget t) {
            targets.push_back(t);
            if (may_name_object(t)) remap_handle(map, h);
        });
        std::size_t i = 0;
        visit_object_handles(o, [&](Handle& h, RefTarget t) {
            EXPECT_EQ(h, may_name_object(t) ? new_h : old_h) << o.dxf_name() << " field " << i;
            ++i;
        });
        EXPECT_EQ(i, targets.size());
        EXPECT_EQ(o.handle(), Handle{}) << "own handles are never visited";
        if (const XRecord* x = o.get_if<XRecord>()) {
            EXPECT_EQ(std::get<XRecordText>(x->entries[1].value).view(), "77");
        }
        if (const Layout* l = o.get_if<Layout>()) {
            EXPECT_EQ(*l->preserved_pairs, (PreservedPairs{{333, "9000"}, {330, "9000"}, {330, "9000"}}));
        }
        if (const DataObject* d = o.get_if<DataObject>()) {
            EXPECT_EQ(d->table_geometry->cells[0].handle, new_h);
        }
    }
}

TEST(SettleOwnership, OwnersAndSpacesAgree) {
    CadDocument doc = drawing();
    const Handle model = doc.header.model_space_block_record;
    const Handle paper = doc.header.paper_space_block_record;
    BlockRecord other;
    other.name = "PART";
    other.handle = H(0x500);
    other.entity_handles = {H(0x601)};
    ASSERT_TRUE(doc.block_records.add(other));
    BlockRecord second = other;
    second.name = "PART2";
    second.handle = H(0x501);
    ASSERT_TRUE(doc.block_records.add(second));
    struct Case {
        std::uint64_t handle, owner;
        std::optional<std::uint8_t> space;
        Handle want_owner;
        std::uint8_t want_space;
    };
    const std::vector<Case> cases{
        {0x601, 0, std::nullopt, H(0x500), 0},  // listed by two records: the first
        {0x602, 0, 1, paper, 1},                // group 67 = 1 without an owner
        {0x603, 0, std::nullopt, model, 2},
        {0x604, model.value, 1, model, 2},  // the owner wins over group 67
        {0x605, paper.value, std::nullopt, paper, 1},
    };
    for (const Case& c : cases) {
        EntityType e = line(c.handle, c.owner);
        e.common_mut().paper_space = c.space;
        add_entity(doc, std::move(e));
    }
    CadDocument shared = doc;  // a clone keeps its values
    settle_ownership(doc);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(doc.entities[i]->common().owner_handle, cases[i].want_owner) << i;
        EXPECT_EQ(doc.entities[i]->common().paper_space, cases[i].want_space) << i;
    }
    EXPECT_EQ(shared.entities[0]->common().owner_handle, Handle{});
}

TEST(SettleOwnership, RasterImagesTakeTheirDefinitionsPath) {
    CadDocument doc = drawing();
    ImageDefinition def;
    def.handle = H(0x700);
    def.file_name = "site.png";
    doc.objects.insert_or_assign(def.handle, def);
    for (auto [handle, path] : std::vector<std::pair<std::uint64_t, std::string>>{{0x701, ""}, {0x702, "own.png"}}) {
        RasterImage image = RasterImage::make(path, {}, 1, 1);
        image.common.handle = H(handle);
        image.image_definition_handle = def.handle;
        add_entity(doc, EntityType(std::move(image)));
    }
    settle_ownership(doc);
    EXPECT_EQ(doc.entities[0]->get_if<RasterImage>()->file_path, "site.png");
    EXPECT_EQ(doc.entities[1]->get_if<RasterImage>()->file_path, "own.png");
}

// An insert holds its attributes and the end marker behind them, a 3D
// polyline its vertices: a reference to any of them names a record.
TEST(DanglingReferences, EntitiesHoldTheirSubRecords) {
    CadDocument doc = drawing();
    Insert insert = Insert::make("door", {0, 0, 0});
    insert.common.handle = H(0x810);
    AttributeEntity tag = AttributeEntity::make("NO", "1");
    tag.common.handle = H(0x811);
    insert.attributes.push_back(tag);
    insert.seqend.handle = H(0x812);
    add_entity(doc, EntityType(std::move(insert)));
    Polyline3D pipe = Polyline3D::from_points({{0, 0, 0}, {1, 1, 1}});
    pipe.common.handle = H(0x820);
    pipe.vertices[0].record.handle = H(0x821);
    pipe.vertices[1].record.handle = H(0x822);
    add_entity(doc, EntityType(std::move(pipe)));
    doc.block_records.at(0).entity_handles = {H(0x810), H(0x811), H(0x812), H(0x813), H(0x820), H(0x822)};
    EXPECT_EQ(find_dangling_references(doc), (std::vector<DanglingReference>{{H(0x813), RefTarget::Entity}}));
}

TEST(DanglingReferences, HeaderFoundAgainByNameListsPruned) {
    CadDocument doc = drawing();
    add_entity(doc, line(0x800, doc.header.model_space_block_record.value));
    doc.entities[0]->common_mut().rare_fields_mut().xdictionary_handle = H(0x999);
    const Handle bylayer = doc.line_types.get("ByLayer")->handle;
    const Handle groups = doc.header.acad_group_dictionary;
    doc.header.bylayer_line_type = H(0x998);
    doc.header.acad_group_dictionary = H(0x997);
    doc.header.current_layer_handle = H(0x996);
    doc.header.clayer = "nowhere";
    doc.block_records.at(0).entity_handles = {H(0x800), H(0x995)};
    doc.header.dim_line_type_handle = H(0x994);
    EXPECT_EQ(find_dangling_references(doc).size(), 6u);

    EXPECT_EQ(settle_dangling_references(doc), 5u);
    EXPECT_EQ(doc.header.dim_line_type_handle, doc.line_types.get("ByBlock")->handle);
    EXPECT_EQ(doc.header.bylayer_line_type, bylayer);
    EXPECT_EQ(doc.header.acad_group_dictionary, groups);
    EXPECT_EQ(doc.header.current_layer_handle, Handle{});  // no layer of that name
    EXPECT_EQ(doc.block_records.at(0).entity_handles, std::vector<Handle>{H(0x800)});
    // An entity's reference is the entity's own: kept as read.
    EXPECT_EQ(find_dangling_references(doc), (std::vector<DanglingReference>{{H(0x999), RefTarget::Object}}));
}

// The handle-kind properties of registered-class and line-style objects
// follow a renumbered object; a number equal to the old handle stays.
TEST(ResolveReferences, PropertiesOfTheHandleKindFollowARenumberedObject) {
    using objects::semantic_property::SemanticHandle;
    using objects::semantic_property::SemanticProperty;
    const Handle old_h = H(0x77), new_h = H(0x9000);
    RegisteredClassObject r;
    r.properties = {SemanticProperty{"AcDbThing", SemanticHandle{0x77}, 340},
                    SemanticProperty{"AcDbThing", std::int32_t{0x77}, 90}};
    DgnLineStyleObject l;
    l.properties = r.properties;
    for (ObjectType o : {ObjectType(r), ObjectType(l)}) {
        HandleHashMap<Handle> map{{old_h, new_h}};
        visit_object_handles(o, [&](Handle& h, RefTarget t) {
            if (may_name_object(t)) remap_handle(map, h);
        });
        const auto& props = o.get_if<RegisteredClassObject>() ? o.get_if<RegisteredClassObject>()->properties
                                                              : o.get_if<DgnLineStyleObject>()->properties;
        EXPECT_EQ(std::get<SemanticHandle>(props[0].value).value, new_h.value) << o.dxf_name();
        EXPECT_EQ(std::get<std::int32_t>(props[1].value), 0x77);
    }
}

// A record written with an entity (an insert's SEQEND) holds its own
// handle: a line that moved off the same handle takes nothing of it.
TEST(FollowMoves, AnInsertsOwnRecordsAreNoReferences) {
    CadDocument doc = drawing();
    add_entity(doc, line(0x301, doc.header.model_space_block_record.value));
    Insert insert;
    insert.common.handle = H(0x200);
    AttributeEntity a;
    a.common.handle = H(0x201);
    a.common.owner_handle = H(0x200);
    insert.attributes.push_back(a);
    insert.seqend.handle = H(0x300);
    add_entity(doc, EntityType(std::move(insert)));
    HandleMoves moves;
    moves.add(H(0x300), H(0x301), RecordFamily::Entity);
    follow_moves(doc, moves);
    const Insert* back = doc.get_entity(H(0x200))->get_if<Insert>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->seqend.handle, std::optional<Handle>(H(0x300)));
    EXPECT_EQ(back->attributes[0].common.handle, H(0x201));
}

}  // namespace
// The few handles answer as the set they hold, below, above and in the
// widest stretch between them, also once a handle is added into that
// stretch, and in a set too large to look for the stretch.
TEST(FewHandles, AnswersAsTheSetTheyHold) {
    struct Case {
        std::vector<std::uint64_t> held;
        std::vector<std::uint64_t> added_later;
    };
    std::vector<std::uint64_t> many;
    for (std::uint64_t v = 10; v < 10 + 3 * 5000; v += 3) many.push_back(v);
    const std::vector<Case> cases = {
        {{}, {}},
        {{7}, {}},
        {{5, 6, 100, 200}, {}},
        {{5, 6, 100, 200}, {50}},
        {{300, 2, 40, 41}, {1, 1000}},
        {many, {9, 7000}},
    };
    for (const Case& c : cases) {
        FewHandles few;
        HandleSet set;
        auto check = [&] {
            std::uint64_t top = 0;
            for (const std::uint64_t v : c.held) top = std::max(top, v);
            for (const std::uint64_t v : c.added_later) top = std::max(top, v);
            for (std::uint64_t v = 0; v <= top + 2; ++v)
                ASSERT_EQ(few.contains(H(v)), set.contains(H(v))) << "handle " << v << " of " << c.held.size();
        };
        for (const std::uint64_t v : c.held) {
            few.insert(H(v));
            set.insert(H(v));
        }
        check();
        for (const std::uint64_t v : c.added_later) {
            few.insert(H(v));
            set.insert(H(v));
        }
        check();
    }
}

}  // namespace plotwerk::passes
