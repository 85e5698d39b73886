#pragma once
// What the text and binary pair readers share: one push-back slot, the
// diagnostic context and the text encoding, around each reader's own
// read_pair_internal.

#include <optional>

#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk::io::dxf::reader {

class DxfFileReader : public DxfStreamReader {
public:
    // The pair in the slot, else the next pair of the file.
    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    // Reads ahead into the slot when it is empty; an error stores nothing.
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    // Fills the slot; a pair already there is dropped.
    void push_back(DxfCodePair pair) override { slot_ = std::move(pair); }
    void set_encoding(std::optional<LegacyEncoding> encoding) override { encoding_ = encoding; }
    DiagnosticContext diagnostic_context() const override { return context_; }

    // The next pair of the file itself, past the slot.
    virtual DxfResult<std::optional<DxfCodePair>> read_pair_internal() = 0;

protected:
    std::optional<DxfCodePair> slot_;
    std::optional<LegacyEncoding> encoding_;
    DiagnosticContext context_;
};

}  // namespace plotwerk::io::dxf::reader
