// Serial numbers, named parameters and phase names from synthesised
// partition streams of the 2024 layout.

#include <gtest/gtest.h>

#include "rvt/research/partition_phases.hpp"
#include "rvt/research/partition_schema_mvp/parameter_fields.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace pm = rvt::research::partition_schema_mvp::parameters;
namespace ph = rvt::research::partition_phases;
using rvt::DecodedElement;
using rvt::InstanceField;

// A parameter definition object: its group text, a short text, its name.
Bytes definition(std::uint32_t id, std::string_view name) {
    // The offsets are set by hand: the six bytes from 83 to 89 hold the short text, and the name
    // starts right behind it. A longer group text or short text would need the later offsets
    // moved, and a much longer name would need more than the 200 bytes of the object.
    Stream d;
    d.counted_text(8, "autodesk.parameter.group:identity").counted_text(83, "x").counted_text(89, name);
    d.resize(200);
    return data_object(id, d.bytes());
}

// Starts without any fields, so whatever a test finds in them later was attached by the call under
// test. The id is optional in the element and can be reset afterwards.
DecodedElement element(std::string cls, std::uint32_t id) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    return e;
}

// Flattens the fields to "name=value" strings in their stored order, so comparing with a list
// checks the order of attachment too. A float goes through std::to_string and shows six decimals:
// 0.5 becomes "0.500000". A field of a kind other than these four is left out without a trace.
std::vector<std::string> shown(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields) {
        if (v.kind == InstanceField::Kind::Text) out.push_back(n + "=" + v.text);
        else if (v.kind == InstanceField::Kind::Float) out.push_back(n + "=" + std::to_string(v.number));
        else if (v.kind == InstanceField::Kind::Bool) out.push_back(n + (v.flag ? "=T" : "=F"));
        else if (v.kind == InstanceField::Kind::Integer) out.push_back(n + "=" + std::to_string(v.value));
    }
    return out;
}

TEST(ParameterFields, SerialNumbersAndNamedParameters) {
    // Text entries: the definition id, then the counted text; numbers: the
    // value, then the id; integers: the id, then the value.
    Stream wall;
    wall.put<std::uint32_t>(0, 0xABCD);
    // The eight-byte id at 40 ends at 48, exactly where its text begins. The other text entries
    // keep the same distance of eight.
    wall.put<std::int64_t>(40, 1200).counted_text(48, "SN-9");
    // The qualified rating 1203 and the bare rating 1202 hold different texts, F60 and F30, so the
    // result shows which of them was written.
    wall.put<std::int64_t>(80, 1203).counted_text(88, "F60");
    wall.put<std::int64_t>(120, 1202).counted_text(128, "F30");
    // Here the order is turned round: the double fills 160 to 167 and its id follows at 168.
    wall.put<double>(160, 0.5).put<std::int64_t>(168, 1204);
    // 1206 names a property that the table below gives as a boolean. The stored 2 is neither 0 nor
    // 1, so the wall gets no HasDrive field; the door stores 1 and gets "=T".
    wall.put<std::int64_t>(200, 1206).put<std::uint32_t>(208, 2);  // no boolean
    wall.put<std::int64_t>(240, 1207).put<std::uint32_t>(248, 5);
    wall.resize(300);
    Stream door;
    door.put<std::uint32_t>(0, 0xABCD);
    door.put<std::int64_t>(40, 1202).counted_text(48, "EI30");
    // 1201 is named "serial number" in lower case. The doors end up without m_serial_number, so
    // the match on the name respects case.
    door.put<std::int64_t>(80, 1201).counted_text(88, "lower");
    door.put<std::int64_t>(120, 1206).put<std::uint32_t>(128, 1);
    door.resize(200);
    Bytes definitions;
    // The same property appears bare (1202) and with its set in front (1203). 1205 names a set
    // that the table does not know.
    const std::pair<std::uint32_t, std::string_view> names[] = {
        {1200, "Serial Number"}, {1201, "serial number"}, {1202, "FireRating"}, {1203, "Pset_WallCommon.FireRating"},
        {1204, "Pset_WallCommon.ThermalTransmittance"}, {1205, "Pset_NoSet.FireRating"}, {1206, "Pset_DoorCommon.HasDrive"},
        {1207, "Pset_WallCommon.Count"}};
    for (const auto& [id, name] : names) definitions = cat({definitions, definition(id, name)});
    // The definitions lie behind the two elements that refer to them, so ids must resolve whatever
    // the order of objects in the stream.
    auto file = file_of({{"Partitions/3", cat({data_object(500, wall.bytes()), data_object(501, door.bytes()), definitions})}});

    // The first callable answers with a code for the kind of value, or nothing for an unknown
    // pair; the second lists the sets. In this test 2 goes with text, 8 with a double, 0 with a
    // boolean and 4 with an integer.
    const pm::StandardTable table{
        [](std::string_view set, std::string_view property) -> std::optional<std::uint8_t> {
            if (property == "FireRating" && (set == "Pset_WallCommon" || set == "Pset_DoorCommon")) return 2;
            if (set == "Pset_WallCommon" && property == "ThermalTransmittance") return 8;
            if (set == "Pset_DoorCommon" && property == "HasDrive") return 0;
            if (set == "Pset_WallCommon" && property == "Count") return 4;
            return std::nullopt;
        },
        [] { return std::vector<std::string>{"Pset_DoorCommon", "Pset_WallCommon"}; }};

    for (const std::uint32_t release : {2023u, 2024u}) {
        std::vector<DecodedElement> walls{element("Wall", 500)};
        // Two door elements share id 501, and both must receive the fields of that one object.
        std::vector<DecodedElement> doors{element("Door", 501), element("Door", 501)};
        std::vector<std::vector<DecodedElement>*> groups{&walls, &doors};
        // Serial numbers are attached first, which is why m_serial_number leads the expected list
        // of the wall.
        pm::attach_serial_numbers(file, release, groups);
        pm::attach_named_parameters(file, release, groups, table);
        if (release == 2023) {
            EXPECT_TRUE(walls[0].fields.empty());
            EXPECT_TRUE(doors[0].fields.empty());
            continue;
        }
        // The qualified definition comes before the bare one of the same
        // label, so its value is the one written.
        EXPECT_EQ(shown(walls[0]), (std::vector<std::string>{
                                       "m_serial_number=SN-9", "m_named_parameter:Pset_WallCommon.Count=5",
                                       "m_named_parameter:Pset_WallCommon.FireRating=F60",
                                       "m_named_parameter:Pset_WallCommon.ThermalTransmittance=0.500000",
                                       "m_named_parameter:Pset_DoorCommon.FireRating=F30"}));
        // HasDrive comes first although its entry lies at 120 and the bare rating at 40: qualified
        // names are written before bare ones. The bare FireRating then fills both sets that have
        // such a property, so one EI30 gives two fields.
        for (const auto& d : doors)
            EXPECT_EQ(shown(d), (std::vector<std::string>{"m_named_parameter:Pset_DoorCommon.HasDrive=T",
                                                          "m_named_parameter:Pset_DoorCommon.FireRating=EI30",
                                                          "m_named_parameter:Pset_WallCommon.FireRating=EI30"}));
    }
}

// One phase record: class tag, element id and the 56-byte run, then the
// counted name.
Bytes phase_record(std::uint16_t tag, std::uint32_t id, std::u16string name, std::uint32_t units = 0, bool type_bytes = false,
                   std::size_t run = 56) {
    partition_fixture::Builder b;
    b.fill(8, 0x11);
    // The position a is where the id ends and the run begins; the fields before it are placed by
    // their distance back from it. With eight filler bytes a is 54, so the tag sits at 8.
    const std::size_t a = b.size() + 46;
    b.put_at<std::uint16_t>(a - 46, tag);
    if (type_bytes) {
        const std::uint8_t t[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00};
        // These ten bytes cover a - 18 to a - 9. The last four overlap the number written next at
        // a - 12, which holds the same bytes 01 00 00 00, so nothing is lost.
        for (std::size_t k = 0; k < 10; ++k) b.put_at<std::uint8_t>(a - 18 + k, t[k]);
    }
    b.put_at<std::uint32_t>(a - 12, 1).put_at<std::uint64_t>(a - 8, id);
    // The run has to begin directly behind the id, so the buffer must end at a before anything is
    // appended.
    b.b.resize(a);
    b.fill(run, 0xFF).fill(3, 0);
    // A nonzero units replaces the real length, which lets a case claim more text than the record
    // holds. Zero means the length of the name, so an empty name still writes a count of 0.
    b.put<std::uint32_t>(units ? units : static_cast<std::uint32_t>(name.size()));
    // Units are written one by one without any check, so a lone surrogate reaches the reader
    // unchanged.
    for (const char16_t c : name) b.put<std::uint16_t>(c);
    b.fill(4, 0x22);
    return b.b;
}

TEST(PhaseNames, RecordsAndTheirNames) {
    constexpr std::uint16_t kTag = 0x0123;
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::pair<std::uint32_t, std::string>> found;
    };
    // Each case gives one record and the id and name pairs expected from it; an empty list means
    // the record is turned down. The tag 0 cases carry the type bytes instead of the class tag.
    const Case cases[] = {
        {"by class tag", phase_record(kTag, 7, u"New Construction"), {{7, "New Construction"}}},
        {"spaces kept", phase_record(kTag, 7, u" Existing "), {{7, " Existing "}}},
        {"other tag", phase_record(0x0124, 7, u"A"), {}},
        {"type record of a phase", phase_record(0, 9, u"Demolished", 0, true), {{9, "Demolished"}}},
        {"type bytes without the id", phase_record(0, 8, u"X", 0, true), {}},
        {"blank", phase_record(kTag, 7, u"   "), {}},
        {"tab", phase_record(kTag, 7, u"a\tb"), {}},
        {"C1 control", phase_record(kTag, 7, u"a\u0085b"), {}},
        {"replacement character", phase_record(kTag, 7, u"a\uFFFDb"), {}},
        {"unpaired surrogate", phase_record(kTag, 7, u"a\xD800"), {}},
        {"no units", phase_record(kTag, 7, u"", 0), {}},
        {"past the stream", phase_record(kTag, 7, u"ab", 40), {}},
        {"257 units", phase_record(kTag, 7, std::u16string(257, u'a')), {}},
        {"256 units", phase_record(kTag, 7, std::u16string(256, u'a')), {{7, std::string(256, 'a')}}},
        {"longer run", phase_record(kTag, 7, u"A", 0, false, 57), {}},
    };
    // The last argument holds the ids accepted for records known by their type bytes: 9 is in it
    // and is found, 8 is not. Names keep their outer spaces, but one made only of spaces is
    // refused. The limit of 256 units is inclusive, and a run of 57 bytes instead of 56 does not
    // match.
    for (const auto& c : cases) EXPECT_EQ(ph::phase_records_in(c.bytes, kTag, {9}), c.found) << c.what;

    // Over the file: records that name one phase differently drop it; only
    // the 2024 layout holds these records.
    for (const int year : {2024, 2025}) {
        partition_fixture::FileSpec spec;
        spec.year = year;
        // The tag is tied to its class name through the schema of the file, since phase_names is
        // given no tag of its own.
        spec.schema = {{kTag, "ProjectPhase"}};
        spec.partitions = {{"Partitions/1", cat({phase_record(kTag, 7, u"A"), phase_record(kTag, 8, u"B")})},
                           {"Partitions/2", cat({phase_record(kTag, 7, u"A"), phase_record(kTag, 8, u"C")})}};
        auto file = partition_fixture::open_file(spec);
        const auto names = ph::phase_names(file);
        // Phase 7 is called "A" in both partitions and stays. Phase 8 is "B" in one and "C" in the
        // other, so it is missing from the map.
        if (year == 2024) EXPECT_EQ(names, (std::map<std::uint32_t, std::string>{{7, "A"}}));
        else EXPECT_TRUE(names.empty());
    }
}

}  // namespace

TEST(ParameterFields, TheNamedParameterStepReadsTheProvidedTable) {
    Stream wall;
    wall.put<std::uint32_t>(0, 0xABCD);
    wall.put<std::int64_t>(40, 1300).counted_text(48, "REI 90");
    wall.resize(100);
    auto file = file_of({{"Partitions/3", cat({data_object(500, wall.bytes()), definition(1300, "Pset_WallCommon.FireRating")})}});
    rvt::research::partition_schema_mvp::WallReads reads;
    rvt::research::partition_schema_mvp::StepContext context{file, 2024, reads};
    const auto& steps = rvt::research::partition_schema_mvp::standard_steps();
    // Each call builds a new wall, so fields written under an earlier table cannot show up in a
    // later result. The inner call is fully qualified because the lambda itself is named run.
    const auto run = [&] {
        std::vector<DecodedElement> walls{element("Wall", 500)};
        rvt::research::partition_schema_mvp::run(steps.attach_named_parameters, context, {&walls});
        return shown(walls[0]);
    };

    // Without a table nothing is named; the step and the driver's services
    // read whatever table was provided last.
    const auto before = pm::standard_table();
    // A table made from {} has two empty callables. The step and both services must cope with that
    // and give empty results.
    pm::provide_standard_table({});
    EXPECT_TRUE(run().empty());
    EXPECT_FALSE(steps.standard_property("Pset_WallCommon", "FireRating"));
    EXPECT_TRUE(steps.standard_sets().empty());
    pm::provide_standard_table({[](std::string_view set, std::string_view property) -> std::optional<std::uint8_t> {
                                    if (set == "Pset_WallCommon" && property == "FireRating") return 2;
                                    return std::nullopt;
                                },
                                [] { return std::vector<std::string>{"Pset_WallCommon"}; }});
    EXPECT_EQ(run(), std::vector<std::string>{"m_named_parameter:Pset_WallCommon.FireRating=REI 90"});
    EXPECT_EQ(steps.standard_property("Pset_WallCommon", "FireRating"), std::optional<std::uint8_t>(2));
    EXPECT_EQ(steps.standard_sets(), std::vector<std::string>{"Pset_WallCommon"});
    // The table is shared by the whole process, so the earlier one is put back for the tests that
    // follow. The checks above are EXPECTs, which carry on after a failure, so a failed check does
    // not skip this line.
    pm::provide_standard_table(before ? *before : pm::StandardTable{});
}

TEST(ParameterFields, NamedPropertiesFollowTheTableHandedDown) {
    const auto before = pm::standard_table();
    const auto table_of = [](std::string set, std::string property) {
        // The strings are captured by value because the table outlives this call and its
        // parameters.
        return pm::StandardTable{[set, property](std::string_view s, std::string_view p) -> std::optional<std::uint8_t> {
                                     if (s == set && p == property) return 2;
                                     return std::nullopt;
                                 },
                                 [set] { return std::vector<std::string>{set}; }};
    };
    // Each name is asked twice: the second answer is the same as the first.
    const auto ask = [](const std::vector<std::pair<std::string_view, bool>>& cases) {
        for (int round = 0; round < 2; ++round)
            for (const auto& [name, named] : cases) EXPECT_EQ(pm::names_a_property(name), named) << name;
    };
    pm::provide_standard_table(table_of("Pset_WallCommon", "FireRating"));
    // IsExternal is accepted although the table does not list it, while Width, equally unlisted,
    // is not.
    ask({{"FireRating", true}, {"Pset_WallCommon.FireRating", true}, {"Width", false}, {"IsExternal", true}});
    // A table handed down later answers for itself.
    pm::provide_standard_table(table_of("Pset_DoorCommon", "Width"));
    // FireRating turns from true to false and Width from false to true, so an answer given under
    // the previous table must not linger.
    ask({{"FireRating", false}, {"Pset_WallCommon.FireRating", false}, {"Width", true}, {"Pset_DoorCommon.Width", true}});
    pm::provide_standard_table({});
    // Even with an empty table the qualified IsExternal still counts as a property; Width depended
    // on the table and is refused again.
    ask({{"Width", false}, {"Pset_DoorCommon.IsExternal", true}});
    pm::provide_standard_table(before ? *before : pm::StandardTable{});
}

namespace {

// The name is optional so that a parameter without one can be built as well.
rvt::research::native_element_parameters::ElementParameter saved(std::optional<std::string> name, rvt::research::graph_value::Fv value) {
    rvt::research::native_element_parameters::ElementParameter p;
    p.name = std::move(name);
    p.value = std::move(value);
    return p;
}

}  // namespace

TEST(ParameterFields, SavedFireRatingsOfDoorsAndWindows) {
    using rvt::research::graph_value::Fv;
    namespace ep = rvt::research::native_element_parameters;
    std::vector<DecodedElement> doors{element("Door", 1), element("Door", 2), element("Door", 3), element("Door", 4)};
    // Door 2 already has a rating. It must be neither asked for nor overwritten, although the
    // reader below offers "EI 90" for it.
    doors[1].fields.emplace_back("m_type_parameter:Fire Rating", InstanceField::text_value("EI 30"));
    // Without an id, door 4 cannot be looked up and stays as it is.
    doors[3].id.reset();
    std::vector<DecodedElement> windows{element("Window", 5), element("Window", 6)};
    std::vector<std::set<std::uint64_t>> asked;
    // The reader notes each set of ids it is asked for and returns the same data whatever the set,
    // so extra entries such as the one for door 2 test that the caller ignores them.
    const auto read = [&](const std::set<std::uint64_t>& ids) -> std::expected<ep::ElementParameters, rvt::error::Error> {
        asked.push_back(ids);
        ep::ElementParameters out;
        out.by_element[1] = {saved("Fire Rating", Fv::f64(60))};  // a number is not a rating
        out.by_element[2] = {saved("Fire Rating", Fv::str("EI 90"))};
        // The first usable value wins: the nameless entry and the empty text are passed over, "EI
        // 60" is taken and "EI 120" is not reached.
        out.by_element[3] = {saved(std::nullopt, Fv::str("x")), saved("Fire Rating", Fv::str("")),
                             saved("Fire Rating", Fv::str("EI 60")), saved("Fire Rating", Fv::str("EI 120"))};
        // "Fire rating" differs in one letter's case and does not match, so the window gets "EI
        // 45". Window 6 has no entry at all and gets no field.
        out.by_element[5] = {saved("Fire rating", Fv::str("EI 15")), saved("Fire Rating", Fv::str("EI 45"))};
        return out;
    };
    std::array<std::vector<DecodedElement>*, 2> groups{&doors, &windows};

    // For 2023 the reader must not even be called, so asked stays empty.
    pm::attach_saved_fire_ratings(2023, groups, read);
    EXPECT_TRUE(asked.empty());

    pm::attach_saved_fire_ratings(2024, groups, read);
    // Doors and windows are gathered into a single read. This is an ASSERT because the next line
    // indexes asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::set<std::uint64_t>{1, 3, 5, 6}));
    using S = std::vector<std::string>;
    EXPECT_TRUE(shown(doors[0]).empty());
    EXPECT_EQ(shown(doors[1]), (S{"m_type_parameter:Fire Rating=EI 30"}));
    EXPECT_EQ(shown(doors[2]), (S{"m_type_parameter:Fire Rating=EI 60"}));
    EXPECT_TRUE(shown(doors[3]).empty());
    EXPECT_EQ(shown(windows[0]), (S{"m_type_parameter:Fire Rating=EI 45"}));
    EXPECT_TRUE(shown(windows[1]).empty());

    // A failing read changes nothing.
    pm::attach_saved_fire_ratings(2027, groups, [](const std::set<std::uint64_t>&) -> std::expected<ep::ElementParameters, rvt::error::Error> {
        // The failure travels as a value in std::expected, not as an exception.
        return std::unexpected(rvt::error::Error::invalid_input("no definitions"));
    });
    EXPECT_EQ(doors[0].fields.size(), 0u);
}
