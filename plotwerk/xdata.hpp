#pragma once
// Extended data: per-application records of typed values attached to
// entities, table records and objects.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk {

// One typed value, 16 bytes: drawings carry many small values (braces,
// short codes, integers), so texts of up to 14 bytes, numbers and handles
// are held in place; longer texts, binary chunks and points on the heap.
class XDataValue {
public:
    // Tag order is fixed (0..13).
    enum class Kind : std::uint8_t {
        String,
        ControlString,
        LayerName,
        BinaryData,
        DatabaseHandle,
        Point3D,
        WorldPosition,
        WorldDisplacement,
        WorldDirection,
        Real,
        Distance,
        ScaleFactor,
        Integer16,
        Integer32,
    };

    static XDataValue string(std::string_view s) { return text(Kind::String, s); }
    static XDataValue control_string(std::string_view s) { return text(Kind::ControlString, s); }
    static XDataValue layer_name(std::string_view s) { return text(Kind::LayerName, s); }
    static XDataValue binary_data(std::vector<std::uint8_t> b);
    static XDataValue database_handle(Handle h) { return scalar(Kind::DatabaseHandle, h.value); }
    static XDataValue point(Kind kind, Vector3 p);
    static XDataValue point3d(Vector3 p) { return point(Kind::Point3D, p); }
    static XDataValue real(double v) { return scalar(Kind::Real, v); }
    static XDataValue distance(double v) { return scalar(Kind::Distance, v); }
    static XDataValue scale_factor(double v) { return scalar(Kind::ScaleFactor, v); }
    static XDataValue integer16(std::int16_t v) { return scalar(Kind::Integer16, std::int32_t{v}); }
    static XDataValue integer32(std::int32_t v) { return scalar(Kind::Integer32, v); }

    XDataValue(const XDataValue& o);
    XDataValue(XDataValue&& o) noexcept : kind_(o.kind_), size_(o.size_) {
        std::memcpy(bytes_, o.bytes_, sizeof bytes_);
        o.size_ = 0;  // the heap part, if any, now belongs here
    }
    XDataValue& operator=(const XDataValue& o) {
        if (this != &o) *this = XDataValue(o);
        return *this;
    }
    XDataValue& operator=(XDataValue&& o) noexcept;
    ~XDataValue() { release(); }

    Kind kind() const noexcept { return kind_; }
    // The first DXF group code of the kind (1000, 1002 ... 1071).
    std::int32_t group_code() const noexcept;
    bool is_control(std::string_view text) const noexcept {
        return kind_ == Kind::ControlString && text_view() == text;
    }

    // The text of a String, ControlString or LayerName value (a view into
    // the value).
    std::optional<std::string_view> as_text() const noexcept;
    std::optional<std::span<const std::uint8_t>> as_bytes() const noexcept;
    std::optional<Handle> as_handle() const noexcept;
    std::optional<Vector3> as_point() const noexcept;
    std::optional<double> as_real() const noexcept;
    // Integer16 and Integer32 values.
    std::optional<std::int32_t> as_integer() const noexcept;

    friend bool operator==(const XDataValue& a, const XDataValue& b) noexcept;

private:
    static constexpr std::uint8_t kHeld = 0xFF;  // size_ when bytes_ holds an owned pointer
    static constexpr std::size_t kInPlace = 14;

    XDataValue(Kind k) noexcept : kind_(k) {}
    static XDataValue text(Kind k, std::string_view s);
    template <typename T>
    static XDataValue scalar(Kind k, T v) noexcept {
        XDataValue x(k);
        std::memcpy(x.bytes_ + 6, &v, sizeof v);
        return x;
    }
    bool is_text() const noexcept { return kind_ <= Kind::LayerName; }
    bool is_point() const noexcept { return kind_ >= Kind::Point3D && kind_ <= Kind::WorldDirection; }
    template <typename T>
    T* heap() const noexcept {
        T* p;
        std::memcpy(&p, bytes_ + 6, sizeof p);
        return p;
    }
    template <typename T>
    T scalar_value() const noexcept {
        T v;
        std::memcpy(&v, bytes_ + 6, sizeof v);
        return v;
    }
    std::string_view text_view() const noexcept;
    void release() noexcept;

    Kind kind_;
    // A text's length when held in place, kHeld when the payload is on the
    // heap (long texts, binary chunks, points). A moved-from value has 0:
    // it owns nothing and reads as empty.
    std::uint8_t size_ = 0;
    char bytes_[kInPlace]{};
};

struct ExtendedDataRecord {
    std::string application_name;
    std::vector<XDataValue> values;

    ExtendedDataRecord() = default;
    explicit ExtendedDataRecord(std::string name) : application_name(std::move(name)) {}
    friend bool operator==(const ExtendedDataRecord&, const ExtendedDataRecord&) = default;
};

// The record that marks a style or table record annotative, or not:
// "AnnotativeData", "{", 1, the flag (1 or 0), "}". Its last 16-bit value
// is the flag a reader takes.
inline constexpr std::string_view kAnnotativeApplication = "AcadAnnotative";
ExtendedDataRecord annotative_record(bool annotative);

class ExtendedData {
public:
    void add_record(ExtendedDataRecord record) { records_.push_back(std::move(record)); }
    // The first record of the application (exact, case-sensitive match).
    const ExtendedDataRecord* get_record(std::string_view application) const noexcept;
    ExtendedDataRecord* get_record_mut(std::string_view application) noexcept;
    std::optional<ExtendedDataRecord> remove_record(std::string_view application);
    // Merges a record the library built into the stored data; the merged
    // record always ends up last.
    void merge_modeled_record(const ExtendedDataRecord& record);

    const std::vector<ExtendedDataRecord>& records() const noexcept { return records_; }
    std::vector<ExtendedDataRecord>& records_mut() noexcept { return records_; }
    bool empty() const noexcept { return records_.empty(); }
    friend bool operator==(const ExtendedData&, const ExtendedData&) = default;

private:
    std::vector<ExtendedDataRecord> records_;
};

}  // namespace plotwerk
