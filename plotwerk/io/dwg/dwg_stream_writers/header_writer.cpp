/*
 * The header walk calls one `io` overload per value, and the tag type passed with the value
 * selects its coding. The overloads write through a SectionWriter, which holds either one plain
 * bit writer or a merged writer and sends texts and handles to the right stream. Finalizing after
 * the walk gives the bytes that are then wrapped between the header sentinels. The walk alone sets
 * the order of the fields, so nothing else may write to the section in between.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/header_writer.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/date_parts.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/section_envelope_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/header_walk.hpp"
#include "plotwerk/io/dxf/header_fields.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::header_writer {
namespace {

namespace hw = header_walk;
namespace header_fields = io::dxf::header_fields;

// Days go first, then the milliseconds: 2.75 is written as 2 and 64800000.
void write_date(SectionWriter& w, double date) {
    const DateParts parts = date_parts(date);
    w.write_bit_long(parts.days);
    w.write_bit_long(parts.milliseconds);
}

// The writing direction of the header walk: every value is written as
// given, a 16-bit value past the byte that holds it as the walk fits it
// (kept in `fits` with its name), a text as much of it as its field holds
// (kept in `cuts`).
struct WriteDirection {
    static constexpr bool kReads = false;
    SectionWriter& w;
    // This must be the very object that is walked, because names are found by comparing addresses
    // inside it.
    const HeaderVariables& h;
    std::vector<NamedCutText>* cuts = nullptr;
    std::vector<FittedValue>* fits = nullptr;

    // The name of a variable of h, by where h keeps it.
    template <typename T>
    std::string_view name_of(const T* v) const {
        // The match is by address and not by value, so two variables that hold the same number are
        // still told apart. A copy of a variable would match no field and end up with the fallback
        // name.
        for (const header_fields::Field& f : header_fields::fields())
            if (header_fields::source<T>(f.member, h) == v && !f.name.empty()) return f.name;
        return "a variable";
    }

    // The caller has already chosen `held`; this only reports the difference and passes it on.
    // With v 300 and held 255 the entry reads "300" and "255". `v` is a reference so that its
    // address still leads to the name.
    std::uint8_t fit_byte(const std::int16_t& v, std::uint8_t held) {
        if (fits && held != v)
            fits->push_back({std::string(name_of(&v)), std::to_string(v), std::to_string(held)});
        return held;
    }

    void io(hw::code::B, bool v) { w.write_bit(v); }
    void io(hw::code::BS, std::int16_t v) { w.write_bit_short(v); }
    void io(hw::code::BL, std::int32_t v) { w.write_bit_long(v); }
    void io(hw::code::BLL, std::uint64_t v) { w.main().write_bit_long_long(v); }
    void io(hw::code::BD, double v) { w.write_bit_double(v); }
    void io(hw::code::RC, std::uint8_t v) { w.write_byte(v); }
    void io(hw::code::T, const std::string& v) {
        // One call writes one text, so if the count has grown, the last cut is the one that
        // belongs to this variable.
        const std::size_t before = cuts ? w.texts_cut().size() : 0;
        w.write_text(v);
        if (cuts && w.texts_cut().size() != before) cuts->push_back({std::string(name_of(&v)), w.texts_cut().back()});
    }
    void io(hw::code::H c, Handle v) { w.write_handle(c.code, v.value); }
    // Unlike the H overload, this stays in the main stream even when a separate handle stream
    // exists, and its code is fixed at 0.
    void io(hw::code::MainH, Handle v) { w.main().write_handle(0, v.value); }
    void io(hw::code::CMC, const Color& v) { w.write_cm_color(v); }
    void io(hw::code::RD2, const Vector2& v) { w.main().write_2raw_double(v.x, v.y); }
    void io(hw::code::BD3, const Vector3& v) {
        w.write_bit_double(v.x);
        w.write_bit_double(v.y);
        w.write_bit_double(v.z);
    }
    void io(hw::code::Date, double v) { write_date(w, v); }
    // The value is written whatever the second argument says, and the result is always true.
    bool trailing_short(std::int16_t v, bool) {
        w.write_bit_short(v);
        return true;
    }
};

}  // namespace

SectionWriter SectionWriter::with_encoding(DxfVersion version, std::optional<LegacyEncoding> encoding) {
    const DwgVersion family = dwg_version_from_dxf(version);
    if (version < DxfVersion::AC1021)
        return SectionWriter(Writer(std::in_place_type<DwgBitWriter>, family, version, std::move(encoding), 4096),
                             version);
    auto merged = DwgMergedWriter::with_encoding(family, version, std::move(encoding));
    // Reserved before the writer is handed out, so the size field precedes the first variable. The
    // plain writer above gets no such field.
    merged.reserve_size_field();
    return SectionWriter(Writer(std::move(merged)), version);
}

// The variant holds one of two writers, so when it is not the plain one, the `std::get` below
// finds the merged one.
DwgBitWriter& SectionWriter::main() {
    if (auto* plain = std::get_if<DwgBitWriter>(&writer_)) return *plain;
    return std::get<DwgMergedWriter>(writer_).main();
}

void SectionWriter::write_text(std::string_view text) {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) {
        merged->text().write_variable_text(text);
        return;
    }
    main().write_variable_text(text);
}

// The cuts are read from the same writer that write_text uses; asking the main stream of a merged
// writer would miss them.
std::span<const CutText> SectionWriter::texts_cut() {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) return merged->text().texts_cut();
    return main().texts_cut();
}

// With a plain writer the handle lands inline, between the values written before and after it.
void SectionWriter::write_handle(std::uint8_t code, std::uint64_t handle) {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) {
        merged->handles().write_handle(code, handle);
        return;
    }
    main().write_handle(code, handle);
}

void SectionWriter::write_cm_color(const Color& c) {
    if (version_ >= DxfVersion::AC1018) {
        main().write_cm_true_color(c);
    } else {
        main().write_bit_short(static_cast<std::int16_t>(c.approximate_index()));
    }
}

// Call this once, after the last value: the merge empties the text and handle streams, and the
// plain writer gives its bytes away.
std::vector<std::byte> SectionWriter::finalize() {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) return merged->merge();
    auto& plain = std::get<DwgBitWriter>(writer_);
    plain.flush();
    return plain.take();
}

std::vector<std::byte> write_header_with_encoding(const HeaderVariables& header, DxfVersion version,
                                                  std::uint8_t maintenance_version,
                                                  std::optional<LegacyEncoding> encoding,
                                                  std::vector<NamedCutText>* cuts,
                                                  std::vector<FittedValue>* fits) {
    SectionWriter w = SectionWriter::with_encoding(version, std::move(encoding));
    // `d` keeps references to `w` and `header`, so both have to outlive the walk.
    WriteDirection d{w, header, cuts, fits};
    hw::walk(d, header, version);
    const auto data = w.finalize();
    return wrap_with_sentinels_and_crc(version, maintenance_version, data);
}

std::vector<std::byte> wrap_with_sentinels_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                                   std::span<const std::byte> data) {
    using namespace dwg_stream_readers::header_reader;
    // The sentinels are the reader's own constants, so both directions use the same pair.
    return wrap_section(kHeaderStartSentinel, kHeaderEndSentinel, version, maintenance_version, data);
}

}  // namespace plotwerk::io::dwg::dwg_stream_writers::header_writer
