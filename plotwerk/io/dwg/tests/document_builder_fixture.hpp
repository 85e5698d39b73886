/*
 * Turns short argument lists into binary record bodies and runs a finished objects section through
 * the document builder. The body makers return closures that hold copies of their arguments, so
 * they can run later, when a writer exists. Each closure puts values on the writer's main stream
 * and references on its handle stream. Nothing in a record labels its fields, so the order of the
 * writes is the format, and every count written must match the handles that follow it. Handle code
 * 2 is a soft owner, 3 a hard owner and 5 a hard pointer.
 */
#pragma once
// Record bodies of the AC1015 and AC1018 layouts for the document
// builder's tests, and the build of an objects section into a new
// document.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::testing {

using W = DwgMergedWriter;

struct Built {
    CadDocument doc;
    DwgBuildOutcome outcome;
};

inline Built build(const ObjectsSection& section, const std::function<void(CadDocument&)>& prepare = {},
            bool failsafe = false) {
    Built b{CadDocument(), {}};
    // Version and empty class list are set before `prepare` runs: a reset after it would drop the
    // classes that with_classes adds.
    b.doc.version = section.version();
    b.doc.classes = DxfClassCollection();
    // The default argument is an empty function, and calling one throws.
    if (prepare) prepare(b.doc);
    DwgDocumentBuilder builder(section.reader(), failsafe);
    b.outcome = std::move(builder).build(b.doc);
    return b;
}

// Drawing classes of these DXF and class names, numbered from `first`.
using ClassNames = std::vector<std::pair<const char*, const char*>>;
inline void add_classes(CadDocument& doc, const ClassNames& names, std::int16_t first = 500) {
    for (const auto& [dxf, cls] : names) {
        DxfClass c = DxfClass::make(dxf, cls);
        // `first` is a copy, so two names get 500 and 501, and a second call with the default
        // starts at 500 again.
        c.class_number = first++;
        doc.classes.add_or_update(c);
    }
}

// The preparation of a build that adds those classes.
inline std::function<void(CadDocument&)> with_classes(ClassNames names) {
    // The closure owns the vector but only points at the characters, so the names must outlive it,
    // as string literals do.
    return [names = std::move(names)](CadDocument& doc) { add_classes(doc, names); };
}

// The names of a table's records, in order.
template <typename T>
std::vector<std::string> names_of(const Table<T>& table) {
    std::vector<std::string> out;
    for (const T& r : table) out.push_back(r.name);
    return out;
}

// ---- record bodies (AC1015 and AC1018 layouts) ----

inline void xref_flags(W& w) {
    // All zero: the record does not come from an external reference.
    w.main().write_bit(false);
    w.main().write_bit_short(0);
    w.main().write_bit(false);
}

// The common start of a named table record; a body calls it before writing its own fields.
inline void head(W& w, std::string_view name) {
    text_writer(w).write_variable_text(name);
    xref_flags(w);
}

inline auto control(std::vector<std::uint64_t> entries, std::uint64_t ms = 0, std::uint64_t ps = 0) {
    return [=](W& w) {
        w.main().write_bit_long(static_cast<std::int32_t>(entries.size()));
        for (std::uint64_t e : entries) w.handles().write_handle(2, e);
        // Either value brings both handles, so that their positions hold: control({0x10}, 0x1F)
        // writes the count 1, then the handles 0x10, 0x1F and 0. With both zero the pair is left
        // out.
        if (ms || ps) {
            w.handles().write_handle(3, ms);
            w.handles().write_handle(3, ps);
        }
    };
}

inline auto layer(std::string name, std::uint64_t line_type, std::int16_t flags = 0) {
    return [=](W& w) {
        head(w, name);
        w.main().write_bit_short(flags);
        w.write_cm_color(Color::index(7));
        // Handles are told apart by position alone: the two null ones must stay for the line type
        // to be read as the third.
        w.handles().write_handle(5, 0);
        w.handles().write_handle(5, 0);
        w.handles().write_handle(5, line_type);
    };
}

inline auto line_type(std::string name, int dashes) {
    return [=](W& w) {
        head(w, name);
        text_writer(w).write_variable_text("");
        // The length of the whole pattern: for two dashes, 0.75 drawn and 0.25 of gap make 1.0. It
        // stays 1.0 for other counts above zero.
        w.main().write_bit_double(dashes ? 1.0 : 0.0);
        w.main().write_byte('A');
        // The count takes one byte, so `dashes` must lie within 0 to 255.
        w.main().write_byte(static_cast<std::uint8_t>(dashes));
        for (int i = 0; i < dashes; ++i) {
            // Even elements are drawn, odd ones are gaps, which a negative length marks.
            w.main().write_bit_double(i % 2 ? -0.25 : 0.75);
            w.main().write_bit_short(0);
            w.main().write_raw_double(0);
            w.main().write_raw_double(0);
            w.main().write_bit_double(1);
            w.main().write_bit_double(0);
            w.main().write_bit_short(0);
        }
        // This text area has a fixed size in these layouts and is there even without dashes.
        w.main().write_bytes(std::vector<std::byte>(256));
        w.handles().write_handle(5, 0);
        for (int i = 0; i < dashes; ++i) w.handles().write_handle(5, 0);
    };
}

inline auto text_style(std::string name) {
    return [=](W& w) {
        head(w, name);
        w.main().write_bit(false);
        w.main().write_bit(false);
        // Height 0 (not fixed), width factor 1, no oblique angle.
        for (double v : {0.0, 1.0, 0.0}) w.main().write_bit_double(v);
        w.main().write_byte(0);
        w.main().write_bit_double(2.5);
        text_writer(w).write_variable_text("txt");
        text_writer(w).write_variable_text("");
        w.handles().write_handle(5, 0);
    };
}

inline auto app_id(std::string name) {
    return [=](W& w) {
        text_writer(w).write_variable_text(name);
        xref_flags(w);
        w.main().write_byte(0);
        w.handles().write_handle(5, 0);
    };
}

// A block header of the AC1018 layout with its owned entities.
inline auto block_header(std::string name, std::uint64_t block, std::uint64_t end, std::vector<std::uint64_t> owned,
                  std::uint64_t layout = 0, bool anonymous = false) {
    return [=](W& w) {
        head(w, name);
        for (bool v : {anonymous, false, false, false, true}) w.main().write_bit(v);
        // The reader needs this count to know where the owned handles stop and the end handle
        // begins.
        w.main().write_bit_long(static_cast<std::int32_t>(owned.size()));
        w.main().write_3bit_double({0, 0, 0});
        text_writer(w).write_variable_text("");
        // A zero byte ends the list of insert counts at once, so no insert handles stand between
        // the end handle and the layout.
        w.main().write_byte(0);
        text_writer(w).write_variable_text("");
        w.main().write_bit_long(0);
        w.handles().write_handle(5, 0);
        w.handles().write_handle(3, block);
        for (std::uint64_t h : owned) w.handles().write_handle(3, h);
        w.handles().write_handle(3, end);
        w.handles().write_handle(5, layout);
    };
}

inline auto vport(std::string name) {
    return [=](W& w) {
        DwgBitWriter& m = w.main();
        head(w, name);
        m.write_bit_double(10);
        // The width, not the ratio, is stored: 20 over a height of 10 gives an aspect ratio of 2.
        m.write_bit_double(20);
        m.write_2raw_double(0, 0);
        m.write_3bit_double({0, 0, 0});
        m.write_3bit_double({0, 0, 1});
        for (int i = 0; i < 4; ++i) m.write_bit_double(0);
        for (int i = 0; i < 4; ++i) m.write_bit(false);
        m.write_byte(0);
        m.write_2raw_double(0, 0);
        m.write_2raw_double(1, 1);
        m.write_bit(false);
        m.write_bit_short(100);
        for (int i = 0; i < 4; ++i) m.write_bit(false);
        m.write_2raw_double(10, 10);
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit_short(0);
        m.write_bit_double(0);
        m.write_2raw_double(0, 0);
        m.write_2raw_double(0.5, 0.5);
        m.write_bit(false);
        m.write_bit(true);
        // Origin, x axis and y axis in turn: (0, 0, 0), (1, 0, 0), (0, 1, 0).
        for (int i = 0; i < 3; ++i) m.write_3bit_double({i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0, 0});
        m.write_bit_double(0);
        m.write_bit_short(0);
        for (int i = 0; i < 3; ++i) w.handles().write_handle(5, 0);
    };
}

inline auto dictionary(std::vector<std::pair<std::string, std::uint64_t>> entries) {
    return [=](W& w) {
        w.main().write_bit_long(static_cast<std::int32_t>(entries.size()));
        w.main().write_bit_short(1);
        w.main().write_byte(0);
        for (const auto& [name, h] : entries) {
            text_writer(w).write_variable_text(name);
            // Names and handles go to their streams in the same order, which is all that pairs
            // them.
            w.handles().write_handle(2, h);
        }
    };
}

inline auto layout(std::string name, std::uint64_t block_record) {
    return [=](W& w) {
        DwgBitWriter& m = w.main();
        text_writer(w).write_variable_text("");
        text_writer(w).write_variable_text("none");
        m.write_bit_short(0);
        for (int i = 0; i < 6; ++i) m.write_bit_double(0);
        text_writer(w).write_variable_text("");
        m.write_2bit_double(0, 0);
        for (int i = 0; i < 3; ++i) m.write_bit_short(0);
        m.write_2bit_double(0, 0);
        m.write_2bit_double(0, 0);
        m.write_bit_double(1);
        m.write_bit_double(1);
        text_writer(w).write_variable_text("");
        m.write_bit_short(0);
        m.write_bit_double(1);
        m.write_2bit_double(0, 0);
        for (int i = 0; i < 3; ++i) m.write_bit_short(0);
        w.handles().write_handle(5, 0);
        text_writer(w).write_variable_text(name);
        // The tab order: "Model" comes first with 0, and any other name gets 1.
        m.write_bit_short(name == "Model" ? 0 : 1);
        m.write_bit_short(0);
        m.write_3bit_double({0, 0, 0});
        m.write_2raw_double(0, 0);
        m.write_2raw_double(12, 9);
        for (int i = 0; i < 3; ++i) m.write_3bit_double({0, 0, 0});
        m.write_bit_double(0);
        m.write_bit_short(0);
        m.write_3bit_double({0, 0, 0});
        m.write_3bit_double({0, 0, 0});
        m.write_bit_long(0);
        // The block record is the second handle of the body, after the null one written before the
        // name.
        for (std::uint64_t h : {block_record, std::uint64_t{0}, std::uint64_t{0}, std::uint64_t{0}})
            w.handles().write_handle(5, h);
    };
}

inline auto group(std::vector<std::uint64_t> entities) {
    return [=](W& w) {
        text_writer(w).write_variable_text("doors");
        w.main().write_bit_short(0);
        w.main().write_bit_short(1);
        w.main().write_bit_long(static_cast<std::int32_t>(entities.size()));
        for (std::uint64_t h : entities) w.handles().write_handle(5, h);
    };
}

inline auto block_name(std::string name) {
    return [=](W& w) { text_writer(w).write_variable_text(name); };
}

// A line from (x, 0, 0) to (x + 1, 1, 0): x = 2 gives (2, 0) to (3, 1).
inline auto line_body(double x) {
    return [=](W& w) {
        DwgBitWriter& m = w.main();
        // Set, this bit says that both z values are zero, so none are written.
        m.write_bit(true);
        m.write_raw_double(x);
        // The end is coded against the start, so the default passed here must be the start's x
        // just written.
        m.write_bit_double_with_default(x + 1, x);
        m.write_raw_double(0);
        m.write_bit_double_with_default(1, 0);
        m.write_bit_thickness(0);
        m.write_bit_extrusion({0, 0, 1});
    };
}


}  // namespace plotwerk::io::dwg::testing
