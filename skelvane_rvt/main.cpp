// skelvane-rvt: converts a Revit project file into an IFC4 model.
//
//   skelvane-rvt to-ifc <in.rvt> <out.ifc>
//
// Exit status 0 on success, 1 on failure (one line on standard error), 2 on
// wrong arguments.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "skelvane_rvt/export.hpp"
#include "support/file.hpp"

namespace {

void print_line(std::FILE* to, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), to);
    std::fputc('\n', to);
}

}  // namespace

int main(int argc, char** argv) {
    support::file::remove_partials_on_signals();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    // Where an exception cannot be caught (a thread's, or one met where none
    // may pass) the run still ends with one line and status 1.
    if (args.size() == 4) support::file::end_cleanly_on_terminate(fmt::format("cannot convert {}: ", skelvane_rvt::name(args[2])));
    auto outcome = skelvane_rvt::run(args);
    if (outcome.status != 0) {
        print_line(stderr, outcome.error_line);
        return outcome.status;
    }
    for (const std::string* note : {&outcome.damage_line, &outcome.layout_line, &outcome.family_line})
        if (!note->empty()) print_line(stderr, *note);
    for (const auto& line : outcome.out_lines) print_line(stdout, line);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
