#pragma once
// Our stand-in for the system's extension entry. A real system reads the
// bundle's property list to learn the principal class and then serves
// requests from Quick Look; here the extension names its principal class
// through NSExtensionPrincipalClass, and NSExtensionMain serves one request
// given on the command line:
//
//   thumbnail extension:  <document> <max-width> <max-height> <thumbnail.png>
//   preview extension:    <document> <preview.png>
//
// It writes the thumbnail drawn into a bitmap context as a PNG file, or the
// preview reply's data as a file. A provider's error is printed on standard
// error as one line saying what was asked and what went wrong, with the
// error's domain and code ("cannot make a preview of a.orrin: the file is
// not in the correct format (NSCocoaErrorDomain 259)", "...: there is no
// such file (NSCocoaErrorDomain 260)"), and status 1; wrong arguments give
// a usage line and status 2.

#include <memory>

#include "quicklook/platform/foundation.hpp"

namespace platform {

// What a bundle declares about its principal class: its name, and how the
// system makes an instance.
struct PrincipalClass {
    const char* name;
    std::unique_ptr<NSObject> (*make)();
};

// Largest thumbnail context the host draws, per side in pixels.
inline constexpr double kThumbnailSideLimit = 4096;

int NSExtensionMain(int argc, char* argv[]);

}  // namespace platform

// Defined by each extension (exported from its module): its principal class.
extern "C" const platform::PrincipalClass* NSExtensionPrincipalClass();
