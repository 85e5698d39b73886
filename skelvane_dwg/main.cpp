// skelvane-dwg: converts between DWG, DXF and the exchange JSON.
//
//   skelvane-dwg to-dxf <in.dwg> <out.dxf>
//   skelvane-dwg to-dwg <in.dxf> <out.dwg>
//   skelvane-dwg from-json <in.json> <out.dwg|out.dxf>
//
// Exit status 0 on success, or 1 with one error line on standard error.

#include <cstdio>
#include <exception>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "skelvane_dwg/entry.hpp"
#include "support/file.hpp"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A conversion's peak memory includes what the allocator keeps after a
    // free. Blocks of 32 KiB and more (section buffers, record lists) get
    // pages of their own, given back when freed rather than left as holes
    // in the heap, and the heap's free top is given back as it comes.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024);
    mallopt(M_TOP_PAD, 0);
#endif
    support::file::remove_partials_on_signals();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // Where an exception cannot be caught (one met where none may pass) the
    // run still ends with one line and status 1.
    support::file::end_cleanly_on_terminate(skelvane_dwg::shape_error_line(skelvane_dwg::converter_failure(args, "")));
    std::string message;
    try {
        auto r = skelvane_dwg::run(args);
        if (r) return 0;
        message = r.error();
    } catch (const std::bad_alloc&) {
        message = skelvane_dwg::converter_failure(args, "not enough memory");
    } catch (const std::exception& e) {
        message = skelvane_dwg::converter_failure(args, *e.what() ? e.what() : "unknown error");
    } catch (...) {
        message = skelvane_dwg::converter_failure(args, "unknown error");
    }
    auto line = skelvane_dwg::shape_error_line(message);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    return 1;
}
