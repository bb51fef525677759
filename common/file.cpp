/*
 * Opens, reads and replaces files through C streams, and tells whether two names reach one file.
 * Reading by name opens through OpenForReading, which turns folders away, then uses the stream
 * version. ReplaceFile fills a temporary file and renames it over the target only once both the
 * write and the close have succeeded.
 */
#include "common/file.h"

#include "common/inputlog.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

FilePtr OpenForReading(const char *fileName)
{
    FilePtr file(std::fopen(fileName, "rb"));
    if (!file)
        return file;
    // On Linux fopen can open a folder for reading, so the type is checked on the open stream.
    struct stat info;
    if (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))
        file.reset();
    return file;
}

FilePtr OpenInput(const char *fileName)
{
    FilePtr file = OpenForReading(fileName);
    if (file)
        InputLog::Record(fileName);
    return file;
}

bool ReadWholeFile(FILE *file, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    uint8_t piece[65536];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    return !std::ferror(file);
}

bool ReadWholeFile(const std::string &name, std::vector<uint8_t> &bytes, std::string *error)
{
    // Cleared so that no stale reason is reported: when errno is still 0 after a refusal, the
    // message says "not a file".
    errno = 0;
    FilePtr file = OpenForReading(name.c_str());
    if (!file) {
        *error = "can't read '" + name + "': " + (errno ? std::strerror(errno) : "not a file");
        return false;
    }
    if (!ReadWholeFile(file.get(), bytes)) {
        *error = "can't read '" + name + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReplaceFile(const std::string &folder, const std::string &name,
                 const std::function<bool(FILE *file, std::string *error)> &write,
                 std::string *error)
{
    const std::string target = folder + "/" + name;
    // rename cannot cross file systems, so the temporary file sits in the target's own folder.
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) {
        *error = "can't write in '" + folder + "': " + std::strerror(errno);
        return false;
    }
    // The permissions a file made by fopen would have.
    const mode_t mask = umask(0);
    umask(mask);
    // mkstemp creates the file with mode 0600; a mask of 022 makes it 0644 here.
    fchmod(descriptor, 0666 & ~mask);
    FILE *file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(temporary.c_str());
        *error = "can't write '" + target + "'";
        return false;
    }
    bool written = write(file, error);
    // fclose writes out what is still buffered, so a full disk may show only now. An error that
    // `write` has already set is kept.
    if (std::fclose(file) != 0 && written) {
        *error = "can't write '" + target + "': " + std::strerror(errno);
        written = false;
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) != 0) {
        *error = "can't write '" + target + "': " + std::strerror(errno);
        written = false;
    }
    if (!written)
        unlink(temporary.c_str());
    return written;
}

bool ReplaceFile(const std::string &folder, const std::string &name, const std::string &bytes,
                 std::string *error)
{
    return ReplaceFile(
        folder, name,
        [&](FILE *file, std::string *writeError) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size())
                return true;
            *writeError = "can't write '" + folder + "/" + name + "': " + std::strerror(errno);
            return false;
        },
        error);
}

bool IsSameFile(const char *firstName, const char *secondName)
{
    struct stat first;
    struct stat second;
    // stat follows links, so a link and its target give the same device and inode pair.
    return stat(firstName, &first) == 0 && stat(secondName, &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
