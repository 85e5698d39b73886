#pragma once
// The ACIS SAT/SAB codec as the entity model and the file readers and
// writers use it: the document model, the SAT reader and writer, and the
// SAB reader and writer.

#include "plotwerk/entities/acis/parser.hpp"
#include "plotwerk/entities/acis/sab.hpp"
#include "plotwerk/entities/acis/types.hpp"
#include "plotwerk/entities/acis/writer.hpp"
