#pragma once
// quillane-preview's provider: the document's preview picture itself, as PNG data.

#include "quicklook/platform/quick_look.hpp"

class TarnPreviewProvider : public platform::QLPreviewProvider {
public:
    void providePreviewForFileRequest(const platform::QLFilePreviewRequest& request,
                                      platform::QLPreviewCompletionHandler handler) override;
};
