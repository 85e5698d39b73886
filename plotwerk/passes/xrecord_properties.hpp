#pragma once
// Information that DXF keeps in xrecords and dictionary entries moved into
// the drawing model's own fields after reading: the names of xrecords,
// attribute tags ("ACAD_MLATT"), and the advanced values and checker
// textures of materials ("ADVMATERIAL" and one xrecord per channel).

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::passes {

// Every xrecord named by a dictionary entry takes the entry's name; of
// several entries the one whose (handle, name) sorts last wins.
void resolve_xrecord_names(CadDocument& doc);

// Attribute tags, material advanced values and checker textures from the
// xrecords of their extension dictionaries.
void resolve_xrecord_backed_properties(CadDocument& doc);

}  // namespace plotwerk::passes
