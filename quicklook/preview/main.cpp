/*
 * Passes the arguments to NSExtensionMain and returns its result as exit status.
 */
#include "quicklook/platform/extension.hpp"

int main(int argc, char* argv[]) { return platform::NSExtensionMain(argc, argv); }
