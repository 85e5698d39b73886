// The byte form of entity records, each after its length: integers as
// variable-length unsigned numbers, doubles bit for bit (0, 1, whole numbers and the values a float
// holds exactly in fewer bytes), texts and lists with their length first, a
// choice of kinds as its index. Every record type lists its fields once,
// for writing and reading alike.

#include "skelvane_dwg/exchange_store.hpp"

#include <sys/mman.h>

#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <new>
#include <cstring>
#include <type_traits>
#include <utility>

namespace skelvane_dwg::exchange {

namespace {

// Matches a record type with or without const, so one `fields` overload serves both ways: Out
// passes `const Line&`, In passes `Line&`.
template <typename T, typename U>
concept Of = std::same_as<std::remove_const_t<T>, U>;

// The order of the members in each of these calls is the byte order of the record, and nothing in
// the bytes names a member. One left out of its list is neither written nor read, and comes back
// as its default.
template <typename A, Of<Dashes> T> void fields(A& a, T& v) { a(v.kind, v.index); }
template <typename A, Of<Look> T> void fields(A& a, T& v) { a(v.style, v.width_factor, v.oblique); }
template <typename A, Of<TextPlane> T> void fields(A& a, T& v) { a(v.normal, v.direction); }
template <typename A, Of<Field> T> void fields(A& a, T& v) {
    a(v.tag, v.prompt, v.value, v.position, v.height, v.rotation, v.align, v.invisible, v.look);
}
template <typename A, Of<PatternLine> T> void fields(A& a, T& v) { a(v.angle, v.origin, v.offset, v.dashes); }
template <typename A, Of<Line> T> void fields(A& a, T& v) { a(v.start, v.end); }
template <typename A, Of<Polyline> T> void fields(A& a, T& v) { a(v.points, v.bulges, v.closed, v.width); }
template <typename A, Of<Circle> T> void fields(A& a, T& v) { a(v.center, v.radius, v.normal); }
template <typename A, Of<Arc> T> void fields(A& a, T& v) { a(v.center, v.radius, v.start_angle, v.end_angle, v.normal); }
template <typename A, Of<Ellipse> T> void fields(A& a, T& v) {
    a(v.center, v.major, v.ratio, v.start_param, v.end_param, v.normal);
}
template <typename A, Of<Text> T> void fields(A& a, T& v) {
    a(v.position, v.height, v.rotation, v.text, v.align, v.look, v.plane);
}
template <typename A, Of<MText> T> void fields(A& a, T& v) {
    a(v.position, v.height, v.rotation, v.text, v.align, v.attach, v.width, v.line_spacing, v.look, v.plane, v.codes,
      v.mask);
}
template <typename A, Of<Hatch> T> void fields(A& a, T& v) { a(v.loops, v.elevation, v.solid, v.pattern, v.lines); }
template <typename A, Of<Wipeout> T> void fields(A& a, T& v) { a(v.loop, v.elevation); }
template <typename A, Of<Insert> T> void fields(A& a, T& v) { a(v.block, v.position, v.scale, v.rotation, v.attributes); }
template <typename A, Of<Mesh> T> void fields(A& a, T& v) { a(v.positions, v.triangles); }
template <typename A, Of<Point> T> void fields(A& a, T& v) { a(v.position); }
template <typename A, Of<XLine> T> void fields(A& a, T& v) { a(v.point, v.direction, v.ray); }
template <typename A, Of<Dimension> T> void fields(A& a, T& v) {
    a(v.kind, v.rotation, v.measurement, v.text, v.style, v.start, v.end, v.line, v.vertex, v.text_at, v.parts, v.block);
}
template <typename A, Of<Image> T> void fields(A& a, T& v) {
    a(v.source, v.clip, v.origin, v.u, v.v, v.pixel_width, v.pixel_height, v.fade);
}
// The outermost record that `add` writes and `take` and `read` decode. `shape` is a variant, so
// its bytes start with the index that selects the field list that follows.
template <typename A, Of<Entity> T> void fields(A& a, T& v) {
    a(v.layer, v.color, v.linetype, v.lineweight, v.linetype_scale, v.shape);
}

// These traits pick the branch in `put` and `get`. A type that none of the branches recognises
// falls through to `fields` and fails to compile without an overload there.
template <typename T> struct is_vector : std::false_type {};
template <typename T> struct is_vector<std::vector<T>> : std::true_type {};
template <typename T> struct is_optional : std::false_type {};
template <typename T> struct is_optional<std::optional<T>> : std::true_type {};
template <typename T> struct is_array : std::false_type {};
template <typename T, std::size_t N> struct is_array<std::array<T, N>> : std::true_type {};
template <typename T> struct is_boxed : std::false_type {};
template <typename T> struct is_boxed<Boxed<T>> : std::true_type {};
template <typename T> struct is_variant : std::false_type {};
template <typename... T> struct is_variant<std::variant<T...>> : std::true_type {};

// The forms of a double, by its first byte.
enum DoubleForm : unsigned char { kZero, kOne, kWhole, kSingle, kRaw };
// Below this bound the conversion of a whole double to a 64-bit integer and back loses nothing.
constexpr double kMaxWhole = 9007199254740992.0;  // 2^53

class Out {
public:
    // Writes into `bytes` from its start; its size is only ever grown, so
    // that the room is made once for all records.
    explicit Out(std::string& bytes) : bytes_(bytes) {}

    // The comma fold runs left to right, which keeps the bytes in the order of the field list.
    template <typename... Ts>
    void operator()(const Ts&... values) {
        (put(values), ...);
    }
    // Only the bytes of this record: the buffer behind it may be longer, from an earlier and
    // larger one. The view ends with the next write to the buffer.
    std::string_view written() const noexcept { return {bytes_.data(), pos_}; }

private:
    // Gives the place to write `n` bytes but does not move `pos_`; the caller does that after
    // writing. The pointer is stale once a later call grows the buffer.
    char* room(std::size_t n) {
        if (bytes_.size() - pos_ < n) [[unlikely]]
            grow(n);
        return bytes_.data() + pos_;
    }
    // Out of line, so that the test above is made in place.
    [[gnu::noinline]] void grow(std::size_t n) { bytes_.resize(std::max(bytes_.size() * 2, pos_ + n)); }
    void byte(unsigned char b) {
        *room(1) = static_cast<char>(b);
        ++pos_;
    }
    void raw(const void* data, std::size_t n) {
        char* p = room(n);
        if (n != 0) std::memcpy(p, data, n);
        pos_ += n;
    }
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes AC 02,
    // since 300 & 0x7F is 0x2C and 300 >> 7 is 2.
    void number(std::uint64_t v) {
        if (v < 0x80) {  // most counts, indices, kinds and flags
            byte(static_cast<unsigned char>(v));
            return;
        }
        // 64 bits in groups of seven need at most ten bytes.
        char* p = room(10);
        std::size_t n = 0;
        while (v >= 0x80) {
            p[n++] = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        p[n++] = static_cast<char>(v);
        pos_ += n;
    }

    void put_double(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        // Compares the bits, because -0.0 == 0.0 would hold and lose the sign. Negative zero is
        // kept out of the whole numbers too and ends up as a float, which keeps it.
        if (bits == 0) {
            byte(kZero);
        } else if (v == 1.0) {
            byte(kOne);
        } else if (v == std::trunc(v) && std::fabs(v) < kMaxWhole && bits != std::bit_cast<std::uint64_t>(-0.0)) {
            byte(kWhole);
            const auto i = static_cast<std::int64_t>(v);
            // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1,
            // 1, -3 become 0, 1, 2, 5. Without it -1 would take ten bytes.
            number((static_cast<std::uint64_t>(i) << 1) ^ static_cast<std::uint64_t>(i >> 63));
        } else if (const auto f = static_cast<float>(v); std::isfinite(v) && static_cast<double>(f) == v) {
            // Five bytes in all, for values such as 0.5 that survive the trip through a float.
            byte(kSingle);
            raw(&f, sizeof f);
        } else {
            // Nine bytes, for the rest: fractions such as 0.1, and NaN and infinities, whose bits
            // are kept.
            byte(kRaw);
            raw(&v, sizeof v);
        }
    }

    // `get` must mirror this branch by branch, as the bytes carry no type. The test for bool comes
    // before the one for integers because bool is an integral type too, and `make_unsigned` does
    // not accept it.
    template <typename T>
    void put(const T& v) {
        if constexpr (std::is_same_v<T, double>) {
            put_double(v);
        } else if constexpr (std::is_same_v<T, bool>) {
            number(v ? 1 : 0);
        } else if constexpr (std::is_enum_v<T>) {
            number(static_cast<std::uint64_t>(v));
        } else if constexpr (std::is_integral_v<T>) {
            // Goes through the unsigned type of the same width, so an `int16_t` of -1 is written
            // as 65535 in three bytes instead of being sign-extended to 64 bits and ten bytes.
            number(static_cast<std::make_unsigned_t<T>>(v));
        } else if constexpr (std::is_same_v<T, std::string>) {
            number(v.size());
            raw(v.data(), v.size());
        } else if constexpr (is_vector<T>::value) {
            number(v.size());
            for (const auto& e : v) put(e);
        } else if constexpr (is_array<T>::value) {
            // No count is written, since the length is part of the type.
            for (const auto& e : v) put(e);
        } else if constexpr (is_optional<T>::value) {
            put(v.has_value());
            if (v) put(*v);
        } else if constexpr (is_boxed<T>::value) {
            put(*v);
        } else if constexpr (is_variant<T>::value) {
            // The index is the position in the variant's list of types, so writer and reader
            // depend on the same order of alternatives.
            number(v.index());
            std::visit([&](const auto& alternative) { put(alternative); }, v);
        } else {
            fields(*this, v);
        }
    }

    std::string& bytes_;
    std::size_t pos_ = 0;
};

class In {
public:
    // Reads one record's body, without its length. The bytes are viewed, not copied, and must
    // outlive the reader.
    explicit In(std::string_view bytes) : bytes_(bytes) {}

    template <typename... Ts>
    void operator()(Ts&... values) {
        (get(values), ...);
    }
    std::size_t used() const noexcept { return pos_; }

private:
    // Undoes `Out::number`: AC 02 gives 0x2C + (2 << 7) = 300. Stops after ten bytes or at the end
    // of the view, with the bits gathered so far.
    std::uint64_t number() {
        std::uint64_t v = 0;
        for (int shift = 0; pos_ < bytes_.size() && shift < 64; shift += 7) {
            const auto b = static_cast<unsigned char>(bytes_[pos_++]);
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (b < 0x80) break;
        }
        return v;
    }

    template <typename V, std::size_t... I>
    void alternative(V& v, std::size_t index, std::index_sequence<I...>) {
        ((index == I ? (void)get(v.template emplace<I>()) : void()), ...);
    }

    template <typename Raw>
    Raw raw() {
        Raw r{};
        // With too few bytes left the result is zero and the position stays.
        if (pos_ + sizeof(Raw) > bytes_.size()) return r;
        std::memcpy(&r, bytes_.data() + pos_, sizeof(Raw));
        pos_ += sizeof(Raw);
        return r;
    }

    double get_double() {
        switch (raw<unsigned char>()) {
            case kZero: return 0.0;
            case kOne: return 1.0;
            case kWhole: {
                const std::uint64_t z = number();
                // Undoes the sign folding: z = 5 gives 2 ^ -1 = -3, and z = 2 gives 1 ^ 0 = 1.
                return static_cast<double>(static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1));
            }
            case kSingle: return static_cast<double>(raw<float>());
            default: return raw<double>();
        }
    }

    template <typename T>
    void get(T& v) {
        if constexpr (std::is_same_v<T, double>) {
            v = get_double();
        } else if constexpr (std::is_same_v<T, bool>) {
            v = number() != 0;
        } else if constexpr (std::is_enum_v<T>) {
            v = static_cast<T>(number());
        } else if constexpr (std::is_integral_v<T>) {
            v = static_cast<T>(static_cast<std::make_unsigned_t<T>>(number()));
        } else if constexpr (std::is_same_v<T, std::string>) {
            const std::size_t n = std::min<std::uint64_t>(number(), bytes_.size() - pos_);
            v.assign(bytes_.substr(pos_, n));
            pos_ += n;
        } else if constexpr (is_vector<T>::value) {
            // Every element takes at least one byte, which bounds the count.
            const std::size_t n = std::min<std::uint64_t>(number(), bytes_.size() - pos_);
            v.resize(n);
            for (auto& e : v) get(e);
        } else if constexpr (is_array<T>::value) {
            for (auto& e : v) get(e);
        } else if constexpr (is_optional<T>::value) {
            bool present = false;
            get(present);
            // An absent value leaves `v` untouched rather than clearing it, so the target has to
            // be a fresh record, as in `take` and `read`.
            if (present) get(v.emplace());
        } else if constexpr (is_boxed<T>::value) {
            get(*v);
        } else if constexpr (is_variant<T>::value) {
            alternative(v, number(), std::make_index_sequence<std::variant_size_v<T>>());
        } else {
            fields(*this, v);
        }
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The usual size of a chunk, 1 MiB; a record that needs more gets a chunk of its own size.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace

namespace {

// A record's length as a variable-length number into `out`; its bytes.
std::size_t put_length(std::size_t n, char (&out)[10]) noexcept {
    // The same form as `Out::number`: a body of 200 bytes gets the length C8 01.
    std::size_t k = 0;
    while (n >= 0x80) {
        out[k++] = static_cast<char>(n | 0x80);
        n >>= 7;
    }
    out[k++] = static_cast<char>(n);
    return k;
}

// The record at `offset` of a chunk's bytes: where its body starts and how
// long it is, both within the bytes.
std::pair<std::size_t, std::size_t> record_at(std::string_view bytes, std::size_t offset) noexcept {
    std::size_t n = 0, at = offset;
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const auto b = static_cast<unsigned char>(bytes[at++]);
        n |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (b < 0x80) break;
    }
    // The body starts behind the length; for C8 01 at offset 0 that is {2, 200}. The cap keeps the
    // body inside the chunk.
    return {at, std::min(n, bytes.size() - at)};
}

}  // namespace

// Maps whole pages straight from the system. `capacity` must not be zero, which mmap refuses;
// `add` asks for at least `kChunkBytes`.
RecordStore::Chunk::Chunk(std::size_t capacity) : capacity_(capacity) {
    void* p = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
}

// Takes over the mapping, so the bytes stay at their address. `other` is left without data and its
// destructor unmaps nothing; it is fit only to be destroyed.
RecordStore::Chunk::Chunk(Chunk&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(other.size_), capacity_(std::exchange(other.capacity_, 0)) {}

RecordStore::Chunk::~Chunk() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

// Does not check for space: the caller compares `room()` with the full size first, as `add` does.
void RecordStore::Chunk::append(std::string_view bytes) noexcept {
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

// The body is encoded into `record_` first, because its length has to stand in front of it and is
// known only afterwards. The buffer is kept between calls, so it rarely grows.
void RecordStore::add(const Entity& entity) {
    Out out(record_);
    out(entity);
    const std::string_view bytes = out.written();
    char head[10];
    const std::size_t head_size = put_length(bytes.size(), head);
    const std::size_t size = head_size + bytes.size();
    // A record is not split: with 100 bytes left, one of 150 opens a new chunk and the rest stays
    // unused. If the mapping fails, the exception leaves count and chunks as they were.
    if (chunks_.empty() || chunks_.back().room() < size) chunks_.emplace_back(std::max(kChunkBytes, size));
    // Noted before the bytes go in, so that `drop_last` can cut the chunk back to here.
    last_ = chunks_.back().size();
    chunks_.back().append({head, head_size});
    chunks_.back().append(bytes);
    ++count_;
}

void RecordStore::append(RecordStore&& other) {
    // Without this return an empty `other` would overwrite `last_` with an offset that belongs to
    // none of these chunks.
    if (other.count_ == 0) return;
    // Records never span chunks, so the chunks go over as they are; the
    // last one added to is other's.
    for (Chunk& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
    last_ = other.last_;
    count_ += other.count_;
    other.chunks_.clear();
    other.count_ = 0;
    other.last_ = 0;
}

// Cuts the last chunk back to where the record began; the next `add` writes over it. `last_` does
// not move further back, so this works once for each record added.
void RecordStore::drop_last() {
    if (count_ == 0 || chunks_.empty()) return;
    chunks_.back().resize(last_);
    --count_;
}

std::optional<Entity> RecordStore::take() {
    while (!chunks_.empty() && read_ >= chunks_.front().size()) {
        if (chunks_.size() == 1) return std::nullopt;  // the chunk records are still added to
        // Destroying the chunk unmaps its pages. `dropped_chunks_` goes up with it, so that the
        // chunk numbers held by cursors keep their meaning.
        chunks_.pop_front();
        ++dropped_chunks_;
        read_ = 0;
    }
    if (count_ == 0 || chunks_.empty()) return std::nullopt;
    Entity entity;
    const std::string_view bytes = chunks_.front().bytes();
    const auto [body, size] = record_at(bytes, read_);
    In in(bytes.substr(body, size));
    in(entity);
    read_ = body + size;
    // With the last record gone the remaining chunks are released as well, and a later `add`
    // starts a new one. `last_` is then out of date, but `drop_last` does nothing while the count
    // is zero.
    if (--count_ == 0) {  // the last chunk goes too
        dropped_chunks_ += chunks_.size();
        chunks_.clear();
        read_ = 0;
    }
    return entity;
}

std::optional<std::string_view> RecordStore::next_at(Cursor& cursor) const {
    // A new cursor, or one whose chunk has been dropped, starts at the first record not yet taken:
    // with three chunks dropped, a cursor in chunk 1 moves to chunk 3 at `read_`.
    if (!cursor.started_ || cursor.chunk_ < dropped_chunks_) {
        cursor.chunk_ = dropped_chunks_;
        cursor.offset_ = read_;
        cursor.started_ = true;
    }
    // Cursors count chunks from the first ever added, so the index into the deque is the
    // difference: chunk 5 with three dropped is `chunks_[2]`. A cursor that reaches the end is
    // left past the last chunk.
    while (cursor.chunk_ - dropped_chunks_ < chunks_.size() &&
           cursor.offset_ >= chunks_[cursor.chunk_ - dropped_chunks_].size()) {
        ++cursor.chunk_;
        cursor.offset_ = 0;
    }
    if (cursor.chunk_ - dropped_chunks_ >= chunks_.size()) return std::nullopt;
    const std::string_view bytes = chunks_[cursor.chunk_ - dropped_chunks_].bytes();
    const auto [body, size] = record_at(bytes, cursor.offset_);
    cursor.offset_ = body + size;
    // The view points into the chunk and holds only until `take` releases that chunk.
    return bytes.substr(body, size);
}

// Decodes a separate copy and changes only the cursor, so several cursors can go through the store
// independently.
std::optional<Entity> RecordStore::read(Cursor& cursor) const {
    const auto bytes = next_at(cursor);
    if (!bytes) return std::nullopt;
    Entity entity;
    In in(*bytes);
    in(entity);
    return entity;
}

// Costs only the reading of the length, as the body is not decoded.
bool RecordStore::skip(Cursor& cursor) const { return next_at(cursor).has_value(); }

}  // namespace skelvane_dwg::exchange
