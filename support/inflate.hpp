#pragma once
// DEFLATE decompression (gzip, zlib and raw streams) under an output cap.
// Reaching the cap is an outcome of its own, never a silent truncation: the
// caller gets the first `cap` bytes and knows that more would have followed.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace support::inflate {

enum class Format {
    Gzip,  // one gzip member (header, deflate data, CRC-32 and size trailer)
    Zlib,  // zlib wrapper
    Raw,   // bare deflate data
};

enum class Status {
    Complete,    // the stream ended properly
    CapReached,  // the output reached the cap before the stream ended
    InputEnded,  // the input ran out before the stream ended
};

struct Outcome {
    std::vector<std::byte> data;
    std::size_t consumed = 0;  // input bytes used, trailer included
    Status status = Status::Complete;
};

struct Error {
    std::string message;  // zlib's description of the corruption
};

// Inflates one stream (for gzip: one member) from the start of input. The
// output holds at most cap bytes.
std::expected<Outcome, Error> inflate(std::span<const std::byte> input, Format format, std::uint64_t cap);

}  // namespace support::inflate
