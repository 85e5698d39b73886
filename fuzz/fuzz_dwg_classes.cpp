// The DWG classes section of any version over arbitrary bytes: envelope
// checks and the class records.
#include "fuzz/dwg_section_input.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/classes_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzz_dwg::section_input(data, size);
    if (!in) return 0;
    (void)plotwerk::io::dwg::dwg_stream_readers::classes_reader::read_classes_with_encoding(in->section, in->version,
                                                                                             in->maintenance, in->encoding);
    return 0;
}
