// The ACIS document model, the SAT reader and writer and the document
// operations.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/entities/modification/transform.hpp"

namespace plotwerk::acis {
namespace {

using K = SatToken::Kind;

// Copies the host's byte order, so the bytes are little-endian on a little-endian machine, which
// the tests that use it rely on.
std::vector<std::uint8_t> le_double(double v) {
    std::vector<std::uint8_t> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Index, attribute and id keep their defaults; tests that depend on them set them afterwards.
SatRecord record(std::string name, std::vector<SatToken> tokens) {
    SatRecord r;
    r.name = std::move(name);
    r.tokens = std::move(tokens);
    return r;
}

TEST(AcisModel, TokenDisplayAndAccessors) {
    struct Case {
        SatToken token;
        const char* shown;
    } cases[] = {
        {SatToken::float_value(2.0), "2.0"},
        {SatToken::float_value(1e20), "100000000000000000000.0"},
        {SatToken::float_value(1e-7), "0.0000001"},
        {SatToken::float_value(0.25), "0.25"},
        {SatToken::pos({1, 0, 2.5}), "1 0 2.5"},
        {SatToken::str("unknown"), "@7 unknown"},
        {SatToken::pointer(12), "$12"},
        {SatToken::truth(), "TRUE"},
        {SatToken::sab(7, {3, 'a', 'b', 'c'}), "@3 abc"},
        {SatToken::sab(13, {3, 'a', 'b', 'c'}), "abc"},
        {SatToken::sab(16, {}), "}"},
        {SatToken::sab(4, {1, 2, 3}), "<sab:04:3>"},
        {SatToken::sab(22, cat({le_double(8), le_double(9)})), "8 9"},
    };
    // "unknown" has 7 characters, hence @7. In the binary cases with letters the leading byte 3 is
    // the length: tag 7 shows it as @3 and tag 13 leaves it out. The tag 4 case shows the fallback
    // form, made of the tag and the payload size.
    for (const Case& c : cases) EXPECT_EQ(c.token.display(), c.shown) << c.shown;

    // A float counts as an integer when it has no fraction, so 3.5 gives nothing and 3.0 gives 3.
    // The same holds below for a four-byte binary float.
    EXPECT_FALSE(SatToken::float_value(3.5).as_integer());
    EXPECT_EQ(SatToken::float_value(3.0).as_integer(), 3);
    float four = 4.0f;
    std::vector<std::uint8_t> f(4);
    std::memcpy(f.data(), &four, 4);
    EXPECT_EQ(SatToken::sab(5, f).as_integer(), 4);
    EXPECT_FALSE(SatToken::sab(4, {1, 2}).as_float());
    EXPECT_FALSE(SatToken::str("x").as_ident());

    // Slots count numbers, not tokens: the pointer takes slot 0 and has no float value, the
    // position takes 1 to 3, the float 4, and the two-component binary token 5 and 6. Slot 7 is
    // past the end.
    SatRecord r = record("x", {SatToken::pointer(1), SatToken::pos({1, 2, 3}), SatToken::float_value(7),
                               SatToken::sab(22, cat({le_double(8), le_double(9)}))});
    EXPECT_FALSE(r.token_float(0));
    EXPECT_EQ(r.token_float(2), 2);
    EXPECT_EQ(r.token_float(4), 7);
    EXPECT_EQ(r.token_float(5), 8);
    EXPECT_FALSE(r.token_float(7));

    SatRecord s = record("x", {SatToken::int_value(0), SatToken::int_value(2), SatToken::keyword("reversed"),
                               SatToken::ident("Reversed"), SatToken::truth()});
    // A nonzero integer and the keyword mean reversed. The capitalised identifier and the truth
    // token do not, and answer forward.
    const Sense senses[] = {Sense::Forward, Sense::Reversed, Sense::Reversed, Sense::Forward, Sense::Forward};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.token_sense(i), senses[i]) << i;
}

TEST(SatParser, HeaderErrorsAndForms) {
    struct Case {
        const char* text;
        SatParseError::Kind kind;
        const char* message;
    } errors[] = {
        {"", SatParseError::Kind::Empty, ""},
        {"  \n \n", SatParseError::Kind::Empty, ""},
        {"x1 0 0 0", SatParseError::Kind::Header, "invalid version: x1"},
        {"-700 0 0 0", SatParseError::Kind::Header, "invalid version: -700"},
        {"99999999999 0 0 0", SatParseError::Kind::Header, "invalid version: 99999999999"},
        {"700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023", SatParseError::Kind::MissingToleranceLine,
         "missing"},
    };
    // The assertion stops the test before error() is asked of a result that holds a document.
    for (const Case& c : errors) {
        auto r = SatParser::parse(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().kind, c.kind) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
    }
    EXPECT_EQ(SatParser::parse("+700 0 0 0")->header.version_major, 7u);

    // A first line on its own is accepted and the rest of the header takes defaults, with resnor
    // left empty. That differs from the last error case above, where the product line is present
    // and the tolerance line is not.
    auto short_header = SatParser::parse("700 0 1 0");
    ASSERT_TRUE(short_header);
    EXPECT_EQ(short_header->header.product_id, "");
    EXPECT_EQ(short_header->header.scale, 0.000001);
    EXPECT_EQ(short_header->header.resabs, 1e-10);
    EXPECT_FALSE(short_header->header.resnor);
    EXPECT_TRUE(short_header->records.empty());

    // The records of version 4 may follow the first line directly. The first pointer becomes the
    // attribute and a null pointer is put in front of the rest, so the three remaining pointers
    // give four tokens, the same shape a version 7 body has.
    auto v4 = SatParser::parse("400 0 1 0\nbody $-1 $1 $-1 $2 #");
    ASSERT_TRUE(v4);
    ASSERT_EQ(v4->records.size(), 1u);
    const auto& body = v4->records[0];
    EXPECT_EQ(body.attribute, -1);
    ASSERT_EQ(body.tokens.size(), 4u);
    EXPECT_EQ(body.tokens[0], SatToken::pointer(-1));
    EXPECT_EQ(body.tokens[1], SatToken::pointer(1));
    EXPECT_EQ(body.tokens[3], SatToken::pointer(2));

    // The strings are read by their counts, with or without the @ sign, which is how a date of 24
    // characters can contain blanks.
    for (const char* strings : {"@8 plotwerk @8 ACIS 7.0 @24 Thu Jan 01 00:00:00 2023",
                                "8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023"}) {
        auto d = SatParser::parse(std::string("700 3 1 1\n") + strings + "\n10 1e-006 1e-010\n");
        ASSERT_TRUE(d) << strings;
        EXPECT_EQ(d->header.product_id, "plotwerk");
        EXPECT_EQ(d->header.acis_version, "ACIS 7.0");
        EXPECT_EQ(d->header.date, "Thu Jan 01 00:00:00 2023");
        // The count comes from the header line: it stays 3 although no records follow.
        EXPECT_EQ(d->header.record_count, 3u);
        EXPECT_TRUE(d->header.history_flag);
        EXPECT_EQ(d->header.scale, 10);
        EXPECT_EQ(d->header.resnor, 1e-10);
    }
}

TEST(SatParser, RecordsAndTokens) {
    const std::string head = "700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n";
    // The seven '#' ends before the final record cover a lone '#', which makes no record, and one
    // with the end marker joined to it. The record behind the marker is not read, which leaves
    // five.
    auto d = SatParser::parse(head +
                              "body $-1 -1 $-1 $1 $-1 $2 #\n"
                              "transform $-1 -1 1 0 0 0 1 0 0 0 1 0 0 0 1 no_rotate no_reflect no_shear #\n"
                              "-3 name $-1 -1 @3 a#b #\n"
                              "spread $-1 -1 -0 1e5 12\n TRUE Forward $ 5 $x #\n"
                              "#\n"
                              "last $-1 -1 7 #End-of-ACIS-data\nnever $-1 -1 #\n");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->records.size(), 5u);
    const auto& body = d->records[0];
    EXPECT_EQ(body.attribute, -1);
    EXPECT_EQ(body.id, -1);
    EXPECT_EQ(body.tokens.size(), 4u);
    const auto& t = d->records[1];
    // The text has 13 numbers and 3 words after the attribute and id. A null pointer put in front
    // makes 17 tokens.
    ASSERT_EQ(t.tokens.size(), 17u);
    EXPECT_EQ(t.tokens[0], SatToken::pointer(-1));
    EXPECT_EQ(t.tokens[1].kind, K::Integer);
    EXPECT_EQ(t.tokens[16], SatToken::ident("no_shear"));
    // A leading -3 sets the record's number to 3, and the next record without a number carries on
    // at 4. The '#' in a#b does not end the record, because the counted string takes its three
    // characters whole.
    EXPECT_EQ(d->records[2].index, 3);
    EXPECT_EQ(d->records[2].tokens.back(), SatToken::str("a#b"));
    const auto& spread = d->records[3];
    EXPECT_EQ(spread.index, 4);
    // Line breaks inside a record are plain separators. "-0" becomes a float so that its sign
    // survives, "$ 5" is one pointer in spite of the blank, and "$x" reads as the null pointer.
    const std::vector<SatToken> expected = {SatToken::float_value(-0.0), SatToken::float_value(1e5), SatToken::int_value(12),
                                            SatToken::truth(), SatToken::keyword("forward"), SatToken::pointer(5),
                                            SatToken::pointer(-1)};
    EXPECT_EQ(spread.tokens, expected);
    // Doubles compare -0.0 and 0.0 as equal, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(spread.tokens[0].number));
    EXPECT_EQ(d->records[4].name, "last");

    // Before version 7 there is no id and no counted string.
    auto v6 = SatParser::parse("600 0 1 0\n0 0 0\n1 1e-006\nname $-1 -1 @3 a#b #");
    ASSERT_TRUE(v6);
    ASSERT_EQ(v6->records.size(), 1u);
    // The -1 that version 7 would take as the id stays an ordinary integer here. A '#' in the
    // middle of a word does not end the record, even without a counted string.
    const std::vector<SatToken> v6_tokens = {SatToken::int_value(-1), SatToken::ident("@3"), SatToken::ident("a#b")};
    EXPECT_EQ(v6->records[0].tokens, v6_tokens);

    auto edge = SatParser::parse("400 0 1 0\nedge $1 $2 $3 $4 forward #");
    ASSERT_TRUE(edge);
    // A version 4 edge carries no parameters, so the reader puts a zero after each of the pointers
    // $2 and $3, besides the null pointer in front. Later code can then use the same token
    // positions for both versions.
    const std::vector<SatToken> edge_tokens = {SatToken::pointer(-1), SatToken::pointer(2), SatToken::float_value(0),
                                               SatToken::pointer(3), SatToken::float_value(0), SatToken::pointer(4),
                                               SatToken::keyword("forward")};
    EXPECT_EQ(edge->records[0].attribute, 1);
    EXPECT_EQ(edge->records[0].tokens, edge_tokens);
}

TEST(SatWriter, LayoutAndNumbers) {
    SatDocument empty;
    EXPECT_EQ(SatWriter::write(empty),
              "700 0 0 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\nEnd-of-ACIS-data\n");

    struct Number {
        double value;
        const char* text;
    } numbers[] = {{1e-6, "1e-006"},  {1e-10, "1e-010"},   {0.0005, "5e-004"}, {1e15, "1e+015"},
                   {2.5e20, "2.5e+020"}, {0.001, "0.001"}, {10.0, "10"},       {-3, "-3"},
                   {-0.0, "-0"},       {0.5, "0.5"},       {INFINITY, "inf"},  {NAN, "NaN"}};
    // The exponent has three digits. The plain form still holds at 0.001, while 0.0005 and 1e15
    // take the exponent form, and negative zero keeps its sign.
    for (const Number& n : numbers) EXPECT_EQ(format_float(n.value), n.text) << n.text;

    auto body = record("body", {SatToken::pointer(-1), SatToken::pointer(1), SatToken::pointer(-1), SatToken::pointer(2)});
    // Skips the three header lines by finding the third newline, then returns the fourth line
    // without its newline. It needs a document with at least one record.
    auto line = [](const SatDocument& d) {
        const std::string text = SatWriter::write(d);
        const std::size_t third = text.find('\n', text.find('\n', text.find('\n') + 1) + 1);
        return text.substr(third + 1, text.find('\n', third + 1) - third - 1);
    };
    SatDocument v7;
    v7.header.body_count = 1;
    v7.records = {body};
    EXPECT_EQ(line(v7), "body $-1 -1 $-1 $1 $-1 $2 #");
    // Version 4 has neither an id nor the leading null pointer, so the writer drops both and
    // undoes what the parser adds. The stored count 9 is written as it is, although the document
    // has one record.
    SatDocument v4 = v7;
    v4.header.set_version(400);
    v4.header.record_count = 9;
    EXPECT_EQ(line(v4), "body $-1 $1 $-1 $2 #");
    EXPECT_TRUE(SatWriter::write(v4).starts_with("400 9 1 0\n"));
    SatDocument v218 = v7;
    v218.header.set_version(21800);
    // No count was set for this document, and the line gives 1, the number of its records.
    EXPECT_TRUE(SatWriter::write(v218).starts_with("21800 1 1 0\n"));

    // The leading null pointer and the two zero parameters are dropped again, the reverse of
    // reading a version 4 edge.
    SatDocument edge = v4;
    edge.records = {record("edge", {SatToken::pointer(-1), SatToken::pointer(1), SatToken::float_value(0),
                                    SatToken::pointer(2), SatToken::float_value(0), SatToken::pointer(3),
                                    SatToken::pointer(4), SatToken::keyword("forward")})};
    EXPECT_EQ(line(edge), "edge $-1 $1 $2 $3 $4 forward #");

    SatDocument tr = v7;
    std::vector<SatToken> tt = {SatToken::pointer(-1)};
    for (double v : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) tt.push_back(SatToken::float_value(v));
    for (const char* w : {"no_rotate", "no_reflect", "no_shear"}) tt.push_back(SatToken::ident(w));
    tr.records = {body, record("transform", tt)};
    // The null pointer at the front of the transform's tokens is not written; the matrix follows
    // the id directly.
    const std::string text = SatWriter::write(tr);
    EXPECT_NE(text.find("\ntransform $-1 -1 1 0 0 0 1 0 0 0 1 0 0 0 1 no_rotate no_reflect no_shear #\n"),
              std::string::npos);

    SatDocument str = v7;
    str.records = {body, record("x", {SatToken::str("unknown"), SatToken::truth(), SatToken::float_value(2)})};
    // A truth token is written as T, although display() shows TRUE. Version 6 text below loses
    // both the id and the @ sign of the string.
    EXPECT_NE(SatWriter::write(str).find("x $-1 -1 @7 unknown T 2 #"), std::string::npos);
    str.header.set_version(600);
    EXPECT_NE(SatWriter::write(str).find("x $-1 7 unknown T 2 #"), std::string::npos);
}

TEST(AcisOperations, Placement) {
    SatDocument d;
    d.records = {record("body", {SatToken::pointer(-1), SatToken::pointer(1), SatToken::pointer(-1), SatToken::pointer(-1)}),
                 record("lump", {}), record("End-of-ACIS-data", {})};
    EXPECT_EQ(d.placement(), SatPlacement{});
    // The body has no transform yet, so one is inserted before the end marker, which must stay
    // last, and the body's fourth token is set to point to it. The record count of 4 includes the
    // marker.
    d.set_placement({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 6, 7}, 1);
    ASSERT_EQ(d.records.size(), 4u);
    EXPECT_EQ(d.records[2].name, "transform");
    EXPECT_EQ(d.records[3].name, "End-of-ACIS-data");
    EXPECT_EQ(d.records[0].tokens[3], SatToken::pointer(2));
    EXPECT_EQ(d.header.record_count, 4u);
    // Words start at 14, after the null pointer and 13 numbers. The axes are diagonal with
    // determinant -1, which makes a reflection without a rotation.
    const auto& words = d.records[2].tokens;
    EXPECT_EQ(words[14].text, "no_rotate");
    EXPECT_EQ(words[15].text, "reflect");
    EXPECT_EQ(words[16].text, "no_shear");
    EXPECT_EQ(d.placement().origin, (Vector3{5, 6, 7}));
    // A second call rewrites the existing transform, so the count stays 4. These axes are a
    // quarter turn about z with determinant 1: a rotation and no reflection.
    d.set_placement({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {}, 1);
    EXPECT_EQ(d.records.size(), 4u);
    EXPECT_EQ(d.records[2].tokens[14].text, "rotate");
    EXPECT_EQ(d.records[2].tokens[15].text, "no_reflect");

    // A transform needs 13 numbers: nine for the axes, three for the origin and one for the scale.
    // Twelve are one short, so the default placement comes back.
    SatDocument twelve;
    std::vector<SatToken> t;
    for (int i = 0; i < 12; ++i) t.push_back(SatToken::int_value(1));
    twelve.records = {record("transform", t)};
    EXPECT_EQ(twelve.placement(), SatPlacement{});
    // The same 13 numbers may also stand in a single string token.
    twelve.records = {record("transform", {SatToken::str("1 0 0 0 1 0 0 0 1 5 6 7 2")})};
    EXPECT_EQ(twelve.placement().origin, (Vector3{5, 6, 7}));
    EXPECT_EQ(twelve.placement().scale, 2);
}

TEST(AcisOperations, StripAndCompletion) {
    SatDocument d;
    d.header.scale = 10;
    d.records = {record("body", {SatToken::pointer(3), SatToken::pointer(1)}),
                 record("lump", {SatToken::pointer(2)}),
                 record("shell", {SatToken::pointer(4)}),
                 record("attrib", {SatToken::pointer(0)}),
                 record("face", {SatToken::pointer(5), SatToken::pointer(3), SatToken::pointer(9)}),
                 record("plane-surface", {})};
    // Pointers are matched against these indices, so they have to be set before stripping.
    for (std::size_t i = 0; i < d.records.size(); ++i) d.records[i].index = static_cast<std::int32_t>(i);
    d.records[4].attribute = 3;
    // With the attribute record already gone there is nothing to strip. The document must then
    // stay as it is, including the gap in its indices, its scale of 10 and its pointers to missing
    // records.
    SatDocument kept_only = d;
    kept_only.records.erase(kept_only.records.begin() + 3);
    kept_only.records[3].attribute = -1;
    kept_only.records[3].tokens = {};
    const SatDocument unchanged = kept_only;
    kept_only.strip_for_sab();
    EXPECT_EQ(kept_only, unchanged);

    d.strip_for_sab();
    ASSERT_EQ(d.records.size(), 5u);
    EXPECT_EQ(d.records[0].tokens[0], SatToken::pointer(-1));
    EXPECT_EQ(d.records[3].name, "face");
    EXPECT_EQ(d.records[3].index, 3);
    EXPECT_EQ(d.records[3].attribute, -1);
    // Removing record 3 moves the plane from 5 to 4. The pointer to the removed record and the
    // pointer 9, which names no record, both become null.
    const std::vector<SatToken> face = {SatToken::pointer(4), SatToken::pointer(-1), SatToken::pointer(-1)};
    EXPECT_EQ(d.records[3].tokens, face);
    EXPECT_EQ(d.header.scale, 1.0);
    EXPECT_EQ(d.header.record_count, 5u);

    // Completion does not apply to version 6, even though this edge has the same 8 tokens that get
    // a tail in the next case.
    SatDocument v6;
    v6.header.set_version(600);
    v6.records = {record("edge", std::vector<SatToken>(8, SatToken::pointer(-1)))};
    EXPECT_FALSE(v6.completed_for_restore());
    SatDocument complete;
    complete.header.body_count = 1;
    complete.records = {record("body", {}), record("edge", std::vector<SatToken>(9, SatToken::pointer(-1)))};
    EXPECT_FALSE(complete.completed_for_restore());
    // An edge needs 9 tokens in version 7. With the last one gone it is one short, and the string
    // "unknown" fills the place.
    complete.records[1].tokens.pop_back();
    auto tail = complete.completed_for_restore();
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->records[1].tokens.back(), SatToken::str("unknown"));

    SatDocument order;
    order.records = {record("lump", {SatToken::pointer(2)}), record("shell", {SatToken::pointer(0)}),
                     record("body", {SatToken::pointer(0), SatToken::pointer(7)})};
    for (std::size_t i = 0; i < 3; ++i) order.records[i].index = static_cast<std::int32_t>(i);
    // The body moves to the front, so old numbers 0, 1 and 2 become 1, 2 and 0, and pointers
    // follow. Pointer 7 names no record and is kept, unlike in strip_for_sab, which makes such a
    // pointer null.
    auto sorted = order.completed_for_restore();
    ASSERT_TRUE(sorted);
    EXPECT_EQ(sorted->records[0].name, "body");
    EXPECT_EQ(sorted->records[0].tokens[0], SatToken::pointer(1));
    EXPECT_EQ(sorted->records[0].tokens[1], SatToken::pointer(7));
    EXPECT_EQ(sorted->records[1].tokens[0], SatToken::pointer(0));
    EXPECT_EQ(sorted->records[2].index, 2);
    EXPECT_EQ(sorted->header.body_count, 1u);

    struct Tail {
        SatRecord r;
        bool gets;
    } tails[] = {
        {record("plane-surface", {SatToken::pointer(-1), SatToken::int_value(0), SatToken::int_value(0),
                                  SatToken::int_value(0), SatToken::int_value(0), SatToken::int_value(0),
                                  SatToken::int_value(1)}),
         true},
        {record("cone-surface", {SatToken::pointer(-1), SatToken::ident("a"), SatToken::ident("b"), SatToken::ident("c")}),
         false},
        {record("straight-curve", {SatToken::pointer(-1), SatToken::pos({0, 0, 0})}), true},
    };
    // A record can be given a tail whether its coordinates are single numbers, as in the plane, or
    // a position token, as in the straight curve. The cone with bare words in their place gets
    // none.
    for (const Tail& c : tails) EXPECT_EQ(SatDocument::missing_tail(c.r).has_value(), c.gets) << c.r.name;
    EXPECT_EQ(SatDocument::missing_tail(tails[0].r)->front(), SatToken::ident("forward_v"));
}

TEST(AcisOperations, PointersNameIndicesNotPositions) {
    // Records numbered from 10 with a gap: pointers name those numbers.
    SatDocument d;
    d.header.body_count = 1;
    d.records = {record("body", {SatToken::pointer(12)}), record("attrib", {SatToken::pointer(10)}),
                 record("lump", {SatToken::pointer(10)})};
    d.records[0].index = 10;
    d.records[1].index = 11;
    d.records[2].index = 12;
    // Dropping record 11 leaves 10 and 12 at positions 0 and 1, and the pointers now name those
    // positions.
    SatDocument stripped = d;
    stripped.strip_for_sab();
    ASSERT_EQ(stripped.records.size(), 2u);
    EXPECT_EQ(stripped.records[0].tokens[0], SatToken::pointer(1));
    EXPECT_EQ(stripped.records[1].tokens[0], SatToken::pointer(0));
    // Writing also turns record numbers into positions, but keeps the attribute record, so the
    // lump is 2 here and not 1.
    auto reread = SatParser::parse(SatWriter::write(d));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->records[0].tokens[0], SatToken::pointer(2));
    EXPECT_EQ(reread->records[2].tokens[0], SatToken::pointer(0));
}

TEST(AcisOperations, SubtypeBlocks) {
    // The three number strings become integer tokens, because a reference is recognised by an
    // integer after "ref"; other strings become identifiers.
    auto words = [](std::initializer_list<const char*> w) {
        std::vector<SatToken> t;
        for (const char* s : w) {
            if (std::string_view(s) == "3") t.push_back(SatToken::int_value(3));
            else if (std::string_view(s) == "-1") t.push_back(SatToken::int_value(-1));
            else if (std::string_view(s) == "2") t.push_back(SatToken::int_value(2));
            else t.push_back(SatToken::ident(s));
        }
        return t;
    };
    EXPECT_EQ(subtype_reference(words({"{", "ref", "3", "}"})), 3u);
    EXPECT_FALSE(subtype_reference(words({"{", "ref", "-1", "}"})));
    EXPECT_FALSE(subtype_reference(words({"{", "exactsur", "}"})));
    // The inner block closes at 4, so the answer 6 shows that nesting is counted. A block that is
    // not closed gives nothing.
    EXPECT_EQ(block_close(words({"{", "a", "{", "b", "}", "c", "}"}), 0), 6u);
    EXPECT_FALSE(block_close(words({"{", "a"}), 0));

    SatDocument d;
    // Definitions are numbered through the document in the order their braces open, and a "ref"
    // block does not count. So 0 is the outer block of the second record and 1 the block nested in
    // it.
    d.records = {record("a", words({"{", "ref", "2", "}"})), record("b", words({"{", "x", "{", "y", "}", "}"}))};
    auto zero = d.subtype_tokens(0);
    ASSERT_TRUE(zero);
    // The content comes without its own braces but with the nested ones: x { y } is four tokens.
    EXPECT_EQ(zero->size(), 4u);
    EXPECT_EQ((*zero)[0].text, "x");
    auto one = d.subtype_tokens(1);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].text, "y");
    EXPECT_FALSE(d.subtype_tokens(2));
    auto def = subtype_definition(d, d.records[0].tokens, 0);
    EXPECT_FALSE(def);  // names definition 2, which does not exist
    auto inline_def = subtype_definition(d, d.records[1].tokens, 0);
    ASSERT_TRUE(inline_def);
    EXPECT_EQ(inline_def->size(), 4u);
}

TEST(AcisOperations, TransformMovesOnlyThePlacement) {
    // The body has no transform and the text has no end marker; the checks below depend on both.
    const std::string sat =
        "700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n"
        "body $-1 -1 $-1 $-1 $-1 $-1 #\npoint $-1 -1 $-1 1 2 3 #\n";
    AcisData text;
    text.sat = sat;
    modification::compose_acis_placement(text, Transform::translation({10, 0, 0}));
    auto moved = SatParser::parse(text.sat);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->placement().origin, (Vector3{10, 0, 0}));
    // The new transform is added as record 2, so the point keeps its position and its stored
    // coordinates. The centre of 11, 2, 3 comes from applying the placement to the point 1, 2, 3.
    EXPECT_EQ(moved->records[0].tokens[3], SatToken::pointer(2));
    EXPECT_EQ(moved->records[1], SatParser::parse(sat)->records[1]);
    EXPECT_EQ(text.geometry_centre(), (Vector3{11, 2, 3}));
    // The end marker was absent before the change and must not be added by it.
    EXPECT_EQ(text.sat.find("End-of-ACIS-data"), std::string::npos);

    AcisData binary;
    binary.sab = *SabWriter::write(*SatParser::parse(sat));
    binary.is_binary = true;
    modification::compose_acis_placement(binary, Transform::scaling({2, 2, 2}));
    auto scaled = SabReader::read_with_consumed(binary.sab);
    ASSERT_TRUE(scaled);
    // The scaling shows up as the length of the axes, and the centre doubles from 1, 2, 3 to 2, 4,
    // 6.
    EXPECT_EQ(scaled->document.placement().x_axis, (Vector3{2, 0, 0}));
    EXPECT_EQ(binary.geometry_centre(), (Vector3{2, 4, 6}));

    // Text that cannot be parsed must come through unchanged, not emptied or half rewritten.
    AcisData broken;
    broken.sat = "not sat";
    modification::compose_acis_placement(broken, Transform::translation({1, 0, 0}));
    EXPECT_EQ(broken.sat, "not sat");
}

}  // namespace
}  // namespace plotwerk::acis
