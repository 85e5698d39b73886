/*
 * Wraps a small gzip member in one named stream of an in-memory compound file and checks how
 * read_single_envelope splits that stream into prefix, gzip body and opaque suffix. The stream
 * name matters as much as the bytes: Formats/Latest is read with no prefix, while the other names
 * used here give up their first eight bytes. Accepted streams are checked by their part sizes and
 * body, refused ones by their error text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace nd = rvt::research::native_document;
using rvt_test::Bytes;

namespace {

Bytes body() {
    Bytes b;
    for (char c : std::string_view("envelope body")) b.push_back(static_cast<std::byte>(c));
    return b;
}

Bytes with_prefix(Bytes member, std::size_t suffix = 0) {
    // Built in place at its final size: g++ 12 warns falsely about inserting
    // into a vector it has just sized.
    Bytes out(8 + member.size() + suffix, std::byte{0});
    std::fill_n(out.begin(), 8, std::byte{0x42});
    std::copy(member.begin(), member.end(), out.begin() + 8);
    return out;
}

// An open failure is passed on as the error, so a refusal test must compare the text to know which
// step refused. On success the pair holds the inflated body and the measured parts.
std::expected<std::pair<Bytes, nd::StreamEnvelope>, rvt::error::Error> read(const char* name, const Bytes& stream) {
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{name, stream}}), {});
    if (!f) return std::unexpected(f.error());
    return nd::read_single_envelope(*f, name);
}

}  // namespace

TEST(NativeEnvelope, PrefixMemberAndSuffix) {
    const Bytes member = rvt_test::gzip_member(body());
    auto formats = read("Formats/Latest", member);
    ASSERT_TRUE(formats) << formats.error().text();
    EXPECT_EQ(formats->first, body());
    EXPECT_EQ(formats->second.prefix_bytes, 0u);
    EXPECT_TRUE(formats->second.suffix_empty);
    EXPECT_EQ(formats->second.gzip_bytes, member.size());
    EXPECT_EQ(formats->second.suffix_digest, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_FALSE(read("Global/Latest", member));  // its first 8 bytes go to the prefix

    // A second member is part of the suffix; one storage page of suffix passes.
    Bytes two = with_prefix(member);
    // The stream is now eight prefix bytes, the member, and the same member again. Only the first
    // is inflated, so the three sizes must add up to the whole stream.
    two.insert(two.end(), member.begin(), member.end());
    auto second = read("Custom/Stream", two);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ(second->second.suffix_bytes, member.size());
    EXPECT_EQ(second->second.prefix_bytes + second->second.gzip_bytes + second->second.suffix_bytes, two.size());
    EXPECT_TRUE(read("Custom/Stream", with_prefix(member, 65249)));
}

TEST(NativeEnvelope, Refusals) {
    const Bytes member = rvt_test::gzip_member(body());
    EXPECT_EQ(read("Global/History", Bytes(7, std::byte{0})).error().text(), "truncated native stream prefix");
    // Eight bytes are just enough for the prefix, so the failure has to come from the empty
    // remainder.
    EXPECT_NE(read("Global/History", Bytes(8, std::byte{0})).error().text(), "truncated native stream prefix");
    // One byte more than the largest suffix accepted above, 65249.
    EXPECT_EQ(read("Custom/Stream", with_prefix(member, 65250)).error().text(),
              "native stream opaque suffix exceeds one storage page");
}
