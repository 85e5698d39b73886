#pragma once
// Every class-backed object kind with its values off their defaults, for
// the class-object encoder tests (built in one file rather than in each).

#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"

namespace plotwerk::io::dwg::testing {

struct Case {
    const char* name;  // the class the record is read with
    object_reader::ClassObjectData value;
};

// One case per kind and layout; `target` is a handle the records may name.
std::vector<Case> cases(Handle target);

}  // namespace plotwerk::io::dwg::testing
