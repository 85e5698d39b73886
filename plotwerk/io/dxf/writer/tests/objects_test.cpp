// The OBJECTS section: order, root choice, skipped objects and the groups
// of the object kinds a new drawing holds.

#include <gtest/gtest.h>

#include <algorithm>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;

// The OBJECTS section of the drawing, written alone.
Pairs objects_of(const CadDocument& doc, DxfVersion v = DxfVersion::AC1018) {
    // The sink, the text writer and the section writer are each built on the one before, and the
    // pairs are parsed from the bytes once the section is complete. No other section is written,
    // so the expected lists can name the whole output.
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    SectionWriter s(w, doc, v);
    auto r = s.write_objects();
    EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
    return read_pairs(out);
}

// The groups after the nth record of the type, up to the next record.
Pairs record(const Pairs& pairs, std::string_view type, int nth = 0) {
    // Counting starts at -1 so that the first match is number 0. The counter moves only when the
    // type matches, since the right side of the || is not evaluated otherwise: for nth = 1 the
    // first match raises it to 0 and is passed over, the second raises it to 1 and is returned.
    int seen = -1;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i] != Pair{0, std::string(type)} || ++seen != nth) continue;
        Pairs out;
        // The group 0 pair is left out, so the result normally begins with the handle, and offsets
        // such as begin() + 2 in the tests count from there.
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) out.push_back(pairs[j]);
        return out;
    }
    // A missing record looks the same as one without groups. A check that a group is absent
    // therefore proves something only together with one that finds a group in the same record.
    return {};
}

// (type, handle) of every record.
std::vector<std::pair<std::string, std::string>> records(const Pairs& pairs) {
    // A record counts only if its handle follows its type directly. That leaves out SECTION and
    // ENDSEC, and also the sort handles of a SORTENTSTABLE, which share code 5 but follow a 331.
    // Comparing i + 1 with the size keeps an empty list from wrapping around.
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].first == 0 && pairs[i + 1].first == 5) out.emplace_back(pairs[i].second, pairs[i + 1].second);
    return out;
}

// Values are compared as text, so padding counts: a number written in six columns matches "     4"
// and not "4".
bool has(const Pairs& r, Pair p) { return std::find(r.begin(), r.end(), p) != r.end(); }

// Gives upper case without leading zeros, the form in which the expected handles are spelled: 0x2A
// becomes "2A".
std::string hex(Handle h) { return fmt::format("{:X}", h.value); }

// A drawing without any object, to which a test adds its own.
CadDocument without_objects() {
    // A new drawing comes with objects of its own and a root handle in its header. Both have to
    // go: a handle left behind would still name the removed root, and the tests of the root choice
    // need a header that names none.
    CadDocument doc;
    doc.objects.clear();
    doc.header.named_objects_dictionary = Handle{};
    return doc;
}

// Entry targets are spread by the dictionary's handle: 0x20 gives B00, B01 and on, 0x30 gives C00
// and on, so two dictionaries share no target while each has at most 16 entries. The targets are
// not added to any drawing here. An owner of 0 stands for none.
Dictionary dictionary(std::uint64_t handle, std::size_t entries, std::uint64_t owner = 0) {
    Dictionary d = Dictionary::make(Handle(handle), Handle(owner));
    for (std::size_t i = 0; i < entries; ++i) d.add_entry(fmt::format("E{}", i), Handle(0x900 + handle * 16 + i));
    return d;
}

TEST(ObjectsSection, NewDrawingRootFirstThenHandleOrder) {
    CadDocument doc;
    Pairs pairs = objects_of(doc);
    auto written = records(pairs);
    // Equal counts show that no object of a new drawing is skipped.
    ASSERT_EQ(written.size(), doc.objects.size());
    EXPECT_EQ(written.front(), (std::pair<std::string, std::string>{"DICTIONARY", "C"}));
    // The root is left out of the order check because it comes first whatever its handle is. The
    // others are compared as numbers, since as text "10" would sort before "C".
    std::vector<std::uint64_t> rest;
    for (std::size_t i = 1; i < written.size(); ++i) rest.push_back(std::stoull(written[i].second, nullptr, 16));
    EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
    std::vector<std::string> kinds;
    for (const auto& [type, h] : written) kinds.push_back(type);
    for (const char* k : {"LAYOUT", "MLINESTYLE", "MLEADERSTYLE", "TABLESTYLE", "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER"})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << k;
    // Root entries of a new drawing are all owned softly.
    Pairs root = record(pairs, "DICTIONARY");
    // This entry also shows that the root record was found; the count of zero below would hold for
    // an empty list too.
    EXPECT_TRUE(has(root, {3, "ACAD_GROUP"}));
    EXPECT_EQ(std::count_if(root.begin(), root.end(), [](const Pair& p) { return p.first == 360; }), 0);
}

// A root handle in the header wins if it names a dictionary, even one with fewer entries.
// Otherwise the writer chooses by the number of entries and then by the higher handle. The root is
// written first and all other objects follow by ascending handle.
TEST(ObjectsSection, RootChoiceAndOrder) {
    struct Case {
        const char* name;
        std::vector<Dictionary> dictionaries;
        // 0 leaves the header without a root, so that the writer has to choose one.
        std::uint64_t root_handle;
        std::vector<std::string> order;
    } cases[] = {
        {"most entries wins", {dictionary(0x20, 3), dictionary(0x30, 5)}, 0, {"30", "20"}},
        {"tie goes to the higher handle", {dictionary(0x40, 5), dictionary(0x20, 5)}, 0, {"40", "20"}},
        {"stored root", {dictionary(0x20, 1), dictionary(0x30, 5)}, 0x20, {"20", "30"}},
        {"handle order", {dictionary(0x2A, 0, 0x100), dictionary(0x100, 0), dictionary(0x1F, 0, 0x100)}, 0,
         {"100", "1F", "2A"}},
    };
    // The handles are given out of order in some cases, as in 2A, 100, 1F, so the expected order
    // cannot come from the order of insertion.
    for (const Case& c : cases) {
        CadDocument doc = without_objects();
        for (const Dictionary& d : c.dictionaries) doc.objects.insert_or_assign(d.handle, d);
        doc.header.named_objects_dictionary = Handle(c.root_handle);
        std::vector<std::string> order;
        for (const auto& [type, h] : records(objects_of(doc))) order.push_back(h);
        EXPECT_EQ(order, c.order) << c.name;
    }
    // A root handle naming a layout: the layout stays in handle order.
    CadDocument doc = without_objects();
    // The layout has the lower handle, 10 against 50, so plain handle order would put it first.
    // That the dictionary leads shows it was chosen as root in place of the object the header
    // names.
    Layout l = Layout::make("L");
    l.handle = Handle(0x10);
    doc.objects.insert_or_assign(l.handle, l);
    Dictionary d = dictionary(0x50, 0);
    doc.objects.insert_or_assign(d.handle, d);
    doc.header.named_objects_dictionary = l.handle;
    EXPECT_EQ(records(objects_of(doc)),
              (std::vector<std::pair<std::string, std::string>>{{"DICTIONARY", "50"}, {"LAYOUT", "10"}}));
    // A drawing without objects still gets the section with its start and end, and no root is made
    // up for it.
    EXPECT_EQ(objects_of(without_objects()), (Pairs{{0, "SECTION"}, {2, "OBJECTS"}, {0, "ENDSEC"}}));
}

TEST(ObjectsSection, SkippedUnknownAndValueObjects) {
    CadDocument doc = without_objects();
    // An unsupported object whose groups were never set is skipped, while one with a list that is
    // set but empty is written with its handle and owner. The copies below differ from this one in
    // just that respect.
    UnsupportedObject none;
    none.handle = Handle(0x60);
    none.type_name = "NOGROUPS";
    UnsupportedObject empty = none;
    empty.handle = Handle(0x61);
    empty.type_name = "EMPTYGROUPS";
    empty.owner_handle = Handle(0x5F);
    empty.pairs = PreservedPairs{};
    UnsupportedObject kept = empty;
    kept.handle = Handle(0x62);
    kept.type_name = "KEPT";
    kept.pairs = PreservedPairs{{100, "AcDbKept"}, {90, "7"}};
    // This kind is left out although it has a name and a handle. The extended data attached to it
    // further down has to disappear with it, or it would end up behind the groups of another
    // record.
    DynamicBlockObject purge;
    purge.handle = Handle(0x63);
    purge.data.class_name = "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION";
    // Associative objects: written from their groups, or without them from
    // their value (a value of no known kind gives the header alone).
    AssociativeObject network;
    network.handle = Handle(0x64);
    network.name = "ACDBASSOCNETWORK";
    AssociativeObject manager = network;
    manager.handle = Handle(0x65);
    manager.owner_handle = Handle(0x5F);
    manager.name = "ACDBPERSSUBENTMANAGER";
    // The kept groups hold neither handle nor owner; both come from the object's own fields and
    // are written ahead of the list.
    manager.groups = {{100, "AcDbPersSubentManager"}, {90, "1"}};
    // The extension dictionary of a skipped object, and what it holds, go
    // with it.
    Dictionary extension = dictionary(0x66, 0, 0x60);
    // Skipping passes along the chain of owners: 60 is not written, so neither is its dictionary
    // 66, nor the record 67 which that dictionary owns. The dictionary is also the only one in the
    // drawing, and still it is not written as a root.
    extension.add_entry("DATA", Handle(0x67));
    XRecord data;
    data.handle = Handle(0x67);
    data.owner_handle = extension.handle;
    for (const ObjectType& o : {ObjectType(none), ObjectType(empty), ObjectType(kept), ObjectType(purge),
                                ObjectType(network), ObjectType(manager), ObjectType(extension), ObjectType(data)})
        doc.objects.insert_or_assign(o.handle(), o);
    ExtendedDataRecord x("ACAD");
    x.values.push_back(XDataValue::string("xd"));
    doc.object_xdata[purge.handle].merge_modeled_record(x);
    Pairs pairs = objects_of(doc);
    // The whole section is compared, so a trace of a skipped object anywhere in it fails. An
    // object without an owner gets a 330 of 0 rather than no group.
    EXPECT_EQ(pairs, (Pairs{{0, "SECTION"},
                            {2, "OBJECTS"},
                            {0, "EMPTYGROUPS"},
                            {5, "61"},
                            {330, "5F"},
                            {0, "KEPT"},
                            {5, "62"},
                            {330, "5F"},
                            {100, "AcDbKept"},
                            {90, "7"},
                            {0, "ACDBASSOCNETWORK"},
                            {5, "64"},
                            {330, "0"},
                            {0, "ACDBPERSSUBENTMANAGER"},
                            {5, "65"},
                            {330, "5F"},
                            {100, "AcDbPersSubentManager"},
                            {90, "1"},
                            {0, "ENDSEC"}}));

    // Without groups, an object is written from its values: a table
    // content as an empty table, a class object without a value and a
    // dynamic-block object of a kind without a body as their headers.
    TableContent content;
    // The reactor and the owner both name 60, which this drawing does not hold, and both are still
    // written. Layouts differ: a reactor unknown to the drawing is dropped there.
    content.handle = Handle(0x70);
    content.owner_handle = Handle(0x60);
    content.reactors = {Handle(0x60)};
    ClassObject bare;
    bare.handle = Handle(0x71);
    bare.owner_handle = Handle(0x60);
    bare.data.class_name = "CSACDOCUMENTOPTIONS";
    DynamicBlockObject bodiless;
    bodiless.handle = Handle(0x72);
    bodiless.owner_handle = Handle(0x60);
    bodiless.data.class_name = "ACDB_BLOCKREPRESENTATION_DATA";
    // The copy is taken from the bare object so that the missing class name is the only difference
    // besides the handle.
    ClassObject nameless = bare;
    nameless.handle = Handle(0x73);
    nameless.data.class_name.clear();
    CadDocument from_values = without_objects();
    for (const ObjectType& o : {ObjectType(content), ObjectType(bare), ObjectType(bodiless), ObjectType(nameless)})
        from_values.objects.insert_or_assign(o.handle(), o);
    const Pairs written = objects_of(from_values);
    // An empty table still needs its full frame: the subclass markers in order, the counts as 0,
    // and the table format between its BEGIN and END texts.
    EXPECT_EQ(record(written, "TABLECONTENT"),
              (Pairs{{5, "70"},
                     {102, "{ACAD_REACTORS"},
                     {330, "60"},
                     {102, "}"},
                     {330, "60"},
                     {100, "AcDbLinkedData"},
                     {1, ""},
                     {300, ""},
                     {100, "AcDbLinkedTableData"},
                     {90, "0"},
                     {91, "0"},
                     {92, "0"},
                     {100, "AcDbFormattedTableData"},
                     {300, "TABLEFORMAT"},
                     {1, "TABLEFORMAT_BEGIN"},
                     {90, "4"},
                     {170, "0"},
                     {309, "TABLEFORMAT_END"},
                     {90, "0"},
                     {100, "AcDbTableContent"},
                     {340, "0"}}));
    EXPECT_EQ(record(written, "CSACDOCUMENTOPTIONS"), (Pairs{{5, "71"}, {330, "60"}}));
    EXPECT_EQ(record(written, "ACDB_BLOCKREPRESENTATION_DATA"), (Pairs{{5, "72"}, {330, "60"}}));
    // One without a name has no record to be written as.
    EXPECT_EQ(records(written).size(), 3u);
    // Once groups are present they replace the built body entirely. The reactors field is still
    // set, yet no reactor group is expected: it is not added to a kept list.
    content.data.pairs = {{100, "AcDbDataTableContent"}, {90, "2"}};
    CadDocument kept_groups = without_objects();
    kept_groups.objects.insert_or_assign(content.handle, content);
    EXPECT_EQ(record(objects_of(kept_groups), "TABLECONTENT"),
              (Pairs{{5, "70"}, {330, "60"}, {100, "AcDbDataTableContent"}, {90, "2"}}));
}

// A material's advanced values go out in its "ADVMATERIAL" xrecord,
// replacing the entries of their codes, and read back as the material's.
TEST(ObjectsSection, AdvancedMaterialValuesInTheirXrecord) {
    // This test starts from a full new drawing, as the result is also written as a complete file
    // and read again. The handles are allocated by the drawing so that they do not collide with
    // the objects it already holds.
    CadDocument doc;
    Material m;
    m.handle = doc.allocate_handle().value();
    m.owner_handle = doc.header.named_objects_dictionary;
    m.name = "Brushed";
    // The values are reached in three steps: the material's extension dictionary, the entry named
    // AdvMaterial in it, and the record that entry points to. A break in any of them leaves the
    // writer without a place for them.
    Dictionary extension = Dictionary::make(doc.allocate_handle().value(), m.handle);
    m.xdictionary_handle = extension.handle;
    // The first four scales are written as percentages and the fifth as it is: 0.5 becomes 50.0
    // under 460, 0.25 becomes 25.0 under 461, and 3.5 stays 3.5 under 464. The sixth scale, 1, and
    // the second mode, 0, do not appear in the written record.
    m.advanced_scales = {0.5, 0.25, 1, 1, 3.5, 1};
    m.advanced_modes = {2, 0, 1, 3};
    m.two_sided = 1;
    m.flag_293 = 1;
    XRecord advanced;
    advanced.handle = doc.allocate_handle().value();
    advanced.owner_handle = extension.handle;
    // The old 460 entry is to be overwritten in its place, and the text, whose code belongs to
    // none of the values, has to survive. New codes are added after both, so the result starts
    // 460, 1, 461.
    advanced.entries = {{460, XRecordReal(10.0)}, {1, XRecordText("kept")}};
    // This record has the same entries and the same owner, but is listed under another name. Its
    // 460 has to stay 10.0, which shows that the entry name selects the record and not its
    // contents.
    XRecord other = advanced;
    other.handle = doc.allocate_handle().value();
    // The entry is spelled in mixed case on purpose: the name is matched without regard to case.
    extension.add_entry("AdvMaterial", advanced.handle);
    extension.add_entry("OTHER", other.handle);
    for (const ObjectType& o : {ObjectType(m), ObjectType(extension), ObjectType(advanced), ObjectType(other)})
        doc.objects.insert_or_assign(o.handle(), o);

    // Finds a record by handle, since the drawing holds more than one XRECORD and their position
    // depends on handle order. The handle, owner, subclass marker and 280 groups are dropped and
    // the values trimmed, so that only entries are compared, without their padding.
    auto xrecord = [](const Pairs& pairs, Handle h) {
        for (std::size_t i = 0; i + 1 < pairs.size(); ++i)
            if (pairs[i] == Pair{0, "XRECORD"} && pairs[i + 1] == Pair{5, hex(h)}) {
                Pairs out;
                for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j)
                    if (pairs[j].first != 5 && pairs[j].first != 330 && pairs[j].first != 100 &&
                        pairs[j].first != 280)
                        out.emplace_back(pairs[j].first, std::string(support::text::trim(pairs[j].second)));
                return out;
            }
        return Pairs{};
    };
    const Pairs written = objects_of(doc);
    EXPECT_EQ(xrecord(written, advanced.handle), (Pairs{{460, "50.0"},
                                                        {1, "kept"},
                                                        {461, "25.0"},
                                                        {462, "100.0"},
                                                        {463, "100.0"},
                                                        {290, "1"},
                                                        {270, "2"},
                                                        {464, "3.5"},
                                                        {293, "1"},
                                                        {272, "1"},
                                                        {273, "3"}}));
    EXPECT_EQ(xrecord(written, other.handle), (Pairs{{460, "10.0"}, {1, "kept"}}));

    // DXF to DXF: the values come back as the material's, and go out again.
    auto bytes = DxfWriter{doc}.write_to_vec();
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(*bytes)));
    ASSERT_TRUE(reader);
    auto back = std::move(*reader).read();
    ASSERT_TRUE(back) << back.error().to_string();
    // The lookup by the old handle also shows that handles survive writing and reading.
    const ObjectType* read = back->get_object(m.handle);
    ASSERT_TRUE(read && read->get_if<Material>());
    const Material& material = *read->get_if<Material>();
    // The percentages have been turned back into fractions, 50.0 into 0.5, and the sixth scale,
    // which was not written, reads as 1 again.
    EXPECT_EQ(material.advanced_scales, m.advanced_scales);
    EXPECT_EQ(material.advanced_modes[0], 2);
    EXPECT_EQ(material.advanced_modes[2], 1);
    EXPECT_EQ(material.advanced_modes[3], 3);
    EXPECT_EQ(material.two_sided, 1);
    EXPECT_EQ(material.flag_293, 1);
    // Writing the drawing that was read gives the same record. If the values were appended instead
    // of replaced, the codes would appear twice here.
    EXPECT_EQ(xrecord(objects_of(*back), advanced.handle), xrecord(written, advanced.handle));
}

// Data and class objects kept as their groups (as the DWG reader makes
// them, and as the DXF reader keeps them) put their reactor and extension
// dictionary groups in the header, before the owner.
TEST(ObjectsSection, KeptGroupsPutTheirHeaderGroupsBeforeTheOwner) {
    // The list carries the reactor and dictionary groups in their braces ahead of the first
    // subclass marker. The 330 inside the braces is a reactor and must not be taken for the owner,
    // though both are C here.
    const PreservedPairs groups{{102, "{ACAD_REACTORS"}, {330, "C"},   {102, "}"},
                                {102, "{ACAD_XDICTIONARY"}, {360, "D"}, {102, "}"},
                                {100, "AcDbSun"},           {90, "1"}};
    DataObject data;
    data.handle = Handle(0x70);
    data.owner_handle = Handle(0xC);
    data.kind = 2;
    data.data.class_name = "CELLSTYLEMAP";
    // Both objects get the same list, so a difference between their records can only come from the
    // kind. The marker is copied as it stands and not matched to the class name.
    data.data.pairs = groups;
    ClassObject sun;
    sun.handle = Handle(0x71);
    sun.owner_handle = Handle(0xC);
    sun.data.class_name = "SUN";
    sun.data.pairs = groups;
    CadDocument doc = without_objects();
    for (const ObjectType& o : {ObjectType(data), ObjectType(sun)}) doc.objects.insert_or_assign(o.handle(), o);
    const Pairs pairs = objects_of(doc);
    for (const auto& [name, handle] : {std::pair{"CELLSTYLEMAP", "70"}, std::pair{"SUN", "71"}}) {
        SCOPED_TRACE(name);
        // The owner comes from the object's field and goes in between: after the closing brace of
        // the last header group and before the first 100. Written directly after the handle, it
        // would separate the handle from the groups that belong with it.
        EXPECT_EQ(record(pairs, name), (Pairs{{5, handle},
                                              {102, "{ACAD_REACTORS"},
                                              {330, "C"},
                                              {102, "}"},
                                              {102, "{ACAD_XDICTIONARY"},
                                              {360, "D"},
                                              {102, "}"},
                                              {330, "C"},
                                              {100, "AcDbSun"},
                                              {90, "1"}}));
    }
}

TEST(ObjectsSection, ShortRecords) {
    Group g;
    g.handle = Handle(0xA0);
    g.owner_handle = Handle(0xD);
    g.description = "doors";
    g.unnamed = true;
    // The entities are listed in descending order on purpose; a group keeps the order of its
    // members, and sorting them would change the drawing.
    g.entities = {Handle(0x31), Handle(0x30)};
    Scale sc = Scale::make("1:50", 1, 50);
    sc.handle = Handle(0xA1);
    sc.owner_handle = Handle(0xE);
    SpatialFilter clip;
    clip.handle = Handle(0xA2);
    clip.owner_handle = Handle(0xF);
    // The number of points goes out first, as a 70 of 2, followed by a 10 and 20 pair for each
    // point.
    clip.boundary = {{0, 0}, {4, 3}};
    // A clip distance is written only behind a flag that is set. The back flag 73 is 1 and is
    // followed by 41; the front flag 72 is 0 and has no distance of its own, so every 40 in this
    // record belongs to a matrix.
    clip.back_clip = true;
    clip.back_distance = -2;
    // The two matrices share code 40 and can be told apart only by their order. Filling one with
    // 1.0 and the other with 2.0 makes a swap visible.
    clip.inverse_block_transform.assign(12, 1.0);
    clip.clip_transform.assign(12, 2.0);
    BookColor book;
    book.handle = Handle(0xA3);
    // The true colour is packed into one number: 1 * 65536 + 2 * 256 + 3 = 66051. The nearest
    // index goes out with it under 62.
    book.color = Color::rgb(1, 2, 3);
    book.book_name = "RAL";
    book.color_name = "3000";
    BookColor indexed = book;
    indexed.handle = Handle(0xA4);
    // An indexed colour has no 420 group. Without a book name the 430 text is the colour name
    // alone, with no $ in front.
    indexed.color = Color::index(5);
    indexed.book_name.clear();
    CadDocument doc = without_objects();
    for (const ObjectType& o : {ObjectType(g), ObjectType(sc), ObjectType(clip), ObjectType(book), ObjectType(indexed)})
        doc.objects.insert_or_assign(o.handle(), o);
    // The extension dictionary of the filter comes from the drawing's map and not from a field of
    // the object. It is written in braces between the handle and the owner.
    doc.extension_dictionaries[clip.handle] = Handle(0xA0);
    Pairs pairs = objects_of(doc);
    EXPECT_EQ(record(pairs, "GROUP"), (Pairs{{5, "A0"},
                                            {330, "D"},
                                            {100, "AcDbGroup"},
                                            {300, "doors"},
                                            {70, "     1"},
                                            {71, "     1"},
                                            {340, "31"},
                                            {340, "30"}}));
    EXPECT_EQ(record(pairs, "SCALE"), (Pairs{{5, "A1"},
                                            {330, "E"},
                                            {100, "AcDbScale"},
                                            {70, "     0"},
                                            {300, "1:50"},
                                            {140, "1.0"},
                                            {141, "50.0"},
                                            {290, "     0"}}));
    Pairs f = record(pairs, "SPATIAL_FILTER");
    // There are 22 groups up to the back distance and then 12 values for each of the two matrices,
    // 46 in all. The count has to hold before the slice of 27 is taken, which covers the 22 and
    // the first five matrix values.
    ASSERT_EQ(f.size(), 46u);
    EXPECT_EQ(Pairs(f.begin(), f.begin() + 27), (Pairs{{5, "A2"},
                                                       {102, "{ACAD_XDICTIONARY"},
                                                       {360, "A0"},
                                                       {102, "}"},
                                                       {330, "F"},
                                                       {100, "AcDbFilter"},
                                                       {100, "AcDbSpatialFilter"},
                                                       {70, "     2"},
                                                       {10, "0.0"},
                                                       {20, "0.0"},
                                                       {10, "4.0"},
                                                       {20, "3.0"},
                                                       {210, "0.0"},
                                                       {220, "0.0"},
                                                       {230, "1.0"},
                                                       {11, "0.0"},
                                                       {21, "0.0"},
                                                       {31, "0.0"},
                                                       {71, "     0"},
                                                       {72, "     0"},
                                                       {73, "     1"},
                                                       {41, "-2.0"},
                                                       {40, "1.0"},
                                                       {40, "1.0"},
                                                       {40, "1.0"},
                                                       {40, "1.0"},
                                                       {40, "1.0"}}));
    EXPECT_EQ(f.back(), (Pair{40, "2.0"}));
    Pairs b = record(pairs, "DBCOLOR", 0);
    // The handle and owner are skipped; the slice starts at the subclass marker.
    EXPECT_EQ(Pairs(b.begin() + 2, b.end()),
              (Pairs{{100, "AcDbColor"}, {62, fmt::format("{:>6}", book.color.approximate_index())},
                     {420, " 66051"}, {430, "RAL$3000"}}));
    Pairs i = record(pairs, "DBCOLOR", 1);
    EXPECT_EQ(Pairs(i.begin() + 2, i.end()), (Pairs{{100, "AcDbColor"}, {62, "     5"}, {430, "3000"}}));
}

// Sort handles are handed out afresh in the order of the stored ones; an
// entry of no entity (a DWG file holds one) is left out; the groups as read
// are copied only at the version they were read at.
TEST(ObjectsSection, SortEntitiesTable) {
    // The stored sort handles are 50 for E1, 20 for E2 and 30 for E3. In ascending order E2 gets
    // the first fresh handle, E3 the second and E1 the third, while the entries themselves stay in
    // the order they were added. The entry without an entity has the lowest sort handle, 10, and
    // would shift all the others if it were counted.
    SortEntitiesTable t;
    t.handle = Handle(0xB0);
    t.owner_handle = Handle(0xB1);
    t.block_handle = Handle(0x1F);
    t.add_entry(Handle(0xE1), Handle(0x50));
    t.add_entry(Handle(), Handle(0x10));
    t.add_entry(Handle(0xE2), Handle(0x20));
    t.add_entry(Handle(0xE3), Handle(0x30));
    CadDocument doc = without_objects();
    doc.objects.insert_or_assign(t.handle, t);
    // The section writer is built here rather than through objects_of because the test needs its
    // handle counter.
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    SectionWriter s(w, doc, DxfVersion::AC1018);
    // The counter has to be read before writing, since writing the table advances it. It moves by
    // 3 for four stored entries, as the dropped one uses up no handle.
    const Handle first = s.handle_counter();
    ASSERT_TRUE(s.write_objects());
    EXPECT_EQ(s.handle_counter().value, first.value + 3);
    auto fresh = [&](std::uint64_t i) { return hex(Handle(first.value + i)); };
    EXPECT_EQ(record(read_pairs(out), "SORTENTSTABLE"), (Pairs{{5, "B0"},
                                                              {330, "B1"},
                                                              {100, "AcDbSortentsTable"},
                                                              {330, "1F"},
                                                              {331, "E1"},
                                                              {5, fresh(2)},
                                                              {331, "E2"},
                                                              {5, fresh(0)},
                                                              {331, "E3"},
                                                              {5, fresh(1)}}));

    // The groups as read, at the version read; the table's extended data
    // after them, as the drawing keeps it.
    t.preserved_pairs = PreservedPairs{{5, "B0"}, {330, "B1"}, {100, "AcDbSortentsTable"}};
    // The marker holds the version at which the groups were read. The copy depends on it matching
    // the version being written.
    t.marker = static_cast<std::uint8_t>(DxfVersion::AC1018);
    doc.objects.insert_or_assign(t.handle, t);
    ExtendedDataRecord x("ACAD");
    x.values.push_back(XDataValue::string("xd"));
    doc.object_xdata[t.handle].merge_modeled_record(x);
    Pairs copied = record(objects_of(doc, DxfVersion::AC1018), "SORTENTSTABLE");
    Pairs as_read(t.preserved_pairs->begin(), t.preserved_pairs->end());
    as_read.insert(as_read.end(), {{1001, "ACAD"}, {1000, "xd"}});
    EXPECT_EQ(copied, as_read);
    // At another version the stored list is set aside and the record is built from the entries
    // again. Extended data is kept apart from both forms, so it follows either of them.
    Pairs rebuilt = record(objects_of(doc, DxfVersion::AC1032), "SORTENTSTABLE");
    EXPECT_EQ(std::count_if(rebuilt.begin(), rebuilt.end(), [](const Pair& p) { return p.first == 331; }), 3);
    EXPECT_TRUE(has(rebuilt, {1001, "ACAD"}));
}

TEST(ObjectsSection, DictionaryGroups) {
    CadDocument doc = without_objects();
    Dictionary root = dictionary(0x20, 0);
    // Without a root in the header the dictionary 20 is chosen, though it has no entries and this
    // one has three: it has no owner, and this one does. That is why this dictionary is record 1.
    // Its own owner, ABC, is not in the drawing, so the root's handle 20 takes its place.
    Dictionary d = Dictionary::make(Handle(0x30), Handle(0xABC));  // owner not written
    // Both targets are empty dictionaries of the same make, so the entry's name is what decides
    // between the owning codes: 360 for the first, 350 for ACAD_GROUP. The lower case spelling
    // shows that case does not matter to that choice, and it is written as given.
    d.add_entry("acad_field", Handle(0x40));
    d.add_entry("ACAD_GROUP", Handle(0x41));
    d.add_entry("LINE", Handle(0x42));  // no such object
    doc.objects.insert_or_assign(root.handle, root);
    doc.objects.insert_or_assign(d.handle, d);
    for (std::uint64_t h : {0x40, 0x41}) doc.objects.insert_or_assign(Handle(h), dictionary(h, 0, 0x30));
    // The null handle is dropped from the reactors. The 330 in braces is the remaining reactor,
    // the one after them the owner.
    doc.object_reactors[d.handle] = {Handle{}, Handle(0x20)};
    Pairs r = record(objects_of(doc), "DICTIONARY", 1);
    EXPECT_EQ(r, (Pairs{{5, "30"},
                        {102, "{ACAD_REACTORS"},
                        {330, "20"},
                        {102, "}"},
                        {330, "20"},
                        {100, "AcDbDictionary"},
                        {280, "0"},
                        {281, "1"},
                        {3, "acad_field"},
                        {360, "40"},
                        {3, "ACAD_GROUP"},
                        {350, "41"}}));
}

TEST(ObjectsSection, SmallObjectsAndVersionGates) {
    CadDocument doc = without_objects();
    PlaceHolder p{Handle(0x50), Handle(0x51)};
    // The name of the variable does not show up in its record, which holds only the value; a
    // reader learns the name from the dictionary entry that points to it.
    DictionaryVariable v = DictionaryVariable::make("CANNOSCALE", "1:1");
    v.handle = Handle(0x52);
    XRecord x;
    x.handle = Handle(0x53);
    // One entry can give several groups: the point under 10 becomes 10, 20 and 30. The 16-bit
    // number is padded to six columns.
    x.entries = {{10, Vector3{1, 2, 3}}, {1, std::string("t")}, {70, std::int16_t{4}}};
    DictionaryWithDefault dw;
    dw.handle = Handle(0x51);
    // The entry Gone points to 99, which is not in the drawing, so it is left out. The default
    // entry is written after the list under its own marker, as a 340.
    dw.entries = {{"Normal", p.handle}, {"Gone", Handle(0x99)}};
    dw.default_entry = p.handle;
    for (const ObjectType& o : {ObjectType(p), ObjectType(v), ObjectType(x), ObjectType(dw)})
        doc.objects.insert_or_assign(o.handle(), o);
    Pairs pairs = objects_of(doc, DxfVersion::AC1015);
    // No reactor was set on the placeholder, yet its record names its owner 51 both as reactor and
    // as owner. The subclass marker is missing at AC1015 and present at AC1014, which the next
    // check covers.
    EXPECT_EQ(record(pairs, "ACDBPLACEHOLDER"), (Pairs{{5, "50"}, {102, "{ACAD_REACTORS"}, {330, "51"}, {102, "}"}, {330, "51"}}));
    EXPECT_TRUE(has(record(objects_of(doc, DxfVersion::AC1014), "ACDBPLACEHOLDER"), {100, "AcDbPlaceHolder"}));
    EXPECT_EQ(record(pairs, "DICTIONARYVAR"),
              (Pairs{{5, "52"}, {330, "0"}, {100, "DictionaryVariables"}, {280, "0"}, {1, "1:1"}}));
    EXPECT_EQ(record(pairs, "XRECORD"), (Pairs{{5, "53"},
                                              {330, "0"},
                                              {100, "AcDbXrecord"},
                                              {280, "1"},
                                              {10, "1.0"},
                                              {20, "2.0"},
                                              {30, "3.0"},
                                              {1, "t"},
                                              {70, "     4"}}));
    EXPECT_EQ(record(pairs, "ACDBDICTIONARYWDFLT"), (Pairs{{5, "51"},
                                                          {330, "0"},
                                                          {100, "AcDbDictionary"},
                                                          {281, "     1"},
                                                          {3, "Normal"},
                                                          {350, "50"},
                                                          {100, "AcDbDictionaryWithDefault"},
                                                          {340, "50"}}));
}

TEST(ObjectsSection, LayoutsAndPlotSettings) {
    CadDocument doc = without_objects();
    Layout model = Layout::make("Model");
    model.handle = Handle(0x60);
    // The standard scale flag is worth 16 in group 70. The layout named Model gets 1024 on top,
    // which makes 1040.
    model.paper.plot_flags.use_standard_scale = true;
    model.block_record_handle = Handle(0x1F);
    Layout lower = model;
    lower.handle = Handle(0x61);
    // The copy differs from Model by the case of its name and is therefore no model layout: its
    // group 70 stays at 16. The match on that name is exact, unlike that of dictionary entries.
    lower.name = "model";
    lower.xdictionary_handle = Handle(0xDEAD);  // not written
    // Of the two reactors only 60 is an object of the drawing; BEEF is left out, as is the
    // extension dictionary.
    lower.reactors = {Handle(0x60), Handle(0xBEEF)};
    Layout stored = model;
    stored.handle = Handle(0x62);
    // Kept groups take the place of the plot settings built from the fields, copied as text: 688
    // goes out without padding. The layout's own part follows after them and is still built from
    // the fields, so the name Model appears after the second marker.
    stored.preserved_pairs = PreservedPairs{{1, "setup"}, {70, "688"}};
    // With a last viewport the record ends in a 331; without one, as in the first layout, it ends
    // in the 330 of the block record.
    stored.last_active_viewport = Handle(0x60);
    PlotSettings ps = PlotSettings::make("Page");
    ps.handle = Handle(0x63);
    for (const ObjectType& o : {ObjectType(model), ObjectType(lower), ObjectType(stored), ObjectType(ps)})
        doc.objects.insert_or_assign(o.handle(), o);
    Pairs pairs = objects_of(doc);
    Pairs m = record(pairs, "LAYOUT", 0);
    EXPECT_TRUE(has(m, {70, "  1040"}));
    EXPECT_EQ(m.back(), (Pair{330, "1F"}));
    Pairs l = record(pairs, "LAYOUT", 1);
    EXPECT_TRUE(has(l, {70, "    16"}));
    EXPECT_FALSE(has(l, {102, "{ACAD_XDICTIONARY"}));
    EXPECT_EQ(Pairs(l.begin(), l.begin() + 5),
              (Pairs{{5, "61"}, {102, "{ACAD_REACTORS"}, {330, "60"}, {102, "}"}, {330, "0"}}));
    Pairs s = record(pairs, "LAYOUT", 2);
    // The first two groups, handle and owner, are skipped.
    EXPECT_EQ(Pairs(s.begin() + 2, s.begin() + 7),
              (Pairs{{100, "AcDbPlotSettings"}, {1, "setup"}, {70, "688"}, {100, "AcDbLayout"}, {1, "Model"}}));
    EXPECT_EQ(s.back(), (Pair{331, "60"}));
    Pairs p = record(pairs, "PLOTSETTINGS");
    // A page setup on its own ends with its plot settings; there is no layout part after them.
    EXPECT_EQ(p.back(), (Pair{78, "   300"}));
    EXPECT_TRUE(has(p, {74, "     4"}));
}

TEST(ObjectsSection, StyleObjects) {
    CadDocument doc = without_objects();
    MLineStyle ml = MLineStyle::standard();
    ml.handle = Handle(0x70);
    // A true colour on an element comes out as 256 under 62, without a 420, while the by-block
    // colour comes out as 0.
    ml.elements[0].color = Color::rgb(1, 2, 3);
    ml.elements[1].color = Color::by_block();
    MultiLeaderStyle own;
    own.handle = Handle(0x71);
    // The copy is taken before the line type is set, so this style has none and gets the handle of
    // BYBLOCK instead.
    MultiLeaderStyle fallback = own;
    fallback.handle = Handle(0x72);
    own.leader_line_type_handle = Handle(0x14);
    for (const ObjectType& o : {ObjectType(ml), ObjectType(own), ObjectType(fallback)})
        doc.objects.insert_or_assign(o.handle(), o);
    Pairs pairs = objects_of(doc);
    Pairs m = record(pairs, "MLINESTYLE");
    // Each of the two elements takes three groups, offset, colour and line type, and they close
    // the record.
    EXPECT_EQ(Pairs(m.end() - 6, m.end()),
              (Pairs{{49, "0.5"}, {62, "   256"}, {6, "BYLAYER"}, {49, "-0.5"}, {62, "     0"}, {6, "BYLAYER"}}));
    EXPECT_TRUE(has(m, {51, "90.0"}));
    EXPECT_TRUE(has(record(pairs, "MLEADERSTYLE", 0), {340, "14"}));
    // The handle is looked up in the drawing, as the writer has to name the line type this drawing
    // really holds.
    const Handle by_block = doc.line_types.get("BYBLOCK")->handle;
    EXPECT_TRUE(has(record(pairs, "MLEADERSTYLE", 1), {340, hex(by_block)}));

    struct Case {
        const char* name;
        std::int16_t flags;
        bool title;
        std::optional<PreservedPairs> stored;
        Pairs expected;  // 71, 280 and 281 in order of appearance
    } cases[] = {
        {"title flag", 0, true, std::nullopt, {{71, "     1"}, {280, "1"}, {281, "0"}}},
        {"header bit", 2, false, std::nullopt, {{71, "     2"}, {280, "0"}, {281, "1"}}},
        {"stored list", 2, false, PreservedPairs{{3, "d"}, {70, "0"}, {40, "0.06"}},
         {{71, "     2"}, {280, "0"}, {281, "1"}}},
    };
    for (const Case& c : cases) {
        CadDocument d = without_objects();
        TableStyle t = TableStyle::make("Standard");
        t.handle = Handle(0x80);
        t.flags = c.flags;
        t.title_suppressed = c.title;
        t.preserved_pairs = c.stored;
        d.objects.insert_or_assign(t.handle, t);
        Pairs r = record(objects_of(d), "TABLESTYLE");
        Pairs flags;
        // Collecting the three codes in the order they appear checks their sequence as well as
        // their values.
        for (const Pair& p : r)
            if (p.first == 71 || p.first == 280 || p.first == 281) flags.push_back(p);
        EXPECT_EQ(flags, c.expected) << c.name;
        // A stored list has none of the three groups, so they are put in after the description,
        // and the rest is copied without a handle or owner being added. A style built from its
        // fields has three cell kinds, and each names its text style under 7.
        if (c.stored)
            EXPECT_EQ(r, (Pairs{{3, "d"}, {71, "     2"}, {280, "0"}, {281, "1"}, {70, "0"}, {40, "0.06"}}));
        else
            EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const Pair& p) { return p.first == 7; }), 3) << c.name;
    }
}

TEST(ObjectsSection, VisualStyleLayouts) {
    VisualStyle vs;
    vs.handle = Handle(0x90);
    vs.description = "Shaded";
    vs.face_modifiers = 1;
    // There are more stored properties than the 28 core ones, each with operation 1. Place 6 is
    // then turned into a colour, so that one property gives two value groups.
    for (int i = 0; i < 30; ++i) vs.stored_properties.push_back({std::int32_t{i}, 1});
    vs.stored_properties[6] = {Color::rgb(255, 0, 0), 1};
    CadDocument doc = without_objects();
    doc.objects.insert_or_assign(vs.handle, vs);
    auto codes = [&](DxfVersion v) {
        std::vector<int> out;
        for (const Pair& p : record(objects_of(doc, v), "VISUALSTYLE")) out.push_back(p.first);
        return out;
    };
    auto count = [](const std::vector<int>& c, int code) { return std::count(c.begin(), c.end(), code); };
    // AC1024: the first 28 core properties, the last under 173, each followed by 176.
    std::vector<int> c24 = codes(DxfVersion::AC1024);
    EXPECT_EQ(count(c24, 176), 28);
    // The last two groups are the value of the last property and its operation, so the value sits
    // one before the end.
    EXPECT_EQ(c24[c24.size() - 2], 173);
    EXPECT_EQ(count(c24, 420), 1);  // the true colour follows its nearest index
    // AC1027: core and extended properties with their count.
    Pairs p27 = record(objects_of(doc, DxfVersion::AC1027), "VISUALSTYLE");
    EXPECT_TRUE(has(p27, {70, "    58"}));
    // The 58 are the 28 core and 30 extended properties. Each has its own 176, so the count in
    // group 70 and the number of operations must agree.
    EXPECT_EQ(std::count_if(p27.begin(), p27.end(), [](const Pair& p) { return p.first == 176; }), 58);
    // AC1021: the legacy layout, 24 properties without operations, 291 last.
    std::vector<int> c21 = codes(DxfVersion::AC1021);
    EXPECT_EQ(count(c21, 176), 0);
    // The five groups before the properties are skipped, and the first six property codes have to
    // come in this order.
    EXPECT_EQ(std::vector<int>(c21.begin() + 5, c21.begin() + 11), (std::vector<int>{71, 72, 73, 90, 74, 91}));
    EXPECT_EQ(c21.back(), 291);

    // A legacy list of 24 goes to its core places, numbers taking the
    // default's kind; the face and edge settings are set last.
    VisualStyle legacy;
    // The edge style is set apart from the list, to show below which of the two wins.
    legacy.edge_style = 9;
    for (int i = 0; i < 24; ++i) legacy.stored_properties.push_back({std::int16_t{static_cast<std::int16_t>(i)}, 2});
    // The negative real stands for a legacy opacity with its sign used as a flag; the core list
    // has to give it back as 0.5, with the operation 3 kept.
    legacy.stored_properties[0] = {-0.5, 3};
    auto core = legacy.core_properties();
    ASSERT_EQ(core.size(), 28u);
    EXPECT_EQ(core[4], (VisualStyleProperty{0.5, 3}));
    // The stored 16-bit 5 becomes a 32-bit 5, because the kind is part of the comparison. Its
    // place changes as well, from 5 to 11, while place 12 takes its value from 19.
    EXPECT_EQ(core[11], (VisualStyleProperty{std::int32_t{5}, 2}));
    EXPECT_EQ(core[12], (VisualStyleProperty{std::int32_t{19}, 2}));
    // Place 8 holds the edge style 9 with operation 1, and not a value from the list, whose
    // operations are 2 and 3.
    EXPECT_EQ(core[8], (VisualStyleProperty{std::int32_t{9}, 1}));
    // Asked for in legacy form, the list comes back as stored, including the sign and the 16-bit
    // kinds.
    EXPECT_EQ(legacy.legacy_properties(), legacy.stored_properties);
    EXPECT_EQ(VisualStyle{}.extended_properties().size(), 30u);
    // Derived legacy properties: the first real carries bit 0 of the face modifiers as its sign.
    EXPECT_EQ(VisualStyle{}.legacy_properties()[0], (VisualStyleProperty{-0.6, 1}));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
