#include "quicklook/platform/extension.hpp"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <fmt/format.h>
#include <span>
#include <string>
#include <vector>

#include "quicklook/platform/image_io.hpp"
#include "quicklook/platform/quick_look.hpp"
#include "support/file.hpp"
#include "support/number.hpp"

// Resolved only when the program defines it; otherwise the host says so.
extern "C" const platform::PrincipalClass* NSExtensionPrincipalClass() __attribute__((weak));

namespace platform {
namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(std::string_view message) {
    fmt::print(stderr, "{}\n", message);
    return kFailed;
}

// What an error code means, as the system's own description says it.
std::string_view meaning(const NSError& error) {
    if (error.domain() == NSCocoaErrorDomain) {
        switch (error.code()) {
            case NSFileReadCorruptFileError: return "the file is not in the correct format";
            case NSFileReadNoSuchFileError: return "there is no such file";
            case NSFeatureUnsupportedError: return "the feature is not supported";
            default: break;
        }
    }
    return "the provider reported an error";
}

// One line: what was asked, what went wrong, and the error's domain and code.
int report(std::string_view request, const NSError& error) {
    fmt::print(stderr, "cannot make {}: {} ({} {})\n", request, meaning(error), error.domain(), error.code());
    return kFailed;
}

// The output's refusals, made before the provider reads the document: an
// output that is the document, and one that is not a regular file.
std::optional<int> refuse_output(const std::string& target, const std::string& document) {
    const std::filesystem::path input(document);
    if (auto checked = support::file::check_output(target, std::span(&input, 1)); !checked)
        return fail(fmt::format("cannot write {}: {}", target, checked.error().message));
    return std::nullopt;
}

int write_reply(const std::string& target, std::span<const std::byte> bytes, const std::string& document) {
    const std::filesystem::path input(document);
    if (auto written = support::file::write_file_safely(target, bytes, &input); !written) {
        return fail(fmt::format("cannot write {}: {}", target, written.error().message));
    }
    return 0;
}

// Counts the provider's answers; the system expects exactly one.
template <typename Reply>
struct Answer {
    int calls = 0;
    std::shared_ptr<Reply> reply;
    std::shared_ptr<NSError> error;
    auto handler() {
        return [this](std::shared_ptr<Reply> r, std::shared_ptr<NSError> e) {
            ++calls;
            reply = std::move(r);
            error = std::move(e);
        };
    }
    std::optional<int> problem(std::string_view request) const {
        if (calls != 1) return fail(fmt::format("the provider answered {} times", calls));
        if (error) return report(request, *error);
        if (!reply) return fail("the provider answered without a reply");
        return std::nullopt;
    }
};

std::optional<std::size_t> context_side(CGFloat points) {
    if (!std::isfinite(points) || points < 1 || points > kThumbnailSideLimit) return std::nullopt;
    return static_cast<std::size_t>(std::ceil(points));
}

int serve_thumbnail(QLThumbnailProvider& provider, int argc, char* argv[]) {
    if (argc != 5) {
        fmt::print(stderr, "usage: {} <document> <max-width> <max-height> <thumbnail.png>\n", argv[0]);
        return kUsage;
    }
    const auto width = support::number::parse_double(argv[2]);
    const auto height = support::number::parse_double(argv[3]);
    if (!width || !height) {
        fmt::print(stderr, "usage: {} <document> <max-width> <max-height> <thumbnail.png>\n", argv[0]);
        return kUsage;
    }
    if (auto refused = refuse_output(argv[4], argv[1])) return *refused;
    const QLFileThumbnailRequest request(NSURL::fileURLWithPath(argv[1]), CGSizeMake(*width, *height));
    Answer<QLThumbnailReply> answer;
    provider.provideThumbnailForFileRequest(request, answer.handler());
    const std::string asked = fmt::format("a thumbnail of {} within {} x {}", argv[1], argv[2], argv[3]);
    if (auto problem = answer.problem(asked)) return *problem;

    const CGSize size = answer.reply->contextSize();
    const auto columns = context_side(size.width);
    const auto rows = context_side(size.height);
    if (!columns || !rows) return fail(fmt::format("cannot draw a thumbnail of {} x {}", size.width, size.height));
    CGContext context(*columns, *rows);
    if (!answer.reply->drawingBlock() || !answer.reply->drawingBlock()(&context)) {
        return fail("the thumbnail was not drawn");
    }
    const auto png = encodePng(context);
    if (!png) return fail("cannot encode the thumbnail");
    return write_reply(argv[4], *png, argv[1]);
}

int serve_preview(QLPreviewProvider& provider, int argc, char* argv[]) {
    if (argc != 3) {
        fmt::print(stderr, "usage: {} <document> <preview.png>\n", argv[0]);
        return kUsage;
    }
    if (auto refused = refuse_output(argv[2], argv[1])) return *refused;
    const QLFilePreviewRequest request(NSURL::fileURLWithPath(argv[1]));
    Answer<QLPreviewReply> answer;
    provider.providePreviewForFileRequest(request, answer.handler());
    const std::string asked = fmt::format("a preview of {}", argv[1]);
    if (auto problem = answer.problem(asked)) return *problem;

    std::shared_ptr<NSError> error;
    const auto& create = answer.reply->dataCreationBlock();
    const auto data = create ? create(*answer.reply, error) : nullptr;
    if (!data) return error ? report(asked, *error) : fail("the preview has no data");
    return write_reply(argv[2], std::span(data->bytes(), data->length()), argv[1]);
}

}  // namespace

int NSExtensionMain(int argc, char* argv[]) {
    support::file::remove_partials_on_signals();
    if (argc < 1 || !argv || !argv[0]) return fail("no program name");
    const PrincipalClass* principal = NSExtensionPrincipalClass ? NSExtensionPrincipalClass() : nullptr;
    if (!principal || !principal->make) return fail("the extension names no principal class");
    try {
        const std::unique_ptr<NSObject> instance = principal->make();
        if (auto* thumbnails = dynamic_cast<QLThumbnailProvider*>(instance.get())) {
            return serve_thumbnail(*thumbnails, argc, argv);
        }
        if (auto* previews = dynamic_cast<QLPreviewProvider*>(instance.get())) {
            return serve_preview(*previews, argc, argv);
        }
        return fail(fmt::format("{} is no Quick Look provider", principal->name ? principal->name : "?"));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace platform
