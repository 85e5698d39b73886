/*
 * Packs text into a zstd frame and unpacks it under a caller's size limit, either the first frame
 * alone or the whole input. The first-frame path trusts nothing but a declared size within the
 * limit and decompresses in one call, while the full path streams piece by piece and checks the
 * limit as the text grows. Failures come back as an Error, and pack writes the content size that
 * the first-frame path requires.
 */
#include "quicklook/orrin_io/packing.hpp"

// The frame header reader is part of zstd's advanced interface.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <fmt/format.h>
#include <memory>
#include <thread>

#include "support/byte_cursor.hpp"

namespace orrin::io {
namespace {

constexpr std::size_t kMiB = 1'048'576;
constexpr int kLevel = 9;
// A window of 2^27 bytes, 128 MiB. pack writes with it and unpack accepts up to it, so raising it
// for packing alone would produce frames that unpack refuses.
constexpr int kLongWindowLog = 27;
constexpr unsigned kMaxWorkers = 8;
// An RLE block turns 4 bytes of frame into at most 128 KiB of text, so no
// frame can unpack to more than this many times its own length.
constexpr std::uint64_t kMaxExpansion = 131072 / 4;

// Wrapped in unique_ptr, the contexts are freed on every early return.
struct DCtxFree {
    void operator()(ZSTD_DCtx* c) const noexcept { ZSTD_freeDCtx(c); }
};
struct CCtxFree {
    void operator()(ZSTD_CCtx* c) const noexcept { ZSTD_freeCCtx(c); }
};
using DCtx = std::unique_ptr<ZSTD_DCtx, DCtxFree>;
using CCtx = std::unique_ptr<ZSTD_CCtx, CCtxFree>;

Error too_large_for(std::size_t limit) {
    return Error{fmt::format("it would unpack to more than {} MB", limit / kMiB)};
}

}  // namespace

std::expected<std::string, Error> unpackFirstFrame(std::span<const std::byte> packed, std::size_t limit) {
    ZSTD_frameHeader header{};
    // Zero means a complete header; a positive result asks for more bytes and an error code is
    // nonzero as well, so one test covers both. Skippable frames carry no text and are refused.
    if (ZSTD_getFrameHeader(&header, packed.data(), packed.size()) != 0 ||
        header.frameType != ZSTD_frame) {
        return std::unexpected(Error{"it is not packed"});
    }
    // Comes before the allocation below, which takes its size from the header. A frame that
    // declares no size is refused too.
    if (header.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN || header.frameContentSize > limit) {
        return std::unexpected(Error{fmt::format("its first part is larger than {} bytes", limit)});
    }
    // Finds where the frame ends without unpacking it, so bytes after it are ignored and a cut-off
    // frame gets its own message.
    const std::size_t frame_length = ZSTD_findFrameCompressedSize(packed.data(), packed.size());
    if (ZSTD_isError(frame_length)) {
        if (ZSTD_getErrorCode(frame_length) == ZSTD_error_srcSize_wrong) {
            return std::unexpected(Error{"its first part ends beyond what was read"});
        }
        return std::unexpected(Error{"it is damaged"});
    }
    DCtx dctx(ZSTD_createDCtx());
    if (!dctx) return std::unexpected(Error{"not enough memory to unpack"});
    std::string text(static_cast<std::size_t>(header.frameContentSize), '\0');
    const std::size_t produced =
        ZSTD_decompressDCtx(dctx.get(), text.data(), text.size(), packed.data(), frame_length);
    if (ZSTD_isError(produced) || produced != text.size()) return std::unexpected(Error{"it is damaged"});
    return text;
}

std::expected<std::string, Error> unpack(std::span<const std::byte> packed, std::size_t limit) {
    DCtx dctx(ZSTD_createDCtx());
    if (!dctx) return std::unexpected(Error{"not enough memory to unpack"});
    if (const std::size_t r = ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, kLongWindowLog);
        ZSTD_isError(r)) {
        return std::unexpected(Error{fmt::format("it is damaged ({})", ZSTD_getErrorName(r))});
    }
    std::string text;
    const unsigned long long declared = ZSTD_getFrameContentSize(packed.data(), packed.size());
    // The declared size speaks for the first frame only, so it serves to refuse early and to
    // reserve; the check in the loop enforces the limit on the total.
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != ZSTD_CONTENTSIZE_ERROR) {
        if (declared > limit) return std::unexpected(too_large_for(limit));
        // A header may declare more than the frame can hold; reserve no more
        // than the bytes at hand could unpack to.
        const std::uint64_t could_hold =
            support::checked_mul(packed.size(), kMaxExpansion).value_or(UINT64_MAX);
        text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, could_hold)));
    }
    std::string piece(ZSTD_DStreamOutSize(), '\0');
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    // Every step consumes input or produces output (else it stops), and the
    // output is capped by the limit, so this loop ends.
    for (;;) {
        ZSTD_outBuffer out{piece.data(), piece.size(), 0};
        const std::size_t consumed_before = in.pos;
        const std::size_t r = ZSTD_decompressStream(dctx.get(), &out, &in);
        if (ZSTD_isError(r)) {
            return std::unexpected(Error{fmt::format("it is damaged ({})", ZSTD_getErrorName(r))});
        }
        // text never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and 8
        // bytes stored, a piece of 3 fails because 3 > 2.
        if (out.pos > limit - text.size()) return std::unexpected(too_large_for(limit));
        text.append(piece.data(), out.pos);
        // Truncated input ends here: everything is consumed, the frame still wants more, and the
        // next step makes no progress. Empty input does the same on the first pass.
        if (out.pos == 0 && in.pos == consumed_before) return std::unexpected(Error{"it ends too early"});
        // r is 0 at the end of a frame. If input remains, the loop goes on with the next frame and
        // its text is appended.
        if (in.pos == in.size && r == 0) return text;
    }
}

std::expected<std::vector<std::byte>, Error> pack(std::string_view text) {
    CCtx cctx(ZSTD_createCCtx());
    if (!cctx) return std::unexpected(Error{"not enough memory to pack"});
    auto failed = [](std::size_t code) {
        return std::unexpected(Error{fmt::format("packing failed ({})", ZSTD_getErrorName(code))});
    };
    auto set = [&](ZSTD_cParameter p, int value) {
        return ZSTD_CCtx_setParameter(cctx.get(), p, value);
    };
    // The checksum lets unpacking detect altered content.
    for (const std::size_t r : {set(ZSTD_c_compressionLevel, kLevel), set(ZSTD_c_checksumFlag, 1),
                                set(ZSTD_c_contentSizeFlag, 1)}) {
        if (ZSTD_isError(r)) return failed(r);
    }
    if (text.size() > kMiB) {
        // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into
        // 1.
        const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
        for (const std::size_t r : {set(ZSTD_c_enableLongDistanceMatching, 1),
                                    set(ZSTD_c_windowLog, kLongWindowLog),
                                    set(ZSTD_c_nbWorkers, static_cast<int>(workers))}) {
            if (ZSTD_isError(r)) return failed(r);
        }
    }
    // The worst-case packed size, so compression cannot run out of room; the surplus is cut off
    // afterwards.
    const std::size_t bound = ZSTD_compressBound(text.size());
    if (ZSTD_isError(bound)) return failed(bound);
    std::vector<std::byte> out(bound);
    const std::size_t written = ZSTD_compress2(cctx.get(), out.data(), out.size(), text.data(), text.size());
    if (ZSTD_isError(written)) return failed(written);
    out.resize(written);
    return out;
}

}  // namespace orrin::io
