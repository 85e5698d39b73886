// Runs the VBA container decompressor on arbitrary bytes under a small cap,
// and on a compressed copy of them. The output never passes the cap, our
// own containers decompress to what went in, and directories and module
// streams that decode write back the bytes they were read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "plotwerk/compound/vba.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace plotwerk::compound;
    const std::span<const std::uint8_t> input(data, size);
    const std::size_t cap = size < 2 ? 0 : (std::size_t{data[0]} << 8 | data[1]) * 16;
    if (const auto out = decompress_container(input, cap); out && out->size() > cap) std::abort();
    if (decompress_container(compress_container(input)) != std::vector<std::uint8_t>(input.begin(), input.end())) std::abort();

    if (const auto dir = VbaDirectoryStream::decode(input)) {
        const auto bytes = dir->encode();
        if (!std::equal(bytes.begin(), bytes.end(), input.begin(), input.end())) std::abort();
        (void)dir->module_descriptors();
    }
    const std::uint32_t offset = size < 1 ? 0 : data[0] % (size + 1);
    if (const auto module = VbaModuleStream::decode(input, offset, 1252)) {
        const auto bytes = module->encode();
        if (!std::equal(bytes.begin(), bytes.end(), input.begin(), input.end())) std::abort();
    }
    return 0;
}
