/*
 * Turns a document model into SAT text: three header lines, one line per record, and an end
 * marker. SatWriter::write first derives a completed copy and then a renumbered copy where the
 * document needs them, and prints whichever results. Records go out in list order without their
 * index, so a pointer is right only when it names a position. write_token prints one token for the
 * given major version and sends its numbers through format_float.
 */
#include "plotwerk/entities/acis/writer.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace plotwerk::acis {

std::string format_float(double x) {
    if (x == 0) return std::signbit(x) ? "-0" : "0";
    const double a = std::fabs(x);
    // Integral values below 1e15 print through an integer, so 10.0 gives "10". The bound also
    // keeps the cast within the range of int64_t; infinities fail it and fall through.
    if (a < 1e15 && x == std::trunc(x)) return fmt::format("{}", static_cast<std::int64_t>(x));
    if ((a >= 0.001 && a < 1e15) || std::isnan(x)) return shortest_plain(x);
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = s.find('e');
    std::string mantissa(s.substr(0, e));
    // Trailing zeros go only when there is a fraction, since stripping "10" would change the
    // value.
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    std::string_view exp = s.substr(e + 1);
    bool negative = false;
    if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) {
        negative = exp.front() == '-';
        exp.remove_prefix(1);
    }
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    // The exponent loses its own leading zeros and is padded to three digits: 2.5e-7 arrives as
    // "2.5e-07" and leaves as "2.5e-007".
    return fmt::format("{}e{}{:0>3}", mantissa, negative ? '-' : '+', exp);
}

void SatWriter::write_token(std::string& out, const SatToken& t, std::uint32_t version_major) {
    switch (t.kind) {
    case SatToken::Kind::Float: out += format_float(t.number); return;
    case SatToken::Kind::Str:
        // The byte count before the text lets it hold spaces. "a b" prints as "@3 a b" from
        // version 7 on and as "3 a b" before.
        if (version_major >= 7) out += '@';
        out += fmt::format("{} ", t.text.size());
        out += t.text;
        return;
    case SatToken::Kind::Position:
        out += format_float(t.position.x);
        out += ' ';
        out += format_float(t.position.y);
        out += ' ';
        out += format_float(t.position.z);
        return;
    case SatToken::Kind::True: out += 'T'; return;
    case SatToken::Kind::False: out += 'F'; return;
    default: out += t.display(); return;
    }
}

namespace {

// Tokens that versions before 7 do not write (the ones the reader inserts
// when it normalises such records).
bool left_out_before_7(std::string_view last, std::size_t i) {
    // Indices count tokens in the model's full layout. A nine-token edge keeps 1, 3, 5, 6 and 7.
    // The test is on the last name segment, so "plane-surface" falls under "surface".
    if (last == "lump") return i == 1;
    if (last == "shell") return i == 2;
    if (last == "edge") return i == 0 || i == 2 || i == 4 || i >= 8;
    static constexpr std::string_view front[] = {"body",  "wire",  "face",   "loop",    "point",    "curve",
                                                 "vertex", "coedge", "pcurve", "surface", "subshell", "transform"};
    for (std::string_view f : front)
        if (last == f) return i == 0;
    return false;
}

}  // namespace

std::string SatWriter::write(const SatDocument& given) {
    // completed and normal own the copies that d points into, so both must live until the text is
    // built. Completion runs first because it can move records, which changes positions.
    std::optional<SatDocument> completed = given.completed_for_restore();
    const SatDocument* d = completed ? &*completed : &given;
    // Records are written unnumbered, so pointers must name positions.
    std::optional<SatDocument> normal = d->with_positions_as_indices();
    if (normal) d = &*normal;
    const SatHeader& h = d->header;
    const std::uint32_t major = h.version_major;
    const std::uint64_t count = major == 7 ? 0 : major < 7 ? h.record_count : d->records.size();
    std::string out;
    out.reserve(256 + d->records.size() * 64);
    out += fmt::format("{} {} {} {}\n", h.version(), count, h.body_count, h.history_flag ? 1 : 0);
    // Each header string carries its length in front, as in "8 ACIS 7.0", because the strings may
    // contain spaces.
    out += fmt::format("{} {} {} {} {} {}\n", h.product_id.size(), h.product_id, h.acis_version.size(), h.acis_version,
                       h.date.size(), h.date);
    out += format_float(h.scale);
    out += ' ';
    out += format_float(h.resabs);
    if (h.resnor) {
        out += ' ';
        out += format_float(*h.resnor);
    }
    out += '\n';
    for (const SatRecord& r : d->records) {
        out += r.name;
        out += fmt::format(" ${}", r.attribute);
        if (major >= 7) out += fmt::format(" {}", r.id);
        if (r.name == "transform") {
            bool leading = true;
            for (const SatToken& t : r.tokens) {
                // Pointers ahead of the first other token are dropped in every version; a later
                // pointer would be written.
                if (leading && t.kind == SatToken::Kind::Pointer) continue;
                leading = false;
                out += ' ';
                write_token(out, t, major);
            }
        } else {
            const std::string_view last = r.last_segment();
            for (std::size_t i = 0; i < r.tokens.size(); ++i) {
                if (major < 7 && left_out_before_7(last, i)) continue;
                out += ' ';
                write_token(out, r.tokens[i], major);
            }
        }
        out += " #\n";
    }
    out += "End-of-ACIS-data\n";
    return out;
}

}  // namespace plotwerk::acis
