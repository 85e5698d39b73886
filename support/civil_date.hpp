#pragma once
// Days since 1970-01-01 to the proleptic Gregorian date, for the time stamps
// that the file writers print.

#include <cstdint>

namespace support {

struct CivilDate {
    std::int64_t year = 1970;
    std::int64_t month = 1;  // 1 to 12
    std::int64_t day = 1;    // 1 to 31
};

// Counts in eras of 400 years that start on 0000-03-01, so leap days fall at
// the end of each counted year; exact for every day count whose year fits.
constexpr CivilDate civil_date(std::int64_t days) noexcept {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(civil_date(0).year == 1970 && civil_date(0).month == 1 && civil_date(0).day == 1);
static_assert(civil_date(11016).year == 2000 && civil_date(11016).month == 2 && civil_date(11016).day == 29);
static_assert(civil_date(-1).year == 1969 && civil_date(-1).month == 12 && civil_date(-1).day == 31);

}  // namespace support
