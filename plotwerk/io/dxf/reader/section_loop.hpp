#pragma once
// The record loop of the BLOCKS, ENTITIES and OBJECTS sections.

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"
#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/io/dxf/reader/section_head.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads the next pair of the record being read into out: false at the end
// of the input or at the next code-0 pair, which is pushed back for the
// caller.
inline DxfResult<bool> next_record_pair(DxfStreamReader& stream, DxfCodePair& out) {
    auto more = stream.read_pair_into(out);
    if (more && *more && out.code == 0) {
        stream.push_back(std::move(out));
        return false;
    }
    return more;
}

// Drops the pairs of the record being read up to the next code-0 pair
// (pushed back) or the end of the input.
inline DxfResult<void> skip_record(DxfStreamReader& stream) {
    LentPair pair(stream);
    for (;;) {
        auto more = next_record_pair(stream, pair.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
    }
}

// Drops the pairs of a record that a section read as HEADER leaves out (of
// type `type`, its code-0 pair read) up to the next code-0 pair or the
// next header variable, pushed back; a record that holds 9 groups of its
// own runs to the next code-0 pair. So a stray record before or among the
// variables takes none of them.
inline DxfResult<void> skip_record_among_variables(DxfStreamReader& stream, std::string_view type) {
    if (holds_nine_groups(type)) return skip_record(stream);
    LentPair pair(stream);
    for (;;) {
        auto more = next_record_pair(stream, pair.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        if (names_header_variable(pair.get())) {
            stream.push_back(std::move(pair.get()));
            return {};
        }
    }
}

// Reads the rest of a SEQEND record, up to the next code-0 pair (pushed
// back): what it keeps of its own, its handle (5) and its extended data.
inline DxfResult<SeqendRecord> read_seqend(DxfStreamReader& stream) {
    SeqendRecord out;
    LentPair pair(stream);
    for (;;) {
        auto more = next_record_pair(stream, pair.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return out;
        if (pair.get().code == 5) out.handle = pair.get().as_handle();
        if (pair.get().code != 1001) continue;
        auto data = read_extended_data_from(stream, DxfCodePair(pair.get()));
        if (!data) return std::unexpected(std::move(data.error()));
        out.xdata.mut() = std::move(*data);  // the whole run, as an entity's
    }
}

// Whether a record of this type that the section meets is a table record
// outside any table, which the read reads into its table.
inline bool reads_outside_table(const SectionReader& section, std::string_view type) {
    return section.frame && section.frame->read_outside_table && is_table_name(type);
}

// Reads the section up to its end (ends_section) or the end of the stream
// and hands every other code-0 pair to step, which reads its record. A
// stream or step error ends the section, or in failsafe mode is recovered
// and the loop goes on. Pairs of other codes between records are dropped.
// An error the step puts in fatal ends the section in both modes.
template <typename Step>
DxfResult<void> read_section_records(SectionReader& section, Step&& step, std::optional<DxfError>* fatal = nullptr) {
    // Not a lent pair: step reads the record with the lent one, while this
    // one holds the record's code-0 pair that step is given.
    DxfCodePair pair(0, {});
    for (;;) {
        auto more = section.stream.read_pair_into(pair);
        if (!more) {
            if (!section.failsafe) return std::unexpected(std::move(more.error()));
            section.recover_record(more.error());
            continue;
        }
        if (!*more || ends_section(section.stream, pair)) return {};
        if (pair.code != 0) continue;
        // Only a part whose name is missing leaves records out (said with
        // the part's name); a part without a name inside it asks for the
        // frame. A table record is read into its table.
        const bool left_out = section.frame && section.frame->leaves_out(section.stream);
        auto done = left_out                                    ? skip_record(section.stream)
                    : reads_outside_table(section, pair.value) ? section.frame->read_outside_table(section, pair.value)
                                                                : step(pair);
        if (section.frame && section.frame->wanted) return {};  // the read starts again with the frame
        if (fatal && *fatal) return std::unexpected(std::move(**fatal));
        if (!done) {
            if (!section.failsafe) return std::unexpected(std::move(done.error()));
            section.recover_record(done.error());
        }
    }
}

}  // namespace plotwerk::io::dxf::reader
