#include "pixview/view.h"

#include "bitmap/pngwrite.h"
#include "common/file.h"
#include "pixview/render.h"
#include "run_length_decoder.h"
#include "zx0_decoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace pixview {

namespace {

bool ReadWholeFile(const std::string &name, std::string *bytes, std::string *error)
{
    errno = 0;
    FilePtr file = OpenForReading(name.c_str());
    if (!file) {
        *error = "can't read '" + name + "': " + (errno ? std::strerror(errno) : "not a file");
        return false;
    }
    bytes->clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes->append(buffer, got);
    if (std::ferror(file.get())) {
        *error = "can't read '" + name + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

// Makes `folder` and the folders above it where missing.
bool MakeFolder(const std::string &folder, std::string *error)
{
    std::string path;
    std::stringstream parts(folder);
    std::string part;
    if (!folder.empty() && folder[0] == '/')
        path = "/";
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        path += part;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
                *error = "can't make the folder '" + path + "': " + std::strerror(errno);
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            *error = "'" + path + "' is not a folder";
            return false;
        }
        path += "/";
    }
    return true;
}

// Writes a file of `folder` through `write`: into a new file of the folder's
// own, which then takes the name. So the name is replaced, never followed:
// a link of that name leading out of the folder is replaced, not written
// through, and a failed write leaves no half-written file under the name.
template <typename Write>
bool WriteInFolder(const std::string &folder, const std::string &name, Write write,
                   std::string *error)
{
    std::string temporary = folder + "/." + name + ".XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0) {
        *error = "can't write in '" + folder + "': " + std::strerror(errno);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    FILE *file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(temporary.c_str());
        *error = "can't write '" + folder + "/" + name + "'";
        return false;
    }
    bool written = write(file, error);
    if (std::fclose(file) != 0 && written) {
        *error = "can't write '" + folder + "/" + name + "': " + std::strerror(errno);
        written = false;
    }
    const std::string target = folder + "/" + name;
    if (written && std::rename(temporary.c_str(), target.c_str()) != 0) {
        *error = "can't write '" + target + "': " + std::strerror(errno);
        written = false;
    }
    if (!written)
        unlink(temporary.c_str());
    return written;
}

// A file name for a block's picture from its tag: letters, digits, '_' and
// '-' kept, anything else (a quoted tag may hold '/', '.' or blanks) made
// '_', and a number added where two tags would share a name (in any letter
// case, for file systems that ignore it).
std::string PictureName(const std::string &tag, std::set<std::string> *taken)
{
    std::string base;
    for (const char c : tag)
        base += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
    if (base.empty())
        base = "block";
    std::string name = base;
    for (int n = 2;; ++n) {
        std::string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (taken->insert(folded).second)
            return name + ".png";
        name = base + "-" + std::to_string(n);
    }
}

bool Unpack(int compression, const std::vector<uint8_t> &payload, size_t size,
            std::vector<uint8_t> *data, int *delta)
{
    switch (compression) {
    case kCompressionNone:
        *data = payload;
        return true;
    case kCompressionByte:
    case kCompressionWord:
        return DecodeRunLength(payload, compression, data, size);
    case kCompressionZx0:
        return zx0unpack::DecodeZx0(payload, data, delta, size);
    default:
        return false;
    }
}

} // namespace

int View(const std::string &binName, const std::string &incName, const std::string &outDir,
         int zoom, std::ostream &out, std::ostream &err)
{
    std::string binBytes, incText, error;
    if (!ReadWholeFile(binName, &binBytes, &error) || !ReadWholeFile(incName, &incText, &error)) {
        err << "pixview: " << error << "\n";
        return -1;
    }
    IncludeInfo include;
    std::istringstream incStream(incText);
    if (!ReadIncludeFile(incStream, &include, &error)) {
        err << "pixview: " << incName << ": " << error << "\n";
        return -1;
    }
    if (!MakeFolder(outDir, &error)) {
        err << "pixview: " << error << "\n";
        return -1;
    }

    bool failed = false;
    const auto blockError = [&](const BlockView &view, int line) {
        err << "pixview: " << incName << ":" << line << ": block '" << view.info->tag
            << "': " << view.problem << "\n";
        failed = true;
    };

    // Walk the binary file block by block: header, then payload.
    const auto binSize = static_cast<long long>(binBytes.size());
    Summary summary;
    summary.binName = binName;
    summary.incName = incName;
    summary.binSize = binSize;
    summary.hasLimit = include.hasLimit;
    summary.limit = include.limit;
    summary.zoom = zoom;
    std::vector<BlockView> views;
    std::set<std::string> takenNames;
    long long offset = 0;
    long long addressBase = 0;
    bool lost = false; // a block could not be placed: the ones after it neither
    for (const BlockInfo &block : include.blocks) {
        views.emplace_back();
        BlockView &view = views.back();
        view.info = &block;
        int line = block.problemLine ? block.problemLine : block.line;
        const auto fail = [&](const std::string &text) {
            view.problem = text;
            view.failed = true;
            blockError(view, line);
        };
        if (block.orgBefore)
            addressBase = block.org - offset;
        if (lost) {
            view.problem = "not found: a block before it could not be placed";
            view.failed = true;
            continue;
        }
        if (block.tag.empty() || block.written < 0 || block.compression < 0) {
            fail(block.problem);
            lost = true;
            continue;
        }
        line = block.line;
        if (block.hasHeader) {
            view.headerOffset = offset;
            if (binSize - offset < 3) {
                fail("its header lies past the end of " + binName + " (" + std::to_string(binSize) +
                     " bytes)");
                lost = true;
                continue;
            }
            const auto *header = reinterpret_cast<const uint8_t *>(binBytes.data()) + offset;
            const long long length = header[1] | header[2] << 8;
            if (header[0] != block.headerType || length != block.headerLength) {
                fail("its header in " + binName + " at byte " + std::to_string(offset) + " is " +
                     std::to_string(header[0]) + "," + std::to_string(length) +
                     ", not the include file's " + std::to_string(block.headerType) + "," +
                     std::to_string(block.headerLength));
                lost = true;
                continue;
            }
            offset += 3;
        }
        view.payloadOffset = offset;
        if (binSize - offset < block.written) {
            fail("its " + std::to_string(block.written) + " bytes at byte " +
                 std::to_string(offset) + " run past the end of " + binName + " (" +
                 std::to_string(binSize) + " bytes)");
            lost = true;
            continue;
        }
        offset += block.written;
        summary.payloadBytes += block.written;
        summary.headerBytes += block.hasHeader ? 3 : 0;
        if (block.address != addressBase + view.payloadOffset) {
            fail(block.tag + "_address is " + std::to_string(block.address) +
                 ", but the block lies at " + std::to_string(addressBase + view.payloadOffset));
            continue;
        }

        if (!block.problem.empty()) {
            line = block.problemLine;
            fail(block.problem);
            continue;
        }
        const auto field = [&](const char *name, long long *value) {
            const auto found = block.fields.find(name);
            if (found == block.fields.end())
                return false;
            *value = found->second;
            return true;
        };
        long long stated = 0;
        if (block.hasHeader && block.headerType != block.compression) {
            fail("its header gives compression type " + std::to_string(block.headerType) +
                 ", its note " + CompressionName(block.compression));
            continue;
        }
        if (block.hasHeader && block.headerLength != (block.written & 0xFFFF)) {
            fail("its header gives " + std::to_string(block.headerLength) + " bytes, its note " +
                 std::to_string(block.written));
            continue;
        }
        if (field("compressed_size", &stated) && stated != block.written) {
            fail(block.tag + "_compressed_size is " + std::to_string(stated) + ", but " +
                 std::to_string(block.written) + " bytes were written");
            continue;
        }
        if (field("compression", &stated) && stated != block.compression) {
            fail(block.tag + "_compression is " + std::to_string(stated) + ", its note " +
                 CompressionName(block.compression));
            continue;
        }
        long long size = 0;
        if (!DataSize(block, &size, &view.problem)) {
            view.failed = true;
            blockError(view, line);
            continue;
        }
        const auto *payloadStart =
            reinterpret_cast<const uint8_t *>(binBytes.data()) + view.payloadOffset;
        const std::vector<uint8_t> payload(payloadStart, payloadStart + block.written);
        std::vector<uint8_t> data;
        int delta = 0;
        if (!Unpack(block.compression, payload, static_cast<size_t>(size), &data, &delta) ||
            data.size() != static_cast<size_t>(size)) {
            fail(std::string("its ") + CompressionName(block.compression) +
                 "-compressed payload does not unpack to the " + std::to_string(size) +
                 " bytes its lines give");
            continue;
        }
        if (block.compression == kCompressionZx0 && field("delta", &stated) && stated != delta) {
            fail(block.tag + "_delta is " + std::to_string(stated) + ", but its stream needs " +
                 std::to_string(delta));
            continue;
        }
        view.dataSize = size;
        if (block.type == DataType::Raw) {
            view.problem = "raw data: listed, not drawn";
            continue;
        }
        Picture picture;
        if (!Render(block, data, zoom, &picture, &view.problem)) {
            view.failed = true;
            blockError(view, line);
            continue;
        }
        const std::string name = PictureName(block.tag, &takenNames);
        if (!WriteInFolder(
                outDir, name,
                [&](FILE *file, std::string *writeError) {
                    return WritePngRgb(file, picture.width, picture.height, picture.rgb,
                                       writeError);
                },
                &error)) {
            view.problem = error;
            view.failed = true;
            blockError(view, line);
            continue;
        }
        view.pictureFile = name;
        view.pictureWidth = picture.width;
        view.pictureHeight = picture.height;
        out << "Drew " << DataTypeKeyword(block.type) << " '" << block.tag << "' to " << outDir
            << "/" << name << "\n";
    }
    if (!lost && offset != binSize) {
        err << "pixview: " << binName << ": " << (binSize - offset)
            << " bytes after the last block that " << incName << " describes\n";
        failed = true;
    }
    if (!lost && include.hasTotal && include.total != summary.payloadBytes) {
        err << "pixview: " << incName << ": the total of " << include.total
            << " bytes written disagrees with its blocks' " << summary.payloadBytes << " bytes\n";
        failed = true;
    }

    const std::string page = IndexPage(summary, views);
    if (!WriteInFolder(
            outDir, "index.html",
            [&](FILE *file, std::string *writeError) {
                if (std::fwrite(page.data(), 1, page.size(), file) == page.size())
                    return true;
                *writeError = "can't write '" + outDir + "/index.html': " + std::strerror(errno);
                return false;
            },
            &error)) {
        err << "pixview: " << error << "\n";
        return -1;
    }
    out << "Wrote " << outDir << "/index.html\n";
    return failed ? -1 : 0;
}

} // namespace pixview
