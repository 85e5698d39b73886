// The DWG handles section (the object map) over arbitrary bytes.
#include "fuzz/dwg_section_input.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzz_dwg::section_input(data, size);
    if (!in) return 0;
    (void)plotwerk::io::dwg::dwg_stream_readers::handle_reader::read_handles(in->section);
    return 0;
}
