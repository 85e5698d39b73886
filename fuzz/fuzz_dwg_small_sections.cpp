// The small DWG sections over arbitrary bytes: SummaryInfo (code page and
// UTF-16 texts), Template, and a section map record's name field.
#include "fuzz/dwg_section_input.hpp"
#include "plotwerk/io/dwg/small_sections.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzz_dwg::section_input(data, size);
    if (!in) return 0;
    using namespace plotwerk::io::dwg::dwg_reader;
    (void)parse_summary_info(in->section, in->maintenance & 1, in->encoding);
    (void)parse_template(in->section, in->version);
    (void)section_name_from_field(in->section.first(std::min<std::size_t>(in->section.size(), 64)));
    return 0;
}
