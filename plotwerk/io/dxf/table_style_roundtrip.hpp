#pragma once
// Table styles written to files older than AC1024 have no place for their
// named cell styles, nor (before AC1021) for the data type, unit type and
// format string of their three rows. Before such a write these go into two
// objects of the style's extension dictionary: a cell style map under
// "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP" and, before AC1021, a block
// of the "ACAD_XREC_ROUNDTRIP" xrecord; after a read they are taken back.

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::io::dxf {

// Styles with named cell styles, in handle order: their map is updated or
// made (a new one takes a fresh handle and the drawing gets the class), and
// their row block replaces the earlier one in place or is appended.
// AC1024 and later drawings are left alone.
void store_table_style_roundtrip(CadDocument& doc);
// Styles read without named cell styles take them, and the row values,
// from their round-trip objects where these exist.
void restore_table_style_roundtrip(CadDocument& doc);
// Whether the store step has anything to do.
bool needs_table_style_roundtrip(const CadDocument& doc);

}  // namespace plotwerk::io::dxf
