// What the extension's property list declares: TarnThumbnailProvider is the
// principal class of quillane-thumbnail.

#include "quicklook/platform/extension.hpp"
#include "quicklook/thumbnail/thumbnail_provider.hpp"

namespace {

std::unique_ptr<platform::NSObject> makeProvider() { return std::make_unique<TarnThumbnailProvider>(); }

constexpr platform::PrincipalClass kPrincipalClass{"TarnThumbnailProvider", &makeProvider};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::PrincipalClass* NSExtensionPrincipalClass() {
    return &kPrincipalClass;
}
