#pragma once
// The record loop of the BLOCKS, ENTITIES and OBJECTS sections.

#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// The next pair of the record being read: nothing at the end of the input
// or at the next code-0 pair, which is pushed back for the caller.
inline DxfResult<std::optional<DxfCodePair>> next_record_pair(DxfStreamReader& stream) {
    auto pair = stream.read_pair();
    if (pair && *pair && (*pair)->code == 0) {
        stream.push_back(std::move(**pair));
        return std::optional<DxfCodePair>();
    }
    return pair;
}

// Drops the pairs of the record being read up to the next code-0 pair
// (pushed back) or the end of the input.
inline DxfResult<void> skip_record(DxfStreamReader& stream) {
    for (;;) {
        auto pair = next_record_pair(stream);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
    }
}

// Reads the rest of a SEQEND record, up to the next code-0 pair (pushed
// back): its handle (5) is all that is kept.
inline DxfResult<std::optional<Handle>> read_seqend_handle(DxfStreamReader& stream) {
    std::optional<Handle> handle;
    for (;;) {
        auto pair = next_record_pair(stream);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return handle;
        if ((*pair)->code == 5) handle = (*pair)->as_handle();
    }
}

// Reads the section up to "ENDSEC" or the end of the stream and hands every
// other code-0 pair to step, which reads its record. A stream or step error
// ends the section, or in failsafe mode is recovered and the loop goes on.
// Pairs of other codes between records are dropped. An error the step puts
// in fatal ends the section in both modes.
template <typename Step>
DxfResult<void> read_section_records(SectionReader& section, Step&& step, std::optional<DxfError>* fatal = nullptr) {
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) {
            if (!section.failsafe) return std::unexpected(std::move(pair.error()));
            section.recover_record(pair.error());
            continue;
        }
        if (!*pair || is_code0(**pair, "ENDSEC")) return {};
        if ((*pair)->code != 0) continue;
        auto done = step(**pair);
        if (fatal && *fatal) return std::unexpected(std::move(**fatal));
        if (!done) {
            if (!section.failsafe) return std::unexpected(std::move(done.error()));
            section.recover_record(done.error());
        }
    }
}

}  // namespace plotwerk::io::dxf::reader
