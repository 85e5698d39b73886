#pragma once
// The pair reader of ASCII DXF: a code line and a value line per pair.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "plotwerk/io/dxf/reader/byte_source.hpp"
#include "plotwerk/io/dxf/reader/file_reader.hpp"
#include "plotwerk/io/dxf/reader/pair_view.hpp"

namespace plotwerk::io::dxf::reader {

// A value line as the text pair reader gives it: decoded through the
// encoding (else taken as UTF-8, or as windows-1252 when it is not), its
// \M+ and \U+ escapes resolved and its caret forms (^J, ^M, ^I and "^ ")
// turned back.
std::string decode_text_value(std::string_view value, const std::optional<LegacyEncoding>& encoding);

class DxfTextReader final : public DxfFileReader {
public:
    explicit DxfTextReader(std::unique_ptr<ByteSource> source,
                           std::size_t buffer_size = BufferedSource::kBufferSize);

    // As the shared ones, with the file's own read called directly.
    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    DxfResult<std::optional<DxfCodePair>> read_pair_internal() override;
    // The next pair as read_pair gives it (the slot first), with the value
    // as a view that lives until the next read, peek or push-back: into the
    // read buffer for a plain value, else into the reader's decoded text.
    // The counters and the context move as with read_pair.
    DxfResult<std::optional<DxfPairView>> read_view();
    // Back to the first line with the counters, slot and context cleared;
    // the encoding stays.
    DxfResult<void> reset() override;
    // The first line begins at this byte (after a byte-order mark).
    void start_at(std::uint64_t offset) noexcept {
        start_ = offset;
        source_.seek(offset);
    }
    void keep_bad_values(bool on) override { keep_bad_values_ = on; }
    std::string decode_raw_text(std::string_view bytes, std::span<const std::size_t> group_ends) override;
    BadValues take_bad_values() override { return std::exchange(bad_values_, {}); }

    std::uint64_t lines_read() const noexcept { return lines_read_; }
    // The bytes taken from the data so far: those of the lines read.
    std::uint64_t bytes_read() const noexcept { return source_.position(); }

protected:
    // Read without the recorder (which reads straight through
    // read_text_pair_into), one virtual call per pair.
    DxfResult<bool> read_other_pair_into(DxfCodePair& out) override;

private:
    friend DxfResult<bool> read_text_pair_into(DxfTextReader& reader, DxfCodePair& out);

    // read_pair_into: the value is copied once, into out's own text (a
    // decoded value is swapped in).
    [[gnu::always_inline]] DxfResult<bool> read_into(DxfCodePair& out);
    // The file's next pair past the slot; value_decoded_ tells whether its
    // value is in decoded_.
    [[gnu::always_inline]] DxfResult<std::optional<DxfPairView>> next_view();

    // A line read, without its line feed and carriage return.
    static std::string_view strip(std::string_view line) noexcept {
        std::size_t n = line.size();
        if (n > 0 && line[n - 1] == '\n') --n;
        if (n > 0 && line[n - 1] == '\r') --n;
        return {line.data(), n};
    }
    // The same for a line taken from the buffer, which ends in its line feed.
    static std::string_view strip_buffered(std::string_view line) noexcept {
        std::size_t n = line.size() - 1;
        if (n > 0 && line[n - 1] == '\r') --n;
        return {line.data(), n};
    }
    // A line without the carriage returns left before its line feed (a
    // writer that ended its lines twice).
    static std::string_view without_line_end(std::string_view line) noexcept {
        std::size_t n = line.size();
        while (n > 0 && line[n - 1] == '\r') --n;
        return {line.data(), n};
    }
    // A code line that holds no code as it stands: the code before its
    // first carriage return alone, where one stands there, the line then
    // ending at that carriage return and the rest of it read as lines that
    // end at each one; kNoCode otherwise.
    [[gnu::noinline]] std::int64_t code_before_cr(std::string_view line);
    // A value line that holds a carriage return: the value up to it where
    // the file's lines end there (see ends_value_at_cr; the rest of the
    // line is read as lines that end at each carriage return), else the
    // whole line without the carriage returns of its end.
    [[gnu::noinline]] std::string_view value_before_cr(std::string_view line);
    // Whether the carriage return at `cr` in a value line ends the line,
    // by the lines after it.
    bool ends_value_at_cr(std::string_view line, std::size_t cr);
    // The next line past the buffered ones, stripped; nothing at the end.
    [[gnu::noinline]] DxfResult<std::optional<std::string_view>> read_line_slow();
    // A record type written in another letter case than the read knows it
    // becomes the known one (in decoded_). The value goes in and comes back
    // by value: taking its address would keep it out of registers on every
    // pair.
    [[gnu::noinline]] std::string_view fold_record(std::string_view value);
    // The error of a code line that holds no code.
    [[gnu::noinline]] DxfError invalid_first_code(std::string_view code_text, std::uint64_t code_line);
    // A value that shows damage: the error, or noted.
    [[gnu::noinline]] DxfResult<void> bad_value(std::int32_t code, std::string_view value, std::uint64_t line,
                                                std::uint64_t offset);

    BufferedSource source_;
    std::string decoded_;              // the last value that needed decoding
    std::string ahead_;                // the bytes looked at past a line, where they are copied
    bool value_decoded_ = false;       // the last view is of decoded_
    std::optional<DxfCodePair> held_;  // the slot's pair while read_view shows it
    std::uint64_t lines_read_ = 0;
    std::uint64_t start_ = 0;  // the first line's first byte
    BadValues bad_values_;
    bool keep_bad_values_ = false;
};

}  // namespace plotwerk::io::dxf::reader
