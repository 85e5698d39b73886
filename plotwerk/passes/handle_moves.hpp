#pragma once
// Records of a file that share a handle: one keeps it, the others take new
// ones, and every reference the file made to the handle goes to the record
// it meant. A field names a kind of record (handle_fields.hpp): it names
// the record of that kind among those that shared the handle. A handle of
// extended data that names its own record names it where it moved (a
// block representation's tag on an entity too; else the tag names an
// entity of the block the representation was made from, which the
// record's own tag names, or else the representation data in its
// extension dictionary). Any other field that names its own record's
// handle names the record where nothing else there is of a kind the field
// names (a visibility state keeps its own parameter). Where the field
// may name more than one of them, the one that links back to the field's
// holder decides. A reactor names first the one whose owner is the holder
// (a dimension's break data), unless a record that shared the holder's
// handle names it too. A link back (an owner, a reactor) and an owning
// link (a dictionary's entry, an extension dictionary) name the record at
// the other end of the link: the one whose own field of the other way
// names the holder (for a link back its entry or extension dictionary, a
// style, a boundary, a dimension, its data; for an owning link its owner
// or a reactor), the closest such field deciding (an ownership, then a
// field of the holder's own kind, then one of its family, then one that
// names anything); where several answer as closely, one of them (the one
// of the holder's block, else the first: the one that kept the handle,
// else the first that moved), never one that does not answer. A block
// record's list names the entity of its block there, of several the one
// that kept the handle (it lists each that moved by its new handle). Any
// other field names the one that names the holder by a
// field of the holder's own kind (an image's reactor), then by a field that
// may name its family; then the one of the block whose entities the
// holder's fields name (a sort table's entry; not what an untyped handle
// of extended data names); then one whose extension dictionary is the
// holder's owner. Where nothing decides, the field names an object before
// an entity before a table record before a block's begin or end, and among
// several of that family the one that kept the handle. A block's begin or
// end is named by its block record's begin and end handles, which its move
// sets, and otherwise only by what links back to it (what it owns, what
// reacts to it): a field that names an entity names one of the block's
// own, never its begin or end.
// The moves are bucketed by handle once: following them is one walk over
// the drawing's fields, however many records share handles.

#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/types/handle.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::passes {

// What a record is to the references that name it.
enum class RecordFamily : std::uint8_t { TableRecord, Entity, Object };

// A record of the file that gave up the handle it brought (`from`) for
// `to`; `in`: the entity it is written with, for a record that is one's
// (an insert's attribute, a polyline's vertex, a SEQEND).
struct HandleMove {
    Handle from;
    Handle to;
    RecordFamily family;
    Handle in;
};

// The moves of one read, in the order made.
class HandleMoves {
public:
    void add(Handle from, Handle to, RecordFamily family, Handle in = {}) {
        if (!from.is_null() && from != to) moves_.push_back({from, to, family, in});
    }
    bool empty() const noexcept { return moves_.empty(); }
    std::span<const HandleMove> all() const noexcept { return moves_; }

private:
    std::vector<HandleMove> moves_;
};

// Rewrites every reference of the drawing to a handle that a record moved
// off, by the rule above, once the records stand under their final
// handles.
void follow_moves(CadDocument& doc, const HandleMoves& moves);

}  // namespace plotwerk::passes
