/*
 * Decompresses one DEFLATE stream by calling zlib in a loop, growing the output vector a chunk at
 * a time. Each round points zlib at the unread input and at fresh space, then trims the vector to
 * what was written. The loop ends when the stream ends, the input runs out, the output limit is
 * hit or zlib reports an error. The zlib state lives in a scoped object, so every return path
 * releases it.
 */
#include "support/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace support::inflate {

namespace {

// zlib reads the container from this number: with MAX_WBITS at 15, 31 means gzip, 15 means zlib
// and -15 means no wrapper.
int window_bits(Format f) {
    switch (f) {
        case Format::Gzip: return 16 + MAX_WBITS;
        case Format::Zlib: return MAX_WBITS;
        case Format::Raw: return -MAX_WBITS;
    }
    return MAX_WBITS;
}

struct Stream {
    z_stream z{};
    bool ok = false;
    explicit Stream(Format f) { ok = inflateInit2(&z, window_bits(f)) == Z_OK; }
    ~Stream() {
        // inflateEnd is due only after a successful inflateInit2.
        if (ok) inflateEnd(&z);
    }
};

}  // namespace

std::expected<Outcome, Error> inflate(std::span<const std::byte> input, Format format, std::uint64_t cap) {
    Stream s(format);
    if (!s.ok) return std::unexpected(Error{"inflater could not start"});
    Outcome out;
    // One byte past the cap tells "exactly cap bytes" from "more than cap".
    const std::uint64_t limit = cap == UINT64_MAX ? cap : cap + 1;
    std::size_t in_pos = 0;
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        std::size_t in_left = input.size() - in_pos;
        s.z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(input.data() + in_pos));
        // avail_in is a uInt, so larger inputs are fed in slices of at most 1 GiB.
        s.z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
        std::uint64_t room = limit - out.data.size();
        if (room == 0) break;
        // Growth starts at 64 KiB, then doubles the output (64, 128, 256 KiB) until steps reach 64
        // MiB, which also fits avail_out.
        std::size_t grow = static_cast<std::size_t>(std::min<std::uint64_t>(
            room, std::max<std::size_t>(kChunk, std::min<std::size_t>(out.data.size(), 64u << 20))));
        std::size_t old = out.data.size();
        out.data.resize(old + grow);
        // Set anew each round, because resize may have moved the buffer.
        s.z.next_out = reinterpret_cast<Bytef*>(out.data.data() + old);
        s.z.avail_out = static_cast<uInt>(grow);
        uInt avail_in_before = s.z.avail_in;
        int rc = ::inflate(&s.z, Z_NO_FLUSH);
        in_pos += avail_in_before - s.z.avail_in;
        out.data.resize(old + (grow - s.z.avail_out));
        if (rc == Z_STREAM_END) {
            out.consumed = in_pos;
            out.status = Status::Complete;
            // The stream may end on the extra byte: with cap 10 and 11 bytes written, the last is
            // dropped and the cap is reported.
            if (out.data.size() > cap) {
                out.data.resize(static_cast<std::size_t>(cap));
                out.status = Status::CapReached;
            }
            return out;
        }
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            const char* msg = s.z.msg ? s.z.msg : (rc == Z_NEED_DICT ? "needs a preset dictionary" : "corrupt data");
            return std::unexpected(Error{msg});
        }
        if (rc == Z_BUF_ERROR && s.z.avail_in == 0 && in_pos >= input.size() && s.z.avail_out > 0) {
            out.consumed = in_pos;
            out.status = Status::InputEnded;
            return out;
        }
        if (avail_in_before == s.z.avail_in && s.z.avail_out == grow) {
            // No progress with both input and room available: stuck.
            if (in_pos >= input.size()) {
                out.consumed = in_pos;
                out.status = Status::InputEnded;
                return out;
            }
            return std::unexpected(Error{"inflater made no progress"});
        }
        if (in_pos >= input.size() && s.z.avail_out > 0 && rc == Z_OK) {
            // All input was taken and the inflater wants more.
            out.consumed = in_pos;
            out.status = Status::InputEnded;
            return out;
        }
    }
    out.consumed = in_pos;
    out.status = Status::CapReached;
    out.data.resize(static_cast<std::size_t>(cap));
    return out;
}

}  // namespace support::inflate
