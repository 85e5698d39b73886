#pragma once
// DxfReader: reads a text or binary DXF file into a CadDocument, strictly
// (the first error ends the read) or in failsafe mode (problems become
// notifications and read diagnostics, and the drawing read so far is kept).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/byte_source.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/read_diagnostics.hpp"
#include "plotwerk/read_outcome.hpp"

namespace plotwerk::io::dxf::reader {

// Diagnostic kinds of the DXF reader.
inline constexpr std::uint8_t kDiagnosticStream = 5;   // the pair stream or one record
inline constexpr std::uint8_t kDiagnosticSection = 6;  // a whole section

// The diagnostic of a value that does not read whole as its group's type,
// with its group code and text set (one without them counts the values past
// the cap). The read takes such a value as its reader does, in either mode.
inline constexpr const char* kValueTypeMismatchCode = "value-type-mismatch";

// Slots of ReadStats::reader_counts and reader_flags as the DXF reader fills them.
enum DxfReadCount : std::size_t { kSectionsRead = 0, kRecordsSeen = 1, kRecordsRead = 2, kRecordsSkipped = 3 };
enum DxfReadFlag : std::size_t { kFailsafe = 0, kEofMarkerSeen = 1, kAnySectionRead = 2, kDxfSource = 3 };

class DxfReader {
public:
    // Chooses the pair reader from the first bytes of the source. length is
    // the source's byte length when known (it sizes the entity list).
    static DxfResult<DxfReader> from_reader(std::unique_ptr<ByteSource> source,
                                            std::optional<std::uint64_t> length = std::nullopt);
    // Bytes in memory, borrowed: they must outlive the reader.
    static DxfResult<DxfReader> from_bytes(std::span<const std::byte> bytes);

    DxfReader(DxfReader&&) noexcept = default;
    DxfReader& operator=(DxfReader&&) noexcept = default;

    void set_code_page(std::optional<std::string> name) { code_page_ = std::move(name); }
    void set_failsafe(bool on) noexcept { failsafe_ = on; }
    void set_source_path(std::optional<std::string> path) { source_path_ = std::move(path); }
    const std::optional<std::string>& source_path() const noexcept { return source_path_; }
    std::uint64_t capacity_hint() const noexcept { return capacity_hint_; }

    // Consume the reader.
    DxfResult<CadDocument> read() &&;
    DxfResult<ReadOutcome> read_with_stats() &&;

    // A diagnostic at the stream's position (location kind "file-byte").
    static ReadDiagnostic read_diagnostic(const DxfStreamReader& stream, std::string code,
                                          std::uint8_t kind, std::string message);
    // Moves the section's skipped records into notifications and diagnostics.
    static void collect_section_recovery(SectionReader& section, CadDocument& doc,
                                         std::string_view section_name, std::uint64_t& records_skipped,
                                         std::vector<ReadDiagnostic>& diagnostics);

private:
    DxfReader(std::unique_ptr<DxfStreamReader> stream, std::uint64_t capacity_hint)
        : stream_(std::move(stream)), capacity_hint_(capacity_hint) {}

    // Why a read of the sections ends before its end, to start again: a
    // HEADER after other sections names a code page their texts need; a
    // part whose name is missing needs the file's frame.
    enum class Restart : std::uint8_t { Header, Frame };
    // One read of the sections and what follows them, or why it starts
    // again (header_taken: the HEADER's code page was taken first; frame:
    // the file's frame, once made).
    DxfResult<std::variant<ReadOutcome, Restart>> read_sections(bool header_taken, const FileFrame* frame);

    std::optional<std::string> code_page_;
    std::optional<std::string> source_path_;
    std::unique_ptr<DxfStreamReader> stream_;
    std::uint64_t capacity_hint_ = 16;
    bool failsafe_ = false;
};

}  // namespace plotwerk::io::dxf::reader
