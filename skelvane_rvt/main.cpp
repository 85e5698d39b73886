// skelvane-rvt: converts a Revit project file into an IFC4 model.
//
//   skelvane-rvt to-ifc <in.rvt> <out.ifc>
//
// Exit status 0 on success, 1 on failure (one line on standard error), 2 on
// wrong arguments.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kUsage = "usage: skelvane-rvt to-ifc <in.rvt> <out.ifc>";

// The input's name as shown in messages: its last path component, or the
// whole path when it has no ordinary last component.
std::string display_name(const std::filesystem::path& p) {
    auto trimmed = p;
    while (trimmed.has_relative_path() && trimmed.filename().empty()) trimmed = trimmed.parent_path();
    auto last = trimmed.filename();
    if (last.empty() || last == "." || last == "..") return p.string();
    return last.string();
}

void print_error(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string_view(argv[1]) != "to-ifc") {
        print_error(kUsage);
        return 2;
    }
    const std::filesystem::path input = argv[2];
    const std::filesystem::path output = argv[3];

    std::error_code ec_in, ec_out;
    auto canon_in = std::filesystem::canonical(input, ec_in);
    auto canon_out = std::filesystem::canonical(output, ec_out);
    if (!ec_in && !ec_out && canon_in == canon_out) {
        print_error("refusing to write over " + display_name(input));
        return 1;
    }

    print_error("cannot convert " + display_name(input) + ": the IFC export is not built yet");
    return 1;
}
