#pragma once
// Reference resolution after reading: the steps that make the handles of a
// drawing filled from a file usable. A file is read into a new drawing,
// whose own records that the file did not replace make way for the file's
// first (make_way_for_the_file): one whose handle a record of the file
// holds takes a fresh handle, silently, as it is not the file's. Then the
// records that waited for their handles take them (those read without one,
// and those that brought one a record read before them holds: above every
// handle the file holds, so that none takes one a later record brings),
// what still collides is renumbered (table controls and block begin and end
// handles that meet other records, entities and the records written with
// them that meet table records, objects that meet records or entities),
// every reference to a record that moved is rewritten to it, entity
// ownership and space are settled, raster image paths are filled from their
// definitions and the handle seed is raised (settle_handles, the one order
// the reads and resolve_references share). Nothing fails; each record of
// the file put under a new handle is one new-handle note in the drawing's
// notifications ("Object handle 2A already in use; renumbered to 3F",
// "Table control ...", "Block begin ...", "Block end ...", "Entity ...",
// "Table record ...").

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/handle_map.hpp"
#include "plotwerk/passes/handle_moves.hpp"

namespace plotwerk::passes {

using RenumberList = std::vector<std::pair<Handle, Handle>>;  // (old, new), ascending old

// The remapping rule: a handle that the map holds becomes its new value.
inline void remap_handle(const HandleHashMap<Handle>& map, Handle& h) {
    if (map.empty()) return;
    if (auto it = map.find(h); it != map.end()) h = it->second;
}

// What a reader took from the file in the places a new drawing fills: the
// tables whose control it read (with the handle read), the table records
// it read (table, key of the name, handle; no key: any name), and whether
// the file's objects replaced the new drawing's. Such a record is the
// file's even where it has a default's place and handle. Tables are named
// by their address in the drawing read.
struct FileRecords {
    std::vector<std::pair<const void*, Handle>> controls;
    std::vector<std::tuple<const void*, std::optional<std::string>, Handle>> records;
    bool objects = false;
    // Whether the file holds a record under a handle, read or not (a DWG's
    // catalogue); none where every record the file holds was read.
    std::function<bool(Handle)> holds;
};

// Run by a reader that filled a new drawing from a file, before the pass:
// the records of the new drawing (table controls, table records, block
// begin and end handles, objects) that still stand where it put them,
// under the handles it gave them, that the file did not give itself, and
// the table records that neither gave (made for the file while it was
// read), whose handles a record of the file holds, take fresh handles. What
// names them follows: the header, the other such records, and a block
// record's block begin and end, entities and layouts. The file's records
// keep theirs.
void make_way_for_the_file(CadDocument& doc, const FileRecords& file);
// What a reader filed for an object under a handle that a block record or
// a table control read after the object brings too (OBJECTS ahead of
// TABLES; any other record read after an object of its handle waits for its
// own), kept apart from what the record or control filed there: the object
// gives way to a block record and takes this along; a control gives way to
// the object and takes what is under the handle along.
using FiledApart = HandleHashMap<CadDocument::FiledData>;
// Takes the objects under keys out of the drawing's map in one pass, each
// in the slot of its key (none where the map holds none under it; a key
// given twice fills its first slot); the others keep their order.
std::vector<std::optional<ObjectType>> take_objects(CadDocument& doc, std::span<const Handle> keys);
// Files under `at` what the file gave with a record that waited for its
// handle (`read`: the one it brought), less the extension dictionary that
// the record that kept that handle names too: a dictionary has one owner,
// the record read first (a writer that gives two records one handle may
// write the first one's dictionary with each).
void file_what_it_brought(CadDocument& doc, Handle at, Handle read, CadDocument::FiledData filed);

// The steps that give the records waiting for their handles theirs (a
// reader runs them once the whole file is read, after raising the
// allocator above every handle held). Every record they put under a new
// handle is noted, and every record of the file that gave up a handle
// another holds is added to the moves.
// The table records read without a handle, or with one a record read
// before them holds, take theirs, table by table, with what the file filed
// for them (the records among `waiting` that are table records); so does
// every other table record without a handle.
void give_table_records_their_handles(CadDocument& doc, std::span<CadDocument::WaitingRecord> waiting,
                                      HandleMoves& moves);
// So do the entities among `waiting`, in their order, each before its own
// records (attributes, vertices, SEQEND), and the records of an entity
// read without handles.
void give_handle_less_records_their_handles(CadDocument& doc, std::span<CadDocument::WaitingRecord> waiting,
                                            HandleMoves& moves);

// The steps once no record waits any more, in the order they run:
// 1. no object under the null key, none without its own handle;
// 2. the "ACAD" registered application first;
// 3. what still collides moves, said: entities and the records written with
//    them off table records, table controls, block begins and ends, then
//    objects off table records and entities;
// 4. every reference to a handle that a record moved off names the record
//    the file meant (follow_moves), and the side-table entries of renumbered
//    objects move to their new keys (for an object in apart, what was kept
//    apart for it; what was kept apart for one that kept its handle after
//    all is filed under it);
// 5. owners from block-record lists, default owners, space values from the
//    owners, the owners of extension dictionaries from the records whose
//    dictionaries they are (where the owner read owns none of them), raster
//    image paths from their definitions;
// 6. the book colours, the xrecord names and xrecord-backed properties, and
//    the handle seed.
// What a reader kept apart for a table control (under the handle it was
// read with, which a table record read after it holds too) goes with the
// control, and none of what is filed under that handle.
void settle_handles(CadDocument& doc, HandleMoves& moves, FiledApart& apart, FiledApart* controls_apart = nullptr);
// Step 5 alone.
void settle_ownership(CadDocument& doc);

// For a drawing that a caller filled, not a reader: the allocator above
// every handle held, the waiting records' handles, then settle_handles.
// The moves made before (objects that waited for their handles) are
// followed with those of the pass.
void resolve_references(CadDocument& doc, FiledApart apart = {}, HandleMoves moves = {});

}  // namespace plotwerk::passes
