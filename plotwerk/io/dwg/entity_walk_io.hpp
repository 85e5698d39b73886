#pragma once
// The entity walks run in the directions of every record walk
// (record_walk.hpp) and use its helpers, with the fields whose type says
// their code (typed_fields.hpp).

#include "plotwerk/io/dwg/dwg_stream_readers/objects/typed_fields.hpp"
#include "plotwerk/io/dwg/record_walk.hpp"

namespace plotwerk::io::dwg::entity_walk {

using namespace record_walk;

}  // namespace plotwerk::io::dwg::entity_walk
