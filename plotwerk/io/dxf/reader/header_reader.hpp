#pragma once
// The HEADER section: named drawing variables into the document's header,
// version and summary, and the text encoding of the rest of the file.

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/file_frame.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk::io::dxf::reader {

// Reads from after the section's name pair to its end (ends_section: its
// ENDSEC, or the next section's begin or the EOF marker, handed back) or the
// end of the stream. Only the stream's read errors fail it.
// A section read as HEADER by the file's frame (frame) skips the records
// the frame leaves out up to the next header variable (a 9 of a $ name);
// a record that holds 9 groups (an XRECORD) is skipped whole.
DxfResult<void> read_header(DxfStreamReader& stream, CadDocument& doc, const FrameUse* frame = nullptr);

// Looks ahead for the HEADER section of a file whose first section is
// another, so that every text of the file is decoded by the file's code
// page whatever the order of its sections: reads it for the encoding it
// sets on the stream (nothing else is kept), then goes back to the start
// of the data. Only going back can fail.
DxfResult<void> take_encoding_from_header(DxfStreamReader& stream);

// The coordinate pairs of one header point: up to three pairs whose code
// (remainder by 100) lies in 10..39; another pair is pushed back.
DxfResult<void> read_header_point3(DxfStreamReader& stream, Vector3& target);
// Two coordinate pairs: a real with a remainder below 20 is x, else y.
DxfResult<void> read_header_point2(DxfStreamReader& stream, Vector2& target);

}  // namespace plotwerk::io::dxf::reader
