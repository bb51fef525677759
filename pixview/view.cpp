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

// Places a block in the binary file from `offset` on, moving `offset` past
// it: its header, checked against its header line, then its payload. Empty,
// or why the block is not there.
std::string PlaceBlock(const BlockInfo &block, const std::string &bin, const std::string &binName,
                       long long *offset, BlockView *view)
{
    const auto binSize = static_cast<long long>(bin.size());
    if (block.hasHeader) {
        view->headerOffset = *offset;
        if (binSize - *offset < 3)
            return "its header lies past the end of " + binName + " (" + std::to_string(binSize) +
                   " bytes)";
        const auto *header = reinterpret_cast<const uint8_t *>(bin.data()) + *offset;
        const long long length = header[1] | header[2] << 8;
        if (header[0] != block.headerType || length != block.headerLength)
            return "its header in " + binName + " at byte " + std::to_string(*offset) + " is " +
                   std::to_string(header[0]) + "," + std::to_string(length) +
                   ", not the include file's " + std::to_string(block.headerType) + "," +
                   std::to_string(block.headerLength);
        *offset += 3;
    }
    view->payloadOffset = *offset;
    if (binSize - *offset < block.written)
        return "its " + std::to_string(block.written) + " bytes at byte " +
               std::to_string(*offset) + " run past the end of " + binName + " (" +
               std::to_string(binSize) + " bytes)";
    *offset += block.written;
    return "";
}

// Checks that the writer's notes and labels agree with each other and with
// the data type's size lines, then unpacks the payload into `data`. Empty, or
// the first disagreement.
std::string UnpackBlock(const BlockInfo &block, std::vector<uint8_t> payload,
                        std::vector<uint8_t> *data)
{
    long long stated = 0;
    if (block.hasHeader && block.headerType != block.compression)
        return "its header gives compression type " + std::to_string(block.headerType) +
               ", its note " + CompressionName(block.compression);
    if (block.hasHeader && block.headerLength != (block.written & 0xFFFF))
        return "its header gives " + std::to_string(block.headerLength) + " bytes, its note " +
               std::to_string(block.written);
    if (FindField(block, "compressed_size", &stated) && stated != block.written)
        return block.tag + "_compressed_size is " + std::to_string(stated) + ", but " +
               std::to_string(block.written) + " bytes were written";
    if (FindField(block, "compression", &stated) && stated != block.compression)
        return block.tag + "_compression is " + std::to_string(stated) + ", its note " +
               CompressionName(block.compression);
    long long size = 0;
    std::string problem;
    if (!DataSize(block, &size, &problem))
        return problem;
    const auto limit = static_cast<size_t>(size);
    int delta = 0;
    bool unpacked = false;
    switch (block.compression) {
    case kCompressionNone:
        *data = std::move(payload);
        unpacked = true;
        break;
    case kCompressionByte:
    case kCompressionWord:
        unpacked = DecodeRunLength(payload, block.compression, data, limit);
        break;
    case kCompressionZx0:
        unpacked = zx0unpack::DecodeZx0(payload, data, &delta, limit);
        break;
    }
    if (!unpacked || data->size() != limit)
        return std::string("its ") + CompressionName(block.compression) +
               "-compressed payload does not unpack to the " + std::to_string(size) +
               " bytes its lines give";
    if (block.compression == kCompressionZx0 && FindField(block, "delta", &stated) &&
        stated != delta)
        return block.tag + "_delta is " + std::to_string(stated) + ", but its stream needs " +
               std::to_string(delta);
    return "";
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
        if (block.orgBefore)
            addressBase = block.org - offset;
        if (lost) {
            view.problem = "not found: a block before it could not be placed";
            view.failed = true;
            continue;
        }
        // The problem and the include file's line it is reported at.
        std::string problem;
        int line = block.line;
        if (block.tag.empty() || block.written < 0 || block.compression < 0) {
            // Without these lines the block's place in the file is unknown.
            problem = block.problem;
            line = block.problemLine;
            lost = true;
        } else {
            problem = PlaceBlock(block, binBytes, binName, &offset, &view);
            lost = !problem.empty();
        }
        if (problem.empty()) {
            summary.payloadBytes += block.written;
            summary.headerBytes += block.hasHeader ? 3 : 0;
            if (block.address != addressBase + view.payloadOffset)
                problem = block.tag + "_address is " + std::to_string(block.address) +
                          ", but the block lies at " +
                          std::to_string(addressBase + view.payloadOffset);
        }
        if (problem.empty() && !block.problem.empty()) {
            problem = block.problem;
            line = block.problemLine;
        }
        std::vector<uint8_t> data;
        if (problem.empty()) {
            const auto *payload =
                reinterpret_cast<const uint8_t *>(binBytes.data()) + view.payloadOffset;
            problem =
                UnpackBlock(block, std::vector<uint8_t>(payload, payload + block.written), &data);
        }
        if (problem.empty()) {
            view.dataSize = static_cast<long long>(data.size());
            if (block.type == DataType::Raw) {
                view.problem = "raw data: listed, not drawn";
                continue;
            }
            Picture picture;
            if (Render(block, data, zoom, &picture, &problem)) {
                const std::string name = PictureName(block.tag, &takenNames);
                if (WriteInFolder(
                        outDir, name,
                        [&](FILE *file, std::string *writeError) {
                            return WritePngRgb(file, picture.width, picture.height, picture.rgb,
                                               writeError);
                        },
                        &problem)) {
                    view.pictureFile = name;
                    view.pictureWidth = picture.width;
                    view.pictureHeight = picture.height;
                    out << "Drew " << DataTypeKeyword(block.type) << " '" << block.tag << "' to "
                        << outDir << "/" << name << "\n";
                    continue;
                }
            }
        }
        view.problem = problem;
        view.failed = true;
        failed = true;
        err << "pixview: " << incName << ":" << line << ": block '" << block.tag << "': " << problem
            << "\n";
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
