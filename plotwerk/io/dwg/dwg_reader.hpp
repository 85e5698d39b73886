#pragma once
// DwgReader: the library's entry for turning an R13 to AC1032 DWG file into
// a CadDocument (AC1009 files go to their own reader). It reads the file header and the named sections through
// the container, hands the objects section to the document builder and
// returns the drawing with its read statistics and diagnostics. A strict
// read fails on a bad file header, header or template section or on
// records that do not decode; a failsafe read turns those into
// diagnostics and keeps what it could read.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/notification.hpp"
#include "plotwerk/read_diagnostics.hpp"
#include "plotwerk/read_outcome.hpp"

namespace plotwerk::io::dwg::dwg_reader {

struct DwgReadOptions {
    std::optional<std::uint64_t> max_mesh_faces;
    std::optional<std::uint64_t> max_mesh_face_indices;
    bool failsafe = false;
    // Whether the drawing keeps the records it was read from, which a DWG
    // written back reuses: each entity's and xrecord's, the raw records of
    // the classes written back as read, and the copies of those objects as
    // read that tell whether they changed. A conversion to another format
    // has no use for them (an xrecord then keeps its packed data alone).
    bool entity_records = true;
    // The threads that decode a drawing's records (0: one per processor, at
    // most four, one for a small drawing) and the records per chunk (0:
    // the default); the drawing read is the same whatever they are.
    unsigned decode_threads = 0;
    std::size_t decode_chunk = 0;
};

class DwgReader {
public:
    // Reads the file into memory; a file that cannot be opened or read is
    // an I/O error.
    static DxfResult<DwgReader> from_file_with_options(const std::filesystem::path& path, DwgReadOptions options);
    // A reader over bytes already in memory; the drawing has no source path.
    static DwgReader from_bytes(std::vector<std::byte> bytes, DwgReadOptions options);

    void set_progress_callback(DwgProgressCallback callback) { progress_ = std::move(callback); }

    // The drawing alone.
    DxfResult<CadDocument> read() &&;
    // The drawing, its statistics and the diagnostics of the read. A reader
    // reads once: it lets go of the file before the records are built.
    DxfResult<ReadOutcome> read_drawing();

private:
    DwgReader(std::shared_ptr<const std::vector<std::byte>> file, std::optional<std::string> name, DwgReadOptions options)
        : file_(std::move(file)), name_(std::move(name)), options_(options) {}
    void progress(std::uint16_t value) const;
    ReadOutcome failed_outcome(std::vector<ReadDiagnostic> diagnostics, bool legacy);
    DxfResult<ReadOutcome> read_legacy_drawing(std::vector<ReadDiagnostic> diagnostics);

    std::shared_ptr<const std::vector<std::byte>> file_;
    std::optional<std::string> name_;
    DwgReadOptions options_;
    NotificationCollection notifications_;
    std::vector<ReadDiagnostic> section_diagnostics_;
    DwgProgressCallback progress_;
};

// The error of a strict read whose build reported failed records: the
// message of the first diagnostic that tells a failure, else "Invalid DWG
// object records".
DxfError strict_record_error(const std::vector<ReadDiagnostic>& diagnostics);

// Records one failure of the read: a notification of kind 3 with the
// message, then a diagnostic of the code and kind, with the section name
// when there is one.
void report_read_error(NotificationCollection& notifications, std::vector<ReadDiagnostic>& diagnostics,
                       std::string code, std::uint8_t kind, std::optional<std::string> section, std::string message);

}  // namespace plotwerk::io::dwg::dwg_reader
