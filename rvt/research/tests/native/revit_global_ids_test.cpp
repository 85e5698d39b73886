/*
 * Checks how 16 bytes become a 22-character IFC identifier and how a text becomes one through its
 * MD5 digest. Hashing ends in the same compression, so the fixed strings matter: comparing the two
 * functions alone would miss a fault they share.
 */
#include "rvt/research/revit_global_ids.hpp"

#include <gtest/gtest.h>

namespace rgi = rvt::research::revit_global_ids;

namespace {

// Sixteen different bytes, so any swap of two would alter the result.
std::array<std::uint8_t, 16> bytes_0_to_15() {
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

}  // namespace

TEST(RevitGlobalIds, CompressesTheBigEndianNumber) {
    std::array<std::uint8_t, 16> zero{};
    std::array<std::uint8_t, 16> ones{};
    ones.fill(0xFF);
    std::array<std::uint8_t, 16> one{};
    one[15] = 1;
    std::array<std::uint8_t, 16> top{};
    top[0] = 0x80;  // only bit 127: first digit 2, the rest 0
    EXPECT_EQ(rgi::compress_ifc_guid(zero), "0000000000000000000000");
    // 22 digits of 6 bits hold 132 bits, 4 more than needed. The first digit therefore carries
    // only 2 bits and stops at 3.
    EXPECT_EQ(rgi::compress_ifc_guid(ones), "3$$$$$$$$$$$$$$$$$$$$$");
    // The last byte is the least significant.
    EXPECT_EQ(rgi::compress_ifc_guid(one), "0000000000000000000001");
    EXPECT_EQ(rgi::compress_ifc_guid(top), "2000000000000000000000");
    // 0x000102...0F: digits computed by hand from the 6-bit groups.
    EXPECT_EQ(rgi::compress_ifc_guid(bytes_0_to_15()), "000G8310K61mW92WiC3GuF");
}

TEST(RevitGlobalIds, HashesTheMd5DigestAsAWindowsOrderGuid) {
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e; reordered 3 2 1 0, 5 4, 7 6:
    // d98c1dd4 008f 04b2 e9800998ecf8427e.
    std::array<std::uint8_t, 16> reordered = {0xd9, 0x8c, 0x1d, 0xd4, 0x00, 0x8f, 0x04, 0xb2,
                                              0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(rgi::hashed_global_id(""), rgi::compress_ifc_guid(reordered));
    EXPECT_EQ(rgi::hashed_global_id(""), "3PZ1tK08y4ikc02PZi_49_");
    EXPECT_EQ(rgi::hashed_global_id("abc"), "2OK06GqZomJzQMFtqeuNzo");
    EXPECT_EQ(rgi::hashed_global_id("abc"), rgi::hashed_global_id("abc"));
    EXPECT_NE(rgi::hashed_global_id("abc"), rgi::hashed_global_id("abd"));
}
