#pragma once
// A scratch file for the writing benchmarks: removed from the directory at
// once so that it goes away with its descriptor, and emptied before each run.

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace bench {

inline int open_scratch(const char* stem) {
    std::string name = std::string("/tmp/") + stem + "_XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

inline void rewind(int fd) {
    (void)::ftruncate(fd, 0);
    (void)::lseek(fd, 0, SEEK_SET);
}

}  // namespace bench
