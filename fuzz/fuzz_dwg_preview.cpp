// The DWG preview block over arbitrary bytes, at a file position taken from
// the input; a found image is written back into a block and read again.
#include "fuzz/dwg_section_input.hpp"
#include "plotwerk/io/dwg/preview.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzz_dwg::section_input(data, size);
    if (!in) return 0;
    using namespace plotwerk::io::dwg::preview;
    const std::uint64_t position = std::uint64_t{in->maintenance} << 8;
    const auto image = parse_preview(in->section, position);
    if (!image || image->bytes.empty()) return 0;
    (void)parse_preview(build_preview(image, position), position);
    return 0;
}
