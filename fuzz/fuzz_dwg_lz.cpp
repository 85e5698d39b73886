// Runs both DWG LZ decoders over arbitrary bytes with an expected size taken
// from the input; the output must stay within it. Every other input is also
// compressed by both encoders and must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plotwerk/io/dwg/compression.hpp"
#include "plotwerk/io/dwg/compressor_ac21.hpp"
#include "plotwerk/io/dwg/decompressor_ac18.hpp"
#include "plotwerk/io/dwg/decompressor_ac21.hpp"

using namespace plotwerk::io::dwg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t expected = (std::size_t{data[0]} << 8 | data[1]) * 4;
    const std::span<const std::byte> in(reinterpret_cast<const std::byte*>(data + 3), size - 3);

    const auto a = decompress_ac18(in, in.size(), expected);
    if (a.size() > expected) std::abort();
    std::vector<std::byte> out(expected);
    decompress_ac21_inner(in, 0, in.size(), out);

    if (data[2] & 1) {
        if (in.size() >= 4) {
            DwgLZ77AC18Compressor::Table table;
            const auto c = DwgLZ77AC18Compressor().compress(table, in, 0, in.size());
            if (decompress_ac18(c, c.size(), in.size()) != std::vector<std::byte>(in.begin(), in.end())) std::abort();
        }
        const auto c21 = compress_ac21(in);
        std::vector<std::byte> back(in.size() + 64);
        decompress_ac21_inner(c21, 0, c21.size(), back);
        back.resize(in.size());
        if (back != std::vector<std::byte>(in.begin(), in.end())) std::abort();
    }
    return 0;
}
