/*
 * Coordinates the readers of one record's main, text and handle streams, which stand at different
 * bit positions of the same bytes. The stream boundaries have to be set before values are read, by
 * setup_text_and_handle, reposition_handle_reader or through the public fields. Strings and
 * handles come from their own stream if it exists and from main otherwise. The boundaries also
 * give the bits that remain, which cap array counts found in the data, and an error in one stream
 * makes these budgets zero for all.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"

#include <algorithm>

namespace plotwerk::io::dwg {
namespace {

// Overflow gives INT64_MAX, so a bit budget cannot wrap to a negative number that would refuse
// valid counts.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_add_overflow(a, b, &r) ? INT64_MAX : r;
}

std::int64_t bits_to_end(const DwgBitReader& r) {
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(r.length()) * 8 - r.position_in_bits());
}

}  // namespace

DwgMergedReader::DwgMergedReader(DwgBitReader main) : main_(std::move(main)) {}

bool DwgMergedReader::any_error() const {
    return main_.has_error() || (text && text->has_error()) || (handles && handles->has_error());
}

// main_end takes precedence over handle_start. With main_end 800, the cursor at 700 and 500 bits
// left in the reader the result is 100; behind the end it is 0.
std::int64_t DwgMergedReader::main_remaining_bits() const {
    if (any_error()) return 0;
    const std::int64_t to_limit = main_.remaining_bits();
    const std::int64_t end = main_end > 0 ? main_end : handle_start;
    if (end > 0) return std::clamp<std::int64_t>(end - main_.position_in_bits(), 0, to_limit);
    return to_limit;
}

std::int64_t DwgMergedReader::handle_remaining_bits() const {
    if (any_error()) return 0;
    return bits_to_end(handles ? *handles : main_);
}

// An item is taken to need at least one bit in some stream: 120 main, 80 text and 40 handle bits
// admit 240 items. A refused count becomes 0, so the caller's loop does not run.
std::int64_t DwgMergedReader::checked_count(std::int64_t count) {
    if (any_error()) return 0;
    std::int64_t sum = main_remaining_bits();
    if (text && text->text_cursor() >= 0)
        sum = sat_add(sum, std::max<std::int64_t>(0, text->text_stream_end() - text->text_cursor()));
    sum = sat_add(sum, bits_to_end(handles ? *handles : main_));
    if (count < 0 || count > sum) {
        main_.set_error(fmt::format("Invalid DWG array count {}: {} record bits remain", count, sum));
        return 0;
    }
    return count;
}

// Dividing avoids the overflow that count times bits_per_item could have: 100 bits at 8 per item
// admit 12 items, and 13 is an error.
std::int64_t DwgMergedReader::checked_main_count(std::int64_t count, std::int64_t bits_per_item) {
    if (any_error()) return 0;
    const std::int64_t bits = main_remaining_bits();
    if (count >= 0 && bits_per_item > 0 && bits / bits_per_item >= count) return count;
    main_.set_error(fmt::format("Invalid DWG array count {}: needs {} main bits per item, {} remain", count,
                                bits_per_item, bits));
    return 0;
}

// Relative codes are resolved against own_handle, so that must be set before the first call.
std::uint64_t DwgMergedReader::read_handle() {
    return (handles ? *handles : main_).read_handle_reference(own_handle).handle;
}

DwgHandleReference DwgMergedReader::read_handle_reference(std::uint64_t reference) {
    return (handles ? *handles : main_).read_handle_reference(reference);
}

DwgMergedReader::NamedColor DwgMergedReader::read_cmc_ac1018() {
    NamedColor out;
    (void)main_.read_bit_short();
    const auto value = static_cast<std::uint32_t>(main_.read_bit_long());
    const std::uint8_t flags = main_.read_byte();
    if (flags & 1) out.name = text_or_main().read_variable_text();
    if (flags & 2) out.book = text_or_main().read_variable_text();
    out.color = color_from_cmc_value(value);
    return out;
}

// The name and book are read and dropped, since leaving them unread would hand them to the next
// text read.
Color DwgMergedReader::read_cm_true_color() { return read_cmc_ac1018().color; }

DwgMergedReader::NamedColor DwgMergedReader::read_cm_color_with_names() {
    if (main_.version() < DxfVersion::AC1018) return {Color::from_index(main_.read_bit_short()), {}, {}};
    return read_cmc_ac1018();
}

void DwgMergedReader::reposition_handle_reader(std::int64_t p) {
    if (!handles) handles.emplace(main_.fresh());
    handles->set_position_in_bits(p);
    handle_start = p;
    // Without a text stream the main data ends where the handles begin. A p equal to the length in
    // bits is accepted and leaves no handle bits.
    if (!text) {
        main_end = p;
        if (p >= 0 && static_cast<std::uint64_t>(p) <= static_cast<std::uint64_t>(main_.length()) * 8) {
            main_.set_end_bit_limit(p);
        } else {
            main_.set_error("DWG stream boundary exceeds record data");
        }
    }
}

void DwgMergedReader::setup_text_and_handle(std::int64_t p) {
    if (!owned) return;
    text.emplace(std::make_shared<const std::vector<std::byte>>(**owned), main_.version(), main_.family(),
                 main_.encoding());
    // The flag bit of the text stream lies directly before the handles, and locating the text from
    // it also yields the end of the main data.
    main_end = text->set_position_by_flag(p - 1);
    handle_start = p;
    handles.emplace(std::make_shared<const std::vector<std::byte>>(**owned), main_.version(), main_.family(),
                    main_.encoding());
    handles->set_position_in_bits(p);
}

DxfResult<void> DwgMergedReader::check_error() const {
    if (auto r = main_.check_error(); !r) return r;
    if (text)
        if (auto r = text->check_error(); !r) return r;
    if (handles)
        if (auto r = handles->check_error(); !r) return r;
    return {};
}

}  // namespace plotwerk::io::dwg
