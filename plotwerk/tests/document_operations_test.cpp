/*
 * Exercises the editing operations of CadDocument: adding and removing entities, creating layouts
 * and extension dictionaries, walking owner links, recording changes and resolving book colours.
 * Most tests start from a default document, whose built-in objects already have fixed handles, and
 * then compare the tables, the object map and the entity list after each call. A recurring concern
 * is that linked data stays in step: an entity's position and its index entry, a block record and
 * its layout, a dictionary and its owner. Several tests also check that a refused call leaves no
 * trace and that a copied document is unaffected by edits to its source.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/document_changes.hpp"

namespace plotwerk {
namespace {

// Carries just a handle and an owner, which is all the ownership tests need to link objects
// together.
XRecord xrecord(Handle h, Handle owner) {
    XRecord x;
    x.handle = h;
    x.owner_handle = owner;
    return x;
}

TEST(DocumentEntities, AddEntityOwnerBySpace) {
    struct Case {
        std::optional<std::uint8_t> paper_space;
        std::uint64_t owner;
    };
    // Only the value 1 leads to the paper space record, 24. The values 2 and 0 and a missing value
    // all end in the model space record, 21.
    for (const Case& c : {Case{1, 24}, Case{2, 21}, Case{0, 21}, Case{std::nullopt, 21}}) {
        CadDocument doc;
        Line l = Line::make();
        l.common.paper_space = c.paper_space;
        auto h = doc.add_entity(l);
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(doc.get_entity(*h)->common().owner_handle.value, c.owner);
        const BlockRecord* owner = c.owner == 24 ? doc.block_records.get("*Paper_Space") : doc.block_records.get("*Model_Space");
        // The link must hold in both directions: the entity names its owner, and the owner lists
        // the entity.
        EXPECT_EQ(owner->entity_handles, std::vector<Handle>{*h});
    }
}

TEST(DocumentEntities, AddToLayout) {
    CadDocument doc;
    // The flag has to be set before the viewport is added, because the frozen list is expected to
    // be filled during the add, here with handle 16.
    doc.layers.get_mut("0")->frozen_in_new_viewports = true;
    Viewport vp = Viewport::make();
    vp.viewport_id = 2;
    auto h = doc.add_entity_to_layout(vp, "Layout1");
    ASSERT_TRUE(h.has_value());
    const EntityType* e = doc.get_entity(*h);
    EXPECT_EQ(e->common().owner_handle.value, 24u);
    EXPECT_EQ(e->get_if<Viewport>()->frozen_layers, std::vector<Handle>{Handle(16)});
    EXPECT_EQ(doc.block_records.get("*Paper_Space")->entity_handles, std::vector<Handle>{*h});
    const Layout* layout = doc.get_object(Handle(47))->get_if<Layout>();
    EXPECT_EQ(layout->viewport_handles, std::vector<Handle>{*h});
    EXPECT_EQ(layout->last_active_viewport, *h);

    // Remembered so that the two failing calls below can be shown to use up no handle and to add
    // no entity.
    const std::uint64_t next = doc.next_handle();
    auto missing = doc.add_entity_to_layout(Line::make(), "layout1");  // names match exactly
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text(), "Layout 'layout1' not found");
    // The layout is still found by its name, but 0x777 matches no block record, so the call gets
    // one step further and fails with a different message.
    doc.get_object_mut(Handle(47))->get_if_mut<Layout>()->block_record_handle = Handle(0x777);
    auto orphan = doc.add_entity_to_layout(Line::make(), "Layout1");
    ASSERT_FALSE(orphan.has_value());
    EXPECT_EQ(orphan.error().text(), "Block record for layout 'Layout1' not found");
    EXPECT_EQ(doc.next_handle(), next);
    EXPECT_EQ(doc.entity_count(), 1u);
}

TEST(DocumentLayouts, AddLayout) {
    CadDocument doc;
    auto a = doc.add_layout("A");
    ASSERT_TRUE(a.has_value());
    // Handles 49..52: block record, begin, end, layout; 53 the viewport.
    EXPECT_EQ(a->value, 52u);
    // The default paper space has no number in its name, so the first added layout gets the suffix
    // 0 and the second one the suffix 1.
    const BlockRecord* record = doc.block_records.get("*Paper_Space0");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handle.value, 49u);
    EXPECT_EQ(record->block_entity_handle.value, 50u);
    EXPECT_EQ(record->block_end_handle.value, 51u);
    EXPECT_EQ(record->layout_handle.value, 52u);
    EXPECT_EQ(record->entity_handles, std::vector<Handle>{Handle(53)});
    const Layout* layout = doc.get_object(*a)->get_if<Layout>();
    EXPECT_EQ(layout->tab_order, 2);
    EXPECT_EQ(layout->owner_handle, doc.header.acad_layout_dictionary);
    EXPECT_EQ(layout->viewport_handles, std::vector<Handle>{Handle(53)});
    const EntityType* vp = doc.get_entity(Handle(53));
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(vp->get_if<Viewport>()->viewport_id, 1);
    // The viewport is owned by the new block record, 49, and not by the layout, although the
    // layout lists it too.
    EXPECT_EQ(vp->common().owner_handle.value, 49u);
    const Dictionary* layouts = doc.get_object(doc.header.acad_layout_dictionary)->get_if<Dictionary>();
    EXPECT_EQ(layouts->entries.back(), (DictionaryEntry{"A", *a}));
    // Five handles from 49 to 53 were used, so 54 is next. The duplicate name below must leave
    // this number as it is.
    EXPECT_EQ(doc.next_handle(), 54u);

    auto again = doc.add_layout("A");
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().text(), "Layout 'A' already exists");
    EXPECT_EQ(doc.next_handle(), 54u);
    auto b = doc.add_layout("B");
    ASSERT_TRUE(b.has_value());
    EXPECT_NE(doc.block_records.get("*Paper_Space1"), nullptr);
    EXPECT_EQ(doc.get_object(*b)->get_if<Layout>()->tab_order, 3);
}

TEST(DocumentEntities, RemoveTakesOwnedObjects) {
    CadDocument doc;
    // An unknown handle gives an empty result, not an error that stops the test.
    EXPECT_FALSE(doc.remove_entity(Handle(0x999)).has_value());
    auto h = doc.add_entity(Line::between({0, 0, 0}, {1, 0, 0}));
    auto other = doc.add_entity(Circle::make());
    // The entity's extension dictionary with an xrecord in it.
    doc.objects.insert_or_assign(Handle(0x100), Dictionary::make(Handle(0x100), *h));
    // The xrecord hangs two levels below the entity. Nothing on the entity names the dictionary
    // here, so the owner handles are the way to both objects.
    doc.objects.insert_or_assign(Handle(0x101), xrecord(Handle(0x101), Handle(0x100)));
    doc.object_reactors[Handle(0x101)] = {*h};
    const std::size_t objects = doc.objects.size();

    auto removed = doc.remove_entity(*h);
    ASSERT_TRUE(removed.has_value());
    EXPECT_NE(removed->get_if<Line>(), nullptr);
    EXPECT_EQ(doc.get_entity(*h), nullptr);
    // Both the dictionary and the xrecord inside it are gone, hence two objects fewer. The reactor
    // list kept for the xrecord must go with it.
    EXPECT_EQ(doc.objects.size(), objects - 2);
    EXPECT_FALSE(doc.object_reactors.contains(Handle(0x101)));
    // The next entity moved up; the owner list forgot the removed one.
    EXPECT_EQ(doc.entities.front()->handle(), *other);
    // The circle stood at position 1 and is now at 0. A stale index entry would make lookups by
    // handle miss it or read past the end.
    EXPECT_EQ(doc.entity_index.at(*other), 0u);
    EXPECT_EQ(doc.block_records.get("*Model_Space")->entity_handles, std::vector<Handle>{*other});
}

TEST(DocumentEntities, RemoveLeavesNoReferenceToTheEntity) {
    CadDocument doc;
    const Handle keep = *doc.add_entity(Point::make());
    // Placed between two others, so that the removal has to keep the one before it in place and
    // shift the one after it from position 2 to 1.
    const Handle gone = *doc.add_entity(Line::between({0, 0, 0}, {1, 0, 0}));
    const Handle last = *doc.add_entity(Circle::make());
    Group group;
    group.entities = {keep, gone, last};
    doc.objects.insert_or_assign(Handle(0x300), group);
    Dictionary d = Dictionary::make(Handle(0x301), Handle{});
    d.add_entry("KEEP", keep);
    d.add_entry("GONE", gone);
    doc.objects.insert_or_assign(Handle(0x301), d);
    // A single handle field can't shrink as a list does, so it is expected to become null, while
    // the group and the dictionary lose their entries.
    doc.header.current_viewport_entity_header = gone;  // any other reference

    ASSERT_TRUE(doc.remove_entity(gone));
    ASSERT_EQ(doc.entity_count(), 2u);
    EXPECT_EQ(doc.entities[0]->handle(), keep);
    EXPECT_EQ(doc.entities[1]->handle(), last);
    EXPECT_EQ(doc.entity_index.at(last), 1u);
    EXPECT_EQ(doc.get_object(Handle(0x300))->get_if<Group>()->entities, (std::vector<Handle>{keep, last}));
    // The whole entry has to go: a name left behind with a null handle would still count in the
    // size.
    const Dictionary& after = *doc.get_object(Handle(0x301))->get_if<Dictionary>();
    ASSERT_EQ(after.entries.size(), 1u);
    EXPECT_EQ(after.entries[0].name, "KEEP");
    EXPECT_EQ(doc.header.current_viewport_entity_header, Handle{});
}

TEST(DocumentEntities, AHandleInUseIsRenumbered) {
    CadDocument doc;
    Line first = Line::make();
    first.common.handle = Handle(0x500);
    ASSERT_EQ(*doc.add_loaded_entity(first), Handle(0x500));
    // Added between the two loaded entities so that the renumbered handle can also be checked
    // against one that was handed out earlier.
    const auto second = doc.add_entity(Circle::make());  // a fresh handle
    Circle again = Circle::make();
    again.common.handle = Handle(0x500);
    // The newcomer gets the new number and the entity already stored keeps 0x500, so references to
    // the first one stay valid.
    const Handle renumbered = *doc.add_loaded_entity(again);
    EXPECT_NE(renumbered, Handle(0x500));
    EXPECT_NE(renumbered, *second);
    EXPECT_NE(doc.get_entity(Handle(0x500))->get_if<Line>(), nullptr);
    EXPECT_NE(doc.get_entity(renumbered)->get_if<Circle>(), nullptr);
    // The message prints handles in hexadecimal without a prefix, so 0x500 appears as 500.
    EXPECT_EQ(doc.notifications.notifications().back().message,
              fmt::format("Entity handle 500 already in use; renumbered to {:X}", renumbered.value));
}

TEST(DocumentEntities, RemoveArcKeepsTheOrder) {
    CadDocument doc;
    Handle hs[3];
    for (Handle& h : hs) h = *doc.add_loaded_entity(Point::make());
    // The copy is made before the removal and must still hold three entities afterwards, which
    // shows that the two documents don't share one entity list.
    CadDocument copy = doc;
    auto removed = doc.remove_entity_arc(hs[0]);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->handle(), hs[0]);
    // The others keep their order.
    ASSERT_EQ(doc.entity_count(), 2u);
    EXPECT_EQ(doc.entities[0]->handle(), hs[1]);
    EXPECT_EQ(doc.entity_index.at(hs[1]), 0u);
    EXPECT_EQ(doc.entity_index.at(hs[2]), 1u);
    EXPECT_EQ(copy.entity_count(), 3u);
    // A second removal of the same handle returns a null pointer, so callers have to test the
    // result before using it.
    EXPECT_EQ(doc.remove_entity_arc(hs[0]), nullptr);
}

TEST(DocumentObjects, EraseIfKeepsTheOthersInOrder) {
    OrderedHandleMap<int> map;
    for (int i = 1; i <= 6; ++i) map.insert_or_assign(Handle(0x10 * i), i);
    // Keys 0x10 to 0x60 hold 1 to 6. Key 0x20 matches by handle and the values 3 and 6 match by
    // the remainder, so three entries go and 1, 4 and 5 stay.
    EXPECT_EQ(map.erase_if([](Handle h, int v) { return h == Handle(0x20) || v % 3 == 0; }), 3u);
    std::vector<std::pair<Handle, int>> left(map.begin(), map.end());
    EXPECT_EQ(left, (std::vector<std::pair<Handle, int>>{{Handle(0x10), 1}, {Handle(0x40), 4}, {Handle(0x50), 5}}));
    // The value 5 has moved from the fifth place to the third, so a lookup by key works only if
    // the positions were updated along with the entries.
    EXPECT_EQ(*map.find(Handle(0x50)), 5);
    EXPECT_FALSE(map.contains(Handle(0x30)));
    map.insert_or_assign(Handle(0x30), 7);  // a removed key comes back at the end
    // Erasing a single key hands back the value that was stored under it.
    EXPECT_EQ(map.erase(Handle(0x40)), 4);
    left.assign(map.begin(), map.end());
    EXPECT_EQ(left, (std::vector<std::pair<Handle, int>>{{Handle(0x10), 1}, {Handle(0x50), 5}, {Handle(0x30), 7}}));
    EXPECT_EQ(map.erase_if([](Handle, int) { return false; }), 0u);
}

TEST(DocumentObjects, OwnerChain) {
    CadDocument doc;
    // A chain 0x200 -> 0x201 -> ... -> 0x211 (17 owners).
    for (std::uint64_t i = 0; i < 18; ++i)
        doc.objects.insert_or_assign(Handle(0x200 + i), xrecord(Handle(0x200 + i), Handle(i < 17 ? 0x201 + i : 0)));
    // A handle reaches itself before any lookup is needed, so this holds even though no object
    // 0x999 exists.
    EXPECT_TRUE(doc.owner_chain_reaches(Handle(0x999), Handle(0x999)));
    // The walk is limited to 16 steps. From 0x200 the sixteenth owner is 0x210, and 0x211 lies one
    // step beyond, although the chain does lead there.
    EXPECT_TRUE(doc.owner_chain_reaches(Handle(0x200), Handle(0x210)));   // 16th owner
    EXPECT_FALSE(doc.owner_chain_reaches(Handle(0x200), Handle(0x211)));  // 17th owner
    // An object that owns itself would keep an unlimited walk going forever; here the call must
    // end and answer false.
    doc.objects.insert_or_assign(Handle(0x300), xrecord(Handle(0x300), Handle(0x300)));
    EXPECT_FALSE(doc.owner_chain_reaches(Handle(0x300), Handle(12)));
    EXPECT_EQ(doc.object_owner(Handle(0x300)), Handle(0x300));
    EXPECT_EQ(doc.object_owner(Handle(0x999)), std::nullopt);
    // The object exists, yet this kind yields no owner, so an empty answer doesn't prove that the
    // handle is unknown.
    doc.objects.insert_or_assign(Handle(0x301), UnderlayDefinition{});
    EXPECT_EQ(doc.object_owner(Handle(0x301)), std::nullopt);
}

TEST(DocumentEntities, HistoryHandle) {
    CadDocument doc;
    Solid3D with;
    with.history_handle = Handle(0x50);
    Solid3D zero;
    // A stored handle of zero must read the same as no history at all, so callers never get a null
    // handle to follow.
    zero.history_handle = Handle(0);
    const Handle a = *doc.add_entity(with), b = *doc.add_entity(zero), c = *doc.add_entity(Line::make());
    EXPECT_EQ(doc.entity_history_handle(a), Handle(0x50));
    EXPECT_EQ(doc.entity_history_handle(b), std::nullopt);
    EXPECT_EQ(doc.entity_history_handle(c), std::nullopt);
    EXPECT_EQ(doc.entity_history_handle(Handle(0x999)), std::nullopt);
}

TEST(ChangeRecorder, RecordsFirstBeforeState) {
    CadDocument doc;
    // Added before the recorder is registered, so its creation isn't recorded and its first
    // recorded change is the edit below.
    const Handle kept = *doc.add_entity(Line::between({0, 0, 0}, {1, 0, 0}));
    auto recorder = std::make_shared<EntityChangeRecorder>();
    register_entity_change_recorder(doc, recorder);
    EXPECT_EQ(active_entity_change_recorder(doc), recorder);

    const Handle created = *doc.add_entity(Point::make());
    doc.get_entity_mut(kept)->get_if_mut<Line>()->end = {2, 0, 0};
    // The second edit must not replace the state saved by the first one: the recorder is to answer
    // with the end point 1, 0, 0 and not 2, 0, 0.
    doc.get_entity_mut(kept)->get_if_mut<Line>()->end = {3, 0, 0};
    doc.remove_entity(created);
    unregister_entity_change_recorder(doc);
    doc.get_entity_mut(kept)->get_if_mut<Line>()->end = {4, 0, 0};

    // The order is that of the first change, not of the handles: the point was created after the
    // line but was touched first while recording.
    EXPECT_EQ(recorder->handles(), (std::vector<Handle>{created, kept}));
    // There are two levels here. The outer value says that the handle was recorded, and the null
    // pointer inside says that the entity did not exist before. Removing it again does not drop it
    // from the record.
    EXPECT_EQ(*recorder->before_state(created), nullptr);
    const SharedEntity before = *recorder->before_state(kept);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->get_if<Line>()->end, (Vector3{1, 0, 0}));
    EXPECT_EQ(active_entity_change_recorder(doc), nullptr);

    // Another document on the same thread has no recorder.
    CadDocument other;
    // Registered again so that a recorder is active for one document while the other one is asked.
    register_entity_change_recorder(doc, recorder);
    EXPECT_EQ(active_entity_change_recorder(other), nullptr);
    unregister_entity_change_recorder(doc);
}

// The registry knows documents, not addresses: a document made where a
// registered one was destroyed has no recorder, a copy is another document,
// and a move takes the recorder along.
TEST(ChangeRecorder, FollowsTheDocumentNotItsAddress) {
    auto recorder = std::make_shared<EntityChangeRecorder>();
    std::optional<CadDocument> slot;
    slot.emplace();
    register_entity_change_recorder(*slot, recorder);
    const CadDocument copy = *slot;
    EXPECT_EQ(active_entity_change_recorder(copy), nullptr);
    // This moves the document out of the optional but not the optional itself, so the slot still
    // holds a moved-from document that can be queried next.
    CadDocument moved = std::move(*slot);
    EXPECT_EQ(active_entity_change_recorder(moved), recorder);
    EXPECT_EQ(active_entity_change_recorder(*slot), nullptr);
    slot.reset();
    slot.emplace();  // the same storage, a new document
    EXPECT_EQ(active_entity_change_recorder(*slot), nullptr);
    // The registration now belongs to the moved document, so it has to be ended through that one.
    unregister_entity_change_recorder(moved);
}

TEST(DocumentLayouts, EnsureModelLayout) {
    // A drawing read without layouts: the registration is made, and a
    // layout dictionary and a model layout are created.
    CadDocument doc;
    for (Handle h : {Handle(0x23), Handle(0x2E), Handle(0x2F)}) doc.objects.erase(h);
    // The root dictionary is reached through its fixed handle 12. Its entry has to go as well, or
    // it would still name a dictionary that was just erased.
    Dictionary* root = doc.get_object_mut(Handle(12))->get_if_mut<Dictionary>();
    std::erase_if(root->entries, [](const DictionaryEntry& e) { return e.name == "ACAD_LAYOUT"; });
    doc.ensure_model_layout();
    // Read after the call, because the header must name the newly made dictionary, the same one
    // that the root dictionary registers.
    const Handle l = doc.header.acad_layout_dictionary;
    EXPECT_EQ(doc.get_object(Handle(12))->get_if<Dictionary>()->get("ACAD_LAYOUT"), l);
    const Dictionary* layouts = doc.get_object(l)->get_if<Dictionary>();
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(layouts->owner_handle.value, 12u);
    ASSERT_EQ(layouts->entries.size(), 1u);
    EXPECT_EQ(layouts->entries[0].name, "Model");
    const Layout* model = doc.get_object(layouts->entries[0].handle)->get_if<Layout>();
    EXPECT_EQ(model->block_record_handle.value, 21u);
    EXPECT_EQ(model->layout_flags, 1);
    // The model space record and its layout must point at each other; the layout's side was
    // checked just above.
    EXPECT_EQ(doc.block_records.get("*Model_Space")->layout_handle, layouts->entries[0].handle);
    EXPECT_EQ(doc.block_records.get("*Paper_Space")->layout_handle.value, 0u);  // its layout is gone

    // A second run finds the model layout and changes nothing.
    const std::size_t objects = doc.objects.size();
    doc.ensure_model_layout();
    EXPECT_EQ(doc.objects.size(), objects);

    // Two unowned dictionaries and no valid root: refused with a notice.
    CadDocument ambiguous;
    ambiguous.objects.erase(Handle(0x2E));
    ambiguous.header.named_objects_dictionary = Handle(0x999);
    // A null owner makes this dictionary look like a root as well, and since the header names no
    // existing object, nothing decides between the two.
    ambiguous.objects.insert_or_assign(Handle(0x400), Dictionary::make(Handle(0x400), Handle{}));
    ambiguous.ensure_model_layout();
    ASSERT_FALSE(ambiguous.notifications.empty());
    EXPECT_EQ(ambiguous.notifications.notifications().back(),
              (Notification{"Model layout not synthesized: named root dictionary is ambiguous", kNotificationInfo}));
}

}  // namespace
}  // namespace plotwerk

namespace plotwerk {
namespace {

TEST(ExtensionDictionaries, EnsureOnEntityAndXrecords) {
    CadDocument doc;
    const Handle e = *doc.add_entity(Line::make());
    EXPECT_EQ(doc.extension_dictionary_handle(e), std::nullopt);
    const Handle d = doc.ensure_extension_dictionary(e);
    const Dictionary* dict = doc.get_object(d)->get_if<Dictionary>();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->owner_handle, e);
    EXPECT_EQ(dict->hard_owner_flag, 1);
    // The link is kept in two places, on the entity and in the document's map, and both have to
    // name the same dictionary.
    EXPECT_EQ(doc.get_entity(e)->common().xdictionary_handle(), d);
    EXPECT_EQ(doc.extension_dictionaries.at(e), d);
    const std::size_t objects = doc.objects.size();
    // Asking again returns the existing dictionary, and the object count proves that no spare one
    // was created.
    EXPECT_EQ(doc.ensure_extension_dictionary(e), d);
    EXPECT_EQ(doc.objects.size(), objects);

    const Handle x = doc.ensure_xrecord(e, "MYDATA");
    // Entry names are matched without regard to case, so three spellings lead to one xrecord
    // instead of three.
    EXPECT_EQ(doc.ensure_xrecord(e, "mydata"), x);
    ASSERT_NE(doc.xrecord(e, "MyData"), nullptr);
    EXPECT_EQ(doc.xrecord(e, "MyData")->owner_handle, d);
    EXPECT_EQ(doc.xrecord(e, "other"), nullptr);
    // An entry of that name that names no xrecord is re-pointed.
    doc.get_object_mut(d)->get_if_mut<Dictionary>()->add_entry("PLACE", Handle(12));
    const Handle y = doc.ensure_xrecord(e, "place");
    EXPECT_NE(y, Handle(12));
    // The entry keeps its stored spelling PLACE although it was asked for as place, and only its
    // handle changes.
    EXPECT_EQ(doc.get_object(d)->get_if<Dictionary>()->entries.back(), (DictionaryEntry{"PLACE", y}));
}

TEST(ExtensionDictionaries, LookupOrder) {
    CadDocument doc;
    Line zero = Line::make();
    // Sets the field to zero, which is different from leaving it unset: a present value ends the
    // search.
    zero.common.rare_fields_mut().xdictionary_handle = Handle(0);
    const Handle e = *doc.add_entity(zero);
    // A present null handle answers nothing; the map and the scan are not asked.
    doc.extension_dictionaries[e] = Handle(0x300);
    EXPECT_EQ(doc.extension_dictionary_handle(e), std::nullopt);
    // An object's own handle, then a dictionary owned by the object.
    XRecord x;
    x.handle = Handle(0x310);
    x.xdictionary_handle = Handle(0x311);
    doc.objects.insert_or_assign(x.handle, x);
    // The handle is returned as stored, although this test puts no object under 0x311.
    EXPECT_EQ(doc.extension_dictionary_handle(x.handle), Handle(0x311));
    doc.objects.insert_or_assign(Handle(0x320), Dictionary::make(Handle(0x320), Handle(0x999)));
    // Neither an object nor an entity has the handle 0x999. The answer comes from the dictionary
    // that names it as owner.
    EXPECT_EQ(doc.extension_dictionary_handle(Handle(0x999)), Handle(0x320));
    // A dictionary owns no extension dictionary through the scan.
    EXPECT_EQ(doc.extension_dictionary_handle(Handle(12)), std::nullopt);
}

}  // namespace
}  // namespace plotwerk

namespace plotwerk {
namespace {

TEST(BookColors, ResolvedByNameOrHandle) {
    CadDocument doc;
    Line named = Line::make();
    // The dollar sign parts the book name from the colour name, and both parts are compared
    // without regard to case.
    named.common.rare_fields_mut().color_name = "ral$ral 1000";
    named.common.raw_record = std::make_shared<const std::vector<std::byte>>(2);
    Line by_handle = Line::make();
    by_handle.common.rare_fields_mut().book_color_handle = Handle(0x500);
    Line plain = Line::make();
    plain.common.rare_fields_mut().color_name = "RAL 1000";  // no book part
    Insert insert = Insert::make("B", {});
    AttributeEntity att = AttributeEntity::make("T", "V");
    att.common.rare_fields_mut().color_name = "RAL$RAL 1000";
    insert.attributes.push_back(att);
    const Handle a = *doc.add_loaded_entity(named), b = *doc.add_entity(by_handle), c = *doc.add_entity(plain),
                 i = *doc.add_entity(insert);

    // Copying the document shares the entity pointers, so equal pointers after the call mean that
    // no entity was cloned.
    CadDocument untouched = doc;
    untouched.resolve_book_colors();  // no book colours: nothing copied
    EXPECT_EQ(untouched.entities[0], doc.entities[0]);

    BookColor book;
    book.handle = Handle(0x500);
    book.color = Color::rgb(204, 153, 0);
    book.book_name = "RAL";
    book.color_name = "RAL 1000";
    doc.objects.insert_or_assign(book.handle, book);
    doc.resolve_book_colors();
    // One line had only a name and the other only a handle. Both must end up with the handle, the
    // colour and the name in the spelling of the book colour object.
    for (Handle h : {a, b}) {
        const EntityCommon& got = doc.get_entity(h)->common();
        EXPECT_EQ(got.rare_fields().book_color_handle, Handle(0x500));
        EXPECT_EQ(got.color, book.color);
        EXPECT_EQ(got.rare_fields().color_name, "RAL$RAL 1000");
    }
    EXPECT_NE(doc.get_entity(a)->common().raw_record, nullptr);  // kept
    EXPECT_EQ(doc.get_entity(c)->common().rare_fields().book_color_handle, std::nullopt);
    // Attributes sit inside their insert and not in the entity list, so they are reached only if
    // the call goes into the insert.
    EXPECT_EQ(doc.get_entity(i)->get_if<Insert>()->attributes[0].common.color, book.color);
    // The earlier copy shared this line with the document, so the call had to clone it before
    // writing; otherwise the copy would show the new colour too.
    EXPECT_EQ(untouched.get_entity(a)->common().color, Color::by_layer());
}

// Of several book colours of the same names (ignoring case) the first in
// the objects' order is taken by name; a handle takes its own, and one that
// names none falls back to the names.
TEST(BookColors, FirstOfTheSameNamesAndOwnHandle) {
    CadDocument doc;
    auto line = [&](std::optional<std::string> name, std::optional<Handle> book) {
        Line l = Line::make();
        if (name) l.common.rare_fields_mut().color_name = std::move(name);
        l.common.rare_fields_mut().book_color_handle = book;
        return *doc.add_entity(l);
    };
    const Handle by_name = line("Ral$Ral 1000", std::nullopt), by_second = line("RAL$RAL 1000", Handle(0x400)),
                 by_none = line("ral$ral 1000", Handle(0x999));
    // The higher handle 0x600 is inserted first, which makes insertion order and handle order
    // disagree. The red values 1 and 2 tell which of the two was taken.
    for (auto [handle, red, book_name] : {std::tuple{0x600, 1, "RAL"}, std::tuple{0x400, 2, "ral"}}) {
        BookColor book;
        book.handle = Handle(handle);
        book.color = Color::rgb(red, 0, 0);
        book.book_name = book_name;
        book.color_name = "RAL 1000";
        doc.objects.insert_or_assign(book.handle, book);
    }
    doc.resolve_book_colors();
    auto taken = [&](Handle h) { return doc.get_entity(h)->common().rare_fields().book_color_handle; };
    EXPECT_EQ(taken(by_name), Handle(0x600));
    EXPECT_EQ(taken(by_second), Handle(0x400));
    // The name is rebuilt from the object that the handle names, so it takes the lower-case ral of
    // 0x400 and not the spelling the line came with.
    EXPECT_EQ(doc.get_entity(by_second)->common().rare_fields().color_name, "ral$RAL 1000");
    EXPECT_EQ(taken(by_none), Handle(0x600));
    EXPECT_EQ(doc.get_entity(by_none)->common().color, Color::rgb(1, 0, 0));
}

}  // namespace
}  // namespace plotwerk
