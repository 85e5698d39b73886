// The sticky first error: a write that fails ends the output there, and
// the section writers hand that error back to the caller.

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

// Counts the writes that reach it and fails the one numbered fail_at
// (counting from 0); never fails with a negative fail_at.
class CutEncoder final : public DxfStreamWriter {
public:
    // The default of writes_ is 0 and it only grows, so a fail_at of -1 can't be met and every
    // write succeeds.
    explicit CutEncoder(long fail_at) : fail_at_(fail_at) {}
    long writes() const { return writes_; }

    DxfResult<void> write_string(std::int32_t, std::string_view) override { return step(); }
    DxfResult<void> write_xrecord_string(std::int32_t, std::string_view) override { return step(); }
    DxfResult<void> write_double(std::int32_t, double) override { return step(); }
    DxfResult<void> write_i16(std::int32_t, std::int16_t) override { return step(); }
    DxfResult<void> write_i32(std::int32_t, std::int32_t) override { return step(); }
    DxfResult<void> write_i64(std::int32_t, std::int64_t) override { return step(); }
    DxfResult<void> write_byte(std::int32_t, std::uint8_t) override { return step(); }
    DxfResult<void> write_bool(std::int32_t, bool) override { return step(); }
    DxfResult<void> write_handle(std::int32_t, Handle) override { return step(); }
    DxfResult<void> write_binary(std::int32_t, std::span<const std::uint8_t>) override { return step(); }

private:
    DxfResult<void> step() {
        // The post-increment counts the failing write as well: with fail_at 1 the first call sees
        // 0 and passes, the second sees 1 and fails, and writes() is then 2.
        if (writes_++ == fail_at_) return std::unexpected(DxfError::custom("cut"));
        return {};
    }
    long fail_at_;
    long writes_ = 0;
};

TEST(StickyWriter, KeepsTheFirstErrorAndWritesNothingAfterIt) {
    CutEncoder encoder(1);
    StickyWriter w(encoder);
    EXPECT_TRUE(w.write_string(0, "SECTION"));
    EXPECT_FALSE(w.failed());
    // This is write number 1, the one the encoder cuts.
    EXPECT_EQ(w.write_double(40, 1.0), std::unexpected(DxfError::custom("cut")));
    EXPECT_EQ(w.write_point3d(10, Vector3{1, 2, 3}), std::unexpected(DxfError::custom("cut")));
    // A different error is handed in here and to take() below, so a writer that overwrote its
    // first error would be told from one that keeps it.
    EXPECT_EQ(w.fail(DxfError::not_implemented("later")), std::unexpected(DxfError::custom("cut")));
    EXPECT_EQ(w.take(std::unexpected(DxfError::not_implemented("later"))), std::unexpected(DxfError::custom("cut")));
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.status(), std::unexpected(DxfError::custom("cut")));
    EXPECT_EQ(encoder.writes(), 2);

    // The first error can also come from the caller: the encoder never fails here, yet after
    // fail() the write of group 70 returns that error and the encoder's count stays at 0.
    CutEncoder fine(-1);
    StickyWriter own(fine);
    EXPECT_TRUE(own.take({}));
    EXPECT_EQ(own.fail(DxfError::not_implemented("mine")), std::unexpected(DxfError::not_implemented("mine")));
    EXPECT_EQ(own.write_i16(70, 1), std::unexpected(DxfError::not_implemented("mine")));
    EXPECT_EQ(fine.writes(), 0);
}

TEST(StickyWriter, AnyFailedPairEndsTheWholeWriteWithItsError) {
    const CadDocument doc = testing::sample_drawing();
    for (DxfVersion version : {DxfVersion::AC1015, DxfVersion::AC1032}) {
        CutEncoder all(-1);
        // A run without a cut measures how many writes the drawing takes, which bounds the cuts
        // tried below.
        ASSERT_TRUE(write_prepared_dxf(all, doc, version));
        const long total = all.writes();
        ASSERT_GT(total, 100);
        // Cuts 0 to 40 are tried one by one, then every 37th (77, 114 and so on), which keeps the
        // number of full writes small.
        for (long cut = 0; cut < total; cut += cut < 40 ? 1 : 37) {
            SCOPED_TRACE(cut);
            CutEncoder encoder(cut);
            EXPECT_EQ(write_prepared_dxf(encoder, doc, version), std::unexpected(DxfError::custom("cut")));
            // The cut writes before the failing one plus the failing one itself; a higher count
            // means some section writer went on after the error.
            EXPECT_EQ(encoder.writes(), cut + 1);
        }
        // The steps of 37 can jump over the final write, so it is cut on its own: its error must
        // be returned although no write follows it.
        CutEncoder last(total - 1);
        EXPECT_FALSE(write_prepared_dxf(last, doc, version));
        EXPECT_EQ(last.writes(), total);
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
