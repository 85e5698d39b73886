// The DIMSTYLE record: its name and flags, then the body the writer shares
// (the R13/R14 layout of bits, raw bytes and arrow block names, and the
// layout from AC1015 on with bit shorts, arrow block handles and the
// fields that AC1021 and AC1024 append).

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"

namespace plotwerk::io::dwg::object_reader::tables {

DimStyleData read_dimstyle(DwgMergedReader& r, DwgVersion dwg) {
    DimStyleData d;
    table_walk::Reading io{r, dwg};
    io.t(d.name);
    table_walk::xref_flags(io, d.referenced, d.xref_resolved, d.xref_dependent);
    table_walk::walk(io, d);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::tables
