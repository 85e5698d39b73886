/*
 * Follows a preview picture through its whole life in a document: found in the JSON text, decoded
 * from its data URL, checked by its PNG header, written back as a leading member, and read from
 * packed bytes and from files. Most header tests use `pngHeader`, whose output only looks like a
 * PNG, while `twoColourPng` gives real pictures. The file tests at the end depend on the layout
 * tested before them: the preview comes first, so a bounded read of the file's start is enough to
 * find it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "quicklook/orrin_io/base64.hpp"
#include "quicklook/orrin_io/document.hpp"
#include "quicklook/orrin_io/packing.hpp"
#include "quicklook/tests/fixtures.hpp"

namespace {

using namespace quicklook_test;
using orrin::io::PictureSize;

// The text ends in a comma and a space, so another member can follow directly. `members(15)`
// writes m0 to m14, which makes the next member the 16th.
std::string members(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    return out;
}

// What the kernel counts as read by this process so far ("rchar").
std::uint64_t bytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // The file consists of name and number pairs, so reading two tokens at a time walks it line by
    // line. If it cannot be opened, the loop does not run and the result is 0.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return 0;
}

TEST(PreviewMember, ScansOnlyWhatItMust) {
    const auto png = twoColourPng(4, 2);
    const std::string url = dataUrl(png);
    const std::string value = "\"" + url + "\"";
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on inserting.
    std::string escaped;
    // JSON allows a slash to be written as `\/`, so a reader comparing the raw text with the data
    // URL's prefix would miss such a picture. The assertion below makes sure the escaping really
    // took place.
    for (const char c : url) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    ASSERT_NE(escaped.find("image\\/png"), std::string::npos);
    struct Case {
        std::string name;
        std::string document;
        bool found;
        bool member = found;  // a "preview" member is located, whatever its value
    };
    // The cases fix where the scan gives up: after 16 members, at an object or array before the
    // preview, and at malformed text. The first "preview" decides, even when its value is
    // unusable, which is why the last two cases locate a member but yield no picture.
    const Case cases[] = {
        {"only member", "{\"preview\":" + value + "}", true},
        {"leading whitespace", " \t\r\n{ \"preview\" :\n" + value + " }", true},
        {"16th member", std::string("{").append(members(15)) + "\"preview\": " + value + "}", true},
        {"17th member", std::string("{").append(members(16)) + "\"preview\": " + value + "}", false},
        {"scalars stepped over",
         "{\"s\": \"x\\\"y\", \"n\": -1.5E+3, \"t\": true, \"f\": false, \"z\": null, \"preview\": " + value + "}",
         true},
        {"escaped key stepped over", "{\"a\\\"b\": 1, \"preview\": " + value + "}", true},
        {"object before", "{\"a\": {}, \"preview\": " + value + "}", false},
        {"array before", "{\"a\": [1], \"preview\": " + value + "}", false},
        {"empty value before", "{\"a\": , \"preview\": " + value + "}", false},
        {"missing comma", "{\"a\": 1 \"preview\": " + value + "}", false},
        {"missing colon", "{\"preview\" " + value + "}", false},
        {"key spelled with an escape", "{\"pre\\u0076iew\": " + value + "}", false},
        {"control byte in key", "{\"a\tb\": 1, \"preview\": " + value + "}", false},
        {"value not a string", "{\"preview\": 12}", false},
        {"top-level array", "[{\"preview\": " + value + "}]", false},
        {"empty text", "", false},
        {"cut inside the value", "{\"preview\": " + value.substr(0, 40), false},
        {"escaped slashes", "{\"preview\": \"" + escaped + "\"}", true},
        {"backslash-n in the value", "{\"preview\": \"" + url.substr(0, 30) + "\\n" + url.substr(30) + "\"}", false,
         true},
        {"second preview ignored", "{\"preview\": \"data:x\", \"preview\": " + value + "}", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = orrin::io::readPreview(bytes(c.document));
        EXPECT_EQ(picture.has_value(), c.found);
        if (picture && c.found) {
            EXPECT_EQ(*picture, png);
        }
        // An offset of 0 stands for "no such member". It cannot be a real result, because an
        // opening brace always comes before the member.
        EXPECT_EQ(orrin::io::previewEnd(c.document) != 0, c.member);
    }
}

TEST(PreviewMember, EndOffset) {
    const std::string first = "{\"preview\": \"abc\" , \"a\": 1}";
    // The comma is at index 18, so the offset is 19: the part before it can be cut off together
    // with its separator.
    EXPECT_EQ(orrin::io::previewEnd(first), first.find(',') + 1);  // the space after the comma stays
    const std::string last = "{\"a\": 1, \"preview\": \"abc\"  }";
    // With no comma to pass, the offset skips the spaces and stops at the closing brace, which
    // stays with the rest.
    EXPECT_EQ(orrin::io::previewEnd(last), last.find('}'));
    const std::string running_out = "{\"preview\": \"abc\"  ";
    // When the text ends before a comma or a brace, the offset is the full length, here 19.
    EXPECT_EQ(orrin::io::previewEnd(running_out), running_out.size());
    EXPECT_EQ(orrin::io::previewEnd("{\"a\": 1}"), 0u);
}

TEST(DecodePreview, DataUrlAndBase64Rules) {
    const auto png = pngHeader(10, 20, 40);
    const std::string url = dataUrl(png);
    // url with a tab at 25 and CR LF space at 30, built by appending (g++ 12
    // warns falsely on inserting).
    std::string spaced = url.substr(0, 25);
    // The prefix up to the comma is 22 characters long, so both insertions land among the Base64
    // digits, where whitespace is ignored.
    spaced += '\t';
    spaced.append(url, 25, 5);
    spaced += "\r\n ";
    spaced.append(url, 30);
    EXPECT_EQ(orrin::io::decodePreview(url), png);
    EXPECT_EQ(orrin::io::decodePreview(spaced), png);
    EXPECT_FALSE(orrin::io::decodePreview("data:image/png;base64"));
    EXPECT_FALSE(orrin::io::decodePreview("data:image/jpeg;base64," + orrin::base64Encode(png)));
    // Forty bytes encode with padding at the end, so the added "A" is a digit after padding, which
    // the decoder refuses.
    EXPECT_FALSE(orrin::io::decodePreview(url + "=A"));
    EXPECT_FALSE(orrin::io::decodePreview(url + "\\"));
    // This is valid Base64 under the right prefix. It fails only because the decoded bytes are no
    // PNG.
    EXPECT_FALSE(orrin::io::decodePreview(dataUrl(bytes("not a picture at all, but long enough"))));

    // The picture limit is inclusive.
    EXPECT_TRUE(orrin::io::decodePreview(dataUrl(pngHeader(1, 1, orrin::io::kPictureLimit))));
    EXPECT_FALSE(orrin::io::decodePreview(dataUrl(pngHeader(1, 1, orrin::io::kPictureLimit + 1))));
}

TEST(PngSize, HeaderRules) {
    struct Case {
        const char* name;
        std::vector<std::byte> png;
        std::optional<PictureSize> size;
    };
    // Both helpers take the vector by value and return the altered copy. The offsets follow the
    // PNG layout: bytes 8 to 11 hold the first chunk's length, 12 to 15 its type, 16 to 19 the
    // width and 20 to 23 the height, high byte first.
    auto with = [](std::vector<std::byte> png, std::size_t at, std::uint8_t value) {
        png[at] = std::byte{value};
        return png;
    };
    auto cut = [](std::vector<std::byte> png, std::size_t size) {
        png.resize(size);
        return png;
    };
    const Case cases[] = {
        {"1024 x 1024", pngHeader(1024, 1024), PictureSize{1024, 1024}},
        {"1 x 1 at the size limit", pngHeader(1, 1, 524'288), PictureSize{1, 1}},
        {"over the size limit", pngHeader(1, 1, 524'289), std::nullopt},
        {"1025 x 1", pngHeader(1025, 1), std::nullopt},
        {"0 x 10", pngHeader(0, 10), std::nullopt},
        {"10 x 0", pngHeader(10, 0), std::nullopt},
        {"32 bytes", cut(pngHeader(5, 5), 32), std::nullopt},
        {"bad signature", with(pngHeader(5, 5), 1, 'p'), std::nullopt},
        {"first chunk not 13 long", with(pngHeader(5, 5), 11, 14), std::nullopt},
        {"first chunk not IHDR", with(pngHeader(5, 5), 12, 'i'), std::nullopt},
        {"wide side in the top byte", with(pngHeader(5, 5), 16, 1), std::nullopt},
    };
    // The last case sets byte 16 to 1, which turns the width 5 into 16,777,221. A reader that
    // looked only at the lower bytes would accept it as 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orrin::io::pngSize(c.png), c.size);
    }
}

TEST(WithPreview, InsertsALeadingMember) {
    const auto png = pngHeader(3, 4, 36);
    // The expected text shows that everything outside the new member stays as it was, including
    // spaces before and after the brace. A comma is added only if another member follows, since
    // `{...,}` would not be valid JSON.
    const std::string member = "\n\t\"preview\": \"" + dataUrl(png) + "\"";
    EXPECT_EQ(orrin::io::withPreview("{}", png), "{" + member + "}");
    EXPECT_EQ(orrin::io::withPreview("  { \n}", png), "  {" + member + " \n}");
    EXPECT_EQ(orrin::io::withPreview("{", png), "{" + member);
    EXPECT_EQ(orrin::io::withPreview("{\"a\": 1}", png), "{" + member + ",\"a\": 1}");
    // Text whose first character after whitespace is not an opening brace has no place for a
    // member and comes back unchanged.
    for (const char* unchanged : {"[1]", "", "  ", "x{}"}) {
        EXPECT_EQ(orrin::io::withPreview(unchanged, png), unchanged);
    }
    // An empty picture, or one with a side over 1024 such as 2000, is not written, because
    // `pngSize` would refuse it on reading.
    EXPECT_EQ(orrin::io::withPreview("{}", {}), "{}");
    EXPECT_EQ(orrin::io::withPreview("{}", pngHeader(2000, 1)), "{}");

    // What it writes, the reader finds, and previewEnd points past it.
    const std::string document = orrin::io::withPreview("{\"a\": 1}", png);
    EXPECT_EQ(orrin::io::readPreview(bytes(document)), png);
    const std::size_t end = orrin::io::previewEnd(document);
    EXPECT_EQ(document.substr(end), "\"a\": 1}");

    // Split there, the preview fills a small first frame of its own and the
    // rest of the document follows in a second.
    auto packed = orrin::io::pack(document.substr(0, end)).value();
    const auto rest = orrin::io::pack(document.substr(end)).value();
    packed.insert(packed.end(), rest.begin(), rest.end());
    // The first frame holds only the cut-off start of the document, without a closing brace, and
    // that is enough for the reader. `unpack` joins both frames to the full text again.
    EXPECT_EQ(orrin::io::readPreview(packed), png);
    EXPECT_EQ(orrin::io::unpack(packed, document.size()), document);
}

TEST(ReadPreview, PackedDocuments) {
    const auto png = twoColourPng(8, 8);
    const std::string document = orrin::io::withPreview("{\"name\": \"x\"}", png);
    const auto packed = orrin::io::pack(document);
    ASSERT_TRUE(packed) << packed.error().message;
    EXPECT_TRUE(orrin::io::isPacked(*packed));
    EXPECT_EQ(orrin::io::readPreview(*packed), png);

    // One changed byte in the middle, or five missing at the end, must cost the whole preview: no
    // picture is returned from a frame that could not be unpacked completely.
    auto damaged = *packed;
    damaged[damaged.size() / 2] ^= std::byte{0x5A};
    EXPECT_FALSE(orrin::io::readPreview(damaged));
    const std::vector<std::byte> cut(packed->begin(), packed->end() - 5);
    EXPECT_FALSE(orrin::io::readPreview(cut));
    // Three bytes are fewer than the four of a Zstandard frame's magic number, so they cannot be
    // recognised as packed.
    EXPECT_FALSE(orrin::io::isPacked(std::span(*packed).first(3)));
}

TEST(ReadPreviewFile, ReadsOnlyTheFirstMebibyte) {
    TempDir dir;
    const auto png = twoColourPng(16, 16);
    const std::string document = orrin::io::withPreview("{}", png);
    const auto packed = orrin::io::pack(document);
    ASSERT_TRUE(packed);

    // A first frame that ends early is read, whatever follows it.
    std::vector<std::byte> random(1'600'000);
    // The fixed starting value gives the same bytes on each run. The top byte of the state is used
    // because the low bits of such a generator repeat after short periods.
    std::uint32_t state = 12345;
    for (auto& b : random) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<std::byte>(state >> 24);
    }
    auto longer = *packed;
    const auto second = orrin::io::pack(text(random));
    ASSERT_TRUE(second);
    longer.insert(longer.end(), second->begin(), second->end());
    ASSERT_GT(longer.size(), orrin::io::kReadLimit);
    EXPECT_EQ(orrin::io::readPreviewFile(dir.write("longer.orrin", longer)), png);

    // A first frame of at most 1 MiB text that does not end within the first
    // MiB of the file (it barely compresses) gives nothing.
    std::string big = document;
    // The filler brings the text to exactly `kReadLimit` bytes, so the first frame is still
    // allowed by its unpacked size. Only its packed size goes over the limit.
    big.append(text(std::span(random).first(orrin::io::kReadLimit - document.size())));
    const auto big_packed = orrin::io::pack(big);
    ASSERT_TRUE(big_packed);
    ASSERT_GT(big_packed->size(), orrin::io::kReadLimit);
    // Read from memory, the same bytes give the picture. The refusal of the file below therefore
    // comes from the read limit and not from the contents.
    EXPECT_EQ(orrin::io::readPreview(*big_packed), png);
    const auto cut = dir.write("cut.orrin", *big_packed);
    // Not one byte past the first MiB is read (asking the kernel reads a
    // little too: that much is measured first).
    const std::uint64_t asked = bytesReadByProcess();
    const std::uint64_t read_before = bytesReadByProcess();
    EXPECT_FALSE(orrin::io::readPreviewFile(cut));
    // The two samples before the call differ by the cost of one sample, and the difference after
    // it includes that cost once more. If a sample reads 100 bytes, the call shows 1,048,676, and
    // taking off 100 leaves 1,048,576.
    EXPECT_EQ(bytesReadByProcess() - read_before - (read_before - asked), orrin::io::kReadLimit);

    // A sparse file of 64 GiB: only its start is read.
    const auto sparse = dir.write("sparse.orrin", *packed);
    // The cast matters: shifting a plain int 64 by 30 bits would overflow. Extending a file this
    // way fills it with zeros, so the packed frame is followed by zeros within the part that is
    // read.
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{64} << 30), 0);
    EXPECT_EQ(orrin::io::readPreviewFile(sparse), png);

    // A missing file and a directory both give an empty result and not an exception, so the caller
    // has to ask separately whether the file exists.
    EXPECT_FALSE(orrin::io::readPreviewFile(dir.path() / "missing.orrin"));
    EXPECT_FALSE(orrin::io::readPreviewFile(dir.path()));
}

}  // namespace
