#pragma once
// The container half of the DWG reader: recognises the version, reads the
// layout's file header (R13-R2000 locators, R2004-style page and section
// maps, R2007 header page and maps) and returns each section's bytes by
// name, strictly or skipping damaged pages in failsafe mode.
//
// The whole file is held in memory; "seek" and "read" are bounds-checked
// views into it, and a read that runs out of bytes is the I/O error
// "failed to fill whole buffer".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/file_headers/section_definition.hpp"
#include "plotwerk/notification.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dwg {

// The layout of an R2007 page: payload rounded up to 8, times the factor,
// and the codewords needed for it.
struct Ac21PageLayout {
    std::uint64_t aligned_total = 0;
    std::uint64_t codeword_count = 0;
    std::uint64_t raw_size = 0;  // codeword_count * 255
};

class DwgContainerReader {
public:
    DwgContainerReader(std::shared_ptr<const std::vector<std::byte>> file, bool failsafe);

    DxfResult<DwgFileHeaderInfo> read_file_header();
    DxfResult<std::vector<std::byte>> get_section_buffer(std::string_view name, const DwgFileHeaderInfo& info);
    // Lets go of the file once every section wanted is out of it; a later
    // section read then runs out of file.
    void release_file() noexcept {
        data_ = {};
        file_.reset();
    }

    // The per-layout steps, public for the front end and for tests.
    DxfResult<void> read_file_metadata(DwgFileHeaderInfo& info);
    DxfResult<void> read_file_header_ac15(DwgFileHeaderInfo& info);
    DxfResult<void> read_file_header_ac18(DwgFileHeaderInfo& info);
    DxfResult<void> read_file_header_ac21(DwgFileHeaderInfo& info);
    // One R2007 system page at an address relative to 0x480; `what` names
    // it in the report of a codeword that does not match its parity.
    DxfResult<std::vector<std::byte>> get_page_buffer_at(std::int64_t address, std::uint64_t compressed_size,
                                                         std::uint64_t uncompressed_size,
                                                         std::uint64_t correction_factor, std::string_view what);

    void report_section_diagnostic(std::string code, std::string_view section, std::optional<std::uint64_t> offset,
                                   std::string message);
    // Damage the reading can go past: the error (of the parse kind) in
    // strict mode; in failsafe mode an error notification and a diagnostic
    // with the code, and reading goes on.
    DxfResult<void> report_damage(std::string code, std::string_view section, std::optional<std::uint64_t> offset,
                                  std::string message);
    // A stored check value that does not match the bytes it covers, as
    // damage with the code "check-value-mismatch" and the message "{what}:
    // {mismatch}"; in failsafe mode the bytes are used as read.
    DxfResult<void> check_value_failed(std::string_view section, std::optional<std::uint64_t> offset,
                                       std::string_view what, const DxfError& mismatch);

    bool failsafe() const noexcept { return failsafe_; }
    // The first damage a strict read met, also where its caller passed over
    // the section it was in (an optional section, say).
    const std::optional<DxfError>& first_damage() const noexcept { return first_damage_; }
    NotificationCollection& notifications() noexcept { return notifications_; }
    const std::vector<ReadDiagnostic>& diagnostics() const noexcept { return diagnostics_; }
    std::vector<ReadDiagnostic>& diagnostics() noexcept { return diagnostics_; }

private:
    DxfResult<std::span<const std::byte>> read_exact(std::uint64_t offset, std::uint64_t n) const;
    // Up to n bytes from offset, fewer at the end of the file.
    std::span<const std::byte> read_up_to(std::uint64_t offset, std::uint64_t n) const noexcept;

    DxfResult<std::vector<std::byte>> section_ac15(std::string_view name, const DwgFileHeaderInfo& info);
    DxfResult<std::vector<std::byte>> section_ac18(std::string_view name, const DwgFileHeaderInfo& info);
    DxfResult<std::vector<std::byte>> section_ac21(std::string_view name, const DwgFileHeaderInfo& info,
                                                   std::size_t& pages);
    DxfResult<std::vector<std::byte>> read_ac18_system_page(std::int64_t address, const char* what);
    // The Reed-Solomon parity of an R2007 page's codewords, reported through
    // check_value_failed.
    DxfResult<void> check_ac21_parity(std::span<const std::byte> raw, std::uint64_t codewords, std::size_t block_size,
                                      std::string_view section, std::uint64_t file_offset, std::string_view what);

    std::shared_ptr<const std::vector<std::byte>> file_;
    std::span<const std::byte> data_;
    bool failsafe_;
    std::optional<DxfError> first_damage_;
    NotificationCollection notifications_;
    std::vector<ReadDiagnostic> diagnostics_;
};

// The I/O error of a read that ran out of file.
DxfError short_read_error();

DxfResult<Ac21PageLayout> ac21_page_layout(std::uint64_t compressed_size, std::uint64_t factor,
                                           std::uint64_t block_size);
// De-interleaves a page of codewords and, when compressed, decodes it.
std::vector<std::byte> decode_ac21_page(std::span<const std::byte> raw, const Ac21PageLayout& layout,
                                        std::uint64_t block_size, std::uint64_t compressed_size,
                                        std::uint64_t uncompressed_size);

}  // namespace plotwerk::io::dwg
