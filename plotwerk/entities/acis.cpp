/*
 * Turns the SAT text or SAB bytes held by an AcisData into a document and reads single points from
 * it: the centre of its placed points and the origin of its transform. Nothing is cached, so
 * geometry_centre and placement_origin each parse the payload again; a caller that already has a
 * document uses the static forms. The remaining functions work on raw data: sab_for_save passes
 * bytes through the codec, and the text helpers cut or mirror SAT text.
 */
#include "plotwerk/entities/acis.hpp"

#include "plotwerk/entities/acis_codec.hpp"

#include <cmath>


namespace plotwerk {


// is_binary alone picks the payload; the other one is not tried when the chosen one is empty or
// does not parse.
std::optional<acis::SatDocument> AcisData::parse() const {
    if (is_binary) {
        if (sab.empty()) return std::nullopt;
        auto r = acis::SabReader::read_with_consumed(sab);
        if (!r) return std::nullopt;
        return std::move(r->document);
    }
    if (sat.empty()) return std::nullopt;
    auto r = acis::SatParser::parse(sat);
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::vector<std::uint8_t> AcisData::sab_for_save() const {
    // At least 33 bytes are needed before sab[31] and sab[32] can be read below.
    if (sab.size() <= 32) return sab;
    const std::string product = acis::SatHeader::make().product_id;
    // The product id sits at offset 33 with its length in byte 32, so an id of 10 characters needs
    // at least 43 bytes. The size test must come before std::equal, which reads that many bytes.
    const bool ours = sab[31] == 7 && sab[32] == product.size() && sab.size() >= 33 + product.size() &&
                      std::equal(product.begin(), product.end(), sab.begin() + 33,
                                 [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
    if (!ours) return sab;
    auto read = acis::SabReader::read_with_consumed(sab);
    if (!read) return sab;
    auto written = acis::SabWriter::write(read->document);
    if (!written) return sab;
    return std::move(*written);
}

std::optional<Vector3> AcisData::geometry_centre_of(const acis::SatDocument& doc) {
    const acis::SatPlacement place = doc.placement();
    bool any = false;
    Vector3 lo{}, hi{};
    for (const auto& r : doc.records) {
        if (r.name != "point") continue;
        std::optional<Vector3> p;
        for (auto it = r.tokens.rbegin(); it != r.tokens.rend(); ++it)
            if (auto c = it->coordinate_components(); c && c->count == 3) {
                p = Vector3{c->x, c->y, c->z};
                break;
            }
        if (!p) {
            // Without a three-component token, the last three floats count. They are collected
            // from the end, so tokens ending in 1 2 3 give last = {3, 2, 1} and are turned round
            // to (1, 2, 3).
            std::vector<double> last;
            for (auto it = r.tokens.rbegin(); it != r.tokens.rend() && last.size() < 3; ++it)
                if (auto v = it->as_float()) last.push_back(*v);
            if (last.size() == 3) p = Vector3{last[2], last[1], last[0]};
        }
        if (!p) continue;
        Vector3 w = place.place(*p);
        if (!any) {
            lo = hi = w;
            any = true;
        } else {
            // fmin and fmax pass over a NaN when the other operand is a number.
            lo = {std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z)};
            hi = {std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z)};
        }
    }
    if (!any) return std::nullopt;
    // The middle of the box, not the mean: x values 0, 1 and 10 give 5.
    return (lo + hi) * 0.5;
}

std::optional<Vector3> AcisData::placement_origin_of(const acis::SatDocument& doc) {
    for (const auto& r : doc.records)
        if (r.name == "transform") return doc.placement().origin;
    return std::nullopt;
}

std::optional<Vector3> AcisData::geometry_centre() const {
    auto doc = parse();
    return doc ? geometry_centre_of(*doc) : std::nullopt;
}

std::optional<Vector3> AcisData::placement_origin() const {
    auto doc = parse();
    return doc ? placement_origin_of(*doc) : std::nullopt;
}

std::string AcisData::strip_sat_terminator(std::string_view sat) {
    std::string out;
    out.reserve(sat.size());
    std::size_t pos = 0;
    while (pos < sat.size()) {
        std::size_t nl = sat.find('\n', pos);
        std::string_view line = sat.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // Only a line ended by a line feed loses its carriage return: "a\r\nb\r" becomes
        // "a\nb\r\n".
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with("End-of-ACIS-data") || line.starts_with("End-of-ASM-data")) break;
        out.append(line);
        out.push_back('\n');
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return out;
}

namespace {
std::string mirror_printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        // 33 + 126 = 159, so the range maps onto itself and a second pass restores the text: 'A'
        // (65) becomes '^' (94) and 94 becomes 65. Blanks and line ends stay, which keeps the line
        // structure.
        if (u >= 33 && u <= 126) c = static_cast<char>(159 - u);
    }
    return out;
}
}  // namespace

std::string AcisData::decode_sat_impl(std::string_view text) { return mirror_printable(text); }
std::string AcisData::encode_sat_impl(std::string_view text) { return mirror_printable(text); }

}  // namespace plotwerk
