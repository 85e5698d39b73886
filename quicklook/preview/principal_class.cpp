// What the extension's property list declares: TarnPreviewProvider is the
// principal class of quillane-preview.

#include "quicklook/platform/extension.hpp"
#include "quicklook/preview/preview_provider.hpp"

namespace {

std::unique_ptr<platform::NSObject> makeProvider() { return std::make_unique<TarnPreviewProvider>(); }

constexpr platform::PrincipalClass kPrincipalClass{"TarnPreviewProvider", &makeProvider};

}  // namespace

extern "C" __attribute__((visibility("default"))) const platform::PrincipalClass* NSExtensionPrincipalClass() {
    return &kPrincipalClass;
}
