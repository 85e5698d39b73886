#pragma once
// The pair stream that every DXF section and entity reader reads from, and
// the extended-data recorder that the DXF reader wraps around the file's
// own pair reader.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/dxf_code.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dxf::reader {

class DxfTextReader;
class LentPair;

// A structural word without the blanks that some writers put around it:
// the text of a code-0 pair (a record type, the begin or end of a section,
// the end of the file), and the name of a section or table. No such word
// holds one, and the readers compare them exactly.
inline void trim_structural_word(std::string& text) {
    const std::string_view word = trim_white_space(text);
    if (word.size() == text.size()) return;
    const auto lead = static_cast<std::size_t>(word.data() - text.data());
    text.resize(lead + word.size());
    text.erase(0, lead);
}

// Where the stream is, for diagnostics.
struct DiagnosticContext {
    std::optional<std::uint64_t> byte_offset;  // first byte of the last pair read
    std::optional<std::uint64_t> line;         // its code line (text files only)
    std::optional<Handle> handle;              // the handle of the record being read
    std::optional<std::string> record_type;    // the text of the last code-0 pair

    // Follows one pair read from the file: a code-0 pair names a new record,
    // a code-105 pair (or code 5 outside DIMSTYLE records) gives its handle.
    void note(const DxfCodePair& pair);

    friend bool operator==(const DiagnosticContext&, const DiagnosticContext&) = default;
};

// The extended data recorded for one record.
struct RecordedXData {
    std::optional<std::string> handle_text;  // the first handle pair's text, trimmed
    std::vector<DxfCodePair> pairs;          // the extended-data groups in file order
};

// A value line that shows damage (see value_shows_damage): damage that no
// other check of a text file would show; or a value that does not read
// whole as its group's type (see value_reads_whole).
struct BadValue {
    std::int32_t code = 0;
    std::optional<std::uint64_t> line;  // the pair's code line (text files only)
    std::uint64_t byte_offset = 0;      // of the pair's first byte
    std::string text;                   // the value, at most its first 40 bytes
    bool cut = false;                   // the value was longer

    // The value as shown: its first 40 bytes, as UTF-8.
    static BadValue of(std::int32_t code, std::string_view value, std::optional<std::uint64_t> line,
                       std::uint64_t byte_offset);
};
struct BadValues {
    std::vector<BadValue> first;  // the first 999
    std::uint64_t count = 0;      // all of them
};

// The text reader's read_pair_into, called without a virtual call.
DxfResult<bool> read_text_pair_into(DxfTextReader& reader, DxfCodePair& out);

class DxfStreamReader {
public:
    virtual ~DxfStreamReader() = default;

    // The next pair, or nothing at the end of the data.
    virtual DxfResult<std::optional<DxfCodePair>> read_pair() = 0;
    // The next pair as read_pair gives it, put into out; false at the end of
    // the data (out then keeps what it held). The loops that look at every
    // pair read this way: out's text keeps its capacity from pair to pair,
    // so a pair costs no allocation and no text of its own, and a stream
    // that stands straight over a text file reads without a virtual call.
    DxfResult<bool> read_pair_into(DxfCodePair& out) {
        if (direct_) return read_text_pair_into(*direct_, out);
        return read_other_pair_into(out);
    }
    // The code of the next pair without consuming it, or nothing at the end.
    virtual DxfResult<std::optional<std::int32_t>> peek_code() = 0;
    // The next read (or peek) gives this pair back.
    virtual void push_back(DxfCodePair pair) = 0;
    // Back to the start of the data.
    virtual DxfResult<void> reset() = 0;
    // The encoding of the texts of later pairs; none means UTF-8.
    virtual void set_encoding(std::optional<LegacyEncoding> encoding) = 0;
    // While the encoding is UTF-8, the one that decodes a text that is not
    // UTF-8 (the drawing's code page); none: windows-1252.
    virtual void set_fallback_encoding(std::optional<LegacyEncoding> /*encoding*/) {}
    // Whether a code page decodes texts now (the encoding, or the fallback
    // for texts that are not UTF-8).
    virtual bool decodes_by_code_page() const { return true; }
    // Whether a text read so far held a byte outside ASCII, where the code
    // page decides what it says; a reader that cannot tell says yes.
    virtual bool read_text_outside_ascii() const { return true; }
    // How many texts read while the encoding is UTF-8 were not all UTF-8,
    // so that the fallback (or windows-1252) decoded the bytes that are not;
    // a text joined from several groups counts once.
    virtual std::uint64_t texts_fell_back() const { return 0; }
    virtual DiagnosticContext diagnostic_context() const = 0;
    // A value that shows damage ends the read
    // with an error, unless kept: then it is noted and the pair handed on as
    // read (only a text file's reader has such values).
    virtual void keep_bad_values(bool /*on*/) {}
    virtual BadValues take_bad_values() { return {}; }
    // The values read so far that do not read whole as their group's type,
    // whatever the readers make of them; moved out.
    virtual BadValues take_mistyped_values() { return {}; }
    // While on (a count: the calls nest), the file reader keeps the bytes of
    // each text it reads as the file holds them, before any decoding, for
    // take_raw_text (see JoinedText).
    virtual void keep_raw_texts(bool /*on*/) {}
    // The bytes in the file of the pair just read (given as read), while
    // raw texts are kept: nothing when they are not known (the pair came
    // back from a push-back), else a view that lives until the next read.
    // Taken, the pair's text is part of a joined one, which decode_raw_text
    // counts in texts_fell_back in its place.
    virtual std::optional<std::string_view> take_raw_text(const DxfCodePair& /*just_read*/) {
        return std::nullopt;
    }
    // Bytes of the file decoded as the reader decodes a text: the groups of
    // one text (group_ends: where each but the last ends), taken by
    // take_raw_text.
    virtual std::string decode_raw_text(std::string_view bytes, std::span<const std::size_t> /*group_ends*/) {
        return std::string(bytes);
    }
    // Switches recording of extended data on or off (only the recorder records).
    virtual void record_xdata(bool /*on*/) {}
    // How many pairs the file reader has read from the file so far.
    virtual std::uint64_t file_pairs_read() const noexcept { return 0; }
    // Moves the recorded extended data out.
    virtual RecordedXData take_recorded_xdata() { return {}; }

protected:
    // read_pair_into for a stream with more to do than a text file's read;
    // by default read_pair's pair moved into out.
    virtual DxfResult<bool> read_other_pair_into(DxfCodePair& out);

    // The text reader that read_pair_into reads from while nothing stands
    // between it and the caller: set by the recorder, whose inner reader
    // stays where it is when the recorder moves; null for any other stream.
    DxfTextReader* direct_ = nullptr;

private:
    friend class LentPair;
    DxfCodePair spare_{0, {}};  // the pair LentPair lends
};

// A pair for a loop to read into with read_pair_into, lent by the stream and
// given back when the loop ends: its text keeps its capacity from one record
// to the next, so that reading records costs no allocation per record
// either. A loop inside the loop (a nested record) finds the spare already
// lent and reads into a pair of its own.
class LentPair {
public:
    explicit LentPair(DxfStreamReader& stream) noexcept : stream_(stream), pair_(std::move(stream.spare_)) {}
    ~LentPair() { stream_.spare_ = std::move(pair_); }
    LentPair(const LentPair&) = delete;
    LentPair& operator=(const LentPair&) = delete;

    DxfCodePair& get() noexcept { return pair_; }

private:
    DxfStreamReader& stream_;
    DxfCodePair pair_;
};

// Wraps a file reader: takes back any number of pairs (the last pushed is
// read first) and, while recording, keeps a copy of the extended-data groups
// and the first handle of the record being read.
class XDataRecorder final : public DxfStreamReader {
public:
    explicit XDataRecorder(std::unique_ptr<DxfStreamReader> inner);

    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    void push_back(DxfCodePair pair) override {
        pushed_.push_back(std::move(pair));
        direct_ = nullptr;
    }
    DxfResult<void> reset() override;
    void set_encoding(std::optional<LegacyEncoding> encoding) override { inner_->set_encoding(encoding); }
    void set_fallback_encoding(std::optional<LegacyEncoding> encoding) override {
        inner_->set_fallback_encoding(encoding);
    }
    bool decodes_by_code_page() const override { return inner_->decodes_by_code_page(); }
    bool read_text_outside_ascii() const override { return inner_->read_text_outside_ascii(); }
    std::uint64_t texts_fell_back() const override { return inner_->texts_fell_back(); }
    DiagnosticContext diagnostic_context() const override { return inner_->diagnostic_context(); }
    void keep_bad_values(bool on) override { inner_->keep_bad_values(on); }
    BadValues take_bad_values() override { return inner_->take_bad_values(); }
    BadValues take_mistyped_values() override { return inner_->take_mistyped_values(); }
    void record_xdata(bool on) override;
    RecordedXData take_recorded_xdata() override;
    void keep_raw_texts(bool on) override { inner_->keep_raw_texts(on); }
    std::optional<std::string_view> take_raw_text(const DxfCodePair& just_read) override {
        if (last_from_pushed_ && popped_at_ == inner_->file_pairs_read()) return std::nullopt;
        return inner_->take_raw_text(just_read);
    }
    std::string decode_raw_text(std::string_view bytes, std::span<const std::size_t> group_ends) override {
        return inner_->decode_raw_text(bytes, group_ends);
    }
    std::uint64_t file_pairs_read() const noexcept override { return inner_->file_pairs_read(); }

    DxfStreamReader& inner() noexcept { return *inner_; }

protected:
    DxfResult<bool> read_other_pair_into(DxfCodePair& out) override;

private:
    // Keeps what recording asks for of a pair read from the inner reader.
    void record(const DxfCodePair& pair);
    // Reads go straight to a text file's reader while nothing is pushed back
    // and nothing is recorded.
    void update_direct() noexcept { direct_ = pushed_.empty() && !recording_ ? text_ : nullptr; }

    std::vector<DxfCodePair> pushed_;
    std::vector<DxfCodePair> recorded_;
    std::optional<std::string> handle_text_;
    std::unique_ptr<DxfStreamReader> inner_;
    DxfTextReader* text_ = nullptr;  // the inner reader when it reads a text file
    bool recording_ = false;
    bool in_xdata_ = false;
    // The pair read last came from pushed_, when the inner reader had read
    // popped_at_ pairs from the file.
    bool last_from_pushed_ = false;
    std::uint64_t popped_at_ = 0;
};

// A value continued over several groups (an MTEXT's 3 groups and its 1),
// joined as the file holds it and decoded once: a character, an escape or
// a caret form split between two groups comes back whole, and where the
// texts are UTF-8 a group that is not reads as it would alone (see
// decode_utf8_or). While it lives, the stream keeps the bytes of the texts
// it reads. A group whose bytes are not known (one pushed back) joins as
// decoded.
class JoinedText {
public:
    explicit JoinedText(DxfStreamReader& stream) : stream_(stream) { stream_.keep_raw_texts(true); }
    ~JoinedText() { stream_.keep_raw_texts(false); }
    JoinedText(const JoinedText&) = delete;
    JoinedText& operator=(const JoinedText&) = delete;

    // Adds the text of the pair just read.
    void add(const DxfCodePair& pair);
    // Whether any group was added.
    bool any() const noexcept { return any_; }
    // The text of the groups added, decoded; the join starts anew.
    std::string take();

private:
    // The bytes gathered so far, decoded after the text.
    void decode_bytes();

    DxfStreamReader& stream_;
    std::string text_;   // the groups joined and decoded so far
    std::string bytes_;  // the groups' bytes not yet decoded
    // Where each group of bytes_ but the last ends, from the first group
    // that holds a byte outside ASCII (the ends before it, between ASCII
    // groups, change no decoding).
    std::vector<std::size_t> ends_;
    bool outside_ascii_ = false;  // bytes_ holds a byte outside ASCII
    bool any_ = false;
};

// The kept texts kept[at[0]], kept[at[1]], ... of the groups of one value,
// each decoded alone, set so that joined they give whole, the value decoded
// at once (a JoinedText's): where a character was split between groups, the
// first group the split touches takes the text up to where the groups agree
// again, the others it covered are left empty; every other group keeps its
// text, so nothing changes where no character was split.
void share_whole_text(std::vector<std::pair<std::int32_t, std::string>>& kept, std::span<const std::size_t> at,
                      std::string_view whole);

}  // namespace plotwerk::io::dxf::reader
