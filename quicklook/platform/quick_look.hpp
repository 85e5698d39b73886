#pragma once
// Our stand-in for the Quick Look thumbnail and preview interfaces: the
// requests the system hands a provider, the replies it answers with, and the
// provider classes an extension subclasses. A provider answers each request
// by calling its completion handler exactly once.

#include <functional>
#include <memory>

#include "quicklook/platform/core_graphics.hpp"
#include "quicklook/platform/foundation.hpp"
#include "quicklook/platform/uniform_type_identifiers.hpp"

namespace platform {

class QLFileThumbnailRequest : public NSObject {
public:
    QLFileThumbnailRequest(std::shared_ptr<NSURL> fileURL, CGSize maximumSize)
        : fileURL_(std::move(fileURL)), maximumSize_(maximumSize) {}
    const std::shared_ptr<NSURL>& fileURL() const noexcept { return fileURL_; }
    // The largest size the thumbnail may have, in points.
    CGSize maximumSize() const noexcept { return maximumSize_; }

private:
    std::shared_ptr<NSURL> fileURL_;
    CGSize maximumSize_;
};

class QLThumbnailReply : public NSObject {
public:
    using DrawingBlock = std::function<bool(CGContextRef context)>;

    // A reply whose block draws the thumbnail into a context of `contextSize`
    // that the system supplies; the block returns whether it drew.
    static std::shared_ptr<QLThumbnailReply> replyWithContextSize(CGSize contextSize, DrawingBlock drawingBlock);

    CGSize contextSize() const noexcept { return contextSize_; }
    const DrawingBlock& drawingBlock() const noexcept { return drawingBlock_; }

private:
    CGSize contextSize_;
    DrawingBlock drawingBlock_;
};

using QLThumbnailCompletionHandler =
    std::function<void(std::shared_ptr<QLThumbnailReply> reply, std::shared_ptr<NSError> error)>;

class QLThumbnailProvider : public NSObject {
public:
    virtual void provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                                QLThumbnailCompletionHandler handler) = 0;
};

class QLFilePreviewRequest : public NSObject {
public:
    explicit QLFilePreviewRequest(std::shared_ptr<NSURL> fileURL) : fileURL_(std::move(fileURL)) {}
    const std::shared_ptr<NSURL>& fileURL() const noexcept { return fileURL_; }

private:
    std::shared_ptr<NSURL> fileURL_;
};

class QLPreviewReply : public NSObject {
public:
    // Gives the reply's data, or nil after setting the error.
    using DataCreationBlock =
        std::function<std::shared_ptr<NSData>(QLPreviewReply& replyToUpdate, std::shared_ptr<NSError>& error)>;

    static std::shared_ptr<QLPreviewReply> initWithDataOfContentType(UTType contentType, CGSize contentSize,
                                                                     DataCreationBlock dataCreationBlock);

    UTType contentType() const noexcept { return contentType_; }
    CGSize contentSize() const noexcept { return contentSize_; }
    const DataCreationBlock& dataCreationBlock() const noexcept { return dataCreationBlock_; }

private:
    UTType contentType_;
    CGSize contentSize_;
    DataCreationBlock dataCreationBlock_;
};

using QLPreviewCompletionHandler =
    std::function<void(std::shared_ptr<QLPreviewReply> reply, std::shared_ptr<NSError> error)>;

class QLPreviewProvider : public NSObject {
public:
    virtual void providePreviewForFileRequest(const QLFilePreviewRequest& request,
                                              QLPreviewCompletionHandler handler) = 0;
};

}  // namespace platform
