/*
 * Answers a preview request with the PNG stored in the document, after reading its dimensions from
 * the header. Each return path calls the handler once, with either a reply or an error, never
 * both.
 */
#include "quicklook/preview/preview_provider.hpp"

#include <exception>

#include "quicklook/orrin_io/document.hpp"

using namespace platform;

void TarnPreviewProvider::providePreviewForFileRequest(const QLFilePreviewRequest& request,
                                                       QLPreviewCompletionHandler handler) {
    auto corrupt = [&handler] {
        handler(nullptr, NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadCorruptFileError, nullptr));
    };
    const char* path = request.fileURL() ? request.fileURL()->fileSystemRepresentation() : nullptr;
    if (!path) return corrupt();
    std::optional<std::vector<std::byte>> png;
    try {
        png = orrin::io::readPreviewFile(path);
    } catch (const std::exception&) {
        return corrupt();
    }
    if (!png) {
        // A file that is not there is no file of the wrong format.
        if (orrin::io::isMissingFile(path))
            return handler(nullptr, NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadNoSuchFileError, nullptr));
        return corrupt();
    }
    // Must follow the check above, because `*png` needs a value. The size also becomes the reply's
    // size.
    const auto size = orrin::io::pngSize(*png);
    if (!size) return corrupt();

    auto data = NSData::dataWithBytes(png->data(), png->size());
    // The block captures `data` by value, so it does not depend on this function's locals when it
    // is called later.
    handler(QLPreviewReply::initWithDataOfContentType(
                UTTypePNG, CGSizeMake(size->width, size->height),
                [data](QLPreviewReply&, std::shared_ptr<NSError>&) { return data; }),
            nullptr);
}
