// The symbol table records, written table by table after their control
// objects.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

void DwgObjectWriter::write_table_records() {}

}  // namespace plotwerk::io::dwg
