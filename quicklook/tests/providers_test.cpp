/*
 * Checks the thumbnail and preview providers at three levels: called directly, loaded from their
 * extension modules with dlopen, and run as command-line programs. Tests that need a document pack
 * one into a TempDir, make a request, and compare size, pixels, bytes or error with the expected
 * answer. askThumbnail and askPreview turn a completion handler's call into a returned value; run
 * turns a child process into an exit status and the text of its stderr. thumbnailSize is also
 * compared with a second computation of the same rule in plain integers.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "quicklook/orrin_io/document.hpp"
#include "quicklook/orrin_io/packing.hpp"
#include "quicklook/platform/extension.hpp"
#include "quicklook/platform/image_io.hpp"
#include "quicklook/preview/preview_provider.hpp"
#include "quicklook/tests/fixtures.hpp"
#include "quicklook/thumbnail/thumbnail_provider.hpp"
#include "support/tests/subprocess.hpp"

namespace {

using namespace platform;
using namespace quicklook_test;

// A packed document carrying `png` as its preview, written into `dir`.
std::filesystem::path packedDocument(const TempDir& dir, const std::string& name, std::span<const std::byte> png) {
    // A failed pack is recorded without stopping the test: an empty file is written instead, so
    // callers still get a path.
    const auto packed = orrin::io::pack(orrin::io::withPreview("{\"shapes\": 3}", png));
    EXPECT_TRUE(packed);
    return dir.write(name, packed.value_or(std::vector<std::byte>{}));
}

// What the completion handler was given. `calls` is counted because the handler must run exactly
// once: 0 means no answer, and a second call would overwrite the first answer unnoticed.
struct ThumbnailAnswer {
    int calls = 0;
    std::shared_ptr<QLThumbnailReply> reply;
    std::shared_ptr<NSError> error;
};

// The handler writes into a local through a reference, so this works only with a provider that
// calls it before returning. A handler kept and called later would write to a dead object.
ThumbnailAnswer askThumbnail(QLThumbnailProvider& provider, std::shared_ptr<NSURL> url, CGSize maximum) {
    ThumbnailAnswer answer;
    provider.provideThumbnailForFileRequest(QLFileThumbnailRequest(std::move(url), maximum),
                                            [&answer](auto reply, auto error) {
                                                ++answer.calls;
                                                answer.reply = std::move(reply);
                                                answer.error = std::move(error);
                                            });
    return answer;
}

struct PreviewAnswer {
    int calls = 0;
    std::shared_ptr<QLPreviewReply> reply;
    std::shared_ptr<NSError> error;
};

// Like askThumbnail, relies on the handler running before the provider returns.
PreviewAnswer askPreview(QLPreviewProvider& provider, std::shared_ptr<NSURL> url) {
    PreviewAnswer answer;
    provider.providePreviewForFileRequest(QLFilePreviewRequest(std::move(url)), [&answer](auto reply, auto error) {
        ++answer.calls;
        answer.reply = std::move(reply);
        answer.error = std::move(error);
    });
    return answer;
}

// What the thumbnail must show: the preview drawn with high quality into the
// whole context.
std::vector<std::uint8_t> expectedThumbnail(std::span<const std::byte> png, std::size_t width, std::size_t height) {
    // The calls and their order match the provider's drawing block, so the pixels can be compared
    // for equality. The quality must be set before the draw, which uses the context's state at
    // that moment.
    CGContext context(width, height);
    CGContextSetInterpolationQuality(&context, kCGInterpolationHigh);
    CGContextDrawImage(&context, CGRectMake(0, 0, static_cast<CGFloat>(width), static_cast<CGFloat>(height)),
                       decode(png));
    return {context.pixels().begin(), context.pixels().end()};
}

TEST(ThumbnailProvider, SizesAndErrors) {
    TempDir dir;
    // The pictures reach different parts of the size rule: 1024 x 1 shrinks to less than one pixel
    // of height, 49 x 49 gives an inexact scale, and 300 x 200 is larger than its box.
    const auto wide = packedDocument(dir, "wide.orrin", twoColourPng(100, 50));
    const auto line = packedDocument(dir, "line.orrin", twoColourPng(1024, 1));
    const auto square = packedDocument(dir, "square.orrin", twoColourPng(49, 49));
    const auto large = packedDocument(dir, "large.orrin", twoColourPng(300, 200));
    const auto none = dir.write("none.orrin", *orrin::io::pack("{\"shapes\": 3}"));
    // Its header is fine, so the document reader accepts it; its image data is not.
    auto undecodable = pngHeader(20, 20, 200);
    const auto broken = packedDocument(dir, "broken.orrin", undecodable);

    // One request and its expected answer. When `error` is set, `size` is not looked at.
    struct Case {
        const char* name;
        std::filesystem::path document;
        CGSize maximum;
        NSInteger error;  // 0: a reply
        CGSize size;
    };
    // The provider tests the larger side of the box against 128 before it acts on a missing
    // picture, so 127 x 127 is unsupported even for a missing file, while 0 x 300 and 300 x -5
    // pass that test and fail the next. Sizes follow the smaller scale: 100 x 50 in 128 x 16 takes
    // 16 / 50, giving 32 x 16; 1024 x 1 in 128 x 128 has a height of 0.125, lifted to 1; 300 x 200
    // in 128 x 128 has a height of 85.33, cut to 85.
    const Case cases[] = {
        {"too small", wide, {127, 127}, NSFeatureUnsupportedError, {}},
        {"too small before missing preview", none, {127, 127}, NSFeatureUnsupportedError, {}},
        {"128 on one side suffices", wide, {128, 16}, 0, {32, 16}},
        {"enlarged", wide, {512, 512}, 0, {512, 256}},
        {"shrunk", wide, {128, 128}, 0, {128, 64}},
        {"height lifted to one pixel", line, {128, 128}, 0, {128, 1}},
        // 128 / 49 * 49 falls just short of 128 in floating point.
        {"49 x 49 fills 128", square, {128, 128}, 0, {128, 128}},
        {"49 x 49 fills 256", square, {256, 256}, 0, {256, 256}},
        {"box smaller than the picture", large, {128, 128}, 0, {128, 85}},
        {"no preview", none, {512, 512}, NSFileReadCorruptFileError, {}},
        {"undecodable picture", broken, {512, 512}, NSFileReadCorruptFileError, {}},
        {"zero width", wide, {0, 300}, NSFileReadCorruptFileError, {}},
        {"negative height", wide, {300, -5}, NSFileReadCorruptFileError, {}},
        {"missing file", dir.path() / "missing.orrin", {512, 512}, NSFileReadNoSuchFileError, {}},
        {"too small before missing file", dir.path() / "missing.orrin", {127, 127}, NSFeatureUnsupportedError, {}},
    };
    TarnThumbnailProvider provider;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = askThumbnail(provider, NSURL::fileURLWithPath(c.document), c.maximum);
        EXPECT_EQ(answer.calls, 1);
        if (c.error != 0) {
            // ASSERT rather than EXPECT, since the lines below dereference the error.
            ASSERT_TRUE(answer.error);
            EXPECT_FALSE(answer.reply);
            EXPECT_EQ(answer.error->domain(), NSCocoaErrorDomain);
            EXPECT_EQ(answer.error->code(), c.error);
            continue;
        }
        ASSERT_TRUE(answer.reply);
        EXPECT_FALSE(answer.error);
        EXPECT_EQ(answer.reply->contextSize().width, c.size.width);
        EXPECT_EQ(answer.reply->contextSize().height, c.size.height);
    }
    // A web URL has no file system path, so there is no file to call missing, and the answer is
    // the corrupt-file code.
    const auto no_path = askThumbnail(provider, NSURL::URLWithString("https://example.org/a.orrin"), {512, 512});
    ASSERT_TRUE(no_path.error);
    EXPECT_EQ(no_path.error->code(), NSFileReadCorruptFileError);
}

// The size rule in whole numbers: the picture scaled by the smaller of W / p
// and H / q, each side rounded down, at least 1.
CGSize exactThumbnailSize(std::uint64_t boxWidth, std::uint64_t boxHeight, std::uint64_t p, std::uint64_t q) {
    // W / p <= H / q exactly when W q <= H p.
    const bool byWidth = boxWidth * q <= boxHeight * p;
    // For 300 x 200 in 128 x 128, 128 * 200 = 25600 is at most 128 * 300 = 38400, so the width
    // limits and the scale is 128 / 300.
    const std::uint64_t num = byWidth ? boxWidth : boxHeight;
    const std::uint64_t den = byWidth ? p : q;
    // Multiplying before dividing keeps the limiting side exact: 300 * 128 / 300 is 128, and the
    // other side is 200 * 128 / 300 = 85. With sides of at most 1024 the products stay far below
    // 64 bits.
    return {static_cast<CGFloat>(std::max<std::uint64_t>(p * num / den, 1)),
            static_cast<CGFloat>(std::max<std::uint64_t>(q * num / den, 1))};
}

TEST(ThumbnailProvider, SizeFollowsTheRuleExactly) {
    std::vector<std::uint64_t> small(64);
    for (std::uint64_t i = 0; i < small.size(); ++i) small[i] = i + 1;
    // Includes the neighbours of 128, 256 and 512, where a wrongly rounded side is off by one.
    const std::vector<std::uint64_t> spread = {97, 127, 128, 129, 200, 255, 256, 257, 333, 500, 511, 512, 700, 999, 1024};
    auto check = [](const std::vector<std::uint64_t>& pictures, const std::vector<std::uint64_t>& boxes) {
        for (const auto p : pictures)
            for (const auto q : pictures)
                for (const auto w : boxes)
                    for (const auto h : boxes) {
                        const auto got = thumbnailSize(CGSizeMake(static_cast<CGFloat>(w), static_cast<CGFloat>(h)), p, q);
                        const auto want = exactThumbnailSize(w, h, p, q);
                        // A plain comparison, because check(small, small) alone runs 64^4, about
                        // 16.8 million, combinations. The first mismatch is reported with its
                        // numbers and ends the grid, which keeps a broad failure to one message.
                        if (got.width != want.width || got.height != want.height) {
                            ADD_FAILURE() << p << " x " << q << " in " << w << " x " << h << ": " << got.width
                                          << " x " << got.height << ", the rule gives " << want.width << " x "
                                          << want.height;
                            return;
                        }
                    }
    };
    check(small, spread);
    check(small, small);
    check(spread, small);
    check(spread, spread);
    // A box of fractional points scales exactly as well: 49 x 49 in 128.5.
    EXPECT_EQ(thumbnailSize(CGSizeMake(128.5, 300), 49, 49).width, 128);
    // 128.5 is a whole number of 2^-20 points, so it takes the integer path too: 49 * 128.5 / 98
    // is 64.25, rounded down to 64.
    EXPECT_EQ(thumbnailSize(CGSizeMake(128.5, 300), 98, 49).height, 64);
}

TEST(ThumbnailProvider, DrawsTheScaledPreview) {
    TempDir dir;
    const auto png = twoColourPng(100, 50);
    TarnThumbnailProvider provider;
    // 100 x 50 in 512 x 512 scales by 5.12 to 512 x 256, the size of the context made below.
    const auto answer = askThumbnail(provider, NSURL::fileURLWithPath(packedDocument(dir, "a.orrin", png)), {512, 512});
    ASSERT_TRUE(answer.reply);
    CGContext context(512, 256);
    // Drawing happens after the provider has returned, so the block must hold on to the image it
    // draws.
    ASSERT_TRUE(answer.reply->drawingBlock()(&context));
    EXPECT_EQ(context.interpolationQuality(), kCGInterpolationHigh);
    EXPECT_EQ(std::vector<std::uint8_t>(context.pixels().begin(), context.pixels().end()),
              expectedThumbnail(png, 512, 256));
    // Pixels are four bytes each, in rows with no gap between them, so (x, y) starts at (y * width
    // + x) * 4.
    auto at = [&context](std::size_t x, std::size_t y) {
        const auto* p = context.pixels().data() + (y * context.width() + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    // The expected picture is made with the same calls as the tested one, so a fault they share
    // would go unseen there. Fixed colours at two points near opposite corners do not depend on
    // it.
    EXPECT_EQ(at(10, 10), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(500, 250), (std::vector<int>{0, 0, 255, 255}));
}

TEST(PreviewProvider, HandsOverThePng) {
    TempDir dir;
    const auto png = twoColourPng(100, 50);
    auto undecodable = pngHeader(20, 30, 200);
    TarnPreviewProvider provider;
    // The undecodable picture must succeed here, unlike in the thumbnail test: the expected reply
    // is the bytes unchanged and the size in the PNG header, and neither needs the image data to
    // decode.
    for (const auto& picture : {png, undecodable}) {
        const auto answer = askPreview(provider, NSURL::fileURLWithPath(packedDocument(dir, "a.orrin", picture)));
        EXPECT_EQ(answer.calls, 1);
        ASSERT_TRUE(answer.reply);
        EXPECT_EQ(answer.reply->contentType(), UTTypePNG);
        EXPECT_EQ(answer.reply->contentSize().width, orrin::io::pngSize(picture)->width);
        EXPECT_EQ(answer.reply->contentSize().height, orrin::io::pngSize(picture)->height);
        // The bytes come from a separate block with its own error, so a reply alone proves little:
        // the block has to be run to see the data.
        std::shared_ptr<NSError> error;
        const auto data = answer.reply->dataCreationBlock()(*answer.reply, error);
        ASSERT_TRUE(data);
        EXPECT_EQ(std::vector<std::byte>(data->bytes(), data->bytes() + data->length()), picture);
    }
    const auto none = dir.write("none.orrin", *orrin::io::pack("{}"));
    // The same split as for thumbnails: an absent file gets the no-such-file code, while a
    // document with no preview or a URL with no path gets the corrupt-file code.
    const std::pair<std::shared_ptr<NSURL>, NSInteger> failing[] = {
        {NSURL::fileURLWithPath(none), NSFileReadCorruptFileError},
        {NSURL::fileURLWithPath((dir.path() / "missing").string()), NSFileReadNoSuchFileError},
        {NSURL::URLWithString("https://example.org/a.orrin"), NSFileReadCorruptFileError},
    };
    for (const auto& [url, code] : failing) {
        const auto answer = askPreview(provider, url);
        EXPECT_EQ(answer.calls, 1);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain(), NSCocoaErrorDomain);
        EXPECT_EQ(answer.error->code(), code);
    }
}

// The modules the system loads export their principal class and provider.
TEST(ExtensionModules, LoadAndAnswer) {
    TempDir dir;
    const auto png = twoColourPng(64, 32);
    const auto document = packedDocument(dir, "a.orrin", png);
    struct Module {
        const char* file;
        const char* principal;
    };
    for (const Module module : {Module{QUILLANE_THUMBNAIL_MODULE, "TarnThumbnailProvider"},
                                Module{QUILLANE_PREVIEW_MODULE, "TarnPreviewProvider"}}) {
        SCOPED_TRACE(module.file);
        // RTLD_NOW makes an unresolved symbol fail here, where dlerror can explain it, and not in
        // the middle of a later call. RTLD_LOCAL keeps the symbols out of later lookups, as both
        // modules export a function of the same name.
        void* handle = dlopen(module.file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        using Entry = const PrincipalClass* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, "NSExtensionPrincipalClass"));
        ASSERT_NE(entry, nullptr);
        const PrincipalClass* principal = entry();
        EXPECT_STREQ(principal->name, module.principal);
        {
            // The inner scope ends the instance and its answers before dlclose. Their destructors
            // and blocks are code inside the module and must not run once it is unloaded.
            auto instance = principal->make();
            // The cast decides which kind of request to send; an object that is neither provider
            // is a failure.
            if (auto* thumbnails = dynamic_cast<QLThumbnailProvider*>(instance.get())) {
                const auto answer = askThumbnail(*thumbnails, NSURL::fileURLWithPath(document), {256, 256});
                ASSERT_TRUE(answer.reply);
                // 64 x 32 in 256 x 256 is scaled by 4.
                EXPECT_EQ(answer.reply->contextSize().width, 256);
                EXPECT_EQ(answer.reply->contextSize().height, 128);
            } else if (auto* previews = dynamic_cast<QLPreviewProvider*>(instance.get())) {
                const auto answer = askPreview(*previews, NSURL::fileURLWithPath(document));
                ASSERT_TRUE(answer.reply);
                std::shared_ptr<NSError> error;
                const auto data = answer.reply->dataCreationBlock()(*answer.reply, error);
                ASSERT_TRUE(data);
                EXPECT_EQ(data->length(), png.size());
            } else {
                ADD_FAILURE() << "no Quick Look provider";
            }
        }
        dlclose(handle);
    }
}

struct Outcome {
    int status = -1;
    std::string error;
};

// Runs args[0] with the rest as its arguments and waits for it. `args` is taken by value because
// execv wants writable char pointers, which here point into these strings.
Outcome run(const TempDir& dir, std::vector<std::string> args) {
    const auto err = dir.path() / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        // With a file instead of a pipe, the parent can wait first and read afterwards without the
        // child blocking on a full pipe. O_TRUNC clears what an earlier run in the same directory
        // left.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        // execv needs the list to end in a null pointer, and it returns only on failure. _exit
        // then reports 127 without running exit handlers or flushing buffers copied from the test
        // process.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome result;
    int status = 0;
    // A child ended by a signal leaves the status at -1, so it cannot be taken for an exit code
    // that a test expects.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    result.error = text.str();
    return result;
}

// A file that cannot be opened reads as empty. Stream buffer iterators take each byte as it is,
// where formatted input would skip white space.
std::vector<std::byte> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes(contents);
}

// The programs take the document, for thumbnails the box's width and height, and the output path
// last. The expected exit codes are 0 for success, 1 for a request or output that fails, and 2 for
// wrong arguments.
TEST(ExtensionHost, ServesOneRequestFromTheCommandLine) {
    TempDir dir;
    const auto png = twoColourPng(100, 50);
    const auto document = packedDocument(dir, "a.orrin", png).string();
    const auto thumbnail = (dir.path() / "thumb.png").string();
    const auto preview = (dir.path() / "preview.png").string();

    const Outcome thumb = run(dir, {QUILLANE_THUMBNAIL_EXTENSION, document, "512", "512", thumbnail});
    ASSERT_EQ(thumb.status, 0) << thumb.error;
    const auto image = decode(readAll(thumbnail));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 512u);
    EXPECT_EQ(image->height(), 256u);
    // Equality can be exact because PNG is lossless: encoding and decoding leave the pixels as
    // drawn.
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels().begin(), image->pixels().end()),
              expectedThumbnail(png, 512, 256));

    const Outcome prev = run(dir, {QUILLANE_PREVIEW_EXTENSION, document, preview});
    ASSERT_EQ(prev.status, 0) << prev.error;
    EXPECT_EQ(readAll(preview), png);

    const auto none = dir.write("none.orrin", *orrin::io::pack("{}")).string();
    // The suffix gives an output name that does not exist yet. The first run already made the
    // plain one, so its presence would say nothing in the checks below.
    const Outcome thumb_none = run(dir, {QUILLANE_THUMBNAIL_EXTENSION, none, "512", "512", thumbnail + "2"});
    EXPECT_EQ(thumb_none.status, 1);
    EXPECT_EQ(thumb_none.error, "cannot make a thumbnail of " + none +
                                    " within 512 x 512: the file is not in the correct format (NSCocoaErrorDomain 259)\n");
    const Outcome prev_none = run(dir, {QUILLANE_PREVIEW_EXTENSION, none, preview + "2"});
    EXPECT_EQ(prev_none.status, 1);
    EXPECT_EQ(prev_none.error,
              "cannot make a preview of " + none + ": the file is not in the correct format (NSCocoaErrorDomain 259)\n");
    EXPECT_FALSE(std::filesystem::exists(thumbnail + "2"));
    EXPECT_FALSE(std::filesystem::exists(preview + "2"));
    const auto missing = (dir.path() / "missing.orrin").string();
    const Outcome prev_missing = run(dir, {QUILLANE_PREVIEW_EXTENSION, missing, preview + "3"});
    EXPECT_EQ(prev_missing.status, 1);
    EXPECT_EQ(prev_missing.error,
              "cannot make a preview of " + missing + ": there is no such file (NSCocoaErrorDomain 260)\n");

    const Outcome tiny = run(dir, {QUILLANE_THUMBNAIL_EXTENSION, document, "127", "127", thumbnail});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_EQ(tiny.error, "cannot make a thumbnail of " + document +
                              " within 127 x 127: the feature is not supported (NSCocoaErrorDomain 3328)\n");

    // Wrong arguments, and an output that would overwrite the document.
    EXPECT_EQ(run(dir, {QUILLANE_THUMBNAIL_EXTENSION, document, "512", thumbnail}).status, 2);
    EXPECT_EQ(run(dir, {QUILLANE_THUMBNAIL_EXTENSION, document, "wide", "512", thumbnail}).status, 2);
    EXPECT_EQ(run(dir, {QUILLANE_PREVIEW_EXTENSION, document}).status, 2);
    const Outcome over = run(dir, {QUILLANE_PREVIEW_EXTENSION, document, document});
    EXPECT_EQ(over.status, 1);
    EXPECT_TRUE(over.error.starts_with("cannot write ")) << over.error;
    // The refused write must leave the document readable, with its preview intact.
    EXPECT_EQ(orrin::io::readPreviewFile(document), png);
}

// A document cut while the extension reads it (padded to the most that is
// read, so that the read takes a moment): the answer is a picture of what
// was read or one line and no output, never a signal.
TEST(ExtensionHost, ADocumentCutWhileItIsReadNeverEndsInASignal) {
    TempDir dir;
    const auto png = twoColourPng(100, 50);
    const auto document = packedDocument(dir, "a.orrin", png);
    const auto whole = readAll(document);
    std::vector<std::byte> padded = whole;
    // The added bytes are zeros after the packed data.
    padded.resize(orrin::io::kReadLimit);
    const auto thumbnail = dir.path() / "thumb.png";
    const auto preview = dir.path() / "preview.png";
    const std::vector<std::vector<std::string>> runs = {
        {QUILLANE_THUMBNAIL_EXTENSION, document.string(), "512", "512", thumbnail.string()},
        {QUILLANE_PREVIEW_EXTENSION, document.string(), preview.string()}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        // Written anew for each program, since the run before cut the file short.
        dir.write("a.orrin", padded);
        // Half of the unpadded length, so that the cut goes through the packed data and not just
        // the padding.
        const auto r = subprocess_test::run_and_truncate_while_read(args, dir.path(), document, whole.size() / 2);
        EXPECT_TRUE(subprocess_test::ended_cleanly(r, args.back()));
    }
}

// The output is refused before the provider reads the document: the
// document does not even exist here, and what is in the way is untouched.
TEST(ExtensionHost, RefusesOutputsThatAreNotOursBeforeReading) {
    TempDir dir;
    const auto missing = (dir.path() / "missing.orrin").string();
    const auto node = dir.path() / "node.png";
    // The returned text is the reason each refusal below must give.
    const std::string special = subprocess_test::special_file(node);
    ASSERT_FALSE(special.empty());
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{QUILLANE_THUMBNAIL_EXTENSION, missing, "512", "512", node.string()}, "cannot write " + node.string() + ": " + special},
        {{QUILLANE_PREVIEW_EXTENSION, missing, node.string()}, "cannot write " + node.string() + ": " + special},
    };
    for (const auto& c : cases) {
        // If the document were read first, the error would be about the missing file instead.
        const Outcome r = run(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.error, c.error + "\n");
    }
    EXPECT_FALSE(std::filesystem::is_regular_file(node));
}

}  // namespace
