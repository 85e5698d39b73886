#pragma once
// The pair stream that every DXF section and entity reader reads from, and
// the extended-data recorder that the DXF reader wraps around the file's
// own pair reader.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/dxf_code.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dxf::reader {

// Where the stream is, for diagnostics.
struct DiagnosticContext {
    std::optional<std::uint64_t> byte_offset;  // first byte of the last pair read
    std::optional<std::uint64_t> line;         // its code line (text files only)
    std::optional<Handle> handle;              // the handle of the record being read
    std::optional<std::string> record_type;    // the text of the last code-0 pair

    // Follows one pair read from the file: a code-0 pair names a new record,
    // a code-105 pair (or code 5 outside DIMSTYLE records) gives its handle.
    void note(const DxfCodePair& pair);

    friend bool operator==(const DiagnosticContext&, const DiagnosticContext&) = default;
};

// The extended data recorded for one record.
struct RecordedXData {
    std::optional<std::string> handle_text;  // the first handle pair's text, trimmed
    std::vector<DxfCodePair> pairs;          // the extended-data groups in file order
};

class DxfStreamReader {
public:
    virtual ~DxfStreamReader() = default;

    // The next pair, or nothing at the end of the data.
    virtual DxfResult<std::optional<DxfCodePair>> read_pair() = 0;
    // The code of the next pair without consuming it, or nothing at the end.
    virtual DxfResult<std::optional<std::int32_t>> peek_code() = 0;
    // The next read (or peek) gives this pair back.
    virtual void push_back(DxfCodePair pair) = 0;
    // Back to the start of the data.
    virtual DxfResult<void> reset() = 0;
    // The encoding of the texts of later pairs; none means UTF-8.
    virtual void set_encoding(std::optional<LegacyEncoding> encoding) = 0;
    virtual DiagnosticContext diagnostic_context() const = 0;
    // Switches recording of extended data on or off (only the recorder records).
    virtual void record_xdata(bool /*on*/) {}
    // Moves the recorded extended data out.
    virtual RecordedXData take_recorded_xdata() { return {}; }
};

// Wraps a file reader: takes back any number of pairs (the last pushed is
// read first) and, while recording, keeps a copy of the extended-data groups
// and the first handle of the record being read.
class XDataRecorder final : public DxfStreamReader {
public:
    explicit XDataRecorder(std::unique_ptr<DxfStreamReader> inner) : inner_(std::move(inner)) {}

    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    void push_back(DxfCodePair pair) override { pushed_.push_back(std::move(pair)); }
    DxfResult<void> reset() override;
    void set_encoding(std::optional<LegacyEncoding> encoding) override { inner_->set_encoding(encoding); }
    DiagnosticContext diagnostic_context() const override { return inner_->diagnostic_context(); }
    void record_xdata(bool on) override;
    RecordedXData take_recorded_xdata() override;

    DxfStreamReader& inner() noexcept { return *inner_; }

private:
    std::vector<DxfCodePair> pushed_;
    std::vector<DxfCodePair> recorded_;
    std::optional<std::string> handle_text_;
    std::unique_ptr<DxfStreamReader> inner_;
    bool recording_ = false;
    bool in_xdata_ = false;
};

}  // namespace plotwerk::io::dxf::reader
