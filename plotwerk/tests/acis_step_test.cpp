// The conversion of ACIS solids into ISO 10303-21 exchange files.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/entities/acis/sab.hpp"
#include "plotwerk/entities/acis_step.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/solid_passes.hpp"

namespace plotwerk::acis_step {
namespace {

// A version 7 SAT text of the records (each given without attribute and
// id, which are added), numbered by position.
std::string sat(const std::vector<std::string>& records) {
    // The second line holds counted strings: 8 is the length of "plotwerk" and of "ACIS 7.0", and
    // 24 that of the date, so changing a text means changing its number too.
    std::string out = "700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n";
    for (const std::string& r : records) {
        // The name ends at the first space and the attribute and id go in right after it: "lump
        // $-1 $-1 $2 $0" becomes "lump $-1 -1 $-1 $-1 $2 $0 #". A record needs at least one space,
        // since without one `space + 1` wraps to 0 and the whole text is repeated as fields.
        const auto space = r.find(' ');
        out += r.substr(0, space) + " $-1 -1 " + r.substr(space + 1) + " #\n";
    }
    return out + "End-of-ACIS-data\n";
}

// Records are referred to by position, counted from 0. The index is unsigned, so a null reference
// has to be written out as "$-1" by the caller.
std::string ref(std::size_t i) { return fmt::format("${}", i); }
// The "{}" format gives the shortest text that reads back as the same double, so no digits are
// lost on the way into the record.
std::string xyz(Vector3 p) { return fmt::format("{} {} {}", p.x, p.y, p.z); }

// An axis-aligned box of edge 10 from (1, 2, 3), six plane faces with
// outward loops; every edge is shared by two faces.
std::string box() {
    std::array<Vector3, 8> v;
    // The three low bits of a corner's number choose its x, y and z side: corner 5 is binary 101
    // and lies at (11, 2, 13).
    for (int i = 0; i < 8; ++i) v[i] = {1.0 + 10 * (i & 1), 2.0 + 10 * ((i >> 1) & 1), 3.0 + 10 * ((i >> 2) & 1)};
    // Corners run counterclockwise seen from outside, which the plane normals below depend on. For
    // the first face, corners 0, 2 and 1 give (0, 10, 0) x (10, 0, 0) = (0, 0, -100), pointing
    // down and out of the box.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<std::pair<int, int>> edges;
    // Finds or adds an edge by its two corners, smaller number first, so the sides 2 to 3 and 3 to
    // 2 of neighbouring faces get the same index. The 24 sides thus share 12 edges.
    auto edge_of = [&](int a, int b) {
        for (std::size_t e = 0; e < edges.size(); ++e)
            if (edges[e] == std::pair{std::min(a, b), std::max(a, b)}) return e;
        edges.emplace_back(std::min(a, b), std::max(a, b));
        return edges.size() - 1;
    };
    std::vector<std::size_t> coedge_edge;
    for (auto& f : faces)
        for (int j = 0; j < 4; ++j) coedge_edge.push_back(edge_of(f[j], f[(j + 1) % 4]));
    // First record of each kind. They follow from the counts: 3 records for body, lump and shell,
    // then 6 faces, 6 loops, 6 surfaces, 24 coedges, 12 edges, 12 curves, 8 vertices and 8 points.
    // The push_back calls below have to keep this order and these counts, or the references point
    // at wrong records.
    const std::size_t face0 = 3, loop0 = 9, surf0 = 15, co0 = 21, edge0 = 45, curve0 = 57, vert0 = 69, point0 = 77;
    std::vector<std::string> r = {"body $-1 $1 $-1 $-1", "lump $-1 $-1 $2 $0", "shell $-1 $-1 $-1 $3 $-1 $1"};
    // The faces form a chain: the shell names the first, each face names the next, and the sixth
    // ends the chain with $-1.
    for (std::size_t f = 0; f < 6; ++f)
        r.push_back(fmt::format("face $-1 {} {} $2 $-1 {} forward single", f < 5 ? ref(face0 + f + 1) : "$-1",
                                ref(loop0 + f), ref(surf0 + f)));
    for (std::size_t f = 0; f < 6; ++f)
        r.push_back(fmt::format("loop $-1 $-1 {} {}", ref(co0 + 4 * f), ref(face0 + f)));
    // The normal is the cross product of the directions from the first corner to the second and to
    // the last. Neither it nor the u direction is scaled to unit length; they stay 100 and 10
    // long.
    for (auto& f : faces) {
        const Vector3 a = v[f[0]], b = v[f[1]], c = v[f[3]];
        r.push_back(fmt::format("plane-surface $-1 {} {} {} forward_v I I I I", xyz(a), xyz((b - a).cross(c - a)),
                                xyz(b - a)));
    }
    for (std::size_t f = 0; f < 6; ++f)
        for (std::size_t j = 0; j < 4; ++j) {
            // Coedge k is side j of face f. Its next and previous neighbours wrap around within
            // the four sides, previous being (j + 3) % 4 to keep the index from going negative.
            const std::size_t k = 4 * f + j, e = coedge_edge[k];
            // The partner is the other coedge on the same edge, which lies on the neighbouring
            // face. The start value k would remain only for an edge used once, which the box does
            // not have.
            std::size_t partner = k;
            for (std::size_t o = 0; o < coedge_edge.size(); ++o)
                if (o != k && coedge_edge[o] == e) partner = o;
            // An edge runs from its smaller corner to its larger one, so a side is forward when it
            // starts at the smaller. Side 2 of the first face goes from 3 to 1 on the edge (1, 3)
            // and is reversed.
            const bool forward = faces[f][j] == edges[e].first;
            r.push_back(fmt::format("coedge $-1 {} {} {} {} {} {} $-1", ref(co0 + 4 * f + (j + 1) % 4),
                                    ref(co0 + 4 * f + (j + 3) % 4), ref(co0 + partner), ref(edge0 + e),
                                    forward ? "forward" : "reversed", ref(loop0 + f)));
        }
    // The parameters 0 and 10 fit the curves that follow: those start at the edge's first corner
    // with a direction of length 1, so parameter 10 is the second corner.
    for (std::size_t e = 0; e < edges.size(); ++e)
        r.push_back(fmt::format("edge $-1 {} 0 {} 10 $-1 {} forward @7 unknown", ref(vert0 + edges[e].first),
                                ref(vert0 + edges[e].second), ref(curve0 + e)));
    // Factor 0.1 brings the edge of length 10 to a unit direction, as the parameter range of the
    // edge records requires.
    for (auto [a, b] : edges)
        r.push_back(fmt::format("straight-curve $-1 {} {} I I", xyz(v[a]), xyz((v[b] - v[a]) * 0.1)));
    // Vertex i takes point i, so a corner number serves as offset into both blocks.
    for (std::size_t i = 0; i < 8; ++i) r.push_back(fmt::format("vertex $-1 $-1 {}", ref(point0 + i)));
    for (const Vector3& p : v) r.push_back("point $-1 " + xyz(p));
    return sat(r);
}

// One face on the given surface, with no loop.
std::string bare_face(const std::string& surface) {
    // The face is record 3 and names the surface as $4, which is why the surface comes last. Its
    // loop field is $-1.
    return sat({"body $-1 $1 $-1 $-1", "lump $-1 $-1 $2 $0", "shell $-1 $-1 $-1 $3 $-1 $1",
                "face $-1 $-1 $-1 $2 $-1 $4 forward single", surface});
}

// One plane face bounded by a single closed edge on the given curve, with
// an optional transform record.
std::string one_edge(const std::string& curve, const std::string& transform = "") {
    // The references are fixed numbers, so the order matters: 3 is the face, 4 the loop, 5 the
    // plane, 6 the coedge, 7 the edge, 8 the vertex, 9 the point and 10 the curve. The single
    // coedge is its own next and previous, and the edge starts and ends at vertex 8, at (5, 0, 0).
    std::vector<std::string> r = {"body $-1 $1 $-1 $-1",
                                  "lump $-1 $-1 $2 $0",
                                  "shell $-1 $-1 $-1 $3 $-1 $1",
                                  "face $-1 $-1 $4 $2 $-1 $5 forward single",
                                  "loop $-1 $-1 $6 $3",
                                  "plane-surface $-1 0 0 -1 0 0 1 1 0 0 forward_v I I I I",
                                  "coedge $-1 $6 $6 $-1 $7 forward $4 $-1",
                                  "edge $-1 $8 0 $8 1 $6 $10 forward @7 unknown",
                                  "vertex $-1 $7 $9",
                                  "point $-1 5 0 0",
                                  curve};
    // Appended after the curve so that the references $0 to $10 stay as they are.
    if (!transform.empty()) r.push_back(transform);
    return sat(r);
}

acis::SatDocument parse(const std::string& text) {
    // A text that cannot be parsed is reported as a failure and gives an empty document. EXPECT is
    // used because ASSERT returns without a value and so does not compile in a function that
    // returns one.
    auto doc = acis::SatParser::parse(text);
    EXPECT_TRUE(doc.has_value());
    return doc ? *doc : acis::SatDocument{};
}

// The data lines Writer::face leaves for the face record of a document.
std::string face_lines(const std::string& text, std::optional<std::uint64_t>* face = nullptr) {
    const acis::SatDocument doc = parse(text);
    StepText out;
    Writer w(doc, out);
    // Stops at the first face. Without a face record the lines stay empty and `*face` keeps the
    // value the caller gave it.
    for (const acis::SatRecord& r : doc.records)
        if (r.name == "face") {
            // The result may be empty although lines were written, for instance those of the
            // surface. The lines are returned either way, so a test can check both separately.
            auto n = w.face(r);
            if (face) *face = n;
            break;
        }
    return out.lines;
}

acis::SatDocument parse(const std::string& text);

// An entity holding the SAT text, or the SAB form of it.
template <typename T>
SharedEntity entity(std::uint64_t handle, std::string sat_text, bool binary = false) {
    T t = T::make();
    // The binary form is made by parsing the text and writing it again, so both forms of an entity
    // describe the same records.
    if (binary) {
        auto sab = acis::SabWriter::write(parse(sat_text));
        EXPECT_TRUE(sab.has_value());
        if (sab) t.acis_data.sab = std::move(*sab);
        t.acis_data.is_binary = true;
    } else {
        t.acis_data.sat = std::move(sat_text);
    }
    auto e = std::make_shared<EntityType>(std::move(t));
    e->set_handle(Handle(handle));
    return e;
}

// A structural check of one exchange file: header and footer, entity
// lines "#n=...;" with unique numbers, balanced parentheses outside
// strings, and every reference defined. Returns the entity names by
// count; problems are reported as test failures.
std::map<std::string, int> check_step(const std::string& text) {
    std::map<std::string, int> names;
    EXPECT_TRUE(text.starts_with("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ACIS solids'),'2;1');\n"));
    EXPECT_TRUE(text.ends_with("ENDSEC;\nEND-ISO-10303-21;\n"));
    const auto data = text.find("DATA;\n");
    EXPECT_NE(data, std::string::npos);
    // Skips the six characters of "DATA;" and its line break, so that the first line read is an
    // entity.
    std::istringstream in(text.substr(data + 6));
    std::set<std::uint64_t> defined;
    std::vector<std::uint64_t> used;
    const std::regex line_form(R"(#(\d+)=(.*);)"), reference(R"(#(\d+))");
    std::string line;
    while (std::getline(in, line) && line != "ENDSEC;") {
        std::smatch m;
        if (!std::regex_match(line, m, line_form)) {
            ADD_FAILURE() << "not an entity line: " << line;
            continue;
        }
        EXPECT_TRUE(defined.insert(std::stoull(m[1])).second) << "number used twice: " << line;
        const std::string body = m[2];
        int depth = 0;
        bool quoted = false;
        std::string unquoted;
        // Quotes switch the state, and a doubled quote inside a string switches it twice, which
        // leaves it right. Parentheses and "#5" inside a string therefore count neither as nesting
        // nor as a reference.
        for (char c : body) {
            if (c == '\'') quoted = !quoted;
            if (quoted) continue;
            unquoted += c;
            // The depth is checked at every character, since ")(" would end at 0 and pass a check
            // made only at the end.
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            EXPECT_GE(depth, 0) << line;
        }
        EXPECT_EQ(depth, 0) << line;
        EXPECT_FALSE(quoted) << line;
        for (auto it = std::sregex_iterator(unquoted.begin(), unquoted.end(), reference); it != std::sregex_iterator();
             ++it)
            used.push_back(std::stoull((*it)[1]));
        // The name is the text before the first parenthesis. An instance that starts with a
        // parenthesis, as a combined entity does, is counted under the empty name.
        ++names[body.substr(0, body.find('('))];
    }
    // Checked after the whole section is read, because a line may refer to a number defined
    // further down.
    for (std::uint64_t u : used) EXPECT_TRUE(defined.count(u)) << "#" << u << " is not defined";
    return names;
}

TEST(AcisStep, NumbersListsAndKnots) {
    // A real in the exchange format needs a decimal point, even before an exponent: 1e-6 has to
    // become "1.E-6". The table also covers the change of form: 0.0001 stays plain while -2.5e-5
    // gets an exponent.
    const std::pair<double, const char*> reals[] = {{0, "0.0"},        {-2, "-2.0"},     {1, "1.0"},
                                                    {0.5, "0.5"},      {1e-6, "1.E-6"},  {2.5e20, "2.5E20"},
                                                    {0.0001, "0.0001"}, {1.5e16, "1.5E16"}, {-2.5e-5, "-2.5E-5"},
                                                    {123.25, "123.25"}};
    for (auto [v, want] : reals) EXPECT_EQ(real(v), want) << v;
    EXPECT_EQ(list(std::vector<std::uint64_t>{100, 7}), "#100,#7");
    EXPECT_EQ(list({}), "");

    // Equal neighbours are merged into one knot with a count, here 0 three times and 1 three
    // times.
    auto runs = knots_and_multiplicities(std::vector<double>{0, 0, 0, 1, 1, 1});
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->knots, (std::vector<double>{0, 1}));
    EXPECT_EQ(runs->multiplicities, (std::vector<std::uint64_t>{3, 3}));
    // Refused are a falling sequence, a single distinct value, which spans no range, an empty one,
    // and NaN, for which every ordering comparison is false.
    for (const std::vector<double>& bad : {std::vector<double>{0, 1, 0.5}, std::vector<double>{1, 1},
                                           std::vector<double>{}, std::vector<double>{0, NAN}})
        EXPECT_FALSE(knots_and_multiplicities(bad));
}

TEST(AcisStep, BoxBecomesOneClosedShell) {
    const std::vector<SharedEntity> entities = {entity<Solid3D>(0x2F, box())};
    const Solids s = solids(entities);
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.converted, (std::vector<std::string>{"2F"}));
    EXPECT_EQ(s.unreadable, 0u);
    EXPECT_EQ(s.faces_left_out, 0u);
    const std::string& text = s.steps[0];
    const auto names = check_step(text);
    // The counts show that shared parts are written once: 24 oriented edges, four per face, use 12
    // edge curves and 8 vertices.
    const std::map<std::string, int> want = {
        {"ADVANCED_FACE", 6}, {"PLANE", 6},          {"FACE_BOUND", 6},      {"EDGE_LOOP", 6},
        {"ORIENTED_EDGE", 24}, {"EDGE_CURVE", 12},   {"LINE", 12},           {"VECTOR", 12},
        {"VERTEX_POINT", 8},   {"CLOSED_SHELL", 1},  {"MANIFOLD_SOLID_BREP", 1}, {"PRODUCT", 1},
        {"ADVANCED_BREP_SHAPE_REPRESENTATION", 1},   {"SHAPE_DEFINITION_REPRESENTATION", 1}};
    // An entity that is missing altogether counts as 0, which keeps `at` from throwing.
    for (auto [name, count] : want) EXPECT_EQ(names.count(name) ? names.at(name) : 0, count) << name;
    EXPECT_NE(text.find("\nDATA;\n#1=APPLICATION_CONTEXT("), std::string::npos);
    EXPECT_NE(text.find("\n#100=CARTESIAN_POINT("), std::string::npos);
    EXPECT_NE(text.find("=PRODUCT('2F','2F','',(#3));\n"), std::string::npos);

    // Each edge is used once along and once against its direction.
    const std::regex oriented(R"(ORIENTED_EDGE\('',\*,\*,#(\d+),(\.[TF]\.)\))");
    // A multiset keeps repeated senses, so an edge used three times, as .T., .F. and .F., fails
    // here, while a plain set would let it pass.
    std::map<std::string, std::multiset<std::string>> uses;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), oriented); it != std::sregex_iterator(); ++it)
        uses[(*it)[1]].insert((*it)[2]);
    EXPECT_EQ(uses.size(), 12u);
    for (const auto& [edge, senses] : uses) EXPECT_EQ(senses, (std::multiset<std::string>{".F.", ".T."})) << edge;
}

TEST(AcisStep, Surfaces) {
    struct Case {
        const char* surface;
        std::vector<std::string> lines;  // expected entity lines
        // The torus and sphere are closed in themselves and may be written with an empty list of
        // bounds. The other surfaces here yield no face without a loop, though their own lines are
        // still expected.
        bool face_written;
    };
    // Some of the numbers are derived. Sine 0.6 and cosine 0.8 give the half angle 0.6435, and a
    // negative sine turns the axis around. A torus of radii 1 and 2 crosses its axis where 1 + 2
    // cos t = 0, at t = 2.0944 either way, so the outer arc between is revolved. A sphere radius
    // of -3 becomes 3 with the face sense .F. The spline's points are reordered: its third point,
    // (0, 1, 0), comes second in the STEP list.
    const Case cases[] = {
        {"cone-surface $-1 0 0 0 0 0 1 5 0 0 1 I I 0 1 5 forward I I I I",
         {"#104=CYLINDRICAL_SURFACE('',#103,5.0);"},
         false},
        {"cone-surface $-1 0 0 0 0 0 1 5 0 0 0.5 I I 0 1 5 forward I I I I",
         {"#104=ELLIPSE('',#103,5.0,2.5);", "#106=VECTOR('',#105,1.);", "#107=SURFACE_OF_LINEAR_EXTRUSION('',#104,#106);"},
         false},
        {"cone-surface $-1 0 0 0 0 0 1 5 0 0 1 I I 0.6 0.8 5 forward I I I I",
         {"#101=DIRECTION('',(0.0,0.0,1.0));", "#104=CONICAL_SURFACE('',#103,5.0,0.6435011087932844);"},
         false},
        {"cone-surface $-1 0 0 0 0 0 1 5 0 0 1 I I -0.6 0.8 5 forward I I I I",
         {"#101=DIRECTION('',(-0.0,-0.0,-1.0));"},
         false},
        {"torus-surface $-1 0 0 0 0 0 1 1 2 1 0 0 forward_v I I I I",
         {"#104=CIRCLE('',#103,2.0);",
          "#105=TRIMMED_CURVE('',#104,(PARAMETER_VALUE(-2.0943951023931957)),(PARAMETER_VALUE(2.0943951023931957)),.T.,"
          ".PARAMETER.);",
          "#108=AXIS1_PLACEMENT('',#106,#107);", "#109=SURFACE_OF_REVOLUTION('',#105,#108);",
          "#110=ADVANCED_FACE('',(),#109,.T.);"},
         true},
        {"torus-surface $-1 0 0 0 0 0 1 5 1 1 0 0 forward_v I I I I",
         {"#104=TOROIDAL_SURFACE('',#103,5.0,1.0);", "#105=ADVANCED_FACE('',(),#104,.T.);"},
         true},
        {"sphere-surface $-1 1 2 3 -3 1 0 0 0 0 1 forward_v I I I I",
         {"#100=CARTESIAN_POINT('',(1.0,2.0,3.0));", "#104=SPHERICAL_SURFACE('',#103,3.0);",
          "#105=ADVANCED_FACE('',(),#104,.F.);"},
         true},
        // A plane face without any loop is not written.
        {"plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I", {"#104=PLANE('',#103);"}, false},
        {"spline-surface $-1 forward { exactsur nubs 1 1 open open none none 2 2 0 2 1 2 0 2 1 2 0 0 0 1 0 0 0 1 0 1 1 "
         "0 } I I I I",
         {"#101=CARTESIAN_POINT('',(0.0,1.0,0.0));",
          "#104=B_SPLINE_SURFACE_WITH_KNOTS('',1,1,((#100,#101),(#102,#103)),.UNSPECIFIED.,.F.,.F.,.F.,(2,2),(2,2),(0.0,"
          "1.0),(0.0,1.0),.UNSPECIFIED.);"},
         false},
        {"cone-surface $-1 0 0 0 0 0 0 5 0 0 1 I I 0 1 5 forward I I I I", {}, false},  // no axis
        {"torus-surface $-1 0 0 0 0 0 1 5 0 1 0 0 forward_v I I I I", {}, false},       // no minor radius
    };
    for (const Case& c : cases) {
        std::optional<std::uint64_t> face;
        // Each case starts a new output, whose numbering begins at 100. The placement takes 100 to
        // 103, its point first and its axis second, so a plain surface is expected at 104.
        const std::string lines = face_lines(bare_face(c.surface), &face);
        for (const std::string& want : c.lines) EXPECT_NE(lines.find(want + "\n"), std::string::npos) << want << "\n" << lines;
        EXPECT_EQ(face.has_value(), c.face_written) << c.surface;
        // No expected lines means the surface is refused. The search text would match
        // CYLINDRICAL_SURFACE and TOROIDAL_SURFACE, the forms these two records would take with a
        // valid axis and minor radius.
        if (c.lines.empty()) {
            EXPECT_EQ(lines.find("_SURFACE"), std::string::npos) << lines;
        }
    }
}

TEST(AcisStep, EdgeCurves) {
    // Radius 5 about the origin, so the circle passes through the vertex of `one_edge` at (5, 0,
    // 0).
    const std::string circle = "ellipse-curve $-1 0 0 0 0 0 1 5 0 0 1 I I";
    // Turns z into -z. The circle maps onto itself but its axis is reversed, so a circle built on
    // the new axis runs the other way round and the edge's sense has to change from .T. to .F.
    const std::string mirror = "transform $-1 1 0 0 0 1 0 0 0 -1 0 0 0 1 no_rotate reflect no_shear";
    const std::string plain = face_lines(one_edge(circle));
    EXPECT_NE(plain.find("=CIRCLE('',#"), std::string::npos) << plain;
    const std::regex edge_curve(R"(EDGE_CURVE\('',#\d+,#\d+,#\d+,(\.[TF]\.)\))");
    std::smatch m;
    // ASSERT ends the test before `m` is read without a match. The match points into the searched
    // string, which is why the lines are kept in a named variable.
    ASSERT_TRUE(std::regex_search(plain, m, edge_curve));
    EXPECT_EQ(m[1], ".T.");
    const std::string mirrored = face_lines(one_edge(circle, mirror));
    ASSERT_TRUE(std::regex_search(mirrored, m, edge_curve));
    EXPECT_EQ(m[1], ".F.");

    // A reversed B-spline keeps its knots and runs from its last point.
    const std::string spline = face_lines(one_edge(
        "intcurve-curve $-1 reversed { exactcur nubs 1 open 2 0 2 1 2 0 0 0 4 0 0 } I I"));
    const auto far = spline.find("CARTESIAN_POINT('',(4.0,0.0,0.0))");
    const auto near = spline.find("CARTESIAN_POINT('',(0.0,0.0,0.0))");
    ASSERT_NE(far, std::string::npos);
    ASSERT_NE(near, std::string::npos);
    // Text position stands for the order of the control points: the SAT record lists (0, 0, 0)
    // first, and the reversed curve has (4, 0, 0) first.
    EXPECT_LT(far, near);
    EXPECT_NE(spline.find(",.UNSPECIFIED.,.F.,.F.,(2,2),(0.0,1.0),.UNSPECIFIED.)"), std::string::npos) << spline;

    // A curve that cannot be written drops the edge, and with it the only
    // bound of a plane face, which is then not written.
    std::optional<std::uint64_t> face;
    face_lines(one_edge("straight-curve $-1 0 0 0 0 0 0 I I"), &face);
    EXPECT_FALSE(face);
}

TEST(AcisStep, SolidsPass) {
    const std::string sphere = bare_face("sphere-surface $-1 0 0 0 2 1 0 0 0 0 1 forward_v I I I I");
    const std::string unwritable = bare_face("plane-surface $-1 0 0 0 0 0 1 1 0 0 forward_v I I I I");
    const std::vector<SharedEntity> good = {entity<Solid3D>(0x2F, box()), entity<Body>(255, sphere)};
    auto region = entity<Region>(0x30, box());
    auto missing = entity<Solid3D>(0x31, "");
    auto no_face = entity<Solid3D>(0x32, sat({"body $-1 $-1 $-1 $-1"}));
    auto failing = entity<Solid3D>(0x33, unwritable);
    // The entities that give no solid stand between the two good ones, so any line or number they
    // left behind would change the text of FF and show in the comparison with `clean`.
    const std::vector<SharedEntity> mixed = {good[0], region, missing, no_face, failing, good[1]};

    const Solids clean = solids(good);
    const Solids s = solids(mixed);
    EXPECT_EQ(s.converted, (std::vector<std::string>{"2F", "FF"}));
    EXPECT_EQ(s.empty, (std::vector<std::string>{"32"}));
    // Of the entities 30, 31 and 33, which appear neither as converted nor as empty, two are
    // counted here.
    EXPECT_EQ(s.unreadable, 2u);
    // The solid that gave no B-rep left nothing behind.
    EXPECT_EQ(s.steps, clean.steps);
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_NE(s.steps[0].find("=PRODUCT('FF','FF','sheet',(#3));"), std::string::npos);
    check_step(s.steps[0]);

    // With nothing to convert there is no file at all, not one with an empty data section.
    EXPECT_EQ(solids(std::vector<SharedEntity>{region}).steps.size(), 0u);

    // The same solids as SAB data give the same text.
    const std::vector<SharedEntity> binary = {entity<Solid3D>(0x2F, box(), true), entity<Body>(255, sphere, true)};
    // Equal text also means that the coordinates came through the binary form without any change
    // in value.
    EXPECT_EQ(solids(binary).steps, clean.steps);

    // Sixteen solids to a file.
    std::vector<SharedEntity> many;
    // Seventeen is the smallest number that needs a second file, which then holds one solid.
    for (std::uint64_t h = 1; h <= 17; ++h) many.push_back(entity<Solid3D>(h, sphere));
    const Solids split = solids(many);
    ASSERT_EQ(split.steps.size(), 2u);
    EXPECT_EQ(split.converted.size(), 17u);
    // The equals sign and the parenthesis keep longer names such as PRODUCT_DEFINITION out of the
    // count.
    const std::regex product("=PRODUCT\\(");
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& t = split.steps[i];
        EXPECT_EQ(std::distance(std::sregex_iterator(t.begin(), t.end(), product), std::sregex_iterator()),
                  i == 0 ? 16 : 1);
        // The numbering starts again in the second file, and `check_step` on each one shows that
        // no reference reaches into the other.
        EXPECT_NE(t.find("\n#100="), std::string::npos);
        check_step(t);
    }
}

}  // namespace
}  // namespace plotwerk::acis_step
