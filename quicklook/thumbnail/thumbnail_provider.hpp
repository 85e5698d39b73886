#pragma once
// quillane-thumbnail's provider: the document's preview picture, scaled to
// fill the largest size Quick Look asks for.

#include "quicklook/platform/quick_look.hpp"

class TarnThumbnailProvider : public platform::QLThumbnailProvider {
public:
    void provideThumbnailForFileRequest(const platform::QLFileThumbnailRequest& request,
                                        platform::QLThumbnailCompletionHandler handler) override;
};
