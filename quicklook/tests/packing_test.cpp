/*
 * Checks packing into Zstandard frames and the two ways back: the first frame alone, or the joined
 * text of a sequence of frames, both under a size limit. Packed results are also inspected with
 * zstd's own functions, and the macro has to stand before the include because it makes the frame
 * header calls visible. Inputs that `pack` does not produce, such as frames without a declared
 * size, cut frames and damaged checksums, are built here by hand.
 */
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>

#include <gtest/gtest.h>

#include "quicklook/orrin_io/packing.hpp"
#include "quicklook/tests/fixtures.hpp"

namespace {

using quicklook_test::bytes;
constexpr std::size_t kMiB = 1'048'576;

std::string sample(std::size_t size) {
    std::string text;
    text.reserve(size);
    // The numbers jump about but are the same on each run. The last piece is cut in the middle if
    // need be, so the length is exactly `size` and the text need not be valid JSON.
    for (std::size_t i = 0; text.size() < size; ++i) text += "{\"n\": " + std::to_string(i * 7919 % 100003) + "}, ";
    text.resize(size);
    return text;
}

// A frame whose header does not declare its content size.
std::vector<std::byte> packWithoutSize(std::string_view text) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    // Given the whole input in one closing call, zstd knows the size and would declare it in the
    // header, so this has to be switched off.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    std::vector<std::byte> out(ZSTD_compressBound(text.size()));
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    ZSTD_inBuffer i{text.data(), text.size(), 0};
    // A result of 0 means the frame is finished and flushed. One call is enough because the output
    // buffer has the worst-case size.
    const std::size_t r = ZSTD_compressStream2(cctx, &o, &i, ZSTD_e_end);
    ZSTD_freeCCtx(cctx);
    EXPECT_EQ(r, 0u);
    out.resize(o.pos);
    return out;
}

std::vector<std::byte> concat(std::vector<std::byte> a, const std::vector<std::byte>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Success gives an empty string, so an input that unpacks unexpectedly shows up as a mismatch with
// the expected message.
std::string unpackError(const std::expected<std::string, orrin::Error>& r) { return r ? "" : r.error().message; }

TEST(Pack, OneFrameWithSizeAndChecksum) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, kMiB, kMiB + 1, 3 * kMiB}) {
        SCOPED_TRACE(size);
        const std::string text = sample(size);
        const auto packed = orrin::io::pack(text);
        ASSERT_TRUE(packed) << packed.error().message;
        ZSTD_frameHeader header{};
        ASSERT_EQ(ZSTD_getFrameHeader(&header, packed->data(), packed->size()), 0u);
        EXPECT_EQ(header.frameContentSize, size);
        EXPECT_EQ(header.checksumFlag, 1u);
        // The first frame is as long as the whole output, so there is exactly one frame and
        // nothing behind it.
        EXPECT_EQ(ZSTD_findFrameCompressedSize(packed->data(), packed->size()), packed->size());
        EXPECT_EQ(orrin::io::unpackFirstFrame(*packed, std::max(size, kMiB)), text);
        // The limit equals the text's size, which shows that it is inclusive, down to an empty
        // text with a limit of 0.
        EXPECT_EQ(orrin::io::unpack(*packed, size), text);
    }
}

TEST(UnpackFirstFrame, Limits) {
    const auto exact = orrin::io::pack(sample(kMiB));
    const auto over = orrin::io::pack(sample(kMiB + 1));
    ASSERT_TRUE(exact && over);
    EXPECT_EQ(orrin::io::unpackFirstFrame(*exact, kMiB), sample(kMiB));
    EXPECT_EQ(unpackError(orrin::io::unpackFirstFrame(*over, kMiB)), "its first part is larger than 1048576 bytes");
    // The text has only two bytes, yet it is refused: without a declared size the frame cannot be
    // shown to fit before unpacking, and it is treated as too large.
    EXPECT_EQ(unpackError(orrin::io::unpackFirstFrame(packWithoutSize("{}"), kMiB)),
              "its first part is larger than 1048576 bytes");
}

TEST(UnpackFirstFrame, Failures) {
    const std::string text = sample(5000);
    const auto packed = orrin::io::pack(text);
    ASSERT_TRUE(packed);
    auto bad_checksum = *packed;
    // A frame ends with its four checksum bytes. Changing one bit there leaves the compressed data
    // intact, so only the comparison of checksums can notice it.
    bad_checksum.back() ^= std::byte{1};
    const std::vector<std::byte> cut(packed->begin(), packed->end() - 1);
    const std::pair<std::vector<std::byte>, const char*> cases[] = {
        {bytes("{\"preview\": 1}"), "it is not packed"},
        {std::vector<std::byte>(packed->begin(), packed->begin() + 4), "it is not packed"},
        {cut, "its first part ends beyond what was read"},
        {bad_checksum, "it is damaged"},
    };
    for (const auto& [input, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(unpackError(orrin::io::unpackFirstFrame(input, kMiB)), message);
    }
    // Later frames are never looked at, not even when damaged.
    EXPECT_EQ(orrin::io::unpackFirstFrame(concat(*packed, bytes("garbage after")), kMiB), text);
}

TEST(Unpack, AllFramesUnderALimit) {
    const auto a = orrin::io::pack("first,");
    const auto b = orrin::io::pack("second");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(orrin::io::unpack(concat(*a, *b), 100), "first,second");
    // "first," and "second" have six characters each, so the limit of 12 is just enough. The limit
    // counts the joined text and not a single frame, hence the failure with 11 below.
    EXPECT_EQ(orrin::io::unpack(concat(*a, packWithoutSize("second")), 12), "first,second");

    const auto big = orrin::io::pack(sample(kMiB + 10));
    ASSERT_TRUE(big);
    EXPECT_EQ(unpackError(orrin::io::unpack(*big, kMiB)), "it would unpack to more than 1 MB");
    // The header declares no size here, so the excess can only be noticed while unpacking. The
    // message gives the limit in whole units rounded down: 2 MiB and 5 bytes reads as 2 MB, and 11
    // bytes as 0 MB.
    EXPECT_EQ(unpackError(orrin::io::unpack(packWithoutSize(sample(3 * kMiB)), 2 * kMiB + 5)),
              "it would unpack to more than 2 MB");
    EXPECT_EQ(unpackError(orrin::io::unpack(concat(*a, *b), 11)), "it would unpack to more than 0 MB");

    const auto long_text = orrin::io::pack(sample(300'000));
    ASSERT_TRUE(long_text);
    // Three bytes less cut into the checksum only. A frame without its complete end still counts
    // as unfinished, and so does empty input.
    EXPECT_EQ(unpackError(orrin::io::unpack(std::span(*long_text).first(long_text->size() - 3), kMiB)),
              "it ends too early");
    EXPECT_EQ(unpackError(orrin::io::unpack({}, kMiB)), "it ends too early");
    // The words in brackets are zstd's own error text, so this expectation and the last one depend
    // on the library's wording.
    EXPECT_EQ(unpackError(orrin::io::unpack(bytes("{\"plain\": 1}"), kMiB)), "it is damaged (Unknown frame descriptor)");
    auto bad_checksum = *a;
    bad_checksum.back() ^= std::byte{1};
    EXPECT_EQ(unpackError(orrin::io::unpack(bad_checksum, kMiB)),
              "it is damaged (Restored data doesn't match checksum)");
}

}  // namespace
