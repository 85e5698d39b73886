/*
 * Stores typed values in a fixed 16-byte layout and merges named lists of them into stored data.
 * The kind and size_ decide together how the payload is read: when size_ is kHeld, the bytes from
 * offset 6 are an owning pointer and the kind tells its type, so copying, moving and release
 * depend on the same pair. Readers test the kind first and return nothing on a mismatch. A merge
 * takes the old record out, lets one of two helpers update its values, and puts it back at the
 * end.
 */
#include "plotwerk/xdata.hpp"

#include <algorithm>

namespace plotwerk {

// One byte of kind, one of size and 14 of payload. The payload has no alignment of its own, which
// is why pointers and numbers pass through memcpy.
static_assert(sizeof(XDataValue) == 16);

// The kind's number is the index, so the table must keep the order of Kind: Point3D is 5 and gives
// 1010.
std::int32_t XDataValue::group_code() const noexcept {
    static constexpr std::int32_t codes[] = {1000, 1002, 1003, 1004, 1005, 1010, 1011,
                                             1012, 1013, 1040, 1041, 1042, 1070, 1071};
    return codes[static_cast<std::size_t>(kind_)];
}

XDataValue XDataValue::text(Kind k, std::string_view s) {
    XDataValue x(k);
    // A text of 14 bytes fills bytes_ with no terminator, so its length comes from size_ alone; 15
    // bytes go to the heap.
    if (s.size() <= kInPlace) {
        if (!s.empty()) std::memcpy(x.bytes_, s.data(), s.size());
        x.size_ = static_cast<std::uint8_t>(s.size());
    } else {
        auto* held = new std::string(s);
        std::memcpy(x.bytes_ + 6, &held, sizeof held);
        x.size_ = kHeld;
    }
    return x;
}

XDataValue XDataValue::binary_data(std::vector<std::uint8_t> b) {
    XDataValue x(Kind::BinaryData);
    auto* held = new std::vector<std::uint8_t>(std::move(b));
    std::memcpy(x.bytes_ + 6, &held, sizeof held);
    x.size_ = kHeld;
    return x;
}

// The kind must be one of the four point kinds, because copying and release choose the heap type
// from it.
XDataValue XDataValue::point(Kind kind, Vector3 p) {
    XDataValue x(kind);
    auto* held = new Vector3(p);
    std::memcpy(x.bytes_ + 6, &held, sizeof held);
    x.size_ = kHeld;
    return x;
}

XDataValue::XDataValue(const XDataValue& o) : kind_(o.kind_), size_(o.size_) {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    // In-place payloads are complete after the byte copy. A held one needs its own heap object, or
    // two destructors would delete the same pointer.
    if (size_ != kHeld) return;
    void* held = nullptr;
    if (is_text())
        held = new std::string(*o.heap<std::string>());
    else if (kind_ == Kind::BinaryData)
        held = new std::vector<std::uint8_t>(*o.heap<std::vector<std::uint8_t>>());
    else
        held = new Vector3(*o.heap<Vector3>());
    std::memcpy(bytes_ + 6, &held, sizeof held);
}

XDataValue& XDataValue::operator=(XDataValue&& o) noexcept {
    if (this != &o) {
        // Must run before kind_ and size_ change, since it reads both to choose what to delete.
        // Without the self check, a self-move would free the payload and leave the value empty.
        release();
        kind_ = o.kind_;
        size_ = o.size_;
        std::memcpy(bytes_, o.bytes_, sizeof bytes_);
        o.size_ = 0;
    }
    return *this;
}

void XDataValue::release() noexcept {
    if (size_ != kHeld) return;
    if (is_text())
        delete heap<std::string>();
    else if (kind_ == Kind::BinaryData)
        delete heap<std::vector<std::uint8_t>>();
    else
        delete heap<Vector3>();
    size_ = 0;
}

std::string_view XDataValue::text_view() const noexcept {
    if (size_ == kHeld) return *heap<std::string>();
    // This view points into the object itself, so it does not survive the value being destroyed or
    // relocated, as when a vector grows.
    return {bytes_, size_};
}

std::optional<std::string_view> XDataValue::as_text() const noexcept {
    if (!is_text()) return std::nullopt;
    return text_view();
}
std::optional<std::span<const std::uint8_t>> XDataValue::as_bytes() const noexcept {
    if (kind_ != Kind::BinaryData) return std::nullopt;
    if (size_ != kHeld) return std::span<const std::uint8_t>{};
    return std::span<const std::uint8_t>(*heap<std::vector<std::uint8_t>>());
}
std::optional<Handle> XDataValue::as_handle() const noexcept {
    if (kind_ != Kind::DatabaseHandle) return std::nullopt;
    return Handle(scalar_value<std::uint64_t>());
}
std::optional<Vector3> XDataValue::as_point() const noexcept {
    if (!is_point()) return std::nullopt;
    return size_ == kHeld ? *heap<Vector3>() : Vector3{};
}
std::optional<double> XDataValue::as_real() const noexcept {
    // Relies on Real, Distance and ScaleFactor being neighbours in Kind.
    if (kind_ < Kind::Real || kind_ > Kind::ScaleFactor) return std::nullopt;
    return scalar_value<double>();
}
std::optional<std::int32_t> XDataValue::as_integer() const noexcept {
    if (kind_ != Kind::Integer16 && kind_ != Kind::Integer32) return std::nullopt;
    return scalar_value<std::int32_t>();
}

bool operator==(const XDataValue& a, const XDataValue& b) noexcept {
    using K = XDataValue::Kind;
    if (a.kind_ != b.kind_) return false;
    if (a.is_text()) return a.text_view() == b.text_view();
    if (a.kind_ == K::BinaryData) return std::ranges::equal(*a.as_bytes(), *b.as_bytes());
    if (a.is_point()) return a.as_point() == b.as_point();
    if (a.kind_ == K::DatabaseHandle) return a.as_handle() == b.as_handle();
    // Asks whether a number is present, not whether it is nonzero, so 0.0 is compared here too.
    // NaN is unequal even to itself.
    if (a.as_real()) return a.as_real() == b.as_real();
    return a.as_integer() == b.as_integer();
}

const ExtendedDataRecord* ExtendedData::get_record(std::string_view application) const noexcept {
    for (const auto& r : records_)
        if (r.application_name == application) return &r;
    return nullptr;
}

ExtendedDataRecord* ExtendedData::get_record_mut(std::string_view application) noexcept {
    for (auto& r : records_)
        if (r.application_name == application) return &r;
    return nullptr;
}

std::optional<ExtendedDataRecord> ExtendedData::remove_record(std::string_view application) {
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->application_name == application) {
            // Moved out before erase() closes the gap over this slot. Later records of the same
            // name stay.
            ExtendedDataRecord r = std::move(*it);
            records_.erase(it);
            return r;
        }
    }
    return std::nullopt;
}

namespace {

// Replaces the first brace group in base with the new one, in place. For base A { 1 { } } B the
// group starts at index 1, depth goes 2, 1, 0 over indexes 3 to 5, and elements 1 to 5 are swapped
// for the group while A and B stay. The group must not be empty, as front() is read.
void merge_group(std::vector<XDataValue>& base, const std::vector<XDataValue>& group) {
    std::size_t i = 0;
    while (i < base.size() && !(base[i] == group.front())) ++i;
    if (i == base.size()) {
        base.insert(base.end(), group.begin(), group.end());
        return;
    }
    std::size_t depth = 1;
    for (std::size_t j = i + 1; j < base.size(); ++j) {
        if (base[j].is_control("{")) {
            ++depth;
        } else if (base[j].is_control("}")) {
            if (--depth == 0) {
                auto first = base.begin() + static_cast<std::ptrdiff_t>(i);
                auto last = base.begin() + static_cast<std::ptrdiff_t>(j) + 1;
                first = base.erase(first, last);
                base.insert(first, group.begin(), group.end());
                return;
            }
        }
    }
    // The opening brace never closes, so the old group's extent is unknown: everything is kept and
    // the new group follows.
    base.insert(base.end(), group.begin(), group.end());
}

// Overwrites by kind, moving forward only. With base String, Integer16, Real, Integer16 and two
// new Integer16 values, indexes 1 and 3 are replaced and the rest stays. Once a value finds no
// match it is appended and p moves to the end, so the values after it are appended too.
void merge_values(std::vector<XDataValue>& base, const std::vector<XDataValue>& values) {
    std::size_t p = 0;
    for (const auto& v : values) {
        std::size_t k = p;
        while (k < base.size() && base[k].kind() != v.kind()) ++k;
        if (k < base.size()) {
            base[k] = v;
            p = k + 1;
        } else {
            base.push_back(v);
            p = base.size();
        }
    }
}

}  // namespace

// The argument must not refer to an element of records_, because the removal comes before its
// values are read. An empty value list leaves the stored values alone but still moves the record
// to the end, or adds an empty one.
void ExtendedData::merge_modeled_record(const ExtendedDataRecord& record) {
    ExtendedDataRecord base =
        remove_record(record.application_name).value_or(ExtendedDataRecord(record.application_name));
    const auto& v = record.values;
    if (v.size() >= 2 && v.front().is_control("{")) {
        merge_group(base.values, v);
    } else if (!v.empty()) {
        merge_values(base.values, v);
    }
    records_.push_back(std::move(base));
}

ExtendedDataRecord annotative_record(bool annotative) {
    ExtendedDataRecord r{std::string(kAnnotativeApplication)};
    // The first value is a text, not a brace, so merging this record goes through merge_values.
    r.values = {XDataValue::string("AnnotativeData"), XDataValue::control_string("{"),
                XDataValue::integer16(1), XDataValue::integer16(annotative ? 1 : 0),
                XDataValue::control_string("}")};
    return r;
}

}  // namespace plotwerk
