/*
 * Builds small partition records byte by byte and checks how wall orientations and the face angles
 * of wall types are read back from them. Each test first hands a bare record body to the reader of
 * a single record, then wraps bodies in element headers, opens them as a fixture file and runs the
 * scan over it. The release number selects the layout, so the same bytes can be valid for one
 * release and refused for another.
 */
#include <gtest/gtest.h>

#include <bit>

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_wall_orientations.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

namespace wo = rvt::research::partition_wall_orientations;
using partition_fixture::Builder;
using partition_fixture::Bytes;

// One element data record of the release: header, id, filler to 18 bytes,
// then the body.
Builder& element(Builder& b, std::uint32_t release, std::uint32_t id, const Bytes& body) {
    // The result is dereferenced without a check, so the release must be one with a known element
    // header.
    const auto header = *rvt::research::element_data_header::element_data_header(release);
    for (const auto byte : header.needle) b.put(byte);
    // Both branches write 8 bytes, so the body starts at the same distance from the needle
    // whichever id width the release uses.
    if (header.id_width == 8) b.put<std::uint64_t>(id);
    else b.put<std::uint32_t>(id).put<std::uint32_t>(0);
    return b.bytes(body);
}

// An absent word is left out altogether, not written as zero, which moves flip and marker four
// bytes forward. The 16-bit value after the marker is 0xFFFF, or 0 when the marker is 0.
Bytes orientation(std::uint32_t line, std::optional<std::uint32_t> word, std::uint8_t flip, std::uint8_t marker = 1) {
    Builder b;
    b.fill(5, 0x11).put<std::uint32_t>(0xFFFFFFFF).put<std::uint32_t>(1).put<std::uint32_t>(line);
    if (word) b.put(*word);
    b.put(flip).put(marker).put<std::uint16_t>(marker ? 0xFFFF : 0).fill(4, 0);
    return b.b;
}

TEST(WallOrientations, EntriesByReleaseAndAgreementOfCopies) {
    struct Case {
        std::uint32_t release;
        Bytes body;
        std::optional<wo::WallOrientation> want;
    };
    const Case cases[] = {
        {2020, orientation(2, std::nullopt, 1), wo::WallOrientation{2, 0, true}},
        {2021, orientation(3, 2, 0, 0), wo::WallOrientation{3, 2, false}},
        {2021, orientation(1, 3, 0), std::nullopt},
        {2019, orientation(6, std::nullopt, 0), std::nullopt},
        {2019, orientation(0, std::nullopt, 2), std::nullopt},
        {2019, orientation(0, std::nullopt, 1, 2), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wo::orientation_in(c.body, c.release), c.want);

    // A later valid entry does not rescue a record whose first entry fails.
    Bytes twice = orientation(6, std::nullopt, 0);
    const Bytes good = orientation(1, std::nullopt, 0);
    twice.insert(twice.end(), good.begin(), good.end());
    EXPECT_FALSE(wo::orientation_in(twice, 2019));

    // Wall 7 agrees in both partitions; wall 8 disagrees; wall 9 is not wanted
    // (walls of 2024 files carry 64-bit ids).
    Builder p1, p2;
    element(p1, 2024, 7, orientation(1, 1, 1));
    element(p1, 2024, 8, orientation(1, 1, 0));
    element(p1, 2024, 9, orientation(1, 1, 0));
    element(p2, 2024, 7, orientation(1, 1, 1));
    element(p2, 2024, 8, orientation(1, 1, 1));
    auto file = partition_fixture::open_file({.year = 2024, .partitions = {{"Partitions/1", p1.b}, {"Partitions/2", p2.b}}});
    const auto found = wo::scan_wall_orientations(file, 2024, {7, 8});
    EXPECT_EQ(found, (std::map<std::uint32_t, wo::WallOrientation>{{7, {1, 1, true}}}));
}

// The three leading zero bytes put the first frame at offset 3, so a reader that looks only at
// multiples of four would miss it.
Bytes angles_body(std::size_t zeros, std::array<double, 3> angles, int frames = 1) {
    Builder b;
    b.fill(3, 0);
    for (int f = 0; f < frames; ++f) {
        b.put<std::uint32_t>(2).fill(zeros, 0).put(0.7).put<std::uint32_t>(3);
        for (const double a : angles) b.put(a);
    }
    return b.b;
}

TEST(WallOrientations, TypeFaceAngles) {
    // The gap before 0.7 must be 8 bytes for 2024 and 12 for 2025. An angle of exactly 0 passes,
    // but 1.6 (just above a quarter turn) and 1e-12 do not. Two frames in one body give no result
    // even though they are equal.
    EXPECT_EQ(wo::face_angles_in(angles_body(8, {0, 0.17453, 0}), 2024), (wo::FaceAngles{0, 0.17453, 0}));
    EXPECT_EQ(wo::face_angles_in(angles_body(12, {0, 0.17453, 0}), 2025), (wo::FaceAngles{0, 0.17453, 0}));
    EXPECT_FALSE(wo::face_angles_in(angles_body(8, {0, 0.17453, 0}), 2025));
    EXPECT_FALSE(wo::face_angles_in(angles_body(8, {0, 1.6, 0}), 2024));
    EXPECT_FALSE(wo::face_angles_in(angles_body(8, {0, 1e-12, 0}), 2024));
    EXPECT_FALSE(wo::face_angles_in(angles_body(8, {0, 0.1, 0}, 2), 2024));
    EXPECT_FALSE(wo::face_angles_in(angles_body(8, {0, 0.1, 0}), 2023));

    Builder p;
    element(p, 2024, 40, angles_body(8, {0, 0.2, 0}));
    auto file = partition_fixture::open_file({.year = 2024, .partitions = {{"Partitions/3", p.b}}});
    EXPECT_EQ(wo::scan_wall_type_face_angles(file, 2024, {40}), (std::map<std::uint32_t, wo::FaceAngles>{{40, {0, 0.2, 0}}}));
    // The file still holds the 2024 record read above; the release argument alone makes the scan
    // come back empty.
    EXPECT_TRUE(wo::scan_wall_type_face_angles(file, 2026, {40}).empty());
}

}  // namespace
