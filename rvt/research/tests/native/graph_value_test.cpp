/*
 * Checks the Fv value type and the helpers that read identifiers and triples from it, on values
 * built in memory. The first group covers interned name lists, JSON Pointer lookups, conversion to
 * and from JSON, and equality. The second passes small objects and lists to the readers and
 * expects an empty result, not an error, for a value of the wrong shape or range.
 */
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_json.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace gv = rvt::research::graph_value;
namespace nj = rvt::research::native_json;
using gv::Fv;

TEST(GraphValue, InternsEqualListsOnce) {
    auto ab = gv::intern_names({"a", "b"});
    EXPECT_EQ(ab, gv::intern_names({"a", "b"}));
    EXPECT_NE(ab, gv::intern_names({"b", "a"}));
    // Both lists join to "abc", so interning must keep the boundaries between names and not only
    // their letters.
    EXPECT_NE(gv::intern_names({"ab", "c"}), gv::intern_names({"a", "bc"}));
    EXPECT_EQ(gv::intern_names({}), gv::intern_names({}));
}

TEST(GraphValue, JsonPointer) {
    Fv v = Fv::object({{"a/b", Fv::u64(1)},
                       {"a~b", Fv::u64(2)},
                       {"~1", Fv::u64(3)},
                       {"l", Fv::list({Fv::u64(10), Fv::u64(11)})},
                       {"l", Fv::u64(99)}});
    // The empty pointer names the value itself, so the address is compared; any other pointer has
    // to begin with a slash.
    EXPECT_EQ(v.pointer(""), &v);
    EXPECT_EQ(v.pointer("a~1b"), nullptr);
    EXPECT_EQ(*v.pointer("/a~1b"), Fv::u64(1));
    EXPECT_EQ(*v.pointer("/a~0b"), Fv::u64(2));
    // "~01" means the name "~1". Decoding "~0" before "~1" would turn it into "/" and miss this
    // member.
    EXPECT_EQ(*v.pointer("/~01"), Fv::u64(3));
    EXPECT_EQ(*v.pointer("/l/0"), Fv::u64(10));
    EXPECT_EQ(*v.pointer("/l/1"), Fv::u64(11));
    // A list index is plain decimal without sign or leading zero and must lie inside the list of
    // two. A step below a number finds nothing either.
    for (const char* bad : {"/l/01", "/l/+1", "/l/-0", "/l/2", "/missing", "/l/0/x"})
        EXPECT_EQ(v.pointer(bad), nullptr) << bad;
    // First occurrence for lookups, last for the JSON form.
    EXPECT_TRUE(v["l"].as_list());
    EXPECT_EQ(v.to_json()["l"], 99);
    EXPECT_TRUE(v["missing"]["deeper"].is_null());
}

TEST(GraphValue, JsonConversions) {
    EXPECT_TRUE(Fv::f64(std::nan("")).to_json().is_null());
    EXPECT_TRUE(Fv::f64(std::numeric_limits<double>::infinity()).to_json().is_null());
    Fv ba = Fv::object({{"b", Fv::u64(1)}, {"a", Fv::u64(2)}});
    // The JSON form sorts members by name, so the order b, a of the object is lost on the way out.
    EXPECT_EQ(ba.to_json().dump(), R"({"a":2,"b":1})");
    EXPECT_EQ(Fv::from_value(nlohmann::json::parse("5")).tag(), Fv::Tag::U64);
    EXPECT_EQ(Fv::from_value(nlohmann::json::parse("-5")).tag(), Fv::Tag::I64);
    EXPECT_EQ(Fv::from_value(nlohmann::json::parse("5.0")).tag(), Fv::Tag::F64);
    Fv o = Fv::from_value(nlohmann::json::parse(R"({"z":[1,"x",null,true],"a":{"q":-2}})"));
    EXPECT_EQ(o.as_obj()->names, gv::intern_names({"a", "z"}));
    EXPECT_EQ(*o.pointer("/a/q"), Fv::i64(-2));
    EXPECT_EQ(Fv::from_value(o.to_json()), o);
}

TEST(GraphValue, EqualityAndCopies) {
    // The tag takes part in equality: the same number stored as unsigned and as signed differs.
    EXPECT_NE(Fv::u64(1), Fv::i64(1));
    EXPECT_NE(Fv::f64(std::nan("")), Fv::f64(std::nan("")));
    EXPECT_EQ(Fv::f64(0.0), Fv::f64(-0.0));
    Fv a = Fv::object({{"x", Fv::str("t")}, {"y", Fv::list({Fv::boolean(true)})}});
    Fv b = Fv::object({{"x", Fv::str("t")}, {"y", Fv::list({Fv::boolean(true)})}});
    EXPECT_EQ(a, b);
    Fv c = a;
    EXPECT_EQ(c, a);
    // A copy holds an object of its own, but its name list still compares equal to the first
    // one's.
    EXPECT_NE(c.as_obj(), a.as_obj());
    EXPECT_EQ(c.as_obj()->names, a.as_obj()->names);
    Fv p = Fv::pointer_value(7, std::nullopt, 40);
    EXPECT_EQ(p.to_json().dump(), R"({"class_tag":null,"offset":40,"pointer_token":7})");
    EXPECT_EQ(*Fv::pointer_value(1, 12, 0).pointer("/class_tag"), Fv::u64(12));
}

TEST(NativeJson, Identifiers) {
    auto with_id = [](Fv id) { return Fv::object({{"m_id", Fv::object({{"m_id64", std::move(id)}})}}); };
    EXPECT_EQ(nj::element_id(with_id(Fv::i64(-1))), std::nullopt);
    EXPECT_EQ(nj::element_id_i64(with_id(Fv::i64(-1))), -1);
    // 2^63 is one more than the largest signed 64-bit value, so neither reader accepts it.
    EXPECT_EQ(nj::element_id(with_id(Fv::u64(std::uint64_t{1} << 63))), std::nullopt);
    EXPECT_EQ(nj::element_id_i64(with_id(Fv::u64(std::uint64_t{1} << 63))), std::nullopt);
    EXPECT_EQ(nj::element_id(with_id(Fv::u64(42))), 42u);
    EXPECT_EQ(nj::identifier_i64(Fv::object({{"m_id", Fv::object({{"m_id", Fv::u64(7)}})}})), 7);
    // A bare number directly under the outer "m_id" is refused; the identifier has to sit one
    // object deeper.
    EXPECT_EQ(nj::identifier_i64(Fv::object({{"m_id", Fv::u64(7)}})), std::nullopt);
    EXPECT_EQ(nj::identifier_i64(with_id(Fv::i64(-3))), -3);
}

TEST(NativeJson, FiniteTriple) {
    // Signed, unsigned and floating entries may be mixed; each becomes a double.
    auto t = nj::finite_triple(Fv::list({Fv::u64(1), Fv::i64(-2), Fv::f64(0.5)}));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (std::array<double, 3>{1.0, -2.0, 0.5}));
    EXPECT_FALSE(nj::finite_triple(Fv::list({Fv::u64(1), Fv::u64(2)})));
    EXPECT_FALSE(nj::finite_triple(Fv::list({Fv::u64(1), Fv::u64(2), Fv::u64(3), Fv::u64(4)})));
    EXPECT_FALSE(nj::finite_triple(Fv::list({Fv::u64(1), Fv::f64(std::nan("")), Fv::u64(3)})));
    EXPECT_FALSE(nj::finite_triple(Fv::list({Fv::u64(1), Fv::str("x"), Fv::u64(3)})));
}
