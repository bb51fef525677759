// pixcrunch_floor BIN BINBYTES INC INCBYTES FILE...
//
// The least that a pixcrunch run has to do, as a process of its own to time
// pixcrunch against: reads every FILE from start to end (the script and every
// input it names, in order), then writes BINBYTES bytes to BIN and INCBYTES
// bytes to INC through the same buffered streams pixcrunch writes with.
// Prints nothing on success; one line and exit code 1 on failure.
#include "common/file.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool ReadWhole(const char *fileName, std::vector<unsigned char> &buffer)
{
    FilePtr file = OpenForReading(fileName);
    if (!file)
        return false;
    while (std::fread(buffer.data(), 1, buffer.size(), file.get()) > 0) {
    }
    return !std::ferror(file.get());
}

bool WriteBytes(const char *fileName, const char *mode, long count)
{
    FilePtr file(std::fopen(fileName, mode));
    if (!file || count < 0)
        return false;
    static const unsigned char zeros[512] = {};
    while (count > 0) {
        const size_t chunk =
            count < static_cast<long>(sizeof zeros) ? static_cast<size_t>(count) : sizeof zeros;
        if (std::fwrite(zeros, 1, chunk, file.get()) != chunk)
            return false;
        count -= static_cast<long>(chunk);
    }
    return std::fflush(file.get()) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s BIN BINBYTES INC INCBYTES FILE...\n", argv[0]);
        return 1;
    }
    std::vector<unsigned char> buffer(4096);
    for (int i = 5; i < argc; ++i) {
        if (!ReadWhole(argv[i], buffer)) {
            std::fprintf(stderr, "pixcrunch_floor: cannot read '%s'\n", argv[i]);
            return 1;
        }
    }
    if (!WriteBytes(argv[1], "wb", std::atol(argv[2])) ||
        !WriteBytes(argv[3], "w", std::atol(argv[4]))) {
        std::fprintf(stderr, "pixcrunch_floor: cannot write the outputs\n");
        return 1;
    }
    return 0;
}
