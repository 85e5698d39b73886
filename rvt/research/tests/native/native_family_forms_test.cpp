// Family documents found in synthesised partition streams through the
// content keys of the project's family records.

#include <gtest/gtest.h>

#include "rvt/reader.hpp"
#include "rvt/research/native_family_forms.hpp"
#include "rvt/research/tests/native_fixtures.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

namespace ff = rvt::research::native_family_forms;
using native_fixtures::Bytes;
using native_fixtures::ByteWriter;
using native_fixtures::PartitionWriter;
using native_fixtures::SchemaWriter;

// Marker classes 12 to 15, then: ElementId64(16) m_id64 i64; ElementId(17)
// m_id embedded ElementId64; Family(18); FamilySymbol(19) m_familyId;
// ParamElemFamily(20) m_caption text; ExtrusionElem(21) m_cutting bool;
// FamilyInstance(22) m_masterSymbolId.
constexpr std::uint16_t kFamily = 18, kSymbol = 19, kParam = 20, kExtrusion = 21, kInstance = 22;

// Class tags follow the order in which classes are begun here, starting at 12. The k constants
// above and the numbers passed to ref() depend on it, so a class inserted before the end shifts
// both.
Bytes schema() {
    SchemaWriter w;
    for (const char* name : {"ContentMarker", "ContentKey", "SegmentMarker", "SegmentCheckback"}) {
        w.begin_class(name, 0);
        w.end_class();
    }
    w.begin_class("ElementId64", 0);
    w.field("m_id64", 11);
    w.end_class();
    w.begin_class("ElementId", 0);
    w.field("m_id", 14);
    // The ref must directly follow its field, as it names the tag of the embedded class: 16 is
    // ElementId64 here, and 17 below is ElementId.
    w.ref(16);
    w.end_class();
    w.begin_class("Family", 0);
    w.end_class();
    // This order gives the tags 19 to 22 and has to match kSymbol, kParam, kExtrusion and
    // kInstance.
    for (const char* name : {"FamilySymbol", "ParamElemFamily", "ExtrusionElem", "FamilyInstance"}) {
        w.begin_class(name, 0);
        const std::string_view n = name;
        if (n == "FamilySymbol") {
            w.field("m_familyId", 14);
            w.ref(17);
        } else if (n == "ParamElemFamily") {
            w.field("m_caption", 8, 96);
        } else if (n == "ExtrusionElem") {
            w.field("m_cutting", 1);
        } else {
            w.field("m_masterSymbolId", 14);
            w.ref(17);
        }
        w.end_class();
    }
    return w.finish();
}

// A record body is the 16-bit class tag followed by the members in schema order, without names or
// padding. The tag alone is a complete body for Family, which has no members.
Bytes body(std::uint16_t tag, const Bytes& rest = {}) {
    ByteWriter w;
    w.raw16(tag);
    w.raw_bytes(rest);
    return w.bytes();
}
// Negative ids are written in two's complement, so -1 becomes eight bytes of 0xFF.
Bytes id_body(std::uint16_t tag, std::int64_t id) {
    ByteWriter w;
    w.raw16(tag);
    w.raw64(static_cast<std::uint64_t>(id));
    return w.bytes();
}
// The length counts characters, not bytes, and each character takes 16 bits. "Width" therefore
// gives 2 + 4 + 10 = 16 bytes. The plain cast is meant for ASCII text only.
Bytes text_body(std::uint16_t tag, std::string_view text) {
    ByteWriter w;
    w.raw16(tag);
    w.raw32(static_cast<std::uint32_t>(text.size()));
    for (const char c : text) w.raw16(static_cast<std::uint16_t>(c));
    return w.bytes();
}
Bytes key_bytes(std::uint8_t b) { return Bytes(16, std::byte{b}); }

using Records = std::vector<std::pair<std::uint64_t, Bytes>>;
// Writes the records as one gzipped segment. The segment header carries the record count and the
// sum of the body sizes without the record headers: the three family records of 2 + 16 bytes in
// project() give 3 and 54.
void group(PartitionWriter& p, std::uint64_t channel, const Records& records) {
    Bytes g;
    std::uint32_t sum = 0;
    for (const auto& [id, b] : records) {
        native_fixtures::append_record(g, id, 8, 8, b);
        sum += static_cast<std::uint32_t>(b.size());
    }
    p.segment(4, static_cast<std::uint32_t>(records.size()), sum, channel, rvt_test::gzip_member(g));
}

// A project whose family 500 owns the document keyed 0xAA (a type, a
// parameter, a void form, a form that does not decode, an instance without
// a usable type, a nested family) and whose family 501 owns key 0xBB, whose
// only group lies on channel 104.
rvt::RevitFile project(int year = 2024) {
    // The order of calls decides ownership: a group belongs to the block begun last before it. The
    // plain block holds the project's own family records, whose bodies carry the content keys
    // 0xAA, 0xBB and 0xCC. No block here has the key 0xCC of family 7.
    PartitionWriter p;
    p.plain();
    group(p, 102, {{500, body(kFamily, key_bytes(0xAA))}, {501, body(kFamily, key_bytes(0xBB))}, {7, body(kFamily, key_bytes(0xCC))}});
    p.keyed(6, 0xAA);
    // Records 603 and 606 are the ones that cannot be decoded: 603 stores 7 where a bool is
    // expected, and 606 has class tag 7, which the schema does not define. Record 605 is a family
    // without any key bytes.
    group(p, 102,
          {{600, id_body(kSymbol, 500)},
           {601, text_body(kParam, "Width")},
           {602, body(kExtrusion, {std::byte{1}})},
           {603, body(kExtrusion, {std::byte{7}})},
           {604, id_body(kInstance, -1)},
           {605, body(kFamily)},
           {606, body(7)}});
    p.keyed(1, 0xBB);
    group(p, 104, {{700, id_body(kSymbol, 501)}});
    const std::vector<cfb_test::StreamSpec> streams{{"BasicFileInfo", partition_fixture::basic_file_info(year)},
                                                    {"Formats/Latest", rvt_test::gzip_member(schema())},
                                                    {"Partitions/0", p.terminal()}};
    return std::move(*rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), {}));
}

// A partition whose framing fails the walk, or holds a content block out of
// channel order, is damaged whatever its reader falls back to; a handler's
// own refusal is not damage.
TEST(FamilyForms, AStreamWhoseFramingFailsIsDamaged) {
    const auto registry = *rvt::research::schema_registry::parse(schema());
    const auto open = [](const Bytes& partition) {
        const std::vector<cfb_test::StreamSpec> streams{
            {"BasicFileInfo", partition_fixture::basic_file_info(2024)},
            {"Formats/Latest", rvt_test::gzip_member(schema())},
            {"Partitions/0", partition}};
        return std::move(*rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), {}));
    };
    // Lists only streams marked as damaged, in the form "stream: reason", so an unread stream
    // without damage does not show up in the comparison.
    const auto damage = [](const rvt::RevitFile& file) {
        std::vector<std::string> out;
        for (const auto& u : file.unread_streams())
            if (u.damaged()) out.push_back(u.stream + ": " + u.damage);
        return out;
    };
    // Makes a handler that ignores the group it is given and either accepts or refuses it. This
    // separates a walk stopped by the handler from one stopped by the framing.
    const auto handler = [](bool refusing) -> ff::GroupHandler {
        return [refusing](const rvt::research::native_segments::GroupHeader&, std::span<const std::byte>,
                          std::optional<std::uint64_t>) -> std::expected<void, rvt::error::Error> {
            if (refusing) return std::unexpected(rvt::error::Error::invalid_input("refused"));
            return {};
        };
    };

    PartitionWriter sound;
    sound.plain();
    // A sound block has its groups on channels 101, 102 and 103, in that order.
    for (const std::uint64_t channel : {101, 102, 103}) group(sound, channel, {{500, body(kFamily)}});
    const Bytes good = sound.terminal();
    // The group's checkback names another size.
    PartitionWriter wrong;
    wrong.plain();
    group(wrong, 101, {});
    // The message has to be built before checkback() is called, because the writer's size at this
    // point is the offset at which the faulty checkback starts.
    const std::string mismatch =
        "Partitions/0: segment checkback mismatch at " + std::to_string(wrong.size());
    wrong.checkback(7);
    // A block without channel 103: each group keeps its own framing.
    PartitionWriter short_block;
    short_block.plain();
    group(short_block, 101, {});
    group(short_block, 102, {{500, body(kFamily)}});
    // The two results are independent: a refusing handler ends the walk without damage, while a
    // missing channel is damage although the walk succeeds.
    struct Case {
        const char* name;
        Bytes partition;
        bool refusing;
        bool walks;
        std::vector<std::string> damage;
    };
    const std::vector<Case> cases{
        {"sound", good, false, true, {}},
        {"refused by the handler", good, true, false, {}},
        {"checkback of another size", wrong.terminal(), false, false, {mismatch}},
        {"no channel 103",
         short_block.terminal(),
         false,
         true,
         {"Partitions/0: content blocks out of channel order 101, 102, 103: 1"}},
    };
    for (const auto& c : cases) {
        // Damage is read back from the file object, so each case opens its own file and cannot
        // inherit a finding from the case before.
        auto file = open(c.partition);
        const auto walked = ff::walk_stream_groups(file, registry, "Partitions/0", handler(c.refusing));
        EXPECT_EQ(walked.has_value(), c.walks) << c.name;
        EXPECT_EQ(damage(file), c.damage) << c.name;
    }
}

TEST(FamilyForms, LoadsTheDocumentsThatTheFamilyRecordsKey) {
    auto file = project();
    // The last argument is the range of accepted releases. 2024 lies inside it, and the 2022
    // project further down lies outside.
    auto loaded = ff::load(file, {500, 501}, {2023, 2027});
    ASSERT_TRUE(loaded) << loaded.error().text();
    ASSERT_TRUE(*loaded);
    const auto& l = **loaded;
    EXPECT_EQ(l.keys.size(), 2u);
    // Blocks are counted by key, so the one for 0xBB is included although its family gets no
    // document.
    EXPECT_EQ(l.blocks.size(), 2u);
    EXPECT_EQ(l.release, 2024u);
    ASSERT_EQ(l.documents.size(), 1u);  // the group on channel 104 makes no document
    const auto& doc = l.documents.at(500);
    ASSERT_EQ(doc.forms.size(), 1u);
    // Record 602 stores 1 for m_cutting, which makes the only decoded form a void.
    EXPECT_TRUE(doc.forms[0].cutting);
    // Record 603 does not become a form, but it must leave this mark, since a form that could not
    // be read might be a visible one.
    EXPECT_TRUE(doc.undecoded);
    EXPECT_FALSE(doc.ungrouped);
    // Instance 604 names type -1, so there is nothing it could place.
    EXPECT_TRUE(doc.nested.empty());
    ASSERT_EQ(doc.symbols.size(), 1u);
    EXPECT_EQ(doc.symbols.at(600).first, 500u);
    EXPECT_EQ(doc.parameter_names.at(601), "Width");
    ASSERT_EQ(doc.families.size(), 1u);
    EXPECT_EQ(doc.families[0].first, 605u);

    // No wanted families, or a wanted family without a record, is a success that holds no value.
    // Callers must test both levels: the outer one for errors, the inner one for content.
    auto none = ff::load(file, {}, {2023, 2027});
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    auto unowned = ff::load(file, {9}, {2023, 2027});
    ASSERT_TRUE(unowned);
    EXPECT_FALSE(*unowned);
    auto old = project(2022);
    EXPECT_EQ(ff::load(old, {500}, {2023, 2027}).error().text(), "family forms are not measured on Revit 2022");
    EXPECT_EQ(ff::family_records_at(old, {500}, {}, {2023, 2027}, false).error().text(),
              "family forms are not measured on Revit 2022");
}

TEST(FamilyForms, RecordsOfTheWantedClassesWithTheirPlaces) {
    auto file = project();
    // An empty class list means every class. The result then holds all records of the block that
    // decode, so 603 and 606 are missing from the ids.
    auto all = ff::family_records_at(file, {500}, {}, {2023, 2027}, true);
    ASSERT_TRUE(all) << all.error().text();
    ASSERT_EQ(all->records.size(), 1u);
    std::vector<std::uint64_t> ids;
    for (const auto& [id, graph] : all->records.at(500)) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{600, 601, 602, 604, 605}));

    // A class name that the schema lacks is skipped, not refused. On its own, as in the last case
    // of this test, it selects nothing and the records stay empty.
    auto symbols = ff::family_records_at(file, {500}, {"FamilySymbol", "NotAClass"}, {2023, 2027}, true);
    ASSERT_TRUE(symbols);
    ASSERT_EQ(symbols->records.at(500).size(), 1u);
    ASSERT_EQ(symbols->sources.size(), 1u);
    // A place is keyed by the owning family and the record id together, and the offset counts in
    // the inflated partition, not in the stored stream.
    const auto& [stream, offset] = symbols->sources.at({500, 600});
    EXPECT_EQ(stream, "Partitions/0");
    const auto inflated = file.inflated_partition("Partitions/0");
    ASSERT_TRUE(inflated && *inflated);
    const auto data = (*inflated)->data();
    ASSERT_LT(offset + 8, data.size());
    // Ids are stored low byte first: 600 is 0x258, so the byte at the offset is 0x58.
    EXPECT_EQ(static_cast<std::uint8_t>(data[offset]), 600 & 0xFF);  // the record starts with its id

    // The last argument asks for the places. With false the records are still read but no sources
    // are kept.
    auto quiet = ff::family_records_at(file, {500}, {"FamilySymbol"}, {2023, 2027}, false);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->sources.empty());
    auto unknown = ff::family_records_at(file, {500}, {"NotAClass"}, {2023, 2027}, true);
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->records.empty());
}

TEST(FamilyForms, KeyOwnershipBySearchOrWindowAgrees) {
    std::set<ff::ContentKey> keys;
    for (std::uint8_t k = 1; k <= 17; ++k) {
        ff::ContentKey key;
        key.fill(k);
        keys.insert(key);
    }
    // The leading 0x42 byte puts the first key at offset 1, so keys must be found at unaligned
    // positions. holder({2, 3}) is 33 bytes long, and the windows that straddle both keys match
    // neither of them.
    const auto holder = [](std::initializer_list<std::uint8_t> ks) {
        std::vector<std::byte> b{std::byte{0x42}};
        for (const auto k : ks)
            for (int i = 0; i < 16; ++i) b.push_back(std::byte{k});
        return b;
    };
    // Key 2 occurs in records 1 and 2, and key 3 in records 9 and 2, so the list order and the
    // wanted families both decide. Record 3 is one byte shorter than a key and can hold none.
    const std::vector<std::pair<std::uint64_t, std::vector<std::byte>>> records{
        {1, holder({1, 2})}, {9, holder({3})}, {2, holder({2, 3})}, {3, std::vector<std::byte>(15, std::byte{4})}};
    const std::set<std::uint64_t> families{1, 2, 3};
    std::set<ff::ContentKey> sixteen = keys;
    // The set is ordered, so this drops key 17. No record holds it, and the owners must therefore
    // come out the same for 17 keys and for 16.
    sixteen.erase(std::prev(sixteen.end()));
    for (const auto* set : {&keys, &sixteen}) {
        const auto owners = ff::blocks_of(records, families, *set);
        // Keys 1, 2 and 3 have owners. A key that no record holds gets no entry at all.
        ASSERT_EQ(owners.size(), 3u) << set->size();
        EXPECT_EQ(owners.at(*keys.begin()), 1u);
        EXPECT_EQ(owners.at(*std::next(keys.begin())), 1u);       // the first holder keeps it
        EXPECT_EQ(owners.at(*std::next(keys.begin(), 2)), 2u);    // 9 is not a wanted family
    }
}

TEST(FamilyForms, ParameterValuesVisibilityAndRootIds) {
    using namespace native_graph_fixture;
    const std::vector<GraphObject> objects{
        object("FamilyInstance", {{"m_masterSymbolId", id(42)}, {"m_negative", id(-3)}}),
        object("FamilyParams", {{"m_params", list({obj({{"m_paramId", id(7)}, {"m_int", i(-2)}}),
                                                   obj({{"m_paramId", id(-8)}, {"m_int", i(1)}}),
                                                   obj({{"m_paramId", id(9)}, {"m_int", u(~0ull)}}),
                                                   obj({{"m_paramId", id(10)}, {"m_int", u(4)}})})}}),
        object("ParamValueSetInt", {{"m_paramSet", list({obj({{"m_paramId", id(-1006205)}, {"m_value", i(0)}})})}}),
        object("ParamValueSetInt", {{"m_paramSet", list({obj({{"m_paramId", id(-1006205)}, {"m_value", i(1)}})})}})};
    // Of the four entries, -8 is dropped for its negative id and 9 because its value does not fit
    // a signed 64-bit integer. An unsigned value that fits, such as 4, is kept.
    EXPECT_EQ(ff::family_params(objects), (std::vector<ff::ParamValue>{{7, -2}, {10, 4}}));
    // Two sets store this parameter, first 0 and then 1, and the first one counts.
    EXPECT_EQ(ff::stored_visible(objects), 0);
    EXPECT_EQ(ff::root_id(objects, "FamilyInstance", "m_masterSymbolId"), 42u);
    // A negative id is treated as no id, the same result as for a class that is not among the
    // objects.
    EXPECT_EQ(ff::root_id(objects, "FamilyInstance", "m_negative"), std::nullopt);
    EXPECT_EQ(ff::root_id(objects, "FamilySymbol", "m_masterSymbolId"), std::nullopt);
    const std::vector<GraphObject> huge{
        object("ParamValueSetInt", {{"m_paramSet", list({obj({{"m_paramId", id(-1006205)}, {"m_value", u(~0ull)}})})}})};
    // A value beyond the signed range counts as not stored, so it is not wrapped round to -1.
    EXPECT_EQ(ff::stored_visible(huge), std::nullopt);
    const auto plain = obj({{"m_id", obj({{"m_id", i(-5)}})}});
    // Here the id is a plain signed number instead of an embedded 64-bit object, and unlike
    // root_id this reader returns negative ids.
    EXPECT_EQ(ff::element_id_any(&plain), -5);
}

// Instance 1 places symbol 600 of family 500; parameter 900 is captioned
// "Show"; the type and the instance may store a value for it.
std::set<std::uint64_t> judged(ff::Document doc, std::optional<std::int64_t> type_value,
                               std::optional<std::int64_t> instance_value, int* walks = nullptr) {
    using namespace native_graph_fixture;
    // Without a value the parameter list is present but empty, which means "not stored" and
    // differs from a stored 0.
    const auto params = [](std::optional<std::int64_t> v) {
        std::vector<Fv> entries;
        if (v) entries.push_back(obj({{"m_paramId", id(900)}, {"m_int", i(*v)}}));
        return object("FamilyParams", {{"m_params", list(entries)}});
    };
    FakeWalk walk;
    walk.records.push_back(record(1, "FamilyInstance", {object("FamilyInstance", {{"m_masterSymbolId", id(600)}}), params(instance_value)}));
    walk.records.push_back(record(600, "FamilySymbol", {object("FamilySymbol", {{"m_familyId", id(500)}}), params(type_value)}));
    walk.records.push_back(record(900, "ParamElem", {object("ParamElem", {}), object("ParamDef", {{"m_caption", Fv::str("Show")}})}));
    auto file = small_file();
    // Takes the place of ff::load and hands out the document only if family 500 is asked for. The
    // code under test must therefore follow instance 1 to symbol 600 and on to family 500 before
    // any form can be judged.
    const auto loader = [&](rvt::RevitFile&, const std::set<std::uint64_t>& families, ff::Releases) {
        std::optional<ff::Loaded> l;
        if (families.contains(500)) {
            l.emplace();
            l->documents[500] = doc;
        }
        return std::expected<std::optional<ff::Loaded>, rvt::error::Error>(std::move(l));
    };
    auto out = ff::instances_without_body(file, {1}, walk.walk(), loader);
    EXPECT_TRUE(out) << out.error().text();
    // The count is taken before the second call below, which passes no instances.
    if (walks) *walks = walk.walks;
    auto none = ff::instances_without_body(file, {}, walk.walk(), loader);
    EXPECT_TRUE(none && none->empty());
    return out ? *out : std::set<std::uint64_t>{};
}

TEST(FamilyForms, InstancesWhoseFamilyShowsNoForm) {
    // A driven form names parameter 77, an id inside the family document. The project knows the
    // same parameter as 900, and only the shared caption "Show" connects the two.
    const auto form = [](std::optional<std::int64_t> visibility, bool driven = false, bool cutting = false) {
        ff::ModelForm f;
        f.visibility = visibility;
        if (driven) f.visibility_parameter = 77;
        f.cutting = cutting;
        return f;
    };
    // Without the caption, parameter 77 cannot be matched to a project parameter, and no stored
    // value can be applied to the form.
    const auto document = [](std::vector<ff::ModelForm> forms, bool with_caption = true) {
        ff::Document d;
        d.forms = std::move(forms);
        if (with_caption) d.parameter_names[77] = "Show";
        return d;
    };
    struct Case {
        const char* name;
        ff::Document doc;
        std::optional<std::int64_t> type_value, instance_value;
        bool reported;
    };
    // This document and the next repeat the "stored hidden" case, which is reported, and add one
    // doubt each. The doubt alone must keep the instance out of the result.
    auto nested = document({form(0)});
    nested.nested.push_back({});
    auto undecoded = document({form(0)});
    undecoded.undecoded = true;
    // An instance is reported only if every form is known to be hidden or is a void. A driven form
    // takes the instance's value, then the type's: type 1 with instance 0 hides it, type 0 with
    // instance 1 shows it. If neither is stored, the form's own 0 is not used instead, so one such
    // form beside a hidden one prevents the report. A document without forms proves nothing and is
    // not reported either.
    const std::vector<Case> cases{
        {"stored hidden", document({form(0)}), {}, {}, true},
        {"stored shown", document({form(1)}), {}, {}, false},
        {"nothing stored", document({form(std::nullopt)}), {}, {}, false},
        {"instance value wins", document({form(1, true)}), 1, 0, true},
        {"type value", document({form(1, true)}), 0, {}, true},
        {"shown by the instance", document({form(0, true)}), 0, 1, false},
        {"caption not stored", document({form(0, true), form(0)}), {}, {}, false},
        {"no caption for the parameter", document({form(0, true)}, false), 0, 0, false},
        {"nested instances", nested, {}, {}, false},
        {"undecoded records", undecoded, {}, {}, false},
        {"only void forms", document({form(1, false, true)}), {}, {}, true},
        {"no forms", document({}), {}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judged(c.doc, c.type_value, c.instance_value), c.reported ? std::set<std::uint64_t>{1} : std::set<std::uint64_t>{})
            << c.name;
    int walks = 0;
    judged(document({form(0)}), 0, 0, &walks);
    // More walks here would mean that parameters are looked up in a pass of their own.
    EXPECT_EQ(walks, 2);  // instances, then types with the instances' parameters
}

}  // namespace
