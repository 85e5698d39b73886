#include "skelvane_dwg/entry.hpp"

#include <cstdio>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "skelvane_dwg/exchange.hpp"
#include "skelvane_dwg/export.hpp"
#include "skelvane_dwg/to_dxf.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"

namespace skelvane_dwg {

namespace {

constexpr std::uint64_t kDrawingLimit = 536870912;  // 512 MiB
constexpr std::uint64_t kJsonLimit = 1073741824;    // 1 GiB

// Length of the UTF-8 sequence starting with lead byte b (1 for a stray byte).
std::size_t utf8_length(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = utf8_length(b);
        if (n == 1 && b >= 0x80) return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The exchange JSON through the drawing builder into DXF (DWG is refused
// until the DWG writer exists). The JSON value and the exchange document
// are gone before the output bytes are made.
std::expected<void, std::string> from_json(const std::filesystem::path& input, const std::filesystem::path& output,
                                           OutputFormat format) {
    std::optional<export_::Built> built;
    {
        auto bytes = support::file::read_file(input, kJsonLimit);
        if (!bytes) return std::unexpected(fmt::format("cannot read {}: {}", input.string(), bytes.error().message));
        auto root = exchange::parse(support::as_chars(*bytes));
        if (!root) return std::unexpected(root.error());
        bytes->clear();
        bytes->shrink_to_fit();
        auto document = exchange::from_value(std::move(*root));
        if (!document) return std::unexpected(document.error());
        auto made = export_::build(std::move(*document));
        if (!made) return std::unexpected(made.error());
        built.emplace(std::move(*made));
    }
    std::vector<std::byte> data;
    if (format == OutputFormat::Dwg) {
        auto dwg = plotwerk::io::dwg::dwg_writer::write_to_vec(built->document);
        if (!dwg) return std::unexpected(fmt::format("cannot write the DWG: {}", dwg.error().to_string()));
        data = std::move(*dwg);
    } else {
        plotwerk::io::dxf::writer::DxfWriter writer{built->document};
        auto dxf = writer.write_to_vec();
        if (!dxf) return std::unexpected(fmt::format("cannot write the DXF: {}", dxf.error().to_string()));
        const auto bytes = std::as_bytes(std::span(*dxf));
        data.assign(bytes.begin(), bytes.end());
    }
    if (auto r = support::file::write_file_safely(output, data, &input); !r)
        return std::unexpected(fmt::format("cannot write {}: {}", output.string(), r.error().message));
    const std::string line = built->summary.text() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return {};
}

// A text or binary DXF file as an AC1032 DWG file, written through a
// partial file beside the output.
std::expected<void, std::string> to_dwg(const std::filesystem::path& input, const std::filesystem::path& output) {
    std::optional<plotwerk::CadDocument> document;
    {
        auto bytes = support::file::read_file(input, kDrawingLimit);
        if (!bytes) return std::unexpected(fmt::format("cannot read the DXF: {}", bytes.error().message));
        auto reader = plotwerk::io::dxf::reader::DxfReader::from_bytes(*bytes);
        if (!reader) return std::unexpected(fmt::format("cannot read the DXF: {}", reader.error().to_string()));
        auto read = std::move(*reader).read();
        if (!read) return std::unexpected(fmt::format("cannot read the DXF: {}", read.error().to_string()));
        document.emplace(std::move(*read));
    }
    document->version = plotwerk::DxfVersion::AC1032;
    if (auto r = plotwerk::io::dwg::dwg_writer::write_to_file(*document, output, &input); !r)
        return std::unexpected(fmt::format("cannot write DWG: {}", r.error().to_string()));
    return {};
}

}  // namespace

std::string shape_error_line(std::string_view message) {
    std::string out;
    out.reserve(std::min<std::size_t>(message.size(), 2048));
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < message.size()) {
        if (chars == 500) {
            out += "\u2026";
            return out;
        }
        auto b = static_cast<unsigned char>(message[i]);
        std::size_t n = std::min(utf8_length(b), message.size() - i);
        bool control = b < 0x20 || b == 0x7F ||
                       (n == 2 && b == 0xC2 && static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(message[i + 1]) <= 0x9F);
        if (control) {
            out.push_back(' ');
        } else {
            out.append(message.substr(i, n));
        }
        i += n;
        ++chars;
    }
    return out;
}

std::expected<void, std::string> check_size_at_most(const std::filesystem::path& path, std::uint64_t limit) {
    auto info = support::file::stat_file(path);
    if (!info) return std::unexpected(fmt::format("cannot read {}: {}", path.string(), info.error().message));
    if (info->size > limit) return std::unexpected(fmt::format("{} is larger than {} MB", path.string(), limit / 1048576));
    return {};
}

std::expected<OutputFormat, std::string> output_format(const std::filesystem::path& output) {
    auto fail = [&] {
        return std::unexpected(fmt::format("{}: the output must end in .dwg or .dxf", output.string()));
    };
    auto name = output.filename().string();
    if (name.empty() || name == "." || name == "..") return fail();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return fail();
    std::string ext = name.substr(dot + 1);
    if (!is_valid_utf8(ext)) return fail();
    for (auto& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "dwg") return OutputFormat::Dwg;
    if (ext == "dxf") return OutputFormat::Dxf;
    return fail();
}

std::string_view release(std::string_view v) {
    if (v.size() != 6) return "unknown";
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"AC1009", "R12"},  {"AC1012", "R13"},  {"AC1014", "R14"},  {"AC1015", "2000"}, {"AC1018", "2004"},
        {"AC1021", "2007"}, {"AC1024", "2010"}, {"AC1027", "2013"}, {"AC1032", "2018"},
    };
    for (auto& [k, label] : table)
        if (k == v) return label;
    return "unknown";
}

std::expected<void, std::string> run(std::span<const std::string> args) {
    if (args.size() != 3) return std::unexpected(std::string(kUsage));
    for (const auto& a : args)
        if (!is_valid_utf8(a)) return std::unexpected(std::string(kUsage));
    const std::string& mode = args[0];
    const std::filesystem::path input = args[1];
    const std::filesystem::path output = args[2];
    if (mode == "to-dxf") return to_dxf(input, output);
    if (mode == "to-dwg") {
        if (auto r = check_size_at_most(input, kDrawingLimit); !r) return r;
        return to_dwg(input, output);
    }
    if (mode == "from-json") {
        auto format = output_format(output);
        if (!format) return std::unexpected(format.error());
        if (auto r = check_size_at_most(input, kJsonLimit); !r) return r;
        return from_json(input, output, *format);
    }
    return std::unexpected(std::string(kUsage));
}

}  // namespace skelvane_dwg
