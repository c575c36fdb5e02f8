// The fuzz targets hand their input to the program as a file, as a user would.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Writes size bytes to this process's one scratch file (made on first use) and returns its path.
inline const std::string& write_input_file(const void* data, std::size_t size) {
    static const std::string path = [] {
        char name[] = "/tmp/keldrun-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}
