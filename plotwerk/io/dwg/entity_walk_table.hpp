#pragma once
// The fields of an ACAD_TABLE record of AC1024 and later around the table
// content it embeds: one walk that both directions share (see
// entity_walk_io.hpp). The content between them is each direction's own
// (`content`): the reader reads it into the record, the writer writes the
// table's.

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/tables.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

namespace ent = object_reader::entities;

// The break options follow only when the word in front of them is 1; the
// writer gives that word as the table holds it.
template <typename Io, typename Content>
void walk_table_head(Io& io, ent::TableEntityData& d, Content&& content) {
    TableRecordWords& w = d.words;
    io.rc(w.head_byte);
    io.h(d.further_handle, 4);
    io.bl(w.head_word);
    // One bit in an AC1024 record, a word in a later one.
    if (io.dxf > DxfVersion::AC1024) {
        io.bl(w.head_flag);
    } else {
        bool flag = w.head_flag != 0;
        io.b(flag);
        if constexpr (Io::kReads) w.head_flag = flag ? 1 : 0;
    }
    content();
    io.bs(w.tail_short);
    io.bd3(d.horizontal_direction);
    std::uint32_t breaks = w.break_data_word.value_or(0);
    io.bl(breaks);
    if constexpr (Io::kReads) w.break_data_word = breaks;
    if (breaks == 1) {
        io.bl(d.break_option_flags);
        io.bl(d.break_flow_direction);
        io.bd(d.break_spacing);
        for (std::uint32_t& v : w.break_values) io.bl(v);
        counted(io, d.break_heights, [&](ent::TableBreakHeightData& h) {
            io.bd3(h.position);
            io.bd(h.height);
            io.bl(h.flags);
        });
    }
    counted(io, d.break_row_ranges, [&](ent::TableBreakRowRangeData& g) {
        io.bd3(g.position);
        io.bl(g.first_row);
        io.bl(g.last_row);
    });
}

}  // namespace plotwerk::io::dwg::entity_walk
