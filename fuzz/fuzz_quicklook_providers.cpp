// The two Quick Look providers over an arbitrary document, as the system
// calls them: the thumbnail provider with a box taken from the input, its
// reply drawn into a bitmap of the size it asks for, and the preview
// provider with its reply's data. The document is handed over as a file
// (an in-memory one), because the providers read files.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "quicklook/preview/preview_provider.hpp"
#include "quicklook/thumbnail/thumbnail_provider.hpp"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int fd = ::memfd_create("document", MFD_CLOEXEC);
    if (fd < 0) return 0;
    const std::uint8_t* doc = data + 2;
    std::size_t left = size - 2;
    while (left > 0) {
        const ssize_t n = ::write(fd, doc, left);
        if (n <= 0) break;
        doc += n;
        left -= static_cast<std::size_t>(n);
    }
    const auto url = NSURL::fileURLWithPath("/proc/self/fd/" + std::to_string(fd));

    // Boxes from 0 to 1020 points a side, so both the refusal of small
    // boxes and drawing are reached; the drawing is kept small.
    const CGSize box = CGSizeMake(data[0] * 4.0, data[1] * 4.0);
    TarnThumbnailProvider thumbnails;
    thumbnails.provideThumbnailForFileRequest(QLFileThumbnailRequest(url, box),
                                              [](std::shared_ptr<QLThumbnailReply> reply, std::shared_ptr<NSError>) {
                                                  if (!reply || !reply->drawingBlock()) return;
                                                  const CGSize s = reply->contextSize();
                                                  if (!(s.width >= 1 && s.height >= 1 && s.width <= 256 && s.height <= 256)) return;
                                                  CGContext context(static_cast<std::size_t>(std::ceil(s.width)),
                                                                    static_cast<std::size_t>(std::ceil(s.height)));
                                                  (void)reply->drawingBlock()(&context);
                                              });
    TarnPreviewProvider previews;
    previews.providePreviewForFileRequest(QLFilePreviewRequest(url),
                                          [](std::shared_ptr<QLPreviewReply> reply, std::shared_ptr<NSError>) {
                                              if (!reply || !reply->dataCreationBlock()) return;
                                              std::shared_ptr<NSError> error;
                                              (void)reply->dataCreationBlock()(*reply, error);
                                          });
    ::close(fd);
    return 0;
}
