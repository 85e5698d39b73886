// Element data headers and the scans anchored on them: instance transforms,
// curve records with their copy rules, and sketch curve lists.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_instance_transforms.hpp"
#include "rvt/research/partition_sketch_lists.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using namespace scanner_fixtures;
namespace edh = rvt::research::element_data_header;
namespace pit = rvt::research::partition_instance_transforms;
namespace pba = rvt::research::partition_beam_axes;
namespace psl = rvt::research::partition_sketch_lists;

// The array behind a namespace-scope initializer_list lives as long as the list itself, so the
// tests can pass it around and store it in their case tables.
const std::initializer_list<double> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A transform record (rotation then origin) at `at`.
Stream& transform(Stream& s, std::size_t at, std::initializer_list<double> rotation, std::initializer_list<double> origin) {
    // Nine doubles take 72 bytes, which puts the origin at `at` + 72 and makes the whole record 96
    // bytes.
    s.f64s(at, rotation);
    return s.f64s(at + 72, origin);
}

// The record is a u32 marker and eight doubles, 68 bytes: start and end parameter, origin,
// direction. Nothing aligns the doubles, so `at` can be any position.
Stream& line_into(Stream& s, std::size_t at, double t0, double t1, pba::Point3 o, pba::Point3 d) {
    s.put<std::uint32_t>(at, pba::CURVE_TAG);
    return s.f64s(at + 4, {t0, t1, o[0], o[1], o[2], d[0], d[1], d[2]});
}
Stream line_record(std::size_t at, double t0, double t1, pba::Point3 o, pba::Point3 d) {
    Stream s;
    line_into(s, at, t0, t1, o, d);
    return s;
}

// An arc has the same marker and parameters as a line, then x axis, y axis, radius and centre, 100
// bytes in all. Read as a line, its x axis becomes the origin and its y axis, a unit vector, the
// direction. The prefix that tells the two apart is left to the caller.
Stream& arc_record(Stream& s, std::size_t at, std::uint32_t tag, double t0, double t1, double r, pba::Point3 c) {
    s.put<std::uint32_t>(at, tag);
    s.f64s(at + 4, {t0, t1, 1, 0, 0, 0, 1, 0, r, c[0], c[1], c[2]});
    return s;
}

Stream sketch_stream(std::uint32_t release, std::uint64_t record, std::uint64_t sketch, const std::vector<std::uint64_t>& curves,
                     std::size_t list_at = 100, std::vector<std::uint32_t> seqs = {}) {
    Stream s;
    // The sketch id sits at byte 77 whatever `list_at` is, so a list position must leave bytes 77
    // to 84 alone.
    s.header(0, release, record).put<std::uint64_t>(77, sketch);
    s.put<std::uint32_t>(list_at, static_cast<std::uint32_t>(curves.size()));
    for (std::size_t k = 0; k < curves.size(); ++k) {
        s.put<std::uint64_t>(list_at + 4 + 12 * k, curves[k]);
        // Each list item is 12 bytes, a 64-bit curve id and a 32-bit number. The numbers rise from
        // 10 unless `seqs` supplies them, and a short `seqs` replaces just the first ones.
        s.put<std::uint32_t>(list_at + 12 + 12 * k, k < seqs.size() ? seqs[k] : static_cast<std::uint32_t>(10 + k));
    }
    // The list ends at list_at + 4 + 12 * n, so this leaves 16 spare bytes after it, and a refusal
    // cannot come from a list that touches the end.
    return s.resize(list_at + 20 + 12 * curves.size());
}

TEST(ElementDataHeader, TableIsLookedUpByExactRelease) {
    EXPECT_FALSE(edh::element_data_header(2007));
    EXPECT_FALSE(edh::element_data_header(2028));
    const struct {
        std::uint32_t release;
        std::uint16_t tag;
        std::uint8_t width;
    } cases[] = {{2008, 377, 4}, {2013, 592, 4}, {2015, 591, 4}, {2023, 704, 4}, {2024, 723, 8}, {2027, 784, 8}};
    for (const auto& c : cases) {
        const auto h = edh::element_data_header(c.release);
        ASSERT_TRUE(h) << c.release;
        EXPECT_EQ(h->tag, c.tag);
        EXPECT_EQ(h->id_width, c.width);
        // For 2024 the tag 723 is 0x2D3, so byte 4 of the needle is 0xD3.
        EXPECT_EQ(h->needle[4], std::byte(c.tag & 0xFF));
        EXPECT_EQ(h->needle[6], std::byte{1});
    }
}

TEST(InstanceTransforms, WindowReader) {
    struct Case {
        const char* what;
        std::size_t window;
        std::size_t at;
        std::initializer_list<double> rotation;
        std::initializer_list<double> origin;
        bool found;
    };
    // A transform takes 96 bytes, yet a window of exactly 96 is refused and one of 97 is read, so
    // a byte must remain after the record. The other cases sit on both sides of the limits: a
    // rotation entry may exceed 1 by no more than about 1e-9, and 1e30 is still allowed as an
    // origin coordinate.
    const Case cases[] = {
        {"identity in a window of 97 bytes", 97, 0, kIdentity, {1, 2, 3}, true},
        {"a window of 96 bytes has no candidate", 96, 0, kIdentity, {1, 2, 3}, false},
        {"unaligned", 300, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0}, true},
        {"a value just above 1.000000001", 200, 0, {1.0000000011, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, false},
        {"a mirror", 200, 0, {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, false},
        {"origin 1e31", 200, 0, kIdentity, {1e31, 0, 0}, false},
        {"origin 1e30", 200, 0, kIdentity, {1e30, 0, 0}, true},
        {"a NaN origin", 200, 0, kIdentity, {std::nan(""), 0, 0}, false},
    };
    for (const auto& c : cases) {
        // Eight bytes of 0x7F read as a double near 1e306, beyond both the rotation and the origin
        // limits, so the filler cannot pass for a transform by itself.
        Stream s(std::byte{0x7F});
        // The resize comes after the writes because it sets the window size under test.
        transform(s, c.at, c.rotation, c.origin).resize(c.window);
        const auto t = pit::first_transform(s.bytes());
        // This has to be an ASSERT: the line that reads the origin would otherwise dereference an
        // empty optional.
        ASSERT_EQ(t.has_value(), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(t->origin[0], *c.origin.begin()) << c.what;
        }
    }
}

TEST(InstanceTransforms, CopiesAcrossPartitionsAndValueSources) {
    auto stream = [](std::uint32_t release, std::uint64_t id, double x) {
        Stream s;
        s.header(0, release, id);
        // The extra 5 bytes keep the transform away from the end of the header, so it has to be
        // found by searching and not at a fixed distance.
        transform(s, 18 + 5, kIdentity, {x, 0, 0});
        return s.resize(400).bytes();
    };
    Stream empty_window;
    empty_window.header(0, 2023, 7).resize(200);  // no transform after the header
    // Partition 12 is listed before 3, and it also sorts before 3 as text. The expected source
    // below is partition 3, so the numbers are compared as numbers.
    auto f = file_of({{"Partitions/12", stream(2023, 7, 1)},
                      {"Partitions/3", stream(2023, 7, 1)},
                      {"Partitions/9", empty_window.bytes()},
                      {"Partitions/5", stream(2023, 8, 1)},
                      {"Partitions/6", stream(2023, 8, 2)},
                      {"Partitions/7a", stream(2023, 9, 1)}},
                     true);
    const auto r = pit::scan_transforms_in_layout(f, 2023, {7, 8, 9});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1u);  // 8 disagrees with no current partition known, 9 lies in an unnumbered stream
    EXPECT_EQ(r->at(7).origin[0], 1);
    const auto* v = source_of(f, 7, "instance_transform");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->stream, "Partitions/3");
    EXPECT_EQ(v->held_at, 0u);
    // The list names the partitions that gave the value, in rising order. Partition 9 is absent
    // because its header had no transform, although the trail counts it.
    EXPECT_EQ(v->partitions, (std::vector<std::uint32_t>{3, 12}));
    EXPECT_EQ(v->trail_parts, 3u);  // partition 9 holds a header without a transform
    EXPECT_EQ(v->kind, 1);
    // An element whose copies disagree gets neither a value nor a source note.
    EXPECT_FALSE(source_of(f, 8, "instance_transform"));

    // The same file without notes gives the same result and notes nothing.
    auto quiet = file_of({{"Partitions/3", stream(2023, 7, 1)}});
    EXPECT_EQ(pit::scan_transforms_in_layout(quiet, 2023, {7})->size(), 1u);
    EXPECT_FALSE(quiet.value_sources());
}

TEST(InstanceTransforms, ReleasesAndIdWidths) {
    Stream wide;
    // The lower half of this id is 5, and 5 is asked for below. A reader that cut ids to 32 bits
    // would report a transform for it.
    wide.header(0, 2024, (std::uint64_t{1} << 32) | 5);
    transform(wide, 18, kIdentity, {0, 0, 0});
    wide.header(200, 2024, 6);
    // The 2024 header takes 18 bytes, so this transform starts directly after the one at 200.
    transform(wide, 218, kIdentity, {4, 0, 0});
    wide.resize(400);
    auto f = file_of({{"Partitions/+7", wide.bytes()}, {"Partitions/-7", wide.bytes()}});
    const auto r = pit::scan_transforms_in_layout(f, 2024, {5, 6});
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(r->at(6).origin[0], 4);
    for (std::uint32_t release : {2007u, 2028u}) {
        auto g = file_of({{"Partitions/1", wide.bytes()}});
        // An unknown release gives a successful, empty result and no error.
        EXPECT_TRUE(pit::scan_transforms_in_layout(g, release, {6})->empty());
        // No partition was even inflated, so the release is turned down before any stream is
        // touched.
        EXPECT_TRUE(g.inflated_partition_names().empty()) << release;
    }
}

TEST(HeaderScans, EveryReleaseFrom2008To2027) {
    const pba::Point3 x{1, 0, 0};
    // The loop starts one release below the known range and ends one above it, so both edges are
    // covered.
    for (std::uint32_t release = 2007; release <= 2028; ++release) {
        const bool known = release >= 2008 && release <= 2027;
        const bool sketches = release >= 2024 && release <= 2027;
        Stream s;
        // There is no header layout for 2007 and 2028, so a known one is written in its place. The
        // streams then hold readable records, and the empty results come from the requested
        // release alone.
        s.header(0, known ? release : 2020, 41);
        transform(s, 18, kIdentity, {1, 2, 3});
        // Growing the stream to 400 puts the next header right at the end of element 41's window,
        // which therefore holds the transform and the first line.
        line_into(s, 200, 0, 4, {0, 0, 0}, x).resize(400);
        s.header(400, known ? release : 2020, 42);
        // The second line lies after the header of element 42 and belongs to it. Both elements
        // have a line, hence the 2 expected below.
        line_into(s, 600, 0, 5, {0, 0, 0}, x);
        Stream lists = sketch_stream(known ? release : 2024, 43, 600, {1, 2, 3});
        auto f = file_of({{"Partitions/1", s.bytes()}, {"Partitions/2", lists.bytes()}});
        const auto t = pit::scan_transforms_in_layout(f, release, {41});
        const auto lines = pba::scan_first_records<pba::BoundedLine>(f, release, {41, 42}, pba::first_bounded_line,
                                                                      pba::Copies::Agreeing, "bounded_line");
        const auto sketch_lines = pba::scan_sketch_bounded_lines(f, release, {42});
        const auto lists_found = psl::scan_sketch_curve_lists(f, release, {1, 2, 3});
        EXPECT_EQ(t->size(), known ? 1u : 0u) << release;
        EXPECT_EQ(lines->size(), known ? 2u : 0u) << release;
        // The sketch scans accept 2024 to 2027, although bounded lines themselves are read from
        // 2008 on.
        EXPECT_EQ(sketch_lines->size(), sketches ? 1u : 0u) << release;
        EXPECT_EQ(lists_found.size(), sketches ? 1u : 0u) << release;
        if (!known) {
            EXPECT_TRUE(f.inflated_partition_names().empty()) << release;
        }
    }
}

TEST(CopySettling, CurrentPartitionDecidesDisagreeingCopies) {
    edh::CopyList<int> list;
    // A copy is partition, position, value. With 5 as the current partition, both of its copies
    // say 2, so element 1 is settled as 2 against the 1 in partition 3.
    list.copies[1] = {{3, 10, 1}, {5, 20, 2}, {5, 30, 2}};
    // Here the current partition contradicts itself, with 2 at position 20 and 3 at 30, so element
    // 2 stays without a value.
    list.copies[2] = {{3, 10, 1}, {5, 20, 2}, {5, 30, 3}};
    // Partition 7 is current for this element but holds no copy of it. The higher of the two
    // partitions is not used in its place.
    list.copies[3] = {{3, 10, 1}, {4, 20, 2}};
    list.holders = {{1, {3, 5}}, {2, {3, 5}}, {3, {3, 4}}};
    EXPECT_EQ(edh::disputed(list).size(), 3u);
    const auto s = edh::settle(list, {{1, 5}, {2, 5}, {3, 7}}, {"x", true, false});
    EXPECT_EQ(s.values, (std::map<std::uint32_t, int>{{1, 2}}));
    EXPECT_EQ(s.current_decided, (std::set<std::uint32_t>{1}));
    ASSERT_EQ(s.sources.size(), 1u);
    EXPECT_EQ(s.sources[0].second.stream, "Partitions/5");
    EXPECT_EQ(s.sources[0].second.held_at, 20u);
    // When the current partition decided, no list of agreeing partitions is given; the trail still
    // counts the two holders.
    EXPECT_TRUE(s.sources[0].second.partitions.empty());
    EXPECT_EQ(s.sources[0].second.kind, 2);
    EXPECT_EQ(s.sources[0].second.trail_parts, 2u);
    list.copies[1] = {{3, 10, 1}, {5, 30, 2}, {5, 20, 2}};
    // The copy at 30 now comes first in the list, and with the last option set the source still
    // names 20, the lowest position.
    EXPECT_EQ(edh::settle(list, {{1, 5}}, {"x", true, true}).sources[0].second.held_at, 20u);
}

TEST(CurveRecords, LinesArcsAndCircles) {
    const pba::Point3 x{1, 0, 0};
    struct Case {
        const char* what;
        Stream s;
        bool line;
    };
    // The refused direction has a squared length of 1 + 2e-9, so the tolerance for a unit vector
    // is tighter than that. Equal parameters are refused because such a line has no extent.
    const Case lines[] = {
        {"a line", line_record(0, 0, 2, {1, 2, 3}, x), true},
        {"equal parameters", line_record(0, 2, 2, {1, 2, 3}, x), false},
        {"direction of length 1 + 2e-9", line_record(0, 0, 2, {1, 2, 3}, {std::sqrt(1 + 2e-9), 0, 0}), false},
        {"a coordinate of 1e30", line_record(0, 0, 2, {1e30, 2, 3}, x), true},
        {"an infinite coordinate", line_record(0, 0, 2, {INFINITY, 2, 3}, x), false},
        {"cut by the slice end", [&] {
             auto s = line_record(0, 0, 2, {1, 2, 3}, x);
             // A line record is 68 bytes, so cutting at 60 removes exactly the last double of the
             // direction.
             s.resize(60);
             return s;
         }(),
         false},
    };
    for (const auto& c : lines) EXPECT_EQ(pba::bounded_line_at(c.s.bytes(), 0).has_value(), c.line) << c.what;
    // Three bytes cannot hold even the marker, so the search must cope with a slice shorter than
    // one word.
    EXPECT_FALSE(pba::first_bounded_line(Bytes(3)));

    Stream arc;
    arc_record(arc, 8, pba::CURVE_TAG, 0, 1, 2, {0, 0, 0});
    // The 64-bit value 1 directly before the marker is the prefix that makes the record an arc.
    arc.put<std::uint64_t>(0, 1);
    Stream later = arc;
    line_into(later, 200, 0, 5, {0, 0, 0}, x);
    EXPECT_TRUE(pba::first_bounded_arc(arc.bytes()));
    EXPECT_FALSE(pba::first_bounded_line(later.bytes()));  // the first curve is an arc
    later.put<std::uint64_t>(0, 2);                        // without the prefix the arc reads as a line
    const auto as_line = pba::first_bounded_line(later.bytes());
    ASSERT_TRUE(as_line);
    // The origin equals the arc's x axis (1, 0, 0) and not the (0, 0, 0) of the line at 200, which
    // proves that the record at 8 was the one read.
    EXPECT_EQ(as_line->origin, x);
    // Files of 2020 and later keep a u32 0xFFFFFFFF between the prefix and
    // the marker; any other word there leaves the record a line.
    for (const auto& [gap, is_arc] : {std::pair{0xFFFFFFFFu, true}, {0u, false}, {0xFFFFFFFEu, false}}) {
        Stream late;
        // The marker stands at 12: the prefix fills bytes 0 to 7 and the gap word bytes 8 to 11.
        arc_record(late, 12, pba::CURVE_TAG, 4.1, 5.9, 10.4, {0.9, 15.7, 0});
        late.put<std::uint64_t>(0, 1).put<std::uint32_t>(8, gap);
        line_into(late, 200, 0, 5, {0, 0, 0}, x);
        const auto a = pba::first_bounded_arc(late.bytes());
        EXPECT_EQ(a.has_value(), is_arc) << gap;
        if (a) {
            EXPECT_EQ(a->radius, 10.4);
        }
        const auto l = pba::first_bounded_line(late.bytes());
        // Either the arc or the line is found, never both: a refused gap word changes the reading
        // of the record and does not hide it.
        ASSERT_EQ(l.has_value(), !is_arc) << gap;
        if (l) {
            EXPECT_EQ(l->origin, x);  // the arc's x axis taken as a line's origin
        }
    }
    // A curved wall can keep a marker of other data ahead of its arc (bytes
    // that read as neither curve, as in the curved walls of a 2018 sample):
    // such markers are passed over, in both layouts of the prefix. The first
    // marker that reads as a curve decides: a line ahead of the arc leaves
    // the element a line.
    for (const bool gap : {false, true}) {
        SCOPED_TRACE(gap);
        const std::size_t at = 300;
        Stream curved;
        // Both parameters are 0 here, so this marker fails as a line, and the search has to
        // continue past it.
        curved.put<std::uint32_t>(0, pba::CURVE_TAG).f64s(4, {0, 0, 6.12, 6.76, 0, 0, 0, 1, 0, 0, 0, 0});
        arc_record(curved, at, pba::CURVE_TAG, 0, std::numbers::pi, 13, {6.12, 6.76, 0});
        // Counted back from the marker, the prefix is at 8 bytes without the gap word and at 12
        // with it.
        if (gap) curved.put<std::uint64_t>(at - 12, 1).put<std::uint32_t>(at - 4, 0xFFFFFFFFu);
        else curved.put<std::uint64_t>(at - 8, 1);
        const auto a = pba::first_bounded_arc(curved.bytes());
        ASSERT_TRUE(a);
        EXPECT_EQ(a->radius, 13);
        EXPECT_EQ(a->end_angle, std::numbers::pi);
        EXPECT_FALSE(pba::first_bounded_line(curved.bytes()));

        Stream straight = curved;
        // Position 100 lies between the unreadable marker and the arc at 300, so the line is the
        // first marker that reads as a curve.
        line_into(straight, 100, 0, 5, {0, 0, 0}, x);
        EXPECT_FALSE(pba::first_bounded_arc(straight.bytes()));
        const auto l = pba::first_bounded_line(straight.bytes());
        ASSERT_TRUE(l);
        // The end parameter 5 identifies the inserted line; the arc's end would be pi.
        EXPECT_EQ(l->end_param, 5);
    }
    const auto both = pba::first_sketch_curve(arc.bytes());
    // For sketches a record with the arc prefix is returned in both readings, and the caller
    // chooses. A plain line has no arc reading.
    ASSERT_TRUE(both && both->line && both->arc);
    EXPECT_FALSE(pba::first_sketch_curve(line_record(0, 0, 1, {0, 0, 0}, x).bytes())->arc);

    Stream skewed;
    skewed.put<std::uint32_t>(8, pba::CURVE_TAG).put<std::uint64_t>(0, 1);
    // The y axis is (1e-8, 1, 0), so its product with the x axis is 1e-8, too much for an arc. Its
    // length differs from 1 by about 5e-17, so as a line's direction it still passes.
    skewed.f64s(12, {0, 1, 1, 0, 0, 1e-8, 1, 0, 2, 0, 0, 0});
    arc_record(skewed, 300, pba::CURVE_TAG, 0, 1, 2, {0, 0, 0}).put<std::uint64_t>(292, 1);
    // The first record's axes are not square, so it reads only as a line:
    // that line is the element's curve, and the arc after it is not.
    EXPECT_FALSE(pba::first_bounded_arc(skewed.bytes()));
    EXPECT_TRUE(pba::first_bounded_line(skewed.bytes()));
    Stream flat;
    // The radius is 0, which is not an arc even though the axes and parameters are good.
    arc_record(flat, 0, pba::CURVE_TAG, 0, 1, 0, {0, 0, 0});
    EXPECT_FALSE(pba::arc_values_at(flat.bytes(), 0));

    Stream circles;
    arc_record(circles, 0, pba::CIRCLE_TAG, 0.5, 0, 1, {0, 0, 0});
    // The record at 0 starts at 0.5 and is passed over. This one starts at -0.0, which compares
    // equal to 0 and must be accepted.
    arc_record(circles, 100, pba::CIRCLE_TAG, -0.0, 0, 3, {1, 1, 0});
    const auto c = pba::first_circle(circles.bytes());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->radius, 3);
    EXPECT_EQ(c->start_angle, 0);
    // The stored end is 0, and the reader turns it into a full turn of 2 pi.
    EXPECT_EQ(c->end_angle, 6.283185307179586);
}

// Layout from `at`: marker, two parameters, degree at 20, a u16 at 24, point count at 26, then
// points of 32 bytes with the weight first, then the knot count and knots. Passing an earlier
// stream as `s` puts a second record behind the first; `at` has to lie beyond its end or it is
// overwritten.
Stream spline_record(std::uint32_t degree, std::vector<std::array<double, 4>> points, std::vector<double> knots, double t0,
                     double t1, std::size_t at = 0, Stream s = Stream()) {
    // s: bytes already written before the record
    s.put<std::uint32_t>(at, pba::CURVE_TAG).f64s(at + 4, {t0, t1});
    s.put<std::uint32_t>(at + 20, degree).put<std::uint16_t>(at + 24, 0).put<std::uint32_t>(at + 26, static_cast<std::uint32_t>(points.size()));
    std::size_t p = at + 30;
    for (const auto& c : points) {
        s.f64s(p, {c[0], c[1], c[2], c[3]});
        p += 32;
    }
    s.put<std::uint32_t>(p, static_cast<std::uint32_t>(knots.size()));
    for (std::size_t k = 0; k < knots.size(); ++k) s.put(p + 4 + 8 * k, knots[k]);
    return s;
}

TEST(CurveRecords, SplinesReadAndEvaluate) {
    // A rational quadratic: the quarter circle of radius 1.
    const double w = std::sqrt(0.5);
    // The points are (1, 0), (1, 1) and (0, 1), and the middle weight is the square root of 0.5.
    // That weight bends the quadratic into an exact circle.
    const std::vector<std::array<double, 4>> arc{{1, 1, 0, 0}, {w, 1, 1, 0}, {1, 0, 1, 0}};
    const std::vector<double> knots{0, 0, 0, 1, 1, 1};
    // Degree 2 with 3 points needs 2 + 3 + 1 = 6 knots, and this record has 5. It ends at byte
    // 170, well before the good one at 300.
    auto short_knots = spline_record(2, arc, {0, 0, 0, 1, 1}, 0, 1);
    const auto found = pba::first_bounded_spline(spline_record(2, arc, knots, 0, 1, 300, short_knots).bytes());
    ASSERT_TRUE(found);  // the first record's knot count is p + n: the search goes on
    const auto mid = found->point(0.5);
    ASSERT_TRUE(mid);
    // At 0.5 both coordinates are about 0.7071. If the weights were ignored the point would be
    // (0.75, 0.75), at a distance of 1.06.
    EXPECT_NEAR(std::hypot((*mid)[0], (*mid)[1]), 1, 1e-12);
    EXPECT_EQ(*found->point(-3), (pba::Point3{1, 0, 0}));  // clamped to the domain
    EXPECT_NEAR((*found->point(7))[1], 1, 1e-15);
    auto zero_weight = arc;
    // Index 0 is the weight. A zero weight is refused when the record is read, before any point is
    // evaluated.
    zero_weight[1][0] = 0;
    EXPECT_FALSE(pba::first_bounded_spline(spline_record(2, zero_weight, knots, 0, 1).bytes()));
    // The knots give the domain 0 to 1, so an end parameter of 1.5 is out of range. A stored
    // interval like this is refused, while point() clamps its argument.
    EXPECT_FALSE(pba::first_bounded_spline(spline_record(2, arc, knots, 0.5, 1.5).bytes()));  // past the domain
    EXPECT_FALSE(pba::first_bounded_spline(spline_record(0, arc, knots, 0, 1).bytes()));
}

TEST(CurveScans, CopyPoliciesAndWindows) {
    const pba::Point3 x{1, 0, 0};
    auto stream = [&](std::uint64_t id, double length) {
        Stream s;
        s.header(0, 2016, id);
        line_into(s, 40, 0, length, {0, 0, 0}, x);
        return s.resize(200).bytes();
    };
    // A header followed by another 10 bytes later has an empty window.
    Stream crowded;
    // The window of element 4 ends where the header of element 99 begins. The line at 40 therefore
    // belongs to 99, and element 4 has to come out without a line.
    crowded.header(0, 2016, 4).header(10, 2016, 99);
    line_into(crowded, 40, 0, 1, {0, 0, 0}, x).resize(200);
    auto f = file_of({{"Partitions/5", stream(1, 3)},
                      {"Partitions/3", stream(1, 3)},
                      {"Partitions/4", stream(2, 3)},
                      {"Partitions/6", stream(2, 4)},
                      {"Partitions/8", crowded.bytes()}},
                     true);
    const auto agreeing = pba::scan_first_records<pba::BoundedLine>(f, 2016, {1, 2, 4}, pba::first_bounded_line,
                                                                      pba::Copies::Agreeing, "bounded_line");
    ASSERT_TRUE(agreeing);
    ASSERT_EQ(agreeing->size(), 1u);
    // The copies of element 1 agree on length 3. Those of element 2 say 3 and 4, so it is left
    // out.
    EXPECT_EQ(agreeing->at(1).end_param, 3);
    const auto* v = source_of(f, 1, "bounded_line");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->stream, "Partitions/3");
    EXPECT_EQ(v->partitions, (std::vector<std::uint32_t>{3, 5}));
    const auto current = pba::scan_records_noting_current<pba::BoundedLine>(f, 2016, {1, 2}, pba::first_bounded_line,
                                                                            pba::Copies::Current, "bounded_line");
    EXPECT_EQ(current->curves.size(), 1u);
    // No current partition is known for this file, so the value of element 1 rests on agreement
    // and the set stays empty.
    EXPECT_TRUE(current->from_current.empty());
    EXPECT_TRUE(pba::scan_sketch_curves(f, 2023, {1})->empty());
    EXPECT_TRUE(pba::scan_sketch_bounded_lines(f, 2016, {1})->empty());
}

TEST(SketchLists, RecordRules) {
    const std::set<std::uint32_t> curves{11, 12, 13, 14};
    // The whole stream serves as one window starting at the header. The last argument holds the
    // curve ids that a list may use.
    auto read = [&](const Stream& s) { return psl::sketch_record_at(s.bytes(), 0, s.size(), curves); };
    const auto ok = read(sketch_stream(2024, 500, 600, {11, 12, 13}));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->sketch, 600u);
    EXPECT_EQ(ok->curves, (std::vector<std::uint32_t>{11, 12, 13}));
    EXPECT_FALSE(read(sketch_stream(2024, 500, 500, {11, 12, 13})));  // the sketch is the record itself
    EXPECT_FALSE(read(sketch_stream(2024, 500, 11, {12, 13, 14})));   // the sketch is a curve
    // Two curves are too few for a sketch list; three are accepted above.
    EXPECT_FALSE(read(sketch_stream(2024, 500, 600, {11, 12})));
    // The numbers 5, 5, 6 do not rise strictly, unlike the default 10, 11, 12.
    EXPECT_FALSE(read(sketch_stream(2024, 500, 600, {11, 12, 13}, 100, {5, 5, 6})));
    // Curve 99 is not among the given curves, and one unknown id spoils the whole list.
    EXPECT_FALSE(read(sketch_stream(2024, 500, 600, {11, 12, 99})));
    // A failed list at one position does not hide a later one.
    Stream two = sketch_stream(2024, 500, 600, {11, 12, 99});
    auto later = sketch_stream(2024, 500, 600, {13, 14, 12}, 200);
    // Only the tail from 200 on is copied, because both streams have the same header and the same
    // sketch id at 77. The first stream ends at 156, so its failing list is not overwritten.
    two.put_bytes(200, Bytes(later.bytes().begin() + 200, later.bytes().end()));
    // The curves come back in list order, 13, 14, 12, and are not sorted.
    EXPECT_EQ(read(two)->curves, (std::vector<std::uint32_t>{13, 14, 12}));
}

TEST(SketchLists, CopiesAndSharedCurves) {
    const std::set<std::uint32_t> curves{11, 12, 13, 14, 15, 16, 20, 21};
    // Sketch 600 has two equal copies and would be a good result by itself, as the second file
    // below shows. It is lost because sketch 602 also claims curve 12, and then both sketches are
    // dropped.
    auto f = file_of({{"Partitions/7", sketch_stream(2024, 500, 600, {11, 12, 13}).bytes()},
                      {"Partitions/3", sketch_stream(2024, 500, 600, {11, 12, 13}).bytes()},
                      {"Partitions/4", sketch_stream(2024, 501, 601, {14, 15, 16}).bytes()},
                      {"Partitions/5", sketch_stream(2024, 501, 601, {14, 16, 15}).bytes()},
                      {"Partitions/8", sketch_stream(2024, 502, 602, {20, 21, 12}).bytes()},
                      {"Partitions/x1", sketch_stream(2024, 503, 603, {20, 21, 14}).bytes()}},
                     true);
    const auto lists = psl::scan_sketch_curve_lists(f, 2024, curves);
    // 600 and 602 share curve 12; 601 disagrees with no current partition known.
    EXPECT_TRUE(lists.empty());
    auto g = file_of({{"Partitions/7", sketch_stream(2024, 500, 600, {11, 12, 13}).bytes()},
                      {"Partitions/3", sketch_stream(2024, 500, 600, {11, 12, 13}).bytes()}},
                     true);
    const auto one = psl::scan_sketch_curve_lists(g, 2024, curves);
    EXPECT_EQ(one, (std::map<std::uint32_t, std::vector<std::uint32_t>>{{600, {11, 12, 13}}}));
    const auto* v = source_of(g, 600, "sketch_list");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->stream, "Partitions/3");
    EXPECT_EQ(v->partitions, (std::vector<std::uint32_t>{3, 7}));
    EXPECT_EQ(v->trail_parts, 2u);
    EXPECT_TRUE(psl::scan_sketch_curve_lists(g, 2023, curves).empty());
    // With no curves to look for there can be no list, so the result is empty even for a release
    // that has them.
    EXPECT_TRUE(psl::scan_sketch_curve_lists(g, 2024, {}).empty());
}

// The older layouts: the sketch's own record holds (u32 curve id, u32
// number) pairs numbered from 0; the curves are not known beforehand.
Stream own_list_stream(std::uint32_t sketch, const std::vector<std::uint32_t>& curves, std::size_t list_at = 60,
                       std::vector<std::uint32_t> seqs = {}) {
    Stream s;
    s.header(0, 2022, sketch).put<std::uint32_t>(list_at, static_cast<std::uint32_t>(curves.size()));
    for (std::size_t k = 0; k < curves.size(); ++k) {
        s.put<std::uint32_t>(list_at + 4 + 8 * k, curves[k]);
        // The numbers count up from 0 here, whereas the newer fixture starts at 10. `seqs` can
        // replace them to break that rule.
        s.put<std::uint32_t>(list_at + 8 + 8 * k, k < seqs.size() ? seqs[k] : static_cast<std::uint32_t>(k));
    }
    return s.resize(list_at + 20 + 8 * curves.size());
}

TEST(SketchLists, OwnListsOfTheOlderLayouts) {
    // The header of the 2022 layout takes 14 bytes, and the reader expects the window after it.
    // The list written at 60 is then at 46 in the window.
    auto read = [](const Stream& s) { return psl::own_curve_list_32(std::span(s.bytes()).subspan(14)); };
    EXPECT_EQ(read(own_list_stream(500, {11, 12, 13, 14})), (std::vector<std::uint32_t>{11, 12, 13, 14}));
    const struct {
        const char* why;
        Stream stream;
    } refused[] = {
        {"two curves", own_list_stream(500, {11, 12})},
        {"not numbered from 0", own_list_stream(500, {11, 12, 13}, 60, {1, 2, 3})},
        {"a number repeats", own_list_stream(500, {11, 12, 13}, 60, {0, 1, 1})},
        {"a zero id", own_list_stream(500, {11, 0, 13})},
        {"an unset id", own_list_stream(500, {11, 0xFFFFFFFFu, 13})},
    };
    for (const auto& c : refused) EXPECT_FALSE(read(c.stream)) << c.why;
    // A list cut short by the window's end is not read; a later complete one is.
    auto cut = own_list_stream(500, {11, 12, 13});
    // The window stops at stream byte 80. The count and two pairs fill bytes 60 to 79, so the
    // third pair is missing entirely.
    EXPECT_FALSE(psl::own_curve_list_32(std::span(cut.bytes()).subspan(14, 60 + 20 - 14)));
    // The first two numbers are right and the third is 7 where 2 is due, so the list fails late
    // and the search has to resume after it.
    Stream two = own_list_stream(500, {11, 12, 13}, 60, {0, 1, 7});
    const auto later = own_list_stream(500, {21, 22, 23}, 120);
    // The first stream ends at 104, so the second list is added behind it and leaves the first as
    // it is.
    two.put_bytes(120, Bytes(later.bytes().begin() + 120, later.bytes().end()));
    EXPECT_EQ(read(two), (std::vector<std::uint32_t>{21, 22, 23}));

    // Agreeing copies give the list; disagreeing ones with no current
    // partition known give none; later releases are not read.
    auto f = file_of({{"Partitions/3", own_list_stream(500, {11, 12, 13}).bytes()},
                      {"Partitions/7", own_list_stream(500, {11, 12, 13}).bytes()},
                      {"Partitions/4", own_list_stream(501, {14, 15, 16}).bytes()},
                      {"Partitions/5", own_list_stream(501, {14, 16, 15}).bytes()}});
    // Element 502 is asked for but occurs in no partition; it is simply absent from the result, as
    // is the disputed 501.
    const auto lists = psl::scan_own_curve_lists_32(f, 2022, {500, 501, 502});
    EXPECT_EQ(lists, (std::map<std::uint32_t, std::vector<std::uint32_t>>{{500, {11, 12, 13}}}));
    EXPECT_TRUE(psl::scan_own_curve_lists_32(f, 2024, {500}).empty());
}

}  // namespace
