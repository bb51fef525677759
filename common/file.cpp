#include "common/file.h"

#include "common/inputlog.h"

#include <sys/stat.h>

FilePtr OpenForReading(const char *fileName)
{
    FilePtr file(std::fopen(fileName, "rb"));
    if (!file)
        return file;
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))
        file.reset();
    else
        cInputLog::Record(fileName);
    return file;
}

bool IsSameFile(const char *firstName, const char *secondName)
{
    struct stat first;
    struct stat second;
    return stat(firstName, &first) == 0 && stat(secondName, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
