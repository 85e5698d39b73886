#pragma once
// The error of a file operation: its kind, the errno the system reported and
// a lower-case message. Kept apart from the file functions so that error
// types can hold one without pulling in <filesystem>.

#include <string>

namespace support::file {

struct IoError {
    enum class Kind {
        NotFound,     // no such file
        IsDirectory,  // a directory where a file was expected
        TooLarge,     // over the caller's byte limit
        SameAsInput,  // an output that names an input
        NotRegular,   // an existing output that is a device, FIFO, socket, link or directory
        Io,           // any other operating-system failure
    };
    Kind kind = Kind::Io;
    int os_error = 0;     // errno when the system reported one, else 0
    std::string message;  // lower-case text, e.g. "no such file or directory"
};

// The operating system's text for an errno value, lower-cased at the start
// ("No such file" becomes "no such file").
std::string os_message(int err);
IoError from_errno(int err);

}  // namespace support::file
