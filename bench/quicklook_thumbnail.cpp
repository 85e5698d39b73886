// A thumbnail request on packed documents of growing size, each carrying a
// 1024 x 1024 preview in its first frame: the cost must not grow with the
// document, since only the first MiB of the file is ever read.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "quicklook/orrin_io/document.hpp"
#include "quicklook/orrin_io/packing.hpp"
#include "quicklook/platform/image_io.hpp"
#include "quicklook/thumbnail/thumbnail_provider.hpp"
#include "support/system.hpp"

namespace {

using namespace platform;

// Paints three colour ramps in opaque pixels and returns them as PNG bytes; if encoding fails the
// result is an empty vector, not an error.
std::vector<std::byte> previewPicture() {
    CGContext picture(1024, 1024);
    auto px = picture.pixels();
    for (std::size_t y = 0; y < 1024; ++y) {
        for (std::size_t x = 0; x < 1024; ++x) {
            std::uint8_t* p = px.data() + (y * 1024 + x) * 4;
            p[0] = static_cast<std::uint8_t>(x / 4);
            p[1] = static_cast<std::uint8_t>(y / 4);
            // x + y is at most 2046, and 2046 / 8 = 255, so the diagonal ramp spans a full byte
            // without wrapping.
            p[2] = static_cast<std::uint8_t>((x + y) / 8);
            p[3] = 255;
        }
    }
    return encodePng(picture).value_or(std::vector<std::byte>{});
}

// The document the application writes: the preview member in a first frame
// of its own, the rest of the document in a second.
std::filesystem::path makeDocument(const std::filesystem::path& dir, std::size_t megabytes) {
    std::string body = "{\"shapes\": [";
    // The size asked for is that of the JSON text before packing, so the file written can differ
    // from it. The modulus keeps x below 100003: i = 13 gives 102947 % 100003 = 2944.
    for (std::size_t i = 0; body.size() < megabytes * 1'048'576; ++i) {
        body += "{\"id\": " + std::to_string(i) + ", \"x\": " + std::to_string(i * 7919 % 100003) + "},";
    }
    // Each shape ends in a comma, so an empty object closes the list and keeps the JSON valid.
    body += "{}]}";
    const std::string document = orrin::io::withPreview(std::move(body), previewPicture());
    const std::size_t end = orrin::io::previewEnd(document);
    auto packed = orrin::io::pack(std::string_view(document).substr(0, end)).value();
    const auto rest = orrin::io::pack(std::string_view(document).substr(end)).value();
    packed.insert(packed.end(), rest.begin(), rest.end());
    const auto path = dir / ("document-" + std::to_string(megabytes) + "mb.orrin");
    // The stream is a temporary, closed at the end of this statement, so the file is flushed
    // before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                                static_cast<std::streamsize>(packed.size()));
    return path;
}

// Builds each size on first request and keeps it on disk until destruction. The random directory
// name keeps concurrent runs apart.
struct Documents {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("quicklook-bench-" + std::to_string(support::system::random_u64()));
    std::map<std::size_t, std::filesystem::path> paths;
    Documents() { std::filesystem::create_directories(dir); }
    ~Documents() {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    const std::filesystem::path& get(std::size_t megabytes) {
        // A new size gets an empty path here, which marks it as not yet built. Map nodes don't
        // move, so returned references survive later insertions.
        auto& path = paths[megabytes];
        if (path.empty()) path = makeDocument(dir, megabytes);
        return path;
    }
};

void BM_ThumbnailRequest(benchmark::State& state) {
    // Static because the library may call this function several times per size while choosing an
    // iteration count; the document is built once, before the timed loop.
    static Documents documents;
    const auto url = NSURL::fileURLWithPath(documents.get(static_cast<std::size_t>(state.range(0))).string());
    const QLFileThumbnailRequest request(url, CGSizeMake(512, 512));
    TarnThumbnailProvider provider;
    for (auto _ : state) {
        std::shared_ptr<QLThumbnailReply> reply;
        // The handler writes to a local by reference and the result is tested right after, so it
        // must run before this call returns.
        provider.provideThumbnailForFileRequest(request, [&reply](auto r, auto) { reply = std::move(r); });
        if (!reply) {
            state.SkipWithError("no thumbnail");
            break;
        }
        CGContext context(static_cast<std::size_t>(reply->contextSize().width),
                          static_cast<std::size_t>(reply->contextSize().height));
        reply->drawingBlock()(&context);
        benchmark::DoNotOptimize(context.pixels().data());
    }
}
BENCHMARK(BM_ThumbnailRequest)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
