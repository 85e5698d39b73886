#pragma once
// ReadDiagnostic: one machine-readable problem met during a failsafe read,
// with a kebab-case code. A list holds at most 999 of them and then the
// marker "diagnostic-limit-reached".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plotwerk {

// Where a diagnostic was met.
enum class ReadStage : std::uint8_t {
    FileHeader = 0,
    Classes = 1,
    Header = 2,
    Handles = 3,
    Objects = 4,
    Records = 5,
    DxfSections = 6,
};

struct ReadDiagnostic {
    std::string code;
    std::string message;
    std::uint8_t stage = 0;
    std::optional<std::uint64_t> offset;
    std::optional<std::uint64_t> line;
    std::optional<std::uint64_t> position;
    std::optional<std::string> section;
    std::optional<std::string> offset_unit;
    std::optional<std::string> context;
    // The record a DWG object-section diagnostic is about: its handle and
    // its type code as decimal text.
    std::optional<std::uint64_t> handle;
    std::optional<std::string> record_type;
    // A DXF value that does not read as its group's type: the group code and
    // the value as read (cut short).
    std::optional<std::int32_t> group_code;
    std::optional<std::string> value;

    // The message cut as for notifications; all optional fields empty.
    static ReadDiagnostic make(std::string code, std::string message, std::uint8_t stage);
    friend bool operator==(const ReadDiagnostic&, const ReadDiagnostic&) = default;
};

inline constexpr std::size_t kMaxReadDiagnostics = 999;
inline constexpr const char* kDiagnosticLimitCode = "diagnostic-limit-reached";

// Appends under the safety limit: below 999 entries the diagnostic; at
// exactly 999 the limit marker instead; from 1000 on nothing.
void push_read_diagnostic(std::vector<ReadDiagnostic>& list, ReadDiagnostic diagnostic);

}  // namespace plotwerk
