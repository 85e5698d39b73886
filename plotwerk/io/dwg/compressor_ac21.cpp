/*
 * Encodes a byte span as literal runs and back references in one greedy pass. run() moves a
 * position through the input, asks find_match for an earlier copy and appends codes and bytes to
 * out_; a search sees only positions already entered in the hash chains. One to seven literals
 * after a match are counted in the last byte of its code, which last_byte_ locates, while longer
 * runs get a length code of their own. run() moves out_ away, so an object serves for one call,
 * and the input must outlive it.
 */
#include "plotwerk/io/dwg/compressor_ac21.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/ac21_literal_order.hpp"

namespace plotwerk::io::dwg {
namespace {

constexpr std::size_t kMaxCandidates = 64;
// 65535 + 256, as the longest form in encode_match keeps length - 256 in sixteen bits.
constexpr std::size_t kMaxLength = 65791;
// The four-byte match form stores the distance itself in two bytes, where 65536 would wrap to 0.
constexpr std::size_t kMaxDistance = 65535;

}  // namespace

Ac21Compressor::Ac21Compressor(std::span<const std::byte> data)
    : data_(data), head_(32768, -1), chain_(65536, -1) {
    out_.reserve(data.size());
}

std::size_t Ac21Compressor::hash(std::size_t p) const noexcept {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(data_[i])); };
    return (b(p) * 961 + b(p + 1) * 31 + b(p + 2)) & 0x7FFF;
}

void Ac21Compressor::insert_hash(std::size_t p) {
    if (p < hashed_) return;
    // This advances even for the last two positions, which have no three-byte group to hash.
    hashed_ = p + 1;
    if (p + 2 >= data_.size()) return;
    const std::size_t h = hash(p);
    chain_[p & 0xFFFF] = head_[h];
    head_[h] = static_cast<std::int32_t>(p);
}

void Ac21Compressor::insert_upto(std::size_t end) {
    for (std::size_t p = hashed_; p < end; ++p) insert_hash(p);
}

std::pair<std::size_t, std::size_t> Ac21Compressor::find_match(std::size_t p) const {
    const std::size_t n = data_.size();
    if (p + 2 >= n) return {0, 0};
    std::int64_t cand = head_[hash(p)];
    const std::size_t limit = std::min(n - p, kMaxLength);
    std::size_t best = 0, best_distance = 0;
    for (std::size_t visited = 0; cand >= 0 && visited < kMaxCandidates; ++visited) {
        const std::int64_t d = static_cast<std::int64_t>(p) - cand;
        const std::size_t c = static_cast<std::size_t>(cand);
        cand = chain_[c & 0xFFFF];
        // The distance is 0 when p itself is already in the chain, as in the first loop of run().
        // Skipped candidates still count towards the 64.
        if (d <= 0 || d > static_cast<std::int64_t>(kMaxDistance)) continue;
        // A longer match must also agree at index best, so one comparison rejects most losers. The
        // index stays in range because the walk stops once best reaches limit.
        if (best >= 3 && data_[c + best] != data_[p + best]) continue;
        // The copy may overlap p: in a run of equal bytes, distance 1 matches up to the limit.
        std::size_t len = 0;
        while (len < limit && data_[c + len] == data_[p + len]) ++len;
        if (len > best) {
            best = len;
            best_distance = static_cast<std::size_t>(d);
            if (best >= limit) break;
        }
    }
    if (best < 3) return {0, 0};
    return {best, best_distance};
}

void Ac21Compressor::emit_literals(std::size_t start, std::size_t n) {
    std::size_t done = 0;
    while (n - done >= 32) {
        std::array<std::byte, 32> chunk{};
        for (std::size_t k = 0; k < 32; ++k) chunk[ac21_chunk_position(k)] = data_[start + done + k];
        out_.insert(out_.end(), chunk.begin(), chunk.end());
        done += 32;
    }
    emit_trailing_literals(start + done, n - done);
}

void Ac21Compressor::emit_trailing_literals(std::size_t start, std::size_t t) {
    // Zero has no row in the order table, and t - 1 would wrap.
    if (t == 0) return;
    std::array<std::byte, 32> stored{};
    const auto& order = kAc21LiteralOrder[t - 1];
    for (std::size_t k = 0; k < t; ++k) stored[order[k]] = data_[start + k];
    out_.insert(out_.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(t));
}

// Picks the first form that fits; L must be at least 3. Each form leaves the low three bits of its
// last byte zero for the count of trailing literals. L = 5, D = 100 gives d = 0x63 and the bytes
// 0x53 0x30.
std::vector<std::uint8_t> Ac21Compressor::encode_match(std::size_t L, std::size_t D) {
    const std::size_t d = D - 1;
    auto b = [](std::size_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    if (D <= 512 && L <= 14) return {b((L << 4) | (d & 0x0F)), b((d >> 1) & 0xF8)};
    if (D <= 4096 && L >= 19 && L <= 50)
        return {b((L + 13) & 0x0F), b(d), b((L > 34 ? 0x80 : 0) | ((d >> 5) & 0x78))};
    if (D <= 8192 && L <= 18) return {b(0x10 | (L - 3)), b(d), b((d >> 5) & 0xF8)};
    // Unlike the other forms, this one stores D, not D - 1.
    if (L <= 255) return {b(0x20 | (L & 7)), b(D), b(D >> 8), b(L & 0xF8)};
    return {b(0x28 | (L & 7)), b(d), b(d >> 8), b((L - 256) >> 3), b(((L - 256) >> 8) & 0xF8)};
}

// Needs n >= 8, or n - 8 would wrap. 22 gives 0x0E, 30 gives 0x0F 0x07, and 300 gives 0x0F 0xFF
// followed by 22 as a low and a high byte.
void Ac21Compressor::encode_literal_length(std::size_t n) {
    if (n <= 22) {
        put(n - 8);
    } else if (n <= 277) {
        put(0x0F);
        put(n - 23);
    } else {
        put(0x0F);
        put(0xFF);
        std::size_t r = n - 278;
        // A full 0xFFFF means that another pair follows, so a remainder of exactly 0xFFFF ends
        // with a pair of zeros.
        while (r >= 0xFFFF) {
            put(0xFF);
            put(0xFF);
            r -= 0xFFFF;
        }
        put(r);
        put(r >> 8);
    }
}

void Ac21Compressor::write_match(std::size_t length, std::size_t distance, bool after_match) {
    auto bytes = encode_match(length, distance);
    // Right after a match with no trailing literals a zero high nibble would
    // read as a literal run; the four-byte form says the same thing.
    if (after_match && (bytes[0] >> 4) == 0) {
        bytes = {static_cast<std::uint8_t>(0x20 | (length & 7)), static_cast<std::uint8_t>(distance & 0xFF),
                 static_cast<std::uint8_t>(distance >> 8), static_cast<std::uint8_t>(length & 0xF8)};
    }
    for (auto v : bytes) put(v);
    last_byte_ = out_.size() - 1;
    have_match_ = true;
}

std::vector<std::byte> Ac21Compressor::run() {
    const std::size_t n = data_.size();
    if (n == 0) return {std::byte{0}};
    // The zero byte is the code for eight literals, so shorter input is padded to eight.
    if (n < 8) {
        out_.push_back(std::byte{0});
        out_.insert(out_.end(), data_.begin(), data_.end());
        out_.resize(9, std::byte{0});
        return std::move(out_);
    }
    // The first run takes at least eight bytes, the least a length code can express.
    insert_upto(8);
    std::size_t p = 8;
    while (p < n) {
        insert_hash(p);
        if (find_match(p).first != 0) break;
        ++p;
    }
    encode_literal_length(p);
    emit_literals(0, p);

    auto trail = [&](std::size_t at, std::size_t t) {
        // t must be 1 to 7 to fit the three free bits.
        out_[last_byte_] |= static_cast<std::byte>(t);
        emit_trailing_literals(at, t);
        insert_upto(at + t);
    };

    // The match found at `at`: its code, its bytes hashed, and the input
    // taken up to its end.
    auto take_match = [&](std::size_t at, std::pair<std::size_t, std::size_t> match, bool after_match) {
        write_match(match.first, match.second, after_match);
        insert_upto(at + match.first);
        p = at + match.first;
    };

    while (p < n) {
        const auto match = find_match(p);
        if (match.first != 0) {
            take_match(p, match, false);
            bool finished = false;
            while (p < n) {
                const auto next = find_match(p);
                if (next.first != 0) {
                    take_match(p, next, true);
                    continue;
                }
                std::size_t u = 1;
                std::pair<std::size_t, std::size_t> ahead{0, 0};
                // Looks ahead only as far as the trailing count reaches. These positions are not
                // hashed yet, so the matches found start before p.
                for (; u <= 7 && p + u < n; ++u) {
                    ahead = find_match(p + u);
                    if (ahead.first != 0) break;
                }
                if (ahead.first != 0) {
                    trail(p, u);
                    take_match(p + u, ahead, false);
                    continue;
                }
                if (n - p <= 7) {
                    trail(p, n - p);
                    p = n;
                    finished = true;
                }
                // At least eight bytes remain here, enough for the outer loop to code a separate
                // run.
                break;
            }
            if (finished) break;
            continue;
        }
        // A literal run up to the next match.
        std::size_t q = p;
        while (q < n) {
            insert_hash(q);
            ++q;
            // A match is not looked for until the run has eight bytes, since a shorter one has no
            // length code.
            if (q - p >= 8 && (q >= n || find_match(q).first != 0)) break;
        }
        const std::size_t run = q - p;
        if (run >= 8 || !have_match_) {
            encode_literal_length(run);
            emit_literals(p, run);
        } else {
            trail(p, run);
        }
        p = q;
    }
    return std::move(out_);
}

std::vector<std::byte> compress_ac21(std::span<const std::byte> data) { return Ac21Compressor(data).run(); }

}  // namespace plotwerk::io::dwg
