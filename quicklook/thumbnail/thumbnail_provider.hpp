#pragma once
// quillane-thumbnail's provider: the document's preview picture, scaled to
// fill the largest size Quick Look asks for.

#include <cstddef>

#include "quicklook/platform/quick_look.hpp"

// The thumbnail's size for a picture of the given pixel size in a box of at
// most `maximum`: the picture scaled by the smaller of the box's width and
// height over the picture's, each side rounded down and at least 1. A small
// picture is enlarged to fill the box.
platform::CGSize thumbnailSize(platform::CGSize maximum, std::size_t pictureWidth, std::size_t pictureHeight);

class TarnThumbnailProvider : public platform::QLThumbnailProvider {
public:
    void provideThumbnailForFileRequest(const platform::QLFileThumbnailRequest& request,
                                        platform::QLThumbnailCompletionHandler handler) override;
};
