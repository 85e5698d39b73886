/*
 * Queues the values as raw text and parses them only when a typed read asks. Each typed read goes
 * through string(), which moves the text out and advances the slot's cursor, so a value can be
 * read once and one that fails to parse is still used up. Callers must therefore read a repeated
 * code in the order it was pushed, while reads of different slots do not disturb each other.
 */
#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"

#include <optional>

#include "plotwerk/dxf_code.hpp"

namespace plotwerk::io::dxf::reader {

void ClassDxfFields::push(std::string_view marker, std::int32_t code, std::string value) {
    // The cached pointer survives later insertions because std::map nodes do not move and no
    // method removes a marker. The null test covers a first push under the empty marker, which
    // would equal the initial last_marker_.
    if (!last_codes_ || marker != last_marker_) {
        auto it = markers_.find(marker);
        if (it == markers_.end()) it = markers_.emplace(std::string(marker), Codes{}).first;
        last_codes_ = &it->second;
        last_marker_.assign(marker);
    }
    (*last_codes_)[code].values.push_back(std::move(value));
    ++pushed_;
}

ClassDxfFields::Slot* ClassDxfFields::slot(std::string_view marker, std::int32_t code) {
    auto m = markers_.find(marker);
    if (m == markers_.end()) return nullptr;
    auto c = m->second.find(code);
    return c == m->second.end() ? nullptr : &c->second;
}

const ClassDxfFields::Slot* ClassDxfFields::slot(std::string_view marker, std::int32_t code) const {
    return const_cast<ClassDxfFields*>(this)->slot(marker, code);
}

bool ClassDxfFields::has(std::string_view marker, std::int32_t code) const {
    const Slot* s = slot(marker, code);
    return s && s->next < s->values.size();
}

std::string ClassDxfFields::string(std::string_view marker, std::int32_t code) {
    Slot* s = slot(marker, code);
    if (!s || s->next >= s->values.size()) return {};
    // The emptied string stays in the vector; only next tells read values from unread ones.
    return std::move(s->values[s->next++]);
}

std::int16_t ClassDxfFields::i16(std::string_view marker, std::int32_t code) {
    return parse_integer_or_zero<std::int16_t>(string(marker, code));
}

std::int32_t ClassDxfFields::i32(std::string_view marker, std::int32_t code) {
    return parse_integer_or_zero<std::int32_t>(string(marker, code));
}

std::int64_t ClassDxfFields::i64(std::string_view marker, std::int32_t code) {
    return parse_integer_or_zero<std::int64_t>(string(marker, code));
}

double ClassDxfFields::f64(std::string_view marker, std::int32_t code) {
    return parse_double_or_zero(string(marker, code));
}

Handle ClassDxfFields::handle(std::string_view marker, std::int32_t code) {
    return parse_dxf_handle(string(marker, code));
}

Vector2 ClassDxfFields::point2(std::string_view marker, std::int32_t code) {
    const double x = f64(marker, code);
    const double y = f64(marker, code + 10);
    return {x, y};
}

Vector3 ClassDxfFields::point3(std::string_view marker, std::int32_t code) {
    // Code 11 reads the slots 11, 21 and 31; a missing coordinate is 0.0.
    const double x = f64(marker, code);
    const double y = f64(marker, code + 10);
    const double z = f64(marker, code + 20);
    return {x, y, z};
}

std::vector<std::string> ClassDxfFields::strings(std::string_view marker) {
    auto m = markers_.find(marker);
    if (m == markers_.end()) return {};
    auto c = m->second.find(310);
    if (c == m->second.end()) return {};
    std::vector<std::string> out(std::make_move_iterator(c->second.values.begin() + static_cast<std::ptrdiff_t>(
                                                              c->second.next)),
                                 std::make_move_iterator(c->second.values.end()));
    m->second.erase(c);
    return out;
}

bool ClassDxfFields::may_add_entry(std::string_view marker, std::int32_t code) {
    // The count runs over all lists of the object and is never reset. With 5 values pushed, calls
    // 1 to 100005 pass regardless; call 100006 needs an unread value.
    ++entries_;
    return entries_ <= pushed_ + kPaddingBudget || has(marker, code);
}

}  // namespace plotwerk::io::dxf::reader
