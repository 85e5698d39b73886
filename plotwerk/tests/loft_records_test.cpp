// The library's loft and surface-history records: their layouts, the
// dictionaries they are stored in, the copy a write is prepared from and
// the restore after a read.

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <numeric>

#include "plotwerk/document_solid_history.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/entities/loft_parameters.hpp"
#include "plotwerk/entities/loft_records.hpp"
#include "plotwerk/read_outcome.hpp"

namespace plotwerk {
namespace {

using Entries = std::vector<XRecordEntry>;

// Embedded curves are shared pointers to constant entities, so copies of loft data share one
// curve. The tests compare them with same_embedded, since a curve decoded from bytes is a
// different object with equal content.
EmbeddedEntity curve(EntityType e) { return std::make_shared<const EntityType>(std::move(e)); }
EmbeddedEntity line(double x) { return curve(Line::between({x, 0, 0}, {x, 1, 0})); }
EmbeddedEntity circle(double r) {
    Circle c = Circle::make();
    c.radius = r;
    return curve(std::move(c));
}

// The values differ from the reader's defaults where a group is optional: the first switch is 0
// and not 1, the fifth and sixth real are not 0.5. A group lost on the way therefore shows up as a
// difference. The reals are exact in binary, and the indices include both ends of the accepted
// range, 1 and 100000.
SolidHistoryLoftParameters sample_parameters() {
    SolidHistoryLoftParameters p;
    p.option = 3;
    p.first_real = -1.5, p.second_real = 2.25, p.third_real = 0.75, p.fourth_real = 4;
    p.first_switch = 0, p.second_switch = 1;
    p.fifth_real = 0.125, p.sixth_real = 9;
    p.first_flag = true, p.second_flag = false, p.third_flag = true, p.fourth_flag = false;
    SolidHistoryEntity e;
    e.type_code = 19;
    e.entity = line(2);
    p.entity = e;
    p.indices = {1, 7, 100000};
    return p;
}

// The options record without its optional groups.
Entries minimal_options() {
    // Flags appear both as an integer and as booleans, because the reader takes either form.
    return {{90, std::int32_t{1}}, {70, std::int16_t{2}}, {40, 1.0},          {41, -2.0},
            {42, 0.0},             {43, 3.0},             {290, std::int16_t{0}}, {291, true},
            {292, false}};
}

// Replaces the first entry with the same group code, or appends the entry if there is none. Code
// 42 thus overwrites a value of the minimal record, while 91 adds an optional group at its end.
// The list is taken by value, so the caller's copy stays as it was.
Entries with(Entries e, XRecordEntry replaced) {
    for (XRecordEntry& x : e)
        if (x.code == replaced.code) {
            x = replaced;
            return e;
        }
    e.push_back(replaced);
    return e;
}

// ---- layouts ----

TEST(LoftRecords, OptionsRoundTripAndStoredFlagOrder) {
    const SolidHistoryLoftParameters p = sample_parameters();
    const XRecord r = loft_parameters::encode(p);
    EXPECT_EQ(r.name, "VORMALEX_LOFT_OPTIONS_V1");
    // The encoder leaves the handle null: the record belongs to no drawing yet and gets its handle
    // when it is stored.
    EXPECT_TRUE(r.handle.is_null());
    EXPECT_EQ(r.cloning_flag, 0);
    EXPECT_TRUE(r.entries_authoritative);
    // Groups 290 to 293 hold the first, third, fourth and second flag.
    EXPECT_EQ(loft_records::first(r.entries, 291)->value, XRecordValue(true));
    // The second flag is false and so is the fourth, so this check holds in either order. The one
    // on 291 tells them apart: stored first to fourth, that group would hold the false second
    // flag, not the true third one.
    EXPECT_EQ(loft_records::first(r.entries, 293)->value, XRecordValue(false));
    EXPECT_EQ(loft_records::first(r.entries, 70)->value, XRecordValue(std::int16_t{3}));
    EXPECT_EQ(loft_records::first(r.entries, 92)->value, XRecordValue(std::int32_t{19}));
    const auto back = loft_parameters::read(r.entries);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
}

// Shows which groups may be absent and what stands in for them, then that a single bad value makes
// the whole record unreadable instead of falling back to a default.
TEST(LoftRecords, OptionsDefaultsAndRejections) {
    const auto minimal = loft_parameters::read(minimal_options());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->first_switch, 1);
    EXPECT_EQ(minimal->second_switch, 1);
    EXPECT_EQ(minimal->fifth_real, 0.5);
    EXPECT_EQ(minimal->sixth_real, 0.5);
    EXPECT_TRUE(minimal->second_flag);
    EXPECT_FALSE(minimal->first_flag);  // 290 as the integer 0 reads as false
    EXPECT_FALSE(minimal->entity);
    EXPECT_TRUE(minimal->indices.empty());

    // Chunks without group 92 are not an embedded entity.
    const auto chunks_only = loft_parameters::read(with(minimal_options(), {310, std::vector<std::uint8_t>{1, 2}}));
    ASSERT_TRUE(chunks_only);
    EXPECT_FALSE(chunks_only->entity);

    // Each row is put into an otherwise valid record, so the refusal can come from that row alone.
    // The limits are tight: -0.1 is refused for the third real although the minimal record has
    // -2.0 in the second, and 0 and 100001 lie just outside the index range.
    const struct {
        const char* what;
        XRecordEntry entry;
    } rejected[] = {
        {"version 2", {90, std::int32_t{2}}},
        {"integer option 7", {70, std::int16_t{7}}},
        {"negative integer option", {70, std::int16_t{-1}}},
        {"negative real option 3", {42, -0.1}},
        {"infinite real option 1", {40, std::numeric_limits<double>::infinity()}},
        {"real option given as an integer", {41, std::int32_t{1}}},
        {"switch 2", {71, std::int16_t{2}}},
        {"flag 1 as the integer 2", {290, std::int16_t{2}}},
        {"flag 2 as text", {293, std::string("1")}},
        {"index 0", {91, std::int32_t{0}}},
        {"index past 100000", {91, std::int32_t{100001}}},
        {"type code without bit count", {92, std::int32_t{19}}},
    };
    for (const auto& c : rejected) EXPECT_FALSE(loft_parameters::read(with(minimal_options(), c.entry))) << c.what;
    Entries missing = minimal_options();
    // Group 43 has no default, unlike the switches, and leaving it out makes the record
    // unreadable.
    std::erase_if(missing, [](const XRecordEntry& e) { return e.code == 43; });
    EXPECT_FALSE(loft_parameters::read(missing));
}

// Integers of different widths count as a boolean if they are exactly 0 or 1. A 2, a real or a
// text gives no value, which the options reader turns into a refusal.
TEST(LoftRecords, BooleanValues) {
    const struct {
        XRecordValue value;
        std::optional<bool> expected;
    } cases[] = {
        {true, true},       {false, false},           {std::int16_t{0}, false}, {std::int32_t{1}, true},
        {std::uint8_t{1}, true}, {std::int16_t{2}, std::nullopt}, {1.0, std::nullopt}, {std::string("1"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(loft_parameters::boolean(c.value), c.expected);
}

TEST(LoftRecords, CurvesRecordRoundTripAndRejections) {
    // Two cross sections, one guide and a path: the entries carry the roles 0, 0, 1, 2 in group
    // 70, in that order. The changed records below count on these positions.
    const loft_surface_curves::LoftCurves curves{{line(0), circle(2)}, {line(5)}, line(9)};
    const XRecord r = loft_surface_curves::encode(curves);
    EXPECT_EQ(r.name, "VORMALEX_LOFT_CURVES_V1");
    const auto back = loft_surface_curves::decode(r.entries);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->cross_sections.size(), 2u);
    EXPECT_TRUE(same_embedded(back->cross_sections[1], curves.cross_sections[1]));
    ASSERT_EQ(back->guides.size(), 1u);
    EXPECT_TRUE(same_embedded(back->guides[0], curves.guides[0]));
    EXPECT_TRUE(same_embedded(back->path, curves.path));

    // The version alone is empty curves, not no curves.
    const auto empty = loft_surface_curves::decode(Entries{{90, std::int32_t{1}}});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->cross_sections.empty() && empty->guides.empty() && !empty->path);

    // Gives the curve at position `at` another role. The counter goes up only at group 70, because
    // the code is tested first. Role 2 at position 0 makes a second path beside the real one; role
    // 3 at position 1 stands for nothing known.
    const auto with_role = [&](std::int16_t role, std::size_t at) {
        Entries e = r.entries;
        std::size_t seen = 0;
        for (XRecordEntry& x : e)
            if (x.code == 70 && seen++ == at) x.value = role;
        return e;
    };
    Entries short_last = r.entries;
    // The bytes are copied out, shortened and put back as a new value, so the chunk in `r` keeps
    // its full length. The path is the last curve, and its bytes now fall short of the bit count
    // given in group 92.
    std::vector<std::uint8_t> last = *std::get<XRecordBytes>(short_last.back().value);
    last.pop_back();
    short_last.back().value = std::move(last);
    const struct {
        const char* what;
        Entries entries;
    } rejected[] = {
        {"second path curve", with_role(2, 0)},
        {"role 3", with_role(3, 1)},
        {"last curve one byte short", short_last},
        {"version not first", Entries{{70, std::int16_t{0}}, {90, std::int32_t{1}}}},
        {"curve without bytes", Entries{{90, std::int32_t{1}}, {70, std::int16_t{0}}, {91, std::int32_t{19}},
                                        {92, std::int32_t{8}}}},
    };
    for (const auto& c : rejected) EXPECT_FALSE(loft_surface_curves::decode(c.entries)) << c.what;
}

// The length is counted in bits: 200 bytes are 1600. The entries are type code, bit count, then a
// full chunk of 127 bytes and one with the remaining 73.
TEST(LoftRecords, EmbeddedBytesTravelInChunksOf127) {
    std::vector<std::uint8_t> bytes(200);
    // Counts from 0 to 199, which fits a byte without wrapping.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    XRecord r = loft_records::fresh("X");
    loft_records::append_embedded(r, {999, 1600, bytes}, 91, 92);
    ASSERT_EQ(r.entries.size(), 4u);
    EXPECT_EQ(std::get<XRecordBytes>(r.entries[2].value)->size(), 127u);
    EXPECT_EQ(std::get<XRecordBytes>(r.entries[3].value)->size(), 73u);

    // One chunk of any size reads alike; an unknown type code stays raw.
    Entries one{{90, std::int32_t{1}}, {70, std::int16_t{0}}, {91, std::int32_t{999}}, {92, std::int32_t{1600}},
                {310, bytes}};
    const auto curves = loft_surface_curves::decode(one);
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves->cross_sections.size(), 1u);
}

TEST(LoftRecords, ReferencesRecord) {
    const Handle a(0x30), b(0x31), c(0x32), d(0x33);
    const XRecord r = loft_surface_curves::encode_references({{a, b}, {c}, d});
    ASSERT_EQ(r.references.size(), 4u);
    // Soft pointers refer to the curves without owning them, as the curves are entities of the
    // drawing in their own right.
    EXPECT_EQ(r.references[0].kind, ReferenceKind::SoftPointer);
    const auto back = loft_surface_curves::read_references(r.entries);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cross_sections, (std::vector<Handle>{a, b}));
    EXPECT_EQ(back->guides, std::vector<Handle>{c});
    EXPECT_EQ(back->path, d);
    // With its last entry gone the record is refused as a whole; the handles still in it are not
    // returned.
    Entries three = r.entries;
    three.pop_back();
    EXPECT_FALSE(loft_surface_curves::read_references(three));
}

// ---- drawings ----

struct Drawing {
    CadDocument doc;
    Handle add(EntityType e) { return doc.add_entity(std::move(e)).value(); }
    // The handle is written into the object before it is stored, so that the key in the map and
    // the object's own handle agree. A handle set earlier is overwritten, which is why callers may
    // pass a null one.
    Handle add_object(ObjectType o) {
        const Handle h = doc.allocate_handle().value();
        o.set_handle(h);
        doc.objects.insert_or_assign(h, std::move(o));
        return h;
    }
    // Sets the owner inside the dictionary only. The owner does not learn of it until
    // set_dictionary or an xdictionary_handle names it.
    Handle dictionary(Handle owner, std::vector<DictionaryEntry> entries = {}) {
        Dictionary d = Dictionary::make(Handle{}, owner);
        d.entries = std::move(entries);
        return add_object(std::move(d));
    }
    Handle xrecord(Handle owner, std::string name, bool authoritative = true) {
        XRecord x = loft_records::fresh(name);
        x.owner_handle = owner;
        x.entries = {{90, std::int32_t{1}}};
        x.entries_authoritative = authoritative;
        return add_object(std::move(x));
    }
    // An xrecord in the dictionary, owned by it.
    Handle owned_record(Handle dictionary, std::string name, bool authoritative = true) {
        const Handle x = xrecord(dictionary, name, authoritative);
        // Looked up after the record was added, so no reference into the object map is held across
        // an insertion.
        Dictionary& d = *doc.objects.find_mut(dictionary)->get_if_mut<Dictionary>();
        d.add_entry(name, x);
        // Ownership is recorded twice, as the record's owner handle and as this mark on the entry.
        // Copying and removal below are tested on records that have both.
        d.set_entry_hard_owner(name, true);
        return x;
    }
    // Changes the entity's side alone; the dictionary's owner stays as it is. Two entities can
    // thereby name the same dictionary.
    void set_dictionary(Handle entity, Handle dictionary) {
        doc.get_entity_mut(entity)->common_mut().rare_fields_mut().xdictionary_handle = dictionary;
    }
    Handle lofted(LoftedSurfaceData data) {
        Surface s = Surface::make(SurfaceKind::Lofted);
        s.surface_data = std::move(data);
        return add(std::move(s));
    }
    // The owner is given separately from the surface that names the history, so a surface can be
    // made to point at a history that belongs to another object.
    Handle history(Handle owner) {
        DynamicBlockObject o;
        o.owner_handle = owner;
        o.data.class_name = "ACSH_HISTORY_CLASS";
        o.value.mut() = {DynamicBlockKind::SolidHistory, SolidHistory{}};
        return add_object(std::move(o));
    }
    Handle loft_operation(Handle owner, std::optional<SolidHistoryLoftParameters> p) {
        DynamicBlockObject o;
        o.owner_handle = owner;
        o.data.class_name = "ACSH_LOFT_CLASS";
        SolidHistoryLoft loft;
        loft.loft_parameters = std::move(p);
        o.value.mut() = {DynamicBlockKind::SolidHistoryOperation,
                         SolidHistoryOperation{SolidHistoryOperationKind::Loft, std::move(loft)}};
        return add_object(std::move(o));
    }
    // Gives null if the owner has no extension dictionary, if its handle names nothing or if the
    // object found is of another type.
    const Dictionary* dictionary_of(Handle owner) const {
        const auto h = doc.extension_dictionary_handle(owner);
        const ObjectType* o = h ? doc.objects.find(*h) : nullptr;
        return o ? o->get_if<Dictionary>() : nullptr;
    }
};

// The handle must name a lofted surface: a missing entity or another entity type is not checked
// for. The result refers into the document, which must outlive it.
const LoftedSurfaceData& loft_of(const CadDocument& doc, Handle h) {
    return std::get<LoftedSurfaceData>(doc.get_entity(h)->get_if<Surface>()->surface_data);
}

const SolidHistoryLoft& operation_of(const CadDocument& doc, Handle h) {
    const auto& op = std::get<SolidHistoryOperation>(doc.objects.find(h)->get_if<DynamicBlockObject>()->value.get().payload);
    return std::get<SolidHistoryLoft>(op.payload);
}

TEST(LoftDictionaries, HasRecordIgnoresLetterCase) {
    Drawing d;
    const Handle dict = d.dictionary(Handle{});
    d.owned_record(dict, "vormalex_loft_curves_v1");
    EXPECT_TRUE(loft_parameters::has_record(d.doc, dict, kLoftCurvesRecord));
    EXPECT_FALSE(loft_parameters::has_record(d.doc, dict, kLoftOptionsRecord));
    EXPECT_FALSE(loft_parameters::has_record(d.doc, std::nullopt, kLoftCurvesRecord));
    // Here the handle exists but names an xrecord. That counts as having no record, just like a
    // missing dictionary handle.
    EXPECT_FALSE(loft_parameters::has_record(d.doc, d.xrecord(dict, "X"), kLoftCurvesRecord));
}

TEST(LoftDictionaries, NewDictionariesTakeConsecutiveHandles) {
    Drawing d;
    // New handles start at the larger of the two counters, since either may be ahead. Afterwards
    // both must have moved past the handles given out.
    const std::uint64_t next = std::max(d.doc.next_handle(), d.doc.header.handle_seed.value);
    const auto a = loft_parameters::writable_dictionary(d.doc, Handle(0x500), std::nullopt);
    // 0x999 names no object, so this call has to make a new dictionary just like the one without a
    // handle.
    const auto b = loft_parameters::writable_dictionary(d.doc, Handle(0x501), Handle(0x999));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->handle.value, next);
    EXPECT_EQ(b->handle.value, next + 1);
    EXPECT_EQ(b->owner_handle, Handle(0x501));
    EXPECT_TRUE(b->entries.empty());
    EXPECT_EQ(d.doc.next_handle(), next + 2);
    EXPECT_EQ(d.doc.header.handle_seed.value, next + 2);
    EXPECT_FALSE(d.doc.objects.contains(a->handle));  // detached until stored
}

TEST(LoftDictionaries, SharedOrForeignDictionaryIsCopiedDeep) {
    Drawing d;
    const Handle first = d.lofted({});
    const Handle second = d.lofted({});
    const Handle shared = d.dictionary(first);
    const Handle kept = d.owned_record(shared, "KEPT");
    const Handle raw = d.owned_record(shared, "RAW", false);
    d.set_dictionary(first, shared);
    d.set_dictionary(second, shared);
    // Copied by value, as the call below adds objects to the same drawing and the comparison needs
    // the state from before.
    const Dictionary before = *d.doc.objects.find(shared)->get_if<Dictionary>();
    const XRecord kept_before = *d.doc.objects.find(kept)->get_if<XRecord>();

    const auto copy = loft_parameters::writable_dictionary(d.doc, first, shared);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->handle, shared);
    EXPECT_EQ(copy->owner_handle, first);
    const Handle kept_copy = *copy->get("KEPT");
    EXPECT_NE(kept_copy, kept);
    EXPECT_TRUE(copy->is_entry_hard_owner("KEPT"));
    // The copied record is already stored in the drawing and names the new dictionary as its
    // owner, so entry mark and owner handle agree again.
    const XRecord& x = *d.doc.objects.find(kept_copy)->get_if<XRecord>();
    EXPECT_EQ(x.owner_handle, copy->handle);
    EXPECT_EQ(x.entries, kept_before.entries);
    // A record still tied to its bytes as read is named, not copied.
    EXPECT_EQ(copy->get("RAW"), raw);
    EXPECT_FALSE(copy->is_entry_hard_owner("RAW"));
    // The other owner keeps the old dictionary and its records unchanged.
    EXPECT_EQ(*d.doc.objects.find(shared)->get_if<Dictionary>(), before);
    EXPECT_EQ(*d.doc.objects.find(kept)->get_if<XRecord>(), kept_before);

    // Not shared but owned by another object: copied as well.
    Drawing e;
    const Handle surface = e.lofted({});
    // One surface uses this dictionary, but its owner is 0x777. Being the only user is not enough
    // to write into it.
    const Handle foreign = e.dictionary(Handle(0x777));
    e.set_dictionary(surface, foreign);
    const auto own = loft_parameters::writable_dictionary(e.doc, surface, foreign);
    ASSERT_TRUE(own);
    EXPECT_NE(own->handle, foreign);
    // Its own, unshared dictionary comes back under its handle.
    const Handle mine = e.dictionary(surface);
    EXPECT_EQ(loft_parameters::writable_dictionary(e.doc, surface, mine)->handle, mine);
}

// A chain of 100 nested dictionaries is copied, one of 140 is not, so the copying has a depth
// limit between the two. Looking at the first link is enough: in the long chain even that still
// names the original child, so the chain is refused as a whole and not cut off at the limit.
TEST(LoftDictionaries, DeepOwnershipChainsAreNotCopied) {
    for (const std::size_t levels : {std::size_t{100}, std::size_t{140}}) {
        Drawing d;
        const Handle surface = d.lofted({});
        const Handle top = d.dictionary(Handle(0x777));
        d.set_dictionary(surface, top);
        Handle parent = top;
        for (std::size_t i = 0; i < levels; ++i) {
            const Handle child = d.dictionary(parent);
            // Fetched anew in each round, after the child was inserted into the object map.
            Dictionary& p = *d.doc.objects.find_mut(parent)->get_if_mut<Dictionary>();
            p.add_entry("NEXT", child);
            p.set_entry_hard_owner("NEXT", true);
            parent = child;
        }
        const Handle first_child = *d.doc.objects.find(top)->get_if<Dictionary>()->get("NEXT");
        const auto copy = loft_parameters::writable_dictionary(d.doc, surface, top);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->get("NEXT") != first_child, levels < 128) << levels;
    }
}

TEST(LoftDictionaries, RemoveRecordDeletesOnlyWhatNothingElseNames) {
    Drawing d;
    const Handle dict = d.dictionary(Handle(0x700));
    const Handle x = d.owned_record(dict, "VORMALEX_SURFACE_HISTORY_V1");
    Dictionary& stored = *d.doc.objects.find_mut(dict)->get_if_mut<Dictionary>();
    // A second spelling of the same key for the same record. Just OTHER is left after the removal,
    // so keys are matched without regard to letter case.
    stored.add_entry("vormalex_surface_history_v1", x);
    stored.add_entry("OTHER", Handle(0x900));

    // The removal works on a detached copy, while the stored dictionary with the same handle still
    // names the record. That stored state must not count as another user, or the record would
    // stay.
    Dictionary copy = stored;
    loft_parameters::remove_record(d.doc, copy, kSurfaceHistoryRecord);
    EXPECT_EQ(copy.entries.size(), 1u);
    EXPECT_FALSE(copy.is_entry_hard_owner(kSurfaceHistoryRecord));
    EXPECT_FALSE(d.doc.objects.contains(x));

    // Named by another dictionary too: the record stays.
    Drawing e;
    const Handle a = e.dictionary(Handle(0x700));
    const Handle y = e.owned_record(a, "VORMALEX_SURFACE_HISTORY_V1");
    // This dictionary holds the record under another key and does not own it. Being named is
    // enough to keep the record from being deleted, although the entry in `b` still goes.
    e.dictionary(Handle(0x701), {{"ELSEWHERE", y}});
    Dictionary b = *e.doc.objects.find(a)->get_if<Dictionary>();
    loft_parameters::remove_record(e.doc, b, kSurfaceHistoryRecord);
    EXPECT_TRUE(b.entries.empty());
    EXPECT_TRUE(e.doc.objects.contains(y));
}

// A drawing without loft data is handed through by reference: the view does not own a copy, its
// address is that of the input, and neither handle counter moves.
TEST(LoftPrepared, NothingToStoreIsTheSameDrawing) {
    Drawing d;
    d.add(Line::between({0, 0, 0}, {1, 0, 0}));
    d.add(Surface::make(SurfaceKind::Extruded));
    const std::uint64_t next = d.doc.next_handle(), seed = d.doc.header.handle_seed.value;
    const DocumentView view = loft_parameters::prepared(d.doc);
    EXPECT_FALSE(view.owned());
    EXPECT_EQ(&view.get(), &d.doc);
    EXPECT_EQ(d.doc.next_handle(), next);
    EXPECT_EQ(d.doc.header.handle_seed.value, seed);
}

// Covers four surfaces' worth of decisions in one drawing: curves found through handles, embedded
// curves, a history link worth keeping and one that is out of date. The input has to stay as it is
// while the copy receives the records.
TEST(LoftPrepared, StoresRecordsInACopy) {
    Drawing d;
    const Handle solid = d.add(Solid3D::make());
    const Handle section = d.add(Line::between({0, 0, 0}, {2, 0, 0}));
    LoftedSurfaceData by_handles;
    // The 3D solid is no curve that could be embedded. It stops the line beside it from being
    // embedded as well, since a partial list would misstate the loft.
    by_handles.cross_section_handles = {section, solid};
    const Handle from_handles = d.lofted(by_handles);
    LoftedSurfaceData both;
    both.cross_sections = {circle(3)};
    both.guide_handles = {section};
    const Handle with_both = d.lofted(both);
    const Handle history = d.history(with_both);
    d.doc.get_entity_mut(with_both)->get_if_mut<Surface>()->history_handle = history;
    // Its owner 0x999 is not the surface that will name it, which makes the link unfit to be
    // stored.
    const Handle foreign_history = d.history(Handle(0x999));
    const Handle stale_history = d.add(Surface::make(SurfaceKind::Extruded));
    const Handle stale_dictionary = d.dictionary(stale_history);
    // A record from an earlier write, which has to disappear because the surface's present history
    // link is not accepted.
    const Handle stale_record = d.owned_record(stale_dictionary, "VORMALEX_SURFACE_HISTORY_V1");
    d.set_dictionary(stale_history, stale_dictionary);
    d.doc.get_entity_mut(stale_history)->get_if_mut<Surface>()->history_handle = foreign_history;
    const CadDocument before = d.doc;

    const DocumentView view = loft_parameters::prepared(d.doc);
    ASSERT_TRUE(view.owned());
    EXPECT_EQ(d.doc.objects, before.objects);
    const CadDocument& out = view.get();
    // Wraps a copy of the result to reuse dictionary_of; handles are the same in both.
    Drawing o{out};

    // One handle names a 3D solid: no copies from handles at all, while the
    // references record still lists both.
    EXPECT_TRUE(loft_of(out, from_handles).cross_sections.empty());
    const auto refs = loft_surface_curves::read_references(out.xrecord(from_handles, kLoftReferencesRecord)->entries);
    ASSERT_TRUE(refs);
    EXPECT_EQ(refs->cross_sections, (std::vector<Handle>{section, solid}));
    EXPECT_EQ(out.xrecord(from_handles, kLoftCurvesRecord), nullptr);

    // Embedded curves stay; the guide is filled from its handle; both
    // records are written, and the history link.
    const LoftedSurfaceData& l = loft_of(out, with_both);
    EXPECT_TRUE(same_embedded(l.cross_sections.at(0), both.cross_sections[0]));
    ASSERT_EQ(l.guides.size(), 1u);
    // The end point (2, 0, 0) belongs to the entity `section`, which proves that the guide was
    // filled in from its handle.
    EXPECT_EQ(l.guides[0]->get_if<Line>()->end, (Vector3{2, 0, 0}));
    const auto curves = loft_surface_curves::decode(out.xrecord(with_both, kLoftCurvesRecord)->entries);
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves->guides.size(), 1u);
    EXPECT_TRUE(out.xrecord(with_both, kLoftReferencesRecord));
    EXPECT_EQ(surface_history::read(out.xrecord(with_both, kSurfaceHistoryRecord)->entries), history);
    const Dictionary* dict = o.dictionary_of(with_both);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->owner_handle, with_both);
    EXPECT_TRUE(dict->is_entry_hard_owner(kLoftCurvesRecord));
    // The document keeps a second index from entity to extension dictionary, and it must name the
    // new one too.
    EXPECT_EQ(out.extension_dictionaries.at(with_both), dict->handle);

    // A history owned by another entity gives no record; the old one goes.
    EXPECT_EQ(out.xrecord(stale_history, kSurfaceHistoryRecord), nullptr);
    EXPECT_FALSE(out.objects.contains(stale_record));
}

// The surface has no curves, so a curves record from before would bring back wrong ones on the
// next read. Entry and record are dropped from the copy, while the dictionary stays there and the
// input keeps its record.
TEST(LoftPrepared, StaleCurvesRecordIsRemoved) {
    Drawing d;
    const Handle surface = d.lofted({});
    const Handle dict = d.dictionary(surface);
    const Handle record = d.owned_record(dict, "VORMALEX_LOFT_CURVES_V1");
    d.set_dictionary(surface, dict);
    const DocumentView view = loft_parameters::prepared(d.doc);
    ASSERT_TRUE(view.owned());
    EXPECT_FALSE(view.get().objects.contains(record));
    EXPECT_FALSE(view.get().objects.find(dict)->get_if<Dictionary>()->get(kLoftCurvesRecord));
    EXPECT_TRUE(d.doc.objects.contains(record));
}

TEST(LoftPrepared, LoftOptionsReuseTheirRecordHandle) {
    Drawing d;
    const Handle op = d.loft_operation(Handle(0x800), sample_parameters());
    const Handle dict = d.dictionary(op);
    // The old record holds just a version. It is rewritten under its handle instead of being
    // replaced by a new object, so the dictionary entry stays valid.
    const Handle old = d.owned_record(dict, "VORMALEX_LOFT_OPTIONS_V1");
    d.doc.objects.find_mut(op)->get_if_mut<DynamicBlockObject>()->xdictionary_handle = dict;
    const Handle bare = d.loft_operation(Handle(0x800), std::nullopt);

    const DocumentView view = loft_parameters::prepared(d.doc);
    const CadDocument& out = view.get();
    const XRecord* r = out.objects.find(old)->get_if<XRecord>();
    ASSERT_TRUE(r);
    EXPECT_EQ(loft_parameters::read(r->entries), sample_parameters());
    EXPECT_EQ(out.objects.find(dict)->get_if<Dictionary>()->get(kLoftOptionsRecord), old);
    // An operation without parameters or record is left alone.
    EXPECT_FALSE(out.objects.find(bare)->get_if<DynamicBlockObject>()->xdictionary_handle);

    // After a read that gave the operation other parameters, the record's
    // come back.
    CadDocument read = out;
    // Plays the part of a reader that filled the operation with defaults. Wrapping the document in
    // ReadOutcome::make runs the restore, and the stored record wins over the parameters already
    // present.
    std::get<SolidHistoryLoft>(
        std::get<SolidHistoryOperation>(read.objects.find_mut(op)->get_if_mut<DynamicBlockObject>()->value.mut().payload)
            .payload)
        .loft_parameters = SolidHistoryLoftParameters{};
    const ReadOutcome restored = ReadOutcome::make(std::move(read), {});
    EXPECT_EQ(operation_of(restored.document, op).loft_parameters, sample_parameters());
}

// ---- through the files ----

// A drawing whose lofted surface has its curves, handles and history.
struct LoftDrawing : Drawing {
    // `a` and `b` are the entities the loft names by handle; `bare` is a lofted surface with no
    // data, which must come back just as empty.
    Handle surface, bare, kept_history, a, b;
    LoftDrawing() {
        a = add(Line::between({0, 0, 0}, {0, 3, 0}));
        b = add(Circle::make());
        LoftedSurfaceData l;
        // The embedded curves differ from the entities named by handle: line(1) runs at x = 1, `a`
        // at x = 0. Curves taken from the handles after a read would therefore be noticed. The
        // guide has no handle at all, so it can come back from the curves record alone.
        l.cross_sections = {line(1), circle(2)};
        l.guides = {line(4)};
        l.path = line(7);
        l.cross_section_handles = {a, b};
        l.path_handle = a;
        surface = lofted(l);
        kept_history = history(surface);
        doc.get_entity_mut(surface)->get_if_mut<Surface>()->history_handle = kept_history;
        bare = lofted({});
    }
};

// Looks up entities under their old handles, so it also relies on handles surviving the file. A
// failed ASSERT leaves just this function, not the calling test.
void expect_restored(const LoftDrawing& d, const CadDocument& back) {
    const LoftedSurfaceData& want = loft_of(d.doc, d.surface);
    const LoftedSurfaceData& got = loft_of(back, d.surface);
    EXPECT_EQ(got.cross_section_handles, want.cross_section_handles);
    EXPECT_EQ(got.path_handle, want.path_handle);
    ASSERT_EQ(got.cross_sections.size(), 2u);
    EXPECT_TRUE(same_embedded(got.cross_sections[1], want.cross_sections[1]));
    ASSERT_EQ(got.guides.size(), 1u);
    EXPECT_TRUE(same_embedded(got.guides[0], want.guides[0]));
    EXPECT_TRUE(same_embedded(got.path, want.path));
    EXPECT_EQ(back.get_entity(d.surface)->get_if<Surface>()->history_handle, d.kept_history);
    const LoftedSurfaceData& empty = loft_of(back, d.bare);
    EXPECT_TRUE(empty.cross_sections.empty() && empty.cross_section_handles.empty());
}

TEST(LoftFiles, DxfRoundTripKeepsTheLoftOptions) {
    Drawing d;
    d.loft_operation(Handle(0x800), sample_parameters());
    // An older and a newer format are written from the same drawing, which the writer is not
    // expected to change between the rounds.
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        auto bytes = io::dxf::writer::DxfWriter{d.doc, static_cast<std::uint8_t>(v), false}.write_to_vec();
        ASSERT_TRUE(bytes) << bytes.error().to_string();
        auto reader = io::dxf::reader::DxfReader::from_bytes(std::as_bytes(std::span(*bytes)));
        ASSERT_TRUE(reader);
        auto back = std::move(*reader).read();
        ASSERT_TRUE(back) << back.error().to_string();
        // Stays empty if no record of that name is found, and the comparison then fails. The
        // search goes over the objects by name, so it checks the stored record and not the
        // operation it belongs to.
        std::optional<SolidHistoryLoftParameters> parameters;
        for (const auto& [h, o] : back->objects)
            if (const XRecord* x = o.get_if<XRecord>(); x && x->name == kLoftOptionsRecord)
                parameters = loft_parameters::read(x->entries);
        EXPECT_EQ(parameters, sample_parameters());
    }
}

TEST(LoftFiles, DwgRoundTripRestoresLoftData) {
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        // Built anew for each version, because the format is chosen by a field of the document
        // itself.
        LoftDrawing d;
        d.doc.version = v;
        auto bytes = io::dwg::dwg_writer::write_to_vec(d.doc);
        ASSERT_TRUE(bytes) << bytes.error().to_string();
        auto back = io::dwg::dwg_reader::DwgReader::from_bytes(*bytes, {}).read();
        ASSERT_TRUE(back) << back.error().to_string();
        expect_restored(d, *back);
    }
}

}  // namespace
}  // namespace plotwerk

namespace plotwerk {
namespace {

// A 3D solid whose history has no evaluation graph and the given nodes:
// (node id, input id) each, the last one current.
struct HistoryDrawing : Drawing {
    Handle solid, history_object;
    std::vector<Handle> nodes;
    HistoryDrawing(const std::vector<std::pair<std::int32_t, std::int32_t>>& ids, std::int32_t current) {
        std::tie(solid, history_object, nodes) = add_history(ids, current);
    }
    // Separate from the constructor so that a test can add a second history to the same drawing.
    // Returns the solid, its history and the operation nodes in the order of `ids`.
    std::tuple<Handle, Handle, std::vector<Handle>> add_history(
        const std::vector<std::pair<std::int32_t, std::int32_t>>& ids, std::int32_t current) {
        const Handle s = add(Solid3D::make());
        SolidHistory h;
        h.handle = Handle(0xFFFF);  // names nothing
        // The id of the current node, from which the chain of operations is followed back through
        // the input ids.
        h.third_number = current;
        DynamicBlockObject o;
        o.owner_handle = s;
        o.value.mut() = {DynamicBlockKind::SolidHistory, h};
        const Handle history = add_object(std::move(o));
        doc.get_entity_mut(s)->get_if_mut<Solid3D>()->history_handle = history;
        std::vector<Handle> made;
        for (const auto& [id, input] : ids) {
            SolidHistoryBox box;
            box.base.expression.id = id;
            // Holds the id of the node this one builds on, with 0 for the first in the chain. The
            // pair {8, 7} is node 8 applied to the result of node 7.
            box.base.expression.first_long = input;
            DynamicBlockObject n;
            n.owner_handle = history;
            n.value.mut() = {DynamicBlockKind::SolidHistoryOperation,
                             SolidHistoryOperation{SolidHistoryOperationKind::Box, box}};
            made.push_back(add_object(std::move(n)));
        }
        return {s, history, made};
    }
    // Follows the history's handle to its graph and gives null if nothing is stored there or the
    // object holds something else. A null result is how the tests recognise a history without a
    // graph.
    static const BlockEvaluationGraph* graph_of(const CadDocument& doc, Handle history) {
        const auto& h = std::get<SolidHistory>(doc.objects.find(history)->get_if<DynamicBlockObject>()->value.get().payload);
        const ObjectType* g = doc.objects.find(h.handle);
        return g ? std::get_if<BlockEvaluationGraph>(&g->get_if<DynamicBlockObject>()->value.get().payload) : nullptr;
    }
};

// Ids are renumbered from 1 in the order applied, so 7, 8, 9 become 1, 2, 3. The in and out
// columns hold edge indexes, with -1 for none: the middle node enters by edge 0 and leaves by edge
// 1. A single node has no edges and -1 in all four places.
TEST(LoftEvaluationGraphs, LegacyHistoriesGetALinearChain) {
    const struct {
        std::vector<std::pair<std::int32_t, std::int32_t>> ids;
        std::vector<std::array<std::int32_t, 8>> nodes;  // index, flags, id, in, in, out, out, -
        std::size_t edges;
    } cases[] = {
        {{{7, 0}, {8, 7}, {9, 8}}, {{0, 32, 1, -1, -1, 0, 0}, {1, 32, 2, 0, 0, 1, 1}, {2, 32, 3, 1, 1, -1, -1}}, 2},
        {{{4, 0}}, {{0, 32, 1, -1, -1, -1, -1}}, 0},
    };
    for (const auto& c : cases) {
        HistoryDrawing d(c.ids, c.ids.back().first);
        const DocumentView view = loft_parameters::prepared(d.doc);
        const CadDocument& out = view.get();
        const BlockEvaluationGraph* g = HistoryDrawing::graph_of(out, d.history_object);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->nodes.size(), c.nodes.size());
        for (std::size_t j = 0; j < c.nodes.size(); ++j) {
            const BlockEvaluationNode& n = g->nodes[j];
            // Seven values are given for eight places. The last is zero on both sides and compares
            // equal.
            EXPECT_EQ((std::array<std::int32_t, 8>{n.first_long, n.second_long, n.third_long, n.fourth_long,
                                                   n.fifth_long, n.sixth_long, n.seventh_long}),
                      c.nodes[j]);
            EXPECT_EQ(n.handle, d.nodes[j]);
            EXPECT_FALSE(n.optional_flag);
        }
        ASSERT_EQ(g->edges.size(), c.edges);
        if (c.edges == 2) {
            // Edge 1 runs from node 1 to node 2, in line with the node table, where it is the way
            // out of one and into the other. The unused places at the end hold -1.
            EXPECT_EQ(g->edges[1].longs, (std::array<std::int32_t, 10>{1, 0, 1, 1, 2, -1, -1, -1, -1, -1}));
        }
        const auto m = static_cast<std::int32_t>(c.nodes.size());
        EXPECT_EQ(g->first_long, m);
        EXPECT_EQ(g->second_long, m);
        const auto& h = std::get<SolidHistory>(out.objects.find(d.history_object)->get_if<DynamicBlockObject>()->value.get().payload);
        // The current node follows the renumbering: for the first case it moves from 9 to 3, the
        // last of the new ids. Left at 9 it would name no node of the graph.
        EXPECT_EQ(h.third_number, m);
        // The chain reads back as the operations in the order applied.
        EXPECT_EQ(solid_history_operations(out, d.solid)->size(), c.nodes.size());
        EXPECT_TRUE(out.classes.contains("ACAD_EVALUATION_GRAPH"));
        // The graph exists in the prepared copy only; the input still has a history whose handle
        // names nothing.
        EXPECT_FALSE(HistoryDrawing::graph_of(d.doc, d.history_object));
    }
}

TEST(LoftEvaluationGraphs, OneClassForTwoGraphsAndUnchainableHistoriesStay) {
    HistoryDrawing d({{1, 0}, {2, 1}}, 2);
    // Two histories in one drawing need two graphs but share a single class entry, so the class
    // must not be added once per graph.
    const Handle second = std::get<1>(d.add_history({{1, 0}}, 1));

    const DocumentView view = loft_parameters::prepared(d.doc);
    const CadDocument& out = view.get();
    const BlockEvaluationGraph* a = HistoryDrawing::graph_of(out, d.history_object);
    const BlockEvaluationGraph* b = HistoryDrawing::graph_of(out, second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::count_if(out.classes.begin(), out.classes.end(),
                            [](const DxfClass& c) { return c.dxf_name == "ACAD_EVALUATION_GRAPH"; }),
              1);

    // A current node that no operation chain reaches: no operations, no graph.
    HistoryDrawing broken({{1, 0}, {2, 5}}, 2);
    const DocumentView kept = loft_parameters::prepared(broken.doc);
    EXPECT_FALSE(HistoryDrawing::graph_of(kept.get(), broken.history_object));
    const auto& hist =
        std::get<SolidHistory>(kept.get().objects.find(broken.history_object)->get_if<DynamicBlockObject>()->value.get().payload);
    EXPECT_EQ(hist.handle, Handle(0xFFFF));
}

}  // namespace
}  // namespace plotwerk
