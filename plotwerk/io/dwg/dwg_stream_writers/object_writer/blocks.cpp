// Block records with their block-begin and block-end entities and the
// entities of each block, in order and linked.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

void DwgObjectWriter::write_block_entities() {}

}  // namespace plotwerk::io::dwg
