#pragma once
// Extended data: per-application records of typed values attached to
// entities, table records and objects.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk {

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

    static XDataValue string(std::string s) { return {Kind::String, std::move(s)}; }
    static XDataValue control_string(std::string s) { return {Kind::ControlString, std::move(s)}; }
    static XDataValue layer_name(std::string s) { return {Kind::LayerName, std::move(s)}; }
    static XDataValue binary_data(std::vector<std::uint8_t> b) { return {Kind::BinaryData, std::move(b)}; }
    static XDataValue database_handle(Handle h) { return {Kind::DatabaseHandle, h}; }
    static XDataValue point(Kind kind, Vector3 p) { return {kind, p}; }
    static XDataValue point3d(Vector3 p) { return {Kind::Point3D, p}; }
    static XDataValue real(double v) { return {Kind::Real, v}; }
    static XDataValue distance(double v) { return {Kind::Distance, v}; }
    static XDataValue scale_factor(double v) { return {Kind::ScaleFactor, v}; }
    static XDataValue integer16(std::int16_t v) { return {Kind::Integer16, std::int32_t{v}}; }
    static XDataValue integer32(std::int32_t v) { return {Kind::Integer32, v}; }

    Kind kind() const noexcept { return kind_; }
    // The first DXF group code of the kind (1000, 1002 ... 1071).
    std::int32_t group_code() const noexcept;
    bool is_control(std::string_view text) const noexcept {
        return kind_ == Kind::ControlString && std::get<std::string>(v_) == text;
    }

    const std::string* as_text() const noexcept { return std::get_if<std::string>(&v_); }
    const std::vector<std::uint8_t>* as_bytes() const noexcept { return std::get_if<std::vector<std::uint8_t>>(&v_); }
    std::optional<Handle> as_handle() const noexcept;
    std::optional<Vector3> as_point() const noexcept;
    std::optional<double> as_real() const noexcept;
    // Integer16 and Integer32 values.
    std::optional<std::int32_t> as_integer() const noexcept;

    friend bool operator==(const XDataValue&, const XDataValue&) = default;

private:
    using Payload = std::variant<std::string, std::vector<std::uint8_t>, Handle, Vector3, double, std::int32_t>;
    XDataValue(Kind k, Payload v) : kind_(k), v_(std::move(v)) {}
    Kind kind_;
    Payload v_;
};

struct ExtendedDataRecord {
    std::string application_name;
    std::vector<XDataValue> values;

    ExtendedDataRecord() = default;
    explicit ExtendedDataRecord(std::string name) : application_name(std::move(name)) {}
    friend bool operator==(const ExtendedDataRecord&, const ExtendedDataRecord&) = default;
};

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
