#include "rvt/ifc/step_writer.hpp"

#include <cstring>

#include <fmt/format.h>

#include "support/civil_date.hpp"
#include "support/file.hpp"
#include "support/text.hpp"

namespace rvt::ifc::step_writer {

std::expected<void, WriteError> BufferedWriterSink::write_all(std::span<const std::byte> bytes) {
    auto r = writer_.write(bytes);
    if (!r) return std::unexpected(WriteError{WriteError::Kind::Io, r.error().os_error, r.error().message});
    return {};
}

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto hex = [&](std::uint32_t v, int digits) {
        for (int i = digits - 1; i >= 0; --i) out.push_back(kHex[(v >> (4 * i)) & 0xF]);
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            ++pos;
            if (c == '\'') {
                out += "''";
            } else if (c == '\\') {
                out += "\\\\";
            } else if (c >= 0x20 && c <= 0x7E) {
                out.push_back(static_cast<char>(c));
            } else {
                out += "\\X\\";
                hex(c, 2);
            }
            continue;
        }
        // Ill-formed bytes decode to U+FFFD and are written as that.
        const support::text::CodePoint cp = support::text::decode_at(text, pos);
        pos += cp.length == 0 ? 1 : cp.length;
        const auto v = static_cast<std::uint32_t>(cp.value);
        if (v <= 0xFFFF) {
            out += "\\X2\\";
            hex(v, 4);
        } else {
            out += "\\X4\\";
            hex(v, 8);
        }
        out += "\\X0\\";
    }
}

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

bool holds_non_finite(std::string_view text) {
    // Every token to find holds "NaN" or "inf"; most lines hold neither, even
    // in their quoted texts, and need no token scan. (A library substring
    // search costs more in setting up than these short lines take to walk.)
    {
        // Without an early exit the loop vectorises.
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        unsigned candidate = 0;
        for (std::size_t k = 1; k + 1 < text.size(); ++k) {
            candidate |= (static_cast<unsigned>(p[k] == 'a') & static_cast<unsigned>(p[k - 1] == 'N') &
                          static_cast<unsigned>(p[k + 1] == 'N')) |
                         (static_cast<unsigned>(p[k] == 'n') & static_cast<unsigned>(p[k - 1] == 'i') &
                          static_cast<unsigned>(p[k + 1] == 'f'));
        }
        if (candidate == 0) return false;
    }
    auto non_finite = [](std::string_view t) { return t == "NaN" || t == "inf" || t == "+inf" || t == "-inf"; };
    std::size_t i = 0;
    std::size_t token_start = std::string_view::npos;
    const std::size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '\'') {
            if (token_start != std::string_view::npos && non_finite(text.substr(token_start, i - token_start))) {
                return true;
            }
            token_start = std::string_view::npos;
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return false;
            i = close + 1;
            continue;
        }
        if (c == ' ' || c == '(' || c == ')' || c == ',') {
            if (token_start != std::string_view::npos && non_finite(text.substr(token_start, i - token_start))) {
                return true;
            }
            token_start = std::string_view::npos;
        } else if (token_start == std::string_view::npos) {
            token_start = i;
        }
        ++i;
    }
    return token_start != std::string_view::npos && non_finite(text.substr(token_start));
}

std::string refs(std::span<const std::uint64_t> numbers) {
    std::string out;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k) out.push_back(',');
        fmt::format_to(std::back_inserter(out), "#{}", numbers[k]);
    }
    return out;
}

std::string format_time_stamp(std::int64_t time_seconds) {
    constexpr std::int64_t kDay = 86400;
    std::int64_t d = time_seconds / kDay;
    std::int64_t s = time_seconds % kDay;
    if (s < 0) {
        s += kDay;
        d -= 1;
    }
    const support::CivilDate date = support::civil_date(d);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day, s / 3600, (s % 3600) / 60,
                       s % 60);
}

void StepWriter::begin_entity(std::uint64_t number) {
    buffer_.push_back('#');
    const fmt::format_int digits(number);
    buffer_.append(digits.data(), digits.data() + digits.size());
    buffer_.push_back('=');
}

void StepWriter::end_entity(std::uint64_t number, std::size_t text_start) {
    if (!first_non_finite_id_ &&
        holds_non_finite(std::string_view(buffer_.data() + text_start, buffer_.size() - text_start))) {
        first_non_finite_id_ = number;
    }
    append(";\n");
    after_append();
}

void StepWriter::emit_entity(std::uint64_t number, std::string_view text) {
    begin_entity(number);
    const std::size_t start = buffer_.size();
    append(text);
    end_entity(number, start);
}

void StepWriter::emit_line(std::string_view text) {
    append(text);
    buffer_.push_back('\n');
    after_append();
}

void StepWriter::after_append() {
    if (buffer_.size() < kFlushBytes || sink_ == nullptr) return;
    if (!first_error_) {
        auto r = sink_->write_all(std::as_bytes(std::span(buffer_.data(), buffer_.size())));
        if (r) {
            bytes_written_ += buffer_.size();
        } else {
            first_error_ = std::move(r.error());
        }
    }
    buffer_.clear();
}

void StepWriter::emit_header(const IfcModel& model) {
    const std::string name = escape(model.name ? *model.name : std::string_view("Untitled"));
    std::string comment = escape(model.description ? *model.description : kDefaultDescription);
    for (std::size_t at = comment.find("*/"); at != std::string::npos; at = comment.find("*/", at + 3)) {
        comment.replace(at, 2, "* /");
    }
    emit_line("ISO-10303-21;");
    emit_line("HEADER;");
    emit_line("FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');");
    emit_line(fmt::format("FILE_NAME('{}.ifc','{}',('vossrel'),('{}'),'vossrel 0.25.0','vossrel STEP writer','');",
                          name, format_time_stamp(time_seconds_), kOrganisationPath));
    emit_line("FILE_SCHEMA(('IFC4'));");
    emit_line("ENDSEC;");
    emit_line(fmt::format("/* {} */", comment));
}

std::expected<std::uint64_t, WriteError> StepWriter::finish_to_sink() && {
    append("END-ISO-10303-21;\n");
    if (sink_ != nullptr) {
        if (first_error_) return std::unexpected(std::move(*first_error_));
        auto r = sink_->write_all(std::as_bytes(std::span(buffer_.data(), buffer_.size())));
        if (!r) return std::unexpected(std::move(r.error()));
        bytes_written_ += buffer_.size();
        buffer_.clear();
    }
    if (first_non_finite_id_) {
        return std::unexpected(WriteError{
            WriteError::Kind::InvalidData, 0,
            fmt::format("entity #{} holds a number that is not finite (NaN or infinity), which an IFC file cannot hold",
                        *first_non_finite_id_)});
    }
    return bytes_written_;
}

}  // namespace rvt::ifc::step_writer
