// The SAB reader and writer, and the round trip between the two forms.

#include <gtest/gtest.h>

#include <cstring>

#include "plotwerk/entities/acis_codec.hpp"

namespace plotwerk::acis {
namespace {

using K = SatToken::Kind;

// A small SAB byte builder for the fixtures.
struct Bytes {
    // The builder methods append here and return the builder, so a fixture reads left to right as
    // one chain. Tests also use the vector directly, to note an offset or to cut bytes off the
    // end.
    std::vector<std::uint8_t> b;
    Bytes& raw(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // The width of the field is the size of T, so callers fix it through the argument type:
    // std::uint32_t{0} gives four bytes and a double eight.
    template <typename T>
    Bytes& le(T v) {
        std::uint8_t x[sizeof(T)];
        std::memcpy(x, &v, sizeof(T));
        b.insert(b.end(), x, x + sizeof(T));
        return *this;
    }
    // The length takes one byte after the tag, so s must not exceed 255 bytes. For example str(13,
    // "body") gives 13, 4 and the four letters.
    Bytes& str(std::uint8_t tag, std::string_view s) {
        u8(tag).u8(static_cast<std::uint8_t>(s.size()));
        return raw(s);
    }
    Bytes& dbl(double v) { return u8(6).le(v); }
    Bytes& i32(std::uint8_t tag, std::int32_t v) { return u8(tag).le(v); }
    // One tag covers three doubles, 25 bytes in all, where three calls of dbl would repeat the tag
    // and take 27.
    Bytes& vec(std::uint8_t tag, double x, double y, double z) { return u8(tag).le(x).le(y).le(z); }
    // The magic takes 15 bytes and the four integers 16, so the first string's tag lies at offset
    // 31. Without resnor the third double is left out and nothing marks the gap; the next tag has
    // to tell.
    Bytes& header(std::uint32_t version = 700, bool resnor = true) {
        raw("ACIS BinaryFile").le(version).le(std::uint32_t{0}).le(std::uint32_t{1}).le(std::uint32_t{0});
        str(7, "p").str(7, "ACIS 7.0").str(7, "d").dbl(1).dbl(1e-6);
        if (resnor) dbl(1e-10);
        return *this;
    }
    // Tag 14 says that another part follows and tag 13 closes the name, so {"straight", "curve"}
    // becomes 14 straight, 13 curve. The counter is raised before the comparison, which makes it
    // equal to the size at the last part.
    Bytes& name(std::initializer_list<const char*> parts) {
        std::size_t i = 0;
        for (const char* p : parts) str(++i == parts.size() ? 13 : 14, p);
        return *this;
    }
    // The marker is a four-part name with no tag 17 after it. It takes 5 + 4 + 6 + 6 = 21 bytes, a
    // length that record_bytes relies on.
    Bytes& end_marker() { return name({"End", "of", "ACIS", "data"}); }
};

// Attribute and id keep their defaults, which is why the expected bytes in the writer tests begin
// with -1 under tag 12 and -1 under tag 4 after the name.
SatRecord record(std::string name, std::vector<SatToken> tokens) {
    SatRecord r;
    r.name = std::move(name);
    r.tokens = std::move(tokens);
    return r;
}

std::vector<SatToken> keywords(std::initializer_list<const char*> w) {
    std::vector<SatToken> t;
    for (const char* s : w) t.push_back(SatToken::keyword(s));
    return t;
}

// The fixtures passed in have no end marker, so this also relies on the reader accepting the end
// of input after a complete record. A failed read is reported here and gives an empty list, so the
// caller's comparison still runs.
std::vector<SatToken> read_tokens(const Bytes& body) {
    auto r = SabReader::read_with_consumed(body.b);
    EXPECT_TRUE(r);
    if (!r || r->document.records.empty()) return {};
    return r->document.records[0].tokens;
}

// The bytes of a document's records after the header, up to the end marker.
std::vector<std::uint8_t> record_bytes(const SatDocument& d) {
    auto w = SabWriter::write(d);
    EXPECT_TRUE(w);
    if (!w) return {};
    // A document with the same header and no records is just header plus end marker, so its size
    // less the marker gives the offset of the first record. The marker is measured in its ACIS
    // form; the ASM form is a byte shorter, so d must have a version that ends with the ACIS one.
    SatDocument empty;
    empty.header = d.header;
    auto head = SabWriter::write(empty);
    const auto marker = static_cast<std::ptrdiff_t>(Bytes{}.end_marker().b.size());
    const auto header = static_cast<std::ptrdiff_t>(head->size()) - marker;
    return std::vector<std::uint8_t>(w->begin() + header, w->end() - marker);
}

TEST(SabReader, MagicHeaderAndErrors) {
    // A complete magic with nothing after it counts as cut off, while other or too few letters
    // mean the input is not SAB. Tags 24 and 1 are refused inside a record and tag 12 where a name
    // must start. A tag 6 with one byte of its eight runs out of input, and the name bytes ff fe
    // are not UTF-8.
    struct Case {
        std::vector<std::uint8_t> bytes;
        SabError::Kind kind;
    } cases[] = {
        {Bytes{}.raw("ACIS BinaryFile").b, SabError::Kind::UnexpectedEnd},
        {Bytes{}.raw("ASM BinaryFile").b, SabError::Kind::UnexpectedEnd},
        {Bytes{}.raw("ACIS TextFile..").b, SabError::Kind::NotSab},
        {Bytes{}.raw("AC").b, SabError::Kind::NotSab},
        {Bytes{}.header().name({"body"}).u8(24).b, SabError::Kind::UnexpectedTag},
        {Bytes{}.header().name({"body"}).u8(1).b, SabError::Kind::UnexpectedTag},
        {Bytes{}.header().u8(12).b, SabError::Kind::UnexpectedTag},
        {Bytes{}.header().name({"body"}).u8(6).u8(1).b, SabError::Kind::UnexpectedEnd},
        {Bytes{}.header().u8(13).u8(2).u8(0xff).u8(0xfe).b, SabError::Kind::InvalidUtf8},
    };
    for (const Case& c : cases) {
        auto r = SabReader::read_with_consumed(c.bytes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, c.kind);
    }
    Bytes tag24;
    tag24.header().name({"body"});
    // Taken before the bad tag is appended, since the error must give the offset of the tag byte
    // itself and not of the byte after it.
    const std::size_t at = tag24.b.size();
    tag24.u8(24);
    EXPECT_EQ(SabReader::read_with_consumed(tag24.b).error(), (SabError{SabError::Kind::UnexpectedTag, 24, at}));

    Bytes asm_magic;
    // This magic has 14 letters, so one more byte brings it to the 15 of the other form. The
    // question mark shows that the reader does not insist on a certain value there.
    asm_magic.raw("ASM BinaryFile").u8('?').le(std::uint32_t{21800}).le(std::uint32_t{0}).le(std::uint32_t{2});
    // Two doubles follow the strings, so the reader meets the tag 13 of a name where a third could
    // stand and must leave resnor unset.
    asm_magic.le(std::uint32_t{13}).str(7, "p").str(7, "v").str(7, "d").dbl(1).dbl(1e-6);
    asm_magic.name({"body"}).u8(17).name({"End", "of", "ASM", "data"}).raw("trailing");
    auto r = SabReader::read_with_consumed(asm_magic.b);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->document.header.version_major, 218u);
    EXPECT_EQ(r->document.header.body_count, 2u);
    EXPECT_TRUE(r->document.header.history_flag);
    EXPECT_FALSE(r->document.header.resnor);
    // The eight letters of "trailing" lie behind the end marker and must not be counted, so a
    // caller can find where the SAB data stops.
    EXPECT_EQ(r->consumed, asm_magic.b.size() - 8);
    ASSERT_EQ(r->document.records.size(), 1u);
    EXPECT_TRUE(r->document.records[0].tokens.empty());
}

TEST(SabReader, RecordsAndNaming) {
    Bytes b;
    // The tag 4 value becomes the record's id and does not stay among the tokens. That leaves the
    // vector as token 0 and the two booleans as tokens 1 and 2.
    b.header().name({"straight", "curve"}).i32(4, 5).vec(19, 0, 0, 0).u8(11).u8(10).u8(17);
    b.name({"cut"}).i32(12, 3).u8(4);  // cut off in its id: unexpected end
    EXPECT_FALSE(SabReader::read_with_consumed(b.b));
    // Dropping the lone tag 4 leaves a record with an attribute but no tag 17. The end of input
    // between two values closes such a record, whereas an end inside a value is an error.
    b.b.resize(b.b.size() - 1);
    auto r = SabReader::read_with_consumed(b.b);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->document.records.size(), 2u);
    const SatRecord& curve = r->document.records[0];
    EXPECT_EQ(curve.name, "straight-curve");
    EXPECT_EQ(curve.name_prefix, "straight");
    EXPECT_EQ(curve.attribute, -1);
    EXPECT_EQ(curve.id, 5);
    EXPECT_EQ(curve.tokens[1], SatToken::keyword("I"));
    EXPECT_EQ(curve.tokens[2], SatToken::keyword("F"));
    EXPECT_EQ(r->document.records[1].attribute, 3);
    EXPECT_EQ(r->consumed, b.b.size());

    // A SAB boolean is a bare tag, 11 for true and 10 for false, and its word depends on the
    // record name and the position. A first true is "forward" in a face but "no_rotate" in a
    // transform. Where no word belongs to the position, as for the first one of a wire, the plain
    // truth value stays.
    struct Case {
        std::vector<const char*> name;
        std::vector<bool> booleans;
        std::vector<SatToken> expected;
    } cases[] = {
        {{"face"}, {true, true, false}, keywords({"forward", "single", "in"})},
        {{"wire"}, {false, true}, {SatToken::falsity(), SatToken::keyword("out")}},
        {{"transform"}, {true, true, true},
         {SatToken::ident("no_rotate"), SatToken::ident("no_reflect"), SatToken::ident("no_shear")}},
        {{"tcoedge", "coedge"}, {false, true}, {SatToken::keyword("reversed"), SatToken::truth()}},
        {{"cone", "surface"}, {true, true, false}, keywords({"I", "I", "reversed"})},
        {{"plane", "surface"}, {false, false}, keywords({"reverse_v", "F"})},
        {{"ellipse", "curve"}, {true, false}, keywords({"I", "F"})},
    };
    for (const Case& c : cases) {
        Bytes rec;
        rec.header();
        for (std::size_t i = 0; i < c.name.size(); ++i) rec.str(i + 1 == c.name.size() ? 13 : 14, c.name[i]);
        for (bool v : c.booleans) rec.u8(v ? 11 : 10);
        rec.u8(17);
        EXPECT_EQ(read_tokens(rec), c.expected) << c.name.back();
    }

    Bytes intcurve;
    // Tag 21 with value 0 occurs twice and must give two words: "full" straight after the subtype
    // name and "open" after the degree that follows "nubs". The number alone does not decide, so
    // the reader has to follow the place in the block.
    intcurve.header().name({"intcurve", "curve"}).u8(15).str(13, "exactcur").i32(21, 0).str(13, "nubs").i32(4, 3);
    intcurve.i32(21, 0).u8(16).u8(17);
    const auto ic = read_tokens(intcurve);
    ASSERT_EQ(ic.size(), 7u);
    EXPECT_EQ(ic[2], SatToken::keyword("full"));
    EXPECT_EQ(ic[5], SatToken::keyword("open"));

    Bytes pcurve;
    // The same true tag reads as "forward" before the brace and as "surf2" inside it, after the
    // "F" of the false one.
    pcurve.header().name({"pcurve"}).u8(11).u8(15).str(13, "parcur").u8(10).u8(11).u8(16).u8(17);
    const auto pc = read_tokens(pcurve);
    ASSERT_EQ(pc.size(), 6u);
    EXPECT_EQ(pc[0], SatToken::keyword("forward"));
    EXPECT_EQ(pc[3], SatToken::keyword("F"));
    EXPECT_EQ(pc[4], SatToken::ident("surf2"));

    for (std::uint32_t version : {400u, 700u}) {
        Bytes old;
        // Three values follow the name. At 700 the first two fill attribute and id and one token
        // is left; at 400 two tokens are left.
        old.header(version).name({"body"}).i32(12, -1).i32(4, -1).i32(12, 5).u8(17);
        EXPECT_EQ(read_tokens(old).size(), version < 700 ? 2u : 1u) << version;
    }
}

TEST(SabWriter, HeaderAndEndMarker) {
    SatDocument d;
    d.header.body_count = 3;
    // The document has no records and the field at offset 19 is expected to be 0, so this count
    // must not reach the output.
    d.header.record_count = 9;
    auto v7 = SabWriter::write(d);
    ASSERT_TRUE(v7);
    // Offsets such as 15 and 19 are not aligned for a 32-bit read, hence the copy. The caller must
    // make sure that four bytes exist there.
    auto u32_at = [](const std::vector<std::uint8_t>& b, std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    EXPECT_EQ(std::string(v7->begin(), v7->begin() + 15), "ACIS BinaryFile");
    EXPECT_EQ(u32_at(*v7, 15), 700u);
    EXPECT_EQ(u32_at(*v7, 19), 0u);
    EXPECT_EQ(u32_at(*v7, 23), 3u);
    EXPECT_EQ(u32_at(*v7, 27), 0u);
    const std::vector<std::uint8_t> acis_end = Bytes{}.end_marker().b;
    // Comparing backwards from both ends checks the tail without working out where the marker
    // starts.
    EXPECT_TRUE(std::equal(acis_end.rbegin(), acis_end.rend(), v7->rbegin()));

    // From here the version also changes the end marker to its ASM form, and the flags field
    // carries the history setting.
    d.header.set_version(21800);
    d.header.history_flag = true;
    auto v218 = SabWriter::write(d);
    EXPECT_EQ(u32_at(*v218, 27), 13u);
    const std::vector<std::uint8_t> asm_end = Bytes{}.name({"End", "of", "ASM", "data"}).b;
    EXPECT_TRUE(std::equal(asm_end.rbegin(), asm_end.rend(), v218->rbegin()));

    // The sizes sit at the limits of the length field: tag 7 has one byte for it, tag 8 two and
    // tag 9 four. Byte 31 is the tag of the product id, the first string after the 15 + 16 fixed
    // bytes.
    for (std::size_t size : {255u, 256u, 65536u}) {
        SatDocument s;
        s.header.product_id.assign(size, 'x');
        auto w = SabWriter::write(s);
        EXPECT_EQ((*w)[31], size < 256 ? 7 : size < 65536 ? 8 : 9) << size;
        auto back = SabReader::read_with_consumed(*w);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->document.header.product_id.size(), size);
    }
}

TEST(SabWriter, RecordTyping) {
    SatDocument d;
    auto bytes_of = [&](SatRecord r) {
        d.records = {std::move(r)};
        return record_bytes(d);
    };
    // The record name tells the writer how to group plain numbers: 0 0 0 becomes one tag 19 value
    // and 1 0 0 one tag 20 value, though the tokens are integers. The leading pointer comes third
    // in the bytes, after attribute and id.
    EXPECT_EQ(bytes_of(record("straight-curve", {SatToken::pointer(-1), SatToken::int_value(0), SatToken::int_value(0),
                                                 SatToken::int_value(0), SatToken::int_value(1), SatToken::int_value(0),
                                                 SatToken::int_value(0), SatToken::ident("I"), SatToken::ident("I")})),
              Bytes{}.name({"straight", "curve"}).i32(12, -1).i32(4, -1).i32(12, -1).vec(19, 0, 0, 0).vec(20, 1, 0, 0)
                  .u8(11).u8(11).u8(17).b);

    for (bool plain : {true, false}) {
        std::vector<SatToken> t = {SatToken::pointer(-1)};
        // The 13 numbers split into four tag 20 vectors and one double. The fourth vector holds
        // the translation, which takes tag 20 and not 19.
        for (int v : {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}) t.push_back(SatToken::int_value(v));
        for (const char* w : plain ? std::vector<const char*>{"no_rotate", "no_reflect", "no_shear"}
                                   : std::vector<const char*>{"rotate", "reflect", "shear"})
            t.push_back(SatToken::ident(w));
        // The "no_" words are the true ones, so a transform without rotation writes 11 and one
        // with rotation writes 10.
        const std::uint8_t b = plain ? 11 : 10;
        EXPECT_EQ(bytes_of(record("transform", t)),
                  Bytes{}.name({"transform"}).i32(12, -1).i32(4, -1).vec(20, 1, 0, 0).vec(20, 0, 1, 0).vec(20, 0, 0, 1)
                      .vec(20, 0, 0, 0).dbl(1).u8(b).u8(b).u8(b).u8(17).b);
    }

    // Reaches just the booleans and the closing tag 17, so the comparisons need not repeat name,
    // attribute and id.
    auto tail = [](const std::vector<std::uint8_t>& b, std::size_t n) {
        return std::vector<std::uint8_t>(b.end() - static_cast<std::ptrdiff_t>(n), b.end());
    };
    EXPECT_EQ(tail(bytes_of(record("face", keywords({"reversed", "double", "in"}))), 4),
              (std::vector<std::uint8_t>{10, 10, 10, 17}));
    EXPECT_EQ(tail(bytes_of(record("face", keywords({"forward", "single", "out"}))), 4),
              (std::vector<std::uint8_t>{11, 11, 11, 17}));
    EXPECT_EQ(tail(bytes_of(record("wire", keywords({"out"}))), 2), (std::vector<std::uint8_t>{11, 17}));
    // The two integers are parameters of the edge and must be written as doubles; tag 4 would
    // change their type for a reader.
    EXPECT_EQ(bytes_of(record("edge", {SatToken::int_value(0), SatToken::int_value(1)})),
              Bytes{}.name({"edge"}).i32(12, -1).i32(4, -1).dbl(0).dbl(1).u8(17).b);
    // Outside braces "open" has no enumeration in a record of unknown name and goes out as a tag 7
    // string. Inside them "exactcur" takes tag 13, the form that subtype names have.
    EXPECT_EQ(bytes_of(record("x", {SatToken::ident("open"), SatToken::ident("{"), SatToken::ident("exactcur"),
                                    SatToken::ident("}")})),
              Bytes{}.name({"x"}).i32(12, -1).i32(4, -1).str(7, "open").u8(15).str(13, "exactcur").u8(16).u8(17).b);

    // A spline surface: enumeration words as tag 21, knots and control
    // point values as doubles, degrees, counts and multiplicities as
    // integers.
    std::vector<SatToken> s = {SatToken::pointer(-1), SatToken::ident("{"), SatToken::ident("exactsur"),
                               SatToken::ident("full"), SatToken::ident("nubs"), SatToken::int_value(1),
                               SatToken::int_value(1), SatToken::ident("open"), SatToken::ident("open"),
                               SatToken::ident("none"), SatToken::ident("none"), SatToken::int_value(2),
                               SatToken::int_value(2)};
    // Each direction has the knots 0 and 1 with multiplicity 1, stored without their ends. With
    // the two end knots added that is 4 - 1 - 1 = 2 points each way, so 2 x 2 points with 3
    // values, plus one number, make the 13 below.
    for (int k = 0; k < 2; ++k)
        for (int knot = 0; knot < 2; ++knot) {
            s.push_back(SatToken::int_value(knot));
            s.push_back(SatToken::int_value(1));
        }
    for (int v = 0; v < 13; ++v) s.push_back(SatToken::int_value(v));  // four points and the fit tolerance
    s.push_back(SatToken::ident("}"));
    Bytes expected;
    expected.name({"spline", "surface"}).i32(12, -1).i32(4, -1).i32(12, -1).u8(15).str(13, "exactsur").i32(21, 0);
    expected.str(13, "nubs").i32(4, 1).i32(4, 1);
    // "open open none none" gives four zeros, because "open" and "none" both have the value 0 in
    // their own lists.
    for (int k = 0; k < 4; ++k) expected.i32(21, 0);
    expected.i32(4, 2).i32(4, 2);
    for (int k = 0; k < 2; ++k)
        for (int knot = 0; knot < 2; ++knot) expected.dbl(knot).i32(4, 1);
    for (int v = 0; v < 13; ++v) expected.dbl(v);
    expected.u8(16).u8(17);
    EXPECT_EQ(bytes_of(record("spline-surface", s)), expected.b);
}

TEST(SabWriter, LongNamesAndWords) {
    SatDocument d;
    // A name part has a one-byte length and no longer form, so 256 letters cannot be written and
    // the writer must refuse instead of shortening the name.
    d.records = {record(std::string(256, 'n') + "-curve", {})};
    EXPECT_FALSE(SabWriter::write(d));
    // A word inside braces may use a string tag with a wider length, so 300 letters survive. Token
    // 0 is the brace, hence the check on token 1.
    d.records = {record("x", {SatToken::ident("{"), SatToken::ident(std::string(300, 'w')), SatToken::ident("}")})};
    auto w = SabWriter::write(d);
    ASSERT_TRUE(w);
    auto back = SabReader::read_with_consumed(*w);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->document.records[0].tokens[1].sab_text(), std::string(300, 'w'));
}

// A one-face solid in the layout this library writes: read, written as
// SAB, read back and written as SAT again gives the same text.
constexpr const char* kSolid =
    "700 0 1 0\n"
    "8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n"
    "10 1e-006 1e-010\n"
    "body $-1 -1 $-1 $1 $-1 $11 #\n"
    "lump $-1 -1 $-1 $-1 $2 $0 #\n"
    "shell $-1 -1 $-1 $-1 $-1 $3 $-1 $1 #\n"
    "face $-1 -1 $-1 $-1 $4 $2 $-1 $10 forward single out #\n"
    "loop $-1 -1 $-1 $-1 $5 $3 #\n"
    "coedge $-1 -1 $-1 $5 $5 $-1 $6 forward $4 $-1 #\n"
    "edge $-1 -1 $-1 $7 0 $7 1 $5 $9 forward @7 unknown #\n"
    "vertex $-1 -1 $-1 $6 $8 #\n"
    "point $-1 -1 $-1 1.5 -2 0 #\n"
    "straight-curve $-1 -1 $-1 1.5 -2 0 1 0 0 I I #\n"
    "plane-surface $-1 -1 $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I #\n"
    "transform $-1 -1 1 0 0 0 1 0 0 0 1 10 20 30 1 no_rotate no_reflect no_shear #\n"
    "End-of-ACIS-data\n";

TEST(AcisRoundTrip, SatToSabToSatIsLayoutExact) {
    auto sat = SatParser::parse(kSolid);
    ASSERT_TRUE(sat);
    // Checked before the binary leg, so a fault in the text parser or writer shows up here and not
    // in the last comparison.
    EXPECT_EQ(SatWriter::write(*sat), kSolid);
    auto sab = SabWriter::write(*sat);
    ASSERT_TRUE(sab);
    auto back = SabReader::read_with_consumed(*sab);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->consumed, sab->size());
    // The coordinates went through SAB as doubles, yet -2 must come out as "-2" again and the
    // tolerance as "1e-006", or the texts differ.
    EXPECT_EQ(SatWriter::write(back->document), kSolid);
    // The body's last pointer, $11, leads to the transform record, counted from zero; the tenth to
    // twelfth of its numbers are the origin.
    EXPECT_EQ(back->document.placement().origin, (Vector3{10, 20, 30}));
    // SAB written from a SAB read keeps every byte.
    EXPECT_EQ(SabWriter::write(back->document), sab);
}

}  // namespace
}  // namespace plotwerk::acis
