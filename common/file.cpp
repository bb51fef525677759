#include "common/file.h"

#include <sys/stat.h>

FilePtr OpenForReading(const char *fileName)
{
    FilePtr file(std::fopen(fileName, "rb"));
    if (!file)
        return file;
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))
        file.reset();
    return file;
}
