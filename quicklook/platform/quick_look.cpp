#include "quicklook/platform/quick_look.hpp"

namespace platform {

std::shared_ptr<QLThumbnailReply> QLThumbnailReply::replyWithContextSize(CGSize contextSize,
                                                                         DrawingBlock drawingBlock) {
    auto reply = std::make_shared<QLThumbnailReply>();
    reply->contextSize_ = contextSize;
    reply->drawingBlock_ = std::move(drawingBlock);
    return reply;
}

std::shared_ptr<QLPreviewReply> QLPreviewReply::initWithDataOfContentType(UTType contentType, CGSize contentSize,
                                                                          DataCreationBlock dataCreationBlock) {
    auto reply = std::make_shared<QLPreviewReply>();
    reply->contentType_ = contentType;
    reply->contentSize_ = contentSize;
    reply->dataCreationBlock_ = std::move(dataCreationBlock);
    return reply;
}

}  // namespace platform
