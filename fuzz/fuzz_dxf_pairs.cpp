// Reads arbitrary bytes as DXF pairs: as a text file and, after the binary
// sentinel, as a binary file with one- or two-byte codes, through the
// extended-data recorder with pushes and peeks mixed in, with and without a
// legacy code page. Every pair's text must be valid UTF-8 and every read must
// end, with an error or the end of the data. The text reader's views must
// give what its pairs give, pair for pair and error for error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/binary_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "support/text.hpp"

namespace {

using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;

const char* const kPages[] = {"ANSI_1252", "ANSI_932", "JOHAB", "DOS864", "BIG5", "GB2312", "KOREAN"};

void drain(DxfStreamReader& r, std::uint8_t mode, std::size_t size) {
    r.record_xdata((mode & 0x10) != 0);
    if (mode & 0x20) r.set_encoding(plotwerk::encoding_from_code_page(kPages[(mode >> 6) % std::size(kPages)]));
    // Each pair takes at least one byte of the input, and each push is read
    // back once, so the loop ends within this many steps.
    const std::size_t limit = 4 * size + 16;
    for (std::size_t step = 0; step < limit; ++step) {
        if (step % 7 == 3 && !r.peek_code()) return;
        auto p = r.read_pair();
        if (!p || !*p) return;
        if (!support::text::is_valid_utf8((*p)->value)) std::abort();
        (void)(*p)->as_handle();
        if (step % 5 == 1) r.push_back(std::move(**p));
        if (step % 64 == 63) (void)r.take_recorded_xdata();
    }
    std::abort();  // a read that never ends
}

void compare_views(std::span<const std::byte> body, std::size_t buffer) {
    DxfTextReader pairs(std::make_unique<MemorySource>(body), buffer);
    DxfTextReader views(std::make_unique<MemorySource>(body), buffer);
    // Each pair takes at least two bytes.
    for (std::size_t step = 0; step <= body.size(); ++step) {
        auto p = pairs.read_pair();
        auto v = views.read_view();
        if (p.has_value() != v.has_value()) std::abort();
        if (!p) {
            if (p.error().to_string() != v.error().to_string()) std::abort();
            return;
        }
        if (p->has_value() != v->has_value()) std::abort();
        if (!*p) return;
        if ((*p)->code != (*v)->code || (*p)->value != (*v)->value) std::abort();
        if (pairs.diagnostic_context() != views.diagnostic_context()) std::abort();
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    std::vector<std::byte> body(reinterpret_cast<const std::byte*>(data + 1),
                                reinterpret_cast<const std::byte*>(data + size));
    const std::size_t buffer = (mode & 0x08) ? 7 : BufferedSource::kBufferSize;

    XDataRecorder text(std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(body), buffer));
    drain(text, mode, body.size());
    if (!text.reset()) std::abort();
    drain(text, mode, body.size());
    compare_views(body, buffer);

    std::vector<std::byte> image(kBinarySentinel.size());
    for (std::size_t i = 0; i < kBinarySentinel.size(); ++i)
        image[i] = static_cast<std::byte>(kBinarySentinel[i]);
    image.insert(image.end(), body.begin(), body.end());
    auto binary = std::make_unique<DxfBinaryReader>(std::make_unique<MemorySource>(std::move(image)), buffer);
    binary->set_one_byte_codes((mode & 1) != 0);
    XDataRecorder recorder(std::move(binary));
    drain(recorder, mode, body.size());
    if (recorder.reset()) drain(recorder, mode, body.size());
    return 0;
}
