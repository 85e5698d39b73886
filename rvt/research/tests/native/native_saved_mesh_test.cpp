/*
 * Checks how saved pointers resolve to objects of a graph, and how saved numbers become points and
 * unit normals. The pointer cases start from object 0 of one small graph with good, conflicting
 * and duplicate edges. For a nonzero token, an edge at the pointer's offset decides first; without
 * one, the token has to name exactly one object. Failures are compared by message text, so
 * rewording an error breaks these tests.
 */
#include "rvt/research/native_saved_mesh.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace sm = rvt::research::native_saved_mesh;
namespace gf = native_graph_fixture;
using rvt::research::graph_value::Fv;
using rvt::research::native_parameters::Edge;
using rvt::research::native_parameters::ObjectGraph;

namespace {

// Objects: 0 root (token 1), 1 "A" (token 7, tag 20), 2 and 3 share token 9,
// 4 "B" (token 11, tag 30). Edges from the root: offset 8 -> 1, offset 16
// twice -> 1, offset 24 -> 4 with a wrong tag, offset 32 -> 9 (out of
// bounds), offset 40 -> 1 stored with the anonymous token.
ObjectGraph graph() {
    ObjectGraph g;
    // Edges and expected targets name objects by position, so the order of the add calls fixes the
    // indices 0 to 4.
    auto add = [&](std::uint32_t token, std::uint16_t tag) {
        auto o = gf::object("C", {}, token);
        o.class_tag = tag;
        g.objects.push_back(std::move(o));
    };
    add(1, 10);
    add(7, 20);
    add(9, 20);
    add(9, 20);
    add(11, 30);
    // Each edge reads source, offset, target, token, class tag. The one at offset 24 carries tag
    // 31 while object 4 has tag 30.
    g.edges = {Edge{0, 8, 1, 7, 20},  Edge{0, 16, 1, 7, 20},  Edge{0, 16, 1, 7, 20},
               Edge{0, 24, 4, 11, 31}, Edge{0, 32, 9, 7, 20}, Edge{0, 40, 1, 4294967295u, 20}};
    return g;
}

// Offset and class tag are left out entirely when not given, and are taken as raw values so that a
// case can store them with the wrong number kind.
Fv ptr(std::uint64_t token, std::optional<Fv> offset, std::optional<Fv> tag = std::nullopt) {
    std::vector<std::pair<std::string_view, Fv>> m{{"pointer_token", Fv::u64(token)}};
    if (offset) m.emplace_back("offset", *offset);
    if (tag) m.emplace_back("class_tag", *tag);
    return Fv::object(std::move(m));
}

}  // namespace

TEST(PointerIndex, ResolvesThroughEdgesAndTokens) {
    const auto g = graph();
    const sm::PointerIndex index(g);
    struct Case {
        const char* name;
        Fv value;
        std::optional<std::size_t> target;
        // Null means success; success with an empty target is the null pointer, which needs no
        // offset.
        const char* error;
    };
    const Fv u8 = Fv::u64(8);
    // No edge sits at offset 99, so those cases fall back to the token, where the class tag is not
    // compared: token 11 reaches object 4 although the value says tag 1. 4294967303 is 2^32 + 7,
    // so cutting it to 32 bits would wrongly match object 1. A signed class tag is ignored, while
    // an unsigned 21 is compared and refused.
    const std::vector<Case> cases{
        {"null without offset", ptr(0, std::nullopt), std::nullopt, nullptr},
        {"through the edge", ptr(7, u8), 1, nullptr},
        {"edge with agreeing class tag", ptr(7, u8, Fv::u64(20)), 1, nullptr},
        {"class tag of another kind ignored", ptr(7, u8, Fv::i64(99)), 1, nullptr},
        {"class tag disagrees", ptr(7, u8, Fv::u64(21)), std::nullopt, "pointer target class mismatch"},
        {"edge token differs", ptr(8, u8), std::nullopt, "pointer edge metadata mismatch"},
        {"edge class differs from target", ptr(11, Fv::u64(24)), std::nullopt, "pointer edge metadata mismatch"},
        {"two edges at one place", ptr(7, Fv::u64(16)), std::nullopt, "ambiguous pointer edge"},
        {"edge target out of bounds", ptr(7, Fv::u64(32)), std::nullopt, "pointer target out of bounds"},
        {"anonymous through an edge", ptr(4294967295u, Fv::u64(40)), 1, nullptr},
        {"anonymous without edge", ptr(4294967295u, Fv::u64(99)), std::nullopt, "unresolved anonymous pointer"},
        {"token of one object, any class", ptr(11, Fv::u64(99), Fv::u64(1)), 4, nullptr},
        {"token of two objects", ptr(9, Fv::u64(99)), std::nullopt, "unresolved or ambiguous token 9"},
        {"token of no object", ptr(5, Fv::u64(99)), std::nullopt, "unresolved or ambiguous token 5"},
        {"token beyond 32 bits", ptr(4294967303ull, Fv::u64(99)), std::nullopt,
         "unresolved or ambiguous token 4294967303"},
        {"offset missing", ptr(7, std::nullopt), std::nullopt, "pointer offset"},
        {"offset signed", ptr(7, Fv::i64(8)), std::nullopt, "pointer offset"},
        {"plain number", Fv::u64(7), std::nullopt, "missing pointer token"},
        {"list", gf::list({Fv::u64(7)}), std::nullopt, "missing pointer token"},
        {"null", Fv::null(), std::nullopt, "missing pointer token"},
        {"signed token", Fv::object({{"pointer_token", Fv::i64(7)}, {"offset", u8}}), std::nullopt,
         "missing pointer token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = index.resolve(0, c.value);
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), c.error);
        } else {
            ASSERT_TRUE(r) << r.error().message();
            EXPECT_EQ(*r, c.target);
            EXPECT_EQ(sm::pointer(g, 0, c.value).value(), c.target);
        }
    }
}

// The graph's lookup is first requested inside the threads, so first calls can overlap; equal
// addresses show that they got the same lookup.
TEST(PointerIndex, ConcurrentFirstUseBuildsOneLookup) {
    const auto g = graph();
    std::vector<std::optional<std::size_t>> results(8);
    std::vector<const void*> lookups(8);
    {
        // Leaving this scope joins the threads, so both result vectors are complete before they
        // are read.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] {
                lookups[i] = &g.lookup();
                results[i] = sm::pointer(g, 0, ptr(7, Fv::u64(8))).value();
            });
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], 1u);
        EXPECT_EQ(lookups[i], lookups[0]);
    }
}

TEST(SavedMeshReaders, PointsAndUnitNormals) {
    // Unsigned, signed and floating values may be mixed in one point.
    EXPECT_EQ(sm::point<3>(gf::list({Fv::u64(1), Fv::i64(-2), Fv::f64(0.5)})).value(), (std::array<double, 3>{1, -2, 0.5}));
    EXPECT_EQ(sm::point<2>(gf::nums({3, 4})).value(), (std::array<double, 2>{3, 4}));
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Fv value;
        const char* error;
    };
    const std::vector<Case> cases{{Fv::f64(1), "point array"},
                                  {gf::nums({1, 2}), "point dimension"},
                                  {gf::list({Fv::f64(1), Fv::str("2"), Fv::f64(3)}), "point number"},
                                  {gf::nums({1, inf, 3}), "nonfinite point"},
                                  {gf::nums({1, std::nan(""), 3}), "nonfinite point"}};
    for (const auto& c : cases) {
        const auto r = sm::point<3>(c.value);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
    }
    // The cross product is (0, 0, 6), scaled to length one.
    const auto n = sm::unit_normal({2, 0, 0}, {0, 3, 0}).value();
    EXPECT_EQ(n, (sm::Vec3{0, 0, 1}));
    // The first two are parallel to (1, 0, 0), so the cross product is zero; the infinite one
    // makes it NaN through 0 * inf.
    for (const auto& b : {sm::Vec3{4, 0, 0}, sm::Vec3{1e-7, 0, 0}, sm::Vec3{inf, 1, 0}}) {
        const auto r = sm::unit_normal({1, 0, 0}, b);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "singular shared plane basis");
    }
    EXPECT_EQ(sm::with_context("face surface", sm::fail("pointer offset").error()).message(),
              "face surface: pointer offset");
}
