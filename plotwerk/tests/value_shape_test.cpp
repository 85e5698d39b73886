#include "plotwerk/value_shape.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/tests/text_draws.hpp"

namespace {

using namespace plotwerk;

// Whether a value reads whole as its group's type: the forms writers write
// (padded integers, exponents, signs, a leading or trailing point) do, and
// the shapes a changed byte leaves do not.
TEST(ValueReadsWhole, FormsWritersWriteAndShapesOfDamage) {
    struct Case {
        std::int32_t code;
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {70, "     7", true},         {70, "   1 7", false},       {70, "7 ", true},          {70, "+5", true},
        {70, "-0", true},             {70, "", false},            {70, "7\t", true},         {70, "7.0", false},
        {90, "99999999999999999999", false},                      {90, "000000000000000000000000042", true},
        {290, "1", true},             {290, "2147483648", false}, {290, "yes", false},
        {10, "171.3336222669529", true},                          {10, "171.33V6222669529", false},
        {40, "4.38S14", false},       {20, "-7.492427!333270496", false},                    {40, "0.00000000x1", false},
        {40, "1e+10", true},          {40, "-0.0", true},         {40, "+5", true},          {40, ".5", true},
        {40, "5.", true},             {40, "1.5.2", false},       {40, "1.2E-5", true},      {40, "1e", false},
        {40, ".", false},             {40, "-", false},           {40, "1e999", false},      {40, "NaN", false},
        {40, "-inf", false},          {40, "nano", false},        {40, "0.0000000001", true}, {40, "12345678.1234567.", false},
        {40, "1e308", true},          {40, "-1.7976931348623157e308", true},                  {40, "1e-400", true},
        {11, "infinity", false},      {10, "nan", false},         {10, std::string(400, '9'), false},
        {40, "1234567.8", true},     {40, "12345678.12345678", true}, {40, "-123456789012345678901234", true},
        {40, "1234567.8.", false},    {40, "123456789012-34", false},  {40, "1234567890123456x", false},
        {40, "1,5", false},           {210, "!", false},          {210, "1", true},          {40, " 2.5 ", true}, {40, "\t2.5", true}, {330, "\t1F", true},
        {330, "1F\u00A0", true},     {70, "\u3000" "7", true},   {310, "\t0AFF\r", true},
        {5, "1F", true},              {5, "1G", false},           {330, "+2a", true},        {330, "", false},
        {330, "0x1F", false},         {1005, "00000000000000001", true},                     {330, "10000000000000000", false},
        {310, "0AFF", true},          {310, "0AF", false},        {310, "0AZF", false},      {310, "", true},
        {1, "anything 1.5.2", true},  {999, "", true},            {100, "AcDbLine", true},   {-5, "x", true},
    };
    for (const Case& c : cases) EXPECT_EQ(value_reads_whole(c.code, c.text), c.whole) << c.code << " " << c.text;
}

// A code's shape is its record's: a DIMSTYLE's 5 is a text (its handle is
// in 105), an xrecord's data has types of its own and its 5 is its handle;
// in every other record each integer has its group's width, one table for
// all: 16 bits for the 16-bit and byte codes, 32 bits for the 32-bit codes
// (of either sign, as packed colours are read), 24 for a true colour.
TEST(ValueReadsWhole, AsTheRecordsReaderTakesTheCode) {
    struct Case {
        const char* record;
        std::int32_t code;
        std::string text;
        bool whole;
    };
    const Case cases[] = {
        {"DIMSTYLE", 5, "", true},        {"DIMSTYLE", 5, "OBLIQUE", true}, {"DIMSTYLE", 105, "OBLIQUE", false},
        {"DIMSTYLE", 40, "x", false},     {"LINE", 5, "OBLIQUE", false},    {"TABLE", 5, "", false},
        {"XRECORD", 105, "label", true},  {"XRECORD", 320, "name", true},   {"XRECORD", 1065, "1.5", true},
        {"XRECORD", 85, "x", false},      {"XRECORD", 5, "name", false},    {"XRECORD", 340, "name", false},
        {"LINE", 320, "name", false},     {"LINE", 1065, "1.5", false},     {"DIMSTYLEX", 5, "", false},
        // Integers at the width of their group.
        {"HATCH", 78, "32767", true},     {"HATCH", 78, "33000", false},    {"HATCH", 79, "  -32768", true},
        {"HATCH", 79, "-32769", false},   {"INSERT", 70, "40000", false},   {"INSERT", 71, "00000000012", true},
        {"LINE", 70, "40000", false},     {"LINE", 1070, "40000", false},   {"LINE", 1070, "-7", true},
        {"MTEXT", 76, "40000", false},    {"VERTEX", 71, "32768", false},   {"VERTEX", 74, "-32768", true},
        {"LINE", 280, "300", true},       {"LINE", 280, "40000", false},    {"LINE", 370, "-3", true},
        {"LINE", 90, "3000000000", true}, {"LINE", 90, "4294967296", false}, {"LINE", 90, "-2147483649", false},
        {"LINE", 160, "3000000000", true},
        {"LINE", 1071, "3000000000", false}, {"LINE", 1071, "2147483647", true}, {"XRECORD", 70, "40000", true},
        // True colours of 24 bits.
        {"LINE", 420, "16777215", true},  {"LINE", 420, "16777216", false}, {"LINE", 420, "4278190335", false},
        {"MTEXT", 421, "0", true},        {"LINE", 420, "-1", false},       {"LINE", 420, " 255", true},
        {"XRECORD", 420, "4278190335", true}, {"LINE", 420, "+255", true},     {"LINE", 420, "++5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value_reads_whole(value_shape(record_value_shapes(c.record), c.code), c.text), c.whole)
            << c.record << " " << c.code << " " << c.text;
}

// On texts made of the characters numbers and handles are made of, the check
// agrees with the parsers: a value reads whole exactly when its group's view
// gives something.
TEST(ValueReadsWhole, AgreesWithTheParsers) {
    // Half of the texts mostly digits, as numbers are, of every length to
    // past the 32 bytes told at once.
    plotwerk_test::TextDraws draws(0x2545F4914F6CDD1Dull);
    static constexpr std::string_view kAlphabet = "0123456789.+-eE afAFgix\t";
    for (int i = 0; i < 20000; ++i) {
        const std::string t = draws.text(kAlphabet, i % 2 == 0 ? kAlphabet.size() : 11, 36);
        SCOPED_TRACE(t);
        const std::optional<double> real = parse_decimal_double(t);
        EXPECT_EQ(value_reads_whole(40, t), real && std::isfinite(*real));
        EXPECT_EQ(value_reads_whole(70, t), DxfCodePair(70, t).as_i16().has_value());
        EXPECT_EQ(value_reads_whole(160, t), parse_decimal_i64(t).has_value());
        EXPECT_EQ(value_reads_whole(290, t), DxfCodePair(290, t).as_bool().has_value());
        EXPECT_EQ(value_reads_whole(330, t), parse_handle_text(t).has_value());
    }
}

}  // namespace
