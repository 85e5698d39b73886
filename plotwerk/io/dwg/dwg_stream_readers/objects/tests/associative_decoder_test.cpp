// The associative network's decoders over bodies written with the bit
// writer: name dispatch, evaluated values, actions, dependencies and
// sub-entity ids, action parameters and edge curves, action bodies and
// arrays.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/associative_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

using namespace testing;
using Body = StreamBody;
using K = model::AssociativeKind;
// Written behind a record and read back after decoding. It comes out intact if the decoder
// consumed exactly the record's bits; one bit too many or too few shifts it.
constexpr std::int32_t kSentinel = 0x5A5A;


// Unpacks the alternative of a kind, using the enumerator's value as the variant index, so the
// enumerators and the alternatives must stay in the same order. A different kind makes std::get
// throw. The result refers into d and must not outlive it.
template <K Kind>
const auto& as(const model::AssociativeData& d) {
    return std::get<static_cast<std::size_t>(Kind)>(d);
}

// For tests that need just the decoded value: the reader ends with this call, so a test that
// checks the position or the error has to create its own.
std::optional<model::AssociativeData> decode(Body& b, std::string_view name, DxfVersion dxf = DxfVersion::AC1018) {
    auto r = b.reader();
    return read_associative_data(r, name, family_of(dxf), dxf);
}

// An action up to the end of its reference list, which is where a version 1 record stops. For a
// version above 1 the caller has to append the two trailing lists, or the decoder reads whatever
// comes next as their counts.
void write_action(DwgBitWriter& w, std::int16_t version) {
    w.write_bit_short(version);
    w.write_bit_long(11);
    w.write_handle(4, 0x21);  // owner
    w.write_handle(3, 0x22);  // owned body
    w.write_bit_long(12), w.write_bit_long(13);
    // A reference count of 1, then the reference itself: its owned bit and its handle.
    w.write_bit_long(1), w.write_bit(true), w.write_handle(4, 0x23);
}

// Class names and record names are both accepted, in any letter case, and
// is_associative_object_name must agree with what the decoder dispatches. A name that is not known
// yields an empty optional and leaves the reader where it was.
TEST(AssociativeNames, CanonicalFormsAndDispatch) {
    struct Case {
        const char* name;
        int kind;  // -1: none
    };
    const Case cases[] = {
        {"AcDbAssocNetwork", static_cast<int>(K::Network)},
        {"ACDBASSOCNETWORK", static_cast<int>(K::Network)},
        {"acdbassocnetwork", static_cast<int>(K::Network)},
        {"AcDbAssocActionParam", static_cast<int>(K::ActionParam)},
        {"AcDbAssocAlignedimActionBody", static_cast<int>(K::AnnotationActionBody)},
        {"acdbcentermarkactionbody", static_cast<int>(K::SmartCenterActionBody)},
        {"ASSOCCENTERMARKACTIONBODY", -1},
        {"AcDbPersSubentManager", static_cast<int>(K::PersSubentManager)},
        {"AcDbAssocPersSubentManager", static_cast<int>(K::AssocPersSubentManager)},
        {"AcDbAssocSingleDependencyActionParam", -1},
        {"AcDbDimAssoc", static_cast<int>(K::DimensionAssociation)},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b(DxfVersion::AC1018);
        // Eight zeros of 2 bits each, so that an unwanted read in the rejected cases would show up
        // as a change in the bits left.
        for (int i = 0; i < 8; ++i) b.w.write_bit_long(0);
        auto r = b.reader();
        const std::int64_t before = r.main_remaining_bits();
        const auto got = read_associative_data(r, c.name, DwgVersion::AC18, DxfVersion::AC1018);
        EXPECT_EQ(model::is_associative_object_name(c.name), c.kind >= 0);
        ASSERT_EQ(got.has_value(), c.kind >= 0);
        if (got) {
            EXPECT_EQ(static_cast<int>(got->index()), c.kind);
        } else {
            EXPECT_EQ(r.main_remaining_bits(), before) << "nothing read";
        }
    }
    {
        Body b(DxfVersion::AC1018);
        // This spelling with a single D and ASSOCALIGNEDDIMACTIONBODY, used in AnnotationKinds,
        // both lead to kind 2. The temporary optional lives until the end of the full expression,
        // which is long enough to read the kind.
        EXPECT_EQ(as<K::AnnotationActionBody>(*decode(b, "ASSOCALIGNEDIMACTIONBODY")).kind, 2);
    }
    EXPECT_EQ(model::associative_canonical_name("AcDbAssocNetwork"), "ASSOCNETWORK");
    // The canonical name is not simply the class name in capitals without its prefix: this one is
    // shortened, and the center line body below keeps its ACDB.
    EXPECT_EQ(model::associative_canonical_name("AcDbPersSubentManager"), "PERSUBENTMGR");
    EXPECT_EQ(model::associative_canonical_name("AcDbCenterLineActionBody"), "ACDBCENTERLINEACTIONBODY");

    // Every name of the table dispatches, and its class name leads back to it.
    ASSERT_EQ(model::associative_classes().size(), 57u);
    for (const auto& [name, cls] : model::associative_classes()) {
        SCOPED_TRACE(std::string(name));
        // The body is empty on purpose. The name alone decides whether a value is returned, so
        // has_value says nothing about whether the record could be read; that is for the reader's
        // error to tell.
        Body b(DxfVersion::AC1018);
        auto r = b.reader();
        EXPECT_TRUE(read_associative_data(r, name, DwgVersion::AC18, DxfVersion::AC1018).has_value());
        EXPECT_EQ(model::associative_cpp_class_name(name), cls);
        EXPECT_TRUE(model::is_associative_object_name(cls));
    }
    // The lookup ignores letter case but wants the full name: without the final Id, as in the next
    // line, there is no code.
    EXPECT_EQ(model::AssocPersistentSubentId::code_for_class_name("acdbassocedgepersSUBENTID"), 3u);
    EXPECT_EQ(model::AssocPersistentSubentId::code_for_class_name("AcDbAssocEdgePersSubent"), std::nullopt);
}

// The value is led by its group code in the encoding of a bit short, and the code chooses what
// follows. The rows show the variant index for each form: 0 no value, 1 a double, 2 a 32-bit and 3
// a 16-bit integer, 4 a byte, 5 a text, 6 a handle.
TEST(AssociativeValues, GroupCodeChoosesKind) {
    struct Case {
        // The two leading bits of the bit short: 0 for a raw short, 1 for one unsigned byte, 2 for
        // the value 0 and 3 for the value 256, the last two without further bits.
        std::uint8_t prefix;
        std::int16_t code;
        std::size_t kind;  // index in AssocEvalValue
        void (*write)(DwgBitWriter&);
        std::int16_t stored;
    };
    auto none = [](DwgBitWriter&) {};
    const Case cases[] = {
        {2, 0, 0, none, 0},
        {1, 5, 6, [](DwgBitWriter& w) { w.write_handle(5, 0x77); }, 5},
        {0, -3, 6, [](DwgBitWriter& w) { w.write_handle(5, 0x77); }, -3},
        {1, 1, 5, [](DwgBitWriter& w) { w.write_variable_text("t"); }, 1},
        {1, 40, 1, [](DwgBitWriter& w) { w.write_bit_double(2.5); }, 40},
        {1, 70, 3, [](DwgBitWriter& w) { w.write_bit_short(-4); }, 70},
        {1, 90, 2, [](DwgBitWriter& w) { w.write_bit_long(-9); }, 90},
        {0, 280, 4, [](DwgBitWriter& w) { w.write_byte(200); }, 280},
        {0, 290, 0, none, 290},
        {1, 10, 0, none, 10},
        {0, 1071, 2, [](DwgBitWriter& w) { w.write_bit_long(7); }, 1071},
        {0, 340, 6, [](DwgBitWriter& w) { w.write_handle(5, 0x77); }, 340},
        {3, 256, 0, none, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Body b(DxfVersion::AC1018);
        b.w.write_2bits(c.prefix);
        // Codes such as -3, 280 or 1071 do not fit the unsigned byte form and need the raw short.
        if (c.prefix == 0) b.w.write_raw_short(c.code);
        if (c.prefix == 1) b.w.write_byte(static_cast<std::uint8_t>(c.code));
        c.write(b.w);
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const model::AssocCodedValue v = read_eval_variant(r);
        // A code without a value form, such as 10, 256 or 290, gives index 0; the code itself is
        // still kept and nothing more is read.
        EXPECT_EQ(v.value.index(), c.kind);
        EXPECT_EQ(v.code, c.stored);
        EXPECT_EQ(r.main().read_bit_long(), kSentinel) << "exactly the value's bits";
        if (c.kind == 6) {
            EXPECT_EQ(std::get<Handle>(v.value), Handle(0x77));
        }
    }
}

TEST(AssociativeActions, VersionDecidesTrailingLists) {
    // The version is compared as a signed number: -32768 counts as below 2 and has no trailing
    // lists. Read as unsigned it would be 32768, and the decoder would look for lists that are not
    // there.
    for (std::int16_t version : {std::int16_t(1), std::int16_t(2), std::int16_t(-32768)}) {
        SCOPED_TRACE(version);
        Body b(DxfVersion::AC1018);
        write_action(b.w, version);
        if (version > 1) {
            // The first trailing list: a short, a count of 1 and one owned handle. The second has
            // the same start, followed by a value parameter.
            b.w.write_bit_short(0), b.w.write_bit_long(1), b.w.write_handle(3, 0x24);
            b.w.write_bit_short(0), b.w.write_bit_long(1);
            // One value parameter with no variables: BL, T, BL, BL, then its H.
            b.w.write_bit_long(3), b.w.write_variable_text("P"), b.w.write_bit_long(4), b.w.write_bit_long(0);
            b.w.write_handle(4, 0x25);
        }
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const model::AssocAction a = read_action(r);
        EXPECT_EQ(a.owner_ref, Handle(0x21));
        EXPECT_EQ(a.owned_body, Handle(0x22));
        ASSERT_EQ(a.references.size(), 1u);
        EXPECT_TRUE(a.references[0].owned);
        // For the versions without trailing lists both vectors stay empty.
        EXPECT_EQ(a.owned_handles.size(), version > 1 ? 1u : 0u);
        ASSERT_EQ(a.value_params.size(), version > 1 ? 1u : 0u);
        if (version > 1) {
            EXPECT_EQ(a.value_params[0].name, "P");
            EXPECT_EQ(a.value_params[0].handle, Handle(0x25));
        }
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
        EXPECT_EQ(error_of(r), "");
    }
}

// The parameter body depends on the version and on its own counts, and a variable's pairs depend
// on whether the record goes on after the second flag.
TEST(AssociativeActions, ParameterBodyAndVariable) {
    {
        // From AC1027 the parameter body is not stored.
        Body b(DxfVersion::AC1027);
        // The marker is all the body holds, so reading a single field of a parameter body would
        // already spoil it.
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        EXPECT_EQ(read_parameter_body(r, DxfVersion::AC1027), model::AssocParamBasedActionBody{});
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
    }
    {
        // With value parameters it has no value_d and no handle.
        Body b(DxfVersion::AC1024);
        // Four numbers, and then the count of value parameters. As that count is 2, the value_d
        // and the handle that close a body without value parameters are left out.
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_bit_long(0), b.w.write_bit_long(3);
        b.w.write_bit_long(2);
        for (int i = 0; i < 2; ++i) {
            // A value parameter is a number, its name, another number, the count of its variables
            // (0 here) and then its handle. The handles are 0x30 + i, so the second parameter must
            // come back with 0x31.
            b.w.write_bit_long(i), b.w.write_variable_text("V"), b.w.write_bit_long(0), b.w.write_bit_long(0);
            b.w.write_handle(4, 0x30 + i);
        }
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const auto body = read_parameter_body(r, DxfVersion::AC1024);
        ASSERT_EQ(body.value_params.size(), 2u);
        EXPECT_EQ(body.value_params[1].handle, Handle(0x31));
        EXPECT_EQ(body.value_d, 0);
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
    }
    {
        // A variable whose record ends after its second flag has no pairs.
        Body b(DxfVersion::AC1018);
        write_action(b.w, 1);
        b.w.write_bit_long(5);
        for (const char* t : {"a", "b", "c", "d"}) b.w.write_variable_text(t);
        // Prefix 1 and the byte 1 form group code 1, which stands for a text value.
        b.w.write_2bits(1), b.w.write_byte(1), b.w.write_variable_text("value");
        b.w.write_bit(true), b.w.write_variable_text("e"), b.w.write_bit(true);
        // The decoder asks how much of the record is left, so the reader has to end where the
        // written bits end; bits beyond the flag could pass for pairs.
        auto r = exact_reader(b);
        const auto d = read_associative_data(r, "ACDBASSOCVARIABLE", DwgVersion::AC18, DxfVersion::AC1018);
        const auto& v = as<K::Variable>(*d);
        EXPECT_EQ(v.text_d, "d");
        EXPECT_EQ(std::get<std::string>(v.value.value), "value");
        EXPECT_EQ(v.text_e, "e");
        EXPECT_TRUE(v.flag_b);
        EXPECT_TRUE(v.pairs.empty());
        EXPECT_EQ(error_of(r), "");
    }
}

// Numbers to `m`, texts to `t`, handles to `h`.
void write_dependency(DwgBitWriter& m, DwgBitWriter& t, DwgBitWriter& h, bool named) {
    // Taking three writers lets one function fill a record with separate number, text and handle
    // streams as well as a single stream. In the single stream the order of the calls is the order
    // of the fields, so these statements must not be regrouped by type.
    m.write_bit_short(2), m.write_bit_long(1);
    for (bool f : {true, false, true, false}) m.write_bit(f);
    m.write_bit_long(2), h.write_handle(4, 0x40);
    m.write_bit(named);
    // The text is present only when the bit before it is set.
    if (named) t.write_variable_text("dep");
    h.write_handle(4, 0x41), h.write_handle(4, 0x42), h.write_handle(3, 0x43), m.write_bit_long(3);
}
// Passes the same writer three times, so numbers, texts and handles are interleaved in one stream.
void write_dependency(DwgBitWriter& w, bool named) { write_dependency(w, w, w, named); }

TEST(AssociativeDependencies, DependencyNameIsOptional) {
    for (bool named : {false, true}) {
        Body b(DxfVersion::AC1018);
        write_dependency(b.w, named);
        auto r = b.reader();
        const model::AssocDependency d = read_dependency(r);
        // A missing name is an empty optional, not an empty string.
        EXPECT_EQ(d.name, named ? std::optional<std::string>("dep") : std::nullopt);
        EXPECT_EQ(d.handle_b, Handle(0x41));
        EXPECT_EQ(d.handle_d, Handle(0x43));
        EXPECT_EQ(d.value_c, 3);
    }
}

// The sub-entity id closes the record in one of two forms: coded, with a flag, a class code and
// the values of that class, or named, with the class name as text. The version, the bits left and
// any unread text decide which. A short or unknown id is kept as far as it goes, without an error.
TEST(AssociativeDependencies, SubentIdForms) {
    struct Case {
        const char* what;
        DxfVersion version;
        // Writes the sub-entity id alone; the dependency before it is the same in all cases.
        void (*tail)(DwgBitWriter&);
        std::uint32_t code;
        const char* class_name;
        std::size_t values;
    };
    const Case cases[] = {
        {"coded, three values", DxfVersion::AC1027,
         [](DwgBitWriter& w) {
             w.write_bit(true), w.write_bit_long(3);
             // Code 3 has three values and no count in front of them: the class determines how
             // many are read, and a record cut short yields those that fit.
             for (int v : {7, 8, 9}) w.write_bit_long(v);
             w.write_bit(true);
         },
         3, "AcDbAssocEdgePersSubentId", 3},
        {"coded, class without values", DxfVersion::AC1027,
         [](DwgBitWriter& w) { w.write_bit(false), w.write_bit_long(1), w.write_bit_long(1000), w.write_bit(true); },
         1, "AcDbAssocSingleEdgePersSubentId", 0},
        {"coded, unknown code", DxfVersion::AC1027,
         [](DwgBitWriter& w) { w.write_bit(false), w.write_bit_long(7), w.write_bit_long(1000), w.write_bit(true); }, 7,
         "", 0},
        {"coded, cut after two values", DxfVersion::AC1027,
         [](DwgBitWriter& w) { w.write_bit(false), w.write_bit_long(3), w.write_bit_long(300), w.write_bit_long(5); }, 3,
         "AcDbAssocEdgePersSubentId", 2},
        {"named before AC1027", DxfVersion::AC1024,
         [](DwgBitWriter& w) {
             // One s is missing compared with the class name that has code 3, so the code is 0
             // while the name is kept as read.
             w.write_variable_text("acdbassocedgepersubentid"), w.write_bit_long(1000), w.write_bit(true);
         },
         0, "acdbassocedgepersubentid", 0},
        {"named, letter case ignored", DxfVersion::AC1024,
         [](DwgBitWriter& w) {
             // In the named form code 3 is found through the name and no values are read, unlike
             // in the coded form. The name keeps its stored letter case.
             w.write_variable_text("ACDBASSOCEDGEPERSSUBENTID"), w.write_bit_long(1000), w.write_bit(true);
         },
         3, "ACDBASSOCEDGEPERSSUBENTID", 0},
        {"exactly 11 bits left: named", DxfVersion::AC1027,
         [](DwgBitWriter& w) { w.write_2bits(1), w.write_byte(0), w.write_bit(true); }, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body b(c.version);
        write_dependency(b.w, false);
        b.w.write_bit_short(1), b.w.write_bit(true);
        c.tail(b.w);
        // Both the choice of the form and the number of values depend on the bits left, so the
        // reader must end with the record.
        auto r = exact_reader(b);
        const auto d = read_associative_data(r, "ASSOCGEOMDEPENDENCY", family_of(c.version), c.version);
        const model::AssocPersistentSubentId& id = as<K::GeomDependency>(*d).subent_id;
        EXPECT_EQ(id.code, c.code);
        EXPECT_EQ(id.class_name, c.class_name);
        EXPECT_EQ(id.values.size(), c.values);
        EXPECT_EQ(error_of(r), "") << "the sub-entity id records nothing";
    }
}

// Uses separate streams, where the text left over is a sign of its own. The number stream alone
// would speak for the coded form at this version.
TEST(AssociativeDependencies, UnreadTextChoosesNamedForm) {
    testing::BodyRecord b(DxfVersion::AC1027);
    write_dependency(b.m(), b.t(), b.h(), false);
    b.m().write_bit_short(1), b.m().write_bit(false);
    b.t().write_variable_text("AcDbAssocEdgePersSubentId");
    // Each of these takes 34 bits, a 2-bit prefix and a 32-bit value, so 136 bits are left and the
    // threshold of 11 cannot be what selects the named form.
    for (int i = 0; i < 4; ++i) b.m().write_bit_long(1000);
    auto r = b.reader();
    const auto d = read_associative_data(r, "ASSOCGEOMDEPENDENCY", DwgVersion::AC24, DxfVersion::AC1027);
    const auto& id = as<K::GeomDependency>(*d).subent_id;
    EXPECT_EQ(id.class_name, "AcDbAssocEdgePersSubentId");
    EXPECT_EQ(id.code, 3u);
    // The four numbers are not taken for values, although the class has three of them in the coded
    // form.
    EXPECT_TRUE(id.values.empty());
}

TEST(AssociativeDependencies, SubentManagersReadWhileBitsLeft) {
    for (int extra : {0, 3}) {
        SCOPED_TRACE(extra);
        Body b(DxfVersion::AC1018);
        // The fixed part is five numbers, 0 to 4, the last of which becomes value_e. The list
        // behind it has no count: it runs to the end of the record, so an extra of 0 gives an
        // empty list and 3 gives three entries.
        for (int i = 0; i < 5; ++i) b.w.write_bit_long(i);
        for (int i = 0; i < extra; ++i) b.w.write_bit_long(100 + i);
        auto r = exact_reader(b);
        const auto d = read_associative_data(r, "AcDbPersSubentManager", DwgVersion::AC18, DxfVersion::AC1018);
        const auto& p = as<K::PersSubentManager>(*d);
        EXPECT_EQ(p.value_e, 4);
        EXPECT_EQ(p.values.size(), static_cast<std::size_t>(extra));
        EXPECT_EQ(error_of(r), "");
    }
    // The associative manager's final flag follows its list.
    Body b(DxfVersion::AC1018);
    // The same five numbers give a different result here: the 4 lands in the list and not in a
    // fixed field, and the single bit behind it is left for flag_a.
    for (int i = 0; i < 5; ++i) b.w.write_bit_long(i);
    b.w.write_bit(true);
    auto r = exact_reader(b);
    const auto d = read_associative_data(r, "ASSOCPERSSUBENTMANAGER", DwgVersion::AC18, DxfVersion::AC1018);
    const auto& p = as<K::AssocPersSubentManager>(*d);
    EXPECT_EQ(p.values, std::vector<std::int32_t>{4});
    EXPECT_TRUE(p.flag_a);
    EXPECT_EQ(error_of(r), "");
}

TEST(AssociativeParameters, ActionParamByVersion) {
    for (DxfVersion v : {DxfVersion::AC1024, DxfVersion::AC1027}) {
        Body b(v);
        b.w.write_bit_short(1);
        // The extra number sits before the name, so reading it at the wrong version would also
        // garble the name; before AC1027 value_a keeps its 0.
        if (v >= DxfVersion::AC1027) b.w.write_bit_long(9);
        b.w.write_variable_text("name");
        auto r = b.reader();
        const model::AssocActionParam p = read_action_param(r, v);
        EXPECT_EQ(p.value_a, v >= DxfVersion::AC1027 ? 9 : 0);
        EXPECT_EQ(p.name, "name");
    }
}

// Points with x = 0, 1, 2 and so on. A point counts as one curve value, not three, in the totals
// of EdgeCurves.
void write_points(DwgBitWriter& w, int n) {
    for (int i = 0; i < n; ++i) w.write_3bit_double({1.0 * i, 2, 3});
}

// The curve code chooses what is read, and all of it goes into one flat list of values. Code 11
// gives 3 points + 4 reals = 7 values, code 17 gives 3 + 5 = 8 and code 27 none.
TEST(AssociativeParameters, EdgeCurves) {
    struct Case {
        std::int32_t code;
        void (*write)(DwgBitWriter&);
        std::size_t values;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {11, [](DwgBitWriter& w) { write_points(w, 3); for (int i = 0; i < 4; ++i) w.write_bit_double(i); }, 7, 1},
        {17, [](DwgBitWriter& w) { write_points(w, 3); for (int i = 0; i < 5; ++i) w.write_bit_double(i); }, 8, 2},
        {19, [](DwgBitWriter& w) { write_points(w, 2); }, 2, 3},
        {27, [](DwgBitWriter&) {}, 0, 6},
        {42,
         [](DwgBitWriter& w) {
             // Two flags, a number and a real make 4 values. The three groups below store 3
             // numbers each, all kept, counts included: 4 + 9 = 13.
             w.write_bit(true), w.write_bit(false), w.write_bit_long(5), w.write_bit_double(0.5);
             for (int g = 0; g < 3; ++g) w.write_bit_long(0), w.write_bit_long(1), w.write_bit_long(2);
         },
         13, 5},
        {47,
         [](DwgBitWriter& w) {
             // A composite curve: a count and then, for each part, its code and its values. Count
             // 1 + 2 parts of 1 code + 2 points gives 7 values.
             w.write_bit_long(2);
             w.write_bit_long(19), write_points(w, 2);
             w.write_bit_long(23), write_points(w, 2);
         },
         7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Body b(DxfVersion::AC1024);
        b.w.write_bit_short(1), b.w.write_variable_text("edge");  // action parameter
        // The fields between the action parameter and the curve. The curve code comes last, since
        // it decides how the rest of the record is read.
        b.w.write_bit_long(0), b.w.write_handle(4, 0x50), b.w.write_bit_long(0);
        b.w.write_handle(4, 0x51), b.w.write_bit(true), b.w.write_bit_long(c.code);
        c.write(b.w);
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const auto d = read_associative_data(r, "ASSOCEDGEACTIONPARAM", DwgVersion::AC24, DxfVersion::AC1024);
        const auto& e = as<K::EdgeActionParam>(*d);
        EXPECT_EQ(e.curve.size(), c.values);
        EXPECT_EQ(e.curve_kind, c.kind);
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
    }
    // Nested nine levels deep: counts are read down to depth 7 only.
    Body b(DxfVersion::AC1024);
    // The code 47 of the outermost curve is passed as an argument, so the data starts with its
    // count. Each level adds a count of 1 and the code 47 of the next one: 8 levels, depths 0 to
    // 7, give 16 values. The curve at depth 8 reads nothing, so the marker comes next.
    for (int depth = 0; depth < 8; ++depth) b.w.write_bit_long(1), b.w.write_bit_long(47);
    b.w.write_bit_long(kSentinel);
    auto r = b.reader();
    std::vector<model::AssocCurveValue> values;
    read_edge_curve(r, 47, values, 0);
    EXPECT_EQ(values.size(), 16u);
    EXPECT_EQ(r.main().read_bit_long(), kSentinel);
}

// A point parameter holds a child record that can lack its tail, and two view parameters share one
// layout but differ in kind.
TEST(AssociativeParameters, CompoundChildAndViewKinds) {
    Body b(DxfVersion::AC1018);
    b.w.write_bit_short(1), b.w.write_variable_text("p");
    b.w.write_bit_short(2), b.w.write_bit_short(3), b.w.write_bit_long(1), b.w.write_handle(4, 0x60);
    // The child's handle 0x61 is its last stored field, so handle_b stays null and the marker must
    // not be taken for the missing tail.
    b.w.write_bit_short(4), b.w.write_bit_long(0), b.w.write_handle(4, 0x61);  // child without its tail
    b.w.write_bit_long(kSentinel);
    auto r = b.reader();
    const auto d = read_associative_data(r, "ASSOCPOINTREFACTIONPARAM", DwgVersion::AC18, DxfVersion::AC1018);
    const auto& p = as<K::PointRefActionParam>(*d);
    // Ends the test when there is no child, before the lines below dereference it.
    ASSERT_TRUE(p.child);
    EXPECT_EQ(p.child->handle_a, Handle(0x61));
    EXPECT_EQ(p.child->handle_b, Handle());
    EXPECT_EQ(r.main().read_bit_long(), kSentinel);

    // The lambda's auto return type drops the reference that as() gives, so the parameter is
    // copied out before the temporary optional is destroyed.
    auto view = [](const char* name) {
        Body b(DxfVersion::AC1018);
        b.w.write_bit_short(1), b.w.write_variable_text("v");
        b.w.write_bit_long(1), b.w.write_handle(4, 0x62), b.w.write_bit_long(2), b.w.write_bit_short(5);
        auto r = b.reader();
        return as<K::ViewObjectActionParam>(*read_associative_data(r, name, DwgVersion::AC18, DxfVersion::AC1018));
    };
    const auto style = view("ASSOCVIEWSTYLEACTIONPARAM");
    auto border = view("ASSOCVIEWBORDERACTIONPARAM");
    EXPECT_EQ(style.kind, 3);
    EXPECT_EQ(border.kind, 0);
    // With the kinds made equal the two must match in full, which shows that the class name
    // affects the kind and nothing else.
    border.kind = 3;
    EXPECT_EQ(style, border);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::associative

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

// The surface bodies share a head and a surface part, and the class name decides the tail. In the
// case table the tail writer and the check belong together: a change of one layout needs both.
TEST(AssociativeBodies, SurfaceKinds) {
    struct Case {
        const char* name;
        void (*tail)(DwgBitWriter&);
        void (*check)(const model::AssocSurfaceActionBody&);
    };
    // The surface part that every case writes in front of its own tail. Its last number, 4, is the
    // one that comes back as value_c.
    auto write_surface = [](DwgBitWriter& w) {
        w.write_bit_long(1), w.write_handle(4, 0x70), w.write_bit(true), w.write_bit_long(2), w.write_bit(false);
        w.write_bit_short(3), w.write_bit_long(4);
    };
    const Case cases[] = {
        {"ASSOCNETWORKSURFACEACTIONBODY", [](DwgBitWriter&) {},
         [](const model::AssocSurfaceActionBody& b) {
             EXPECT_EQ(b.surface.handle, Handle(0x70));
             EXPECT_EQ(b.value_c, 4);
             EXPECT_EQ(b.value_b, 0) << "no number after the surface part";
         }},
        {"ASSOCEXTENDSURFACEACTIONBODY", [](DwgBitWriter& w) { w.write_bit_long(5), w.write_byte(9); },
         [](const model::AssocSurfaceActionBody& b) {
             EXPECT_EQ(b.value_b, 5);
             EXPECT_EQ(b.byte_a, 9);
         }},
        {"ASSOCBLENDSURFACEACTIONBODY",
         [](DwgBitWriter& w) {
             // The tail starts with value_b, then three flags and a short, then two flags and
             // another short. One flag is false so that a shift by a bit does not go unnoticed.
             w.write_bit_long(5);
             w.write_bit(true), w.write_bit(false), w.write_bit(true), w.write_bit_short(6);
             w.write_bit(true), w.write_bit(true), w.write_bit_short(7);
         },
         [](const model::AssocSurfaceActionBody& b) {
             EXPECT_EQ(b.value_b, 5);
             EXPECT_TRUE(b.flag_c && !b.flag_d && b.flag_e && b.flag_f && b.flag_g);
             EXPECT_EQ(b.short_a, 6);
             EXPECT_EQ(b.short_b, 7);
         }},
        {"ASSOCFILLETSURFACEACTIONBODY",
         [](DwgBitWriter& w) {
             w.write_bit_long(5), w.write_bit_short(6);
             // Raw doubles of 64 bits each, not the bit doubles with a 2-bit prefix used for most
             // reals in these bodies.
             for (double v : {1.5, 2.5, 3.5, 4.5}) w.write_raw_double(v);
         },
         [](const model::AssocSurfaceActionBody& b) {
             EXPECT_EQ(b.short_a, 6);
             EXPECT_EQ(b.reals, (std::array<double, 4>{1.5, 2.5, 3.5, 4.5}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b(DxfVersion::AC1027);
        b.w.write_bit_long(8);  // value_a; no parameter body from AC1027
        write_surface(b.w);
        c.tail(b.w);
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const auto d = read_associative_data(r, c.name, DwgVersion::AC24, DxfVersion::AC1027);
        c.check(as<K::SurfaceActionBody>(*d));
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
    }
    // Without handle-stream bits the surface part is missing, which is no
    // error: an extend body then reads no value_b but still its byte.
    testing::BodyRecord b(DxfVersion::AC1027);
    // Just the head's number and the byte 9, with nothing in the handle stream. If value_b were
    // read here it would use up bits of the byte, and byte_a would not be 9.
    b.m().write_bit_long(8), b.m().write_byte(9);
    auto r = b.reader();
    const auto d = read_associative_data(r, "ASSOCEXTENDSURFACEACTIONBODY", DwgVersion::AC24, DxfVersion::AC1027);
    const auto& body = as<K::SurfaceActionBody>(*d);
    EXPECT_EQ(body.surface, model::AssocSurfaceBody{});
    EXPECT_EQ(body.byte_a, 9);
    EXPECT_EQ(error_of(r), "");
}

// The kind, which follows from the class name, decides both the head and the tail. Kinds 0 and 3
// are passed to the reader directly; kind 2 goes through the name dispatch.
TEST(AssociativeBodies, AnnotationKinds) {
    {
        // Kind 0 reads BL, BL, H whatever the versions.
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_handle(4, 0x80), b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const auto a = read_annotation_action(r, DwgVersion::AC18, DxfVersion::AC1018, 0);
        EXPECT_EQ(a.handle_a, Handle(0x80));
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
    }
    for (DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1024}) {
        SCOPED_TRACE(static_cast<int>(v));
        // An aligned dimension body: its head by version, then BL, H, H.
        Body b(v);
        if (v < DxfVersion::AC1024) {
            b.w.write_bit_long(3);
            // A parameter body without handles or value parameters, so with
            // its value_d and handle.
            for (int i = 0; i < 6; ++i) b.w.write_bit_long(0);
            b.w.write_handle(4, 0);
        } else {
            // From AC1024 on the head is a short and a handle in place of the number and the
            // parameter body.
            b.w.write_bit_short(2), b.w.write_handle(4, 0x81);
        }
        b.w.write_bit_long(4), b.w.write_handle(4, 0x82), b.w.write_handle(4, 0x83), b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const auto d = read_associative_data(r, "ASSOCALIGNEDDIMACTIONBODY", family_of(v), v);
        const auto& a = as<K::AnnotationActionBody>(*d);
        EXPECT_EQ(a.kind, 2);
        // The two heads fill different fields, and the field of the other version keeps its
        // default: body_value is 3 before AC1024 and body_handle is 0x81 from then on.
        EXPECT_EQ(a.body_value, v < DxfVersion::AC1024 ? 3 : 0);
        EXPECT_EQ(a.body_handle, v < DxfVersion::AC1024 ? Handle() : Handle(0x81));
        EXPECT_EQ(a.value_b, 4);
        EXPECT_EQ(a.handle_c, Handle(0x83));
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
    }
    {
        // A 3-point angular body: a BS widened, then three handles.
        Body b(DxfVersion::AC1024);
        // The value after the head is a short in this kind and a long in the aligned one. The -5
        // has to survive the widening with its sign.
        b.w.write_bit_short(2), b.w.write_handle(4, 0x81), b.w.write_bit_short(-5);
        for (int h : {0x84, 0x85, 0x86}) b.w.write_handle(4, static_cast<std::uint64_t>(h));
        auto r = b.reader();
        const auto a = read_annotation_action(r, DwgVersion::AC24, DxfVersion::AC1024, 3);
        EXPECT_EQ(a.value_b, -5);
        // The last of the three handles; the aligned kind stores two.
        EXPECT_EQ(a.handle_d, Handle(0x86));
    }
}

// Sixteen reals, the first of which marks the matrix, so that element 0 alone tells which of
// several matrices was read into a field.
void write_matrix(DwgBitWriter& w, double first) {
    for (int i = 0; i < 16; ++i) w.write_bit_double(i == 0 ? first : 0.0);
}

// The part shared by all array items. The flags come last because they decide which transforms and
// handles follow.
void write_item_head(DwgBitWriter& w, std::int32_t flags) {
    for (int v : {1, 2, 3, 4}) w.write_bit_long(v);
    w.write_bit_long(flags);
}

// Items of an action body and of a parameter record share the head but not the rest. In a body,
// flags 0 and 16 store a point, 6 stores two matrices, a handle follows, and 16 adds a second
// handle. In parameters a matrix is stored even for flags 0, the 2 adds the relative one, and
// there are no handles.
TEST(AssociativeArrays, ItemLayouts) {
    struct Case {
        std::int32_t flags;
        bool body;
        void (*tail)(DwgBitWriter&);
        bool uses_point, relative, second_handle;
    };
    const Case cases[] = {
        {0, true, [](DwgBitWriter& w) { w.write_3bit_double({1, 2, 3}), w.write_handle(4, 0x90); }, true, false, false},
        {6, true,
         [](DwgBitWriter& w) { write_matrix(w, 2), write_matrix(w, 3), w.write_handle(4, 0x90); },
         false, true, false},
        {16, true,
         [](DwgBitWriter& w) { w.write_3bit_double({1, 2, 3}), w.write_handle(4, 0x90), w.write_handle(4, 0x91); },
         true, false, true},
        {0, false, [](DwgBitWriter& w) { write_matrix(w, 2); }, false, false, false},
        {2, false, [](DwgBitWriter& w) { write_matrix(w, 2), write_matrix(w, 3); }, false, true, false},
        {4, false, [](DwgBitWriter& w) { write_matrix(w, 2); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flags << (c.body ? " body" : " parameters"));
        Body b(DxfVersion::AC1027);
        if (c.body) {
            // The fields before the items. The count of 1 is followed by a text, and the item list
            // starts after that text; parameter records have a shorter head.
            b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_variable_text("a"), b.w.write_bit_long(3);
            b.w.write_bit_long(1), b.w.write_variable_text("b");
        } else {
            b.w.write_bit_long(1), b.w.write_bit_long(1), b.w.write_variable_text("p");
        }
        write_item_head(b.w, c.flags);
        c.tail(b.w);
        // What follows the items: a final transform for a body, three numbers for parameters. The
        // 7 differs from the matrices 2 and 3 of the items, so a mix-up would show in
        // transform[0].
        if (c.body) write_matrix(b.w, 7);
        else b.w.write_bit_long(5), b.w.write_bit_long(6), b.w.write_bit_long(7);
        b.w.write_bit_long(kSentinel);
        auto r = b.reader();
        const auto d = read_associative_data(r, c.body ? "ASSOCARRAYACTIONBODY" : "ASSOCARRAYPOLARPARAMETERS",
                                             DwgVersion::AC24, DxfVersion::AC1027);
        const auto& items = c.body ? as<K::ArrayActionBody>(*d).items : as<K::ArrayParameters>(*d).items;
        ASSERT_EQ(items.size(), 1u);
        const model::AssocArrayItem& it = items[0];
        EXPECT_EQ(it.uses_point, c.uses_point);
        EXPECT_EQ(it.relative_transform.has_value(), c.relative);
        EXPECT_EQ(it.handle_a.has_value(), c.body);
        EXPECT_EQ(it.handle_b.has_value(), c.second_handle);
        if (!c.uses_point) {
            EXPECT_EQ(it.transform[0], 2.0);
        }
        EXPECT_EQ(r.main().read_bit_long(), kSentinel);
        EXPECT_EQ(error_of(r), "");
    }
}

// A shortage inside the item list is no error, but the fields after it are read regardless and run
// into the end. The modify body is a whole array body with a tail of its own.
TEST(AssociativeArrays, BodyEndsEarlyAndModifyTail) {
    {
        // Five items announced, three stored: the list ends quietly and the
        // final transform runs past the end.
        Body b(DxfVersion::AC1027);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_variable_text("a"), b.w.write_bit_long(3);
        b.w.write_bit_long(5), b.w.write_variable_text("b");
        for (int i = 0; i < 3; ++i) write_item_head(b.w, 0), b.w.write_3bit_double({}), b.w.write_handle(4, 0x90);
        // The missing items are noticed by the end of the data, so the reader must stop right
        // after the third one.
        auto r = exact_reader(b);
        const auto d = read_associative_data(r, "ASSOCARRAYACTIONBODY", DwgVersion::AC24, DxfVersion::AC1027);
        // The three complete items are kept even though the record ends in an error.
        EXPECT_EQ(as<K::ArrayActionBody>(*d).items.size(), 3u);
        EXPECT_NE(error_of(r), "");
    }
    {
        Body b(DxfVersion::AC1027);
        b.w.write_bit_long(1), b.w.write_bit_long(2), b.w.write_variable_text("a"), b.w.write_bit_long(3);
        // A count of 0 still has the text after it, and then the transform follows at once.
        b.w.write_bit_long(0), b.w.write_variable_text("b");
        write_matrix(b.w, 1);
        // The tail of the modify body: a short that becomes its own value_a, a count of 1 and one
        // entry of three numbers.
        b.w.write_bit_short(4), b.w.write_bit_long(1);
        for (int v : {7, 8, 9}) b.w.write_bit_long(v);
        auto r = b.reader();
        const auto d = read_associative_data(r, "ASSOCARRAYMODIFYACTIONBODY", DwgVersion::AC24, DxfVersion::AC1027);
        const auto& m = as<K::ArrayModifyActionBody>(*d);
        EXPECT_EQ(m.body.transform[0], 1.0);
        EXPECT_EQ(m.value_a, 4);
        EXPECT_EQ(m.entries, (std::vector<std::array<std::int32_t, 3>>{{7, 8, 9}}));
        EXPECT_EQ(error_of(r), "");
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::associative
