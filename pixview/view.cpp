#include "pixview/view.h"

#include "bitmap/pngwrite.h"
#include "common/file.h"
#include "pixview/render.h"
#include "writer/compression.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include <sys/stat.h>

namespace pixview {

namespace {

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

using Bytes = std::vector<uint8_t>;

// Places a block in the binary file from `offset` on, moving `offset` past
// it: its header, checked against its header line, then its payload. Empty,
// or why the block is not there.
std::string PlaceBlock(const BlockInfo &block, const Bytes &bin, const std::string &binName,
                       long long *offset, BlockView *view)
{
    const auto binSize = static_cast<long long>(bin.size());
    if (block.hasHeader) {
        view->headerOffset = *offset;
        if (binSize - *offset < 3)
            return "its header lies past the end of " + binName + " (" + std::to_string(binSize) +
                   " bytes)";
        const uint8_t *header = bin.data() + *offset;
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
std::string UnpackBlock(const BlockInfo &block, const Bytes &payload, Bytes *data)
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
    const CompressionInfo *compression = CompressionOfType(block.compression);
    int delta = 0;
    if (!compression->decode(payload, data, static_cast<size_t>(size), &delta) ||
        data->size() != static_cast<size_t>(size))
        return std::string("its ") + compression->name +
               "-compressed payload does not unpack to the " + std::to_string(size) +
               " bytes its lines give";
    if (compression->type == Compression::Zx0 && FindField(block, "delta", &stated) &&
        stated != delta)
        return block.tag + "_delta is " + std::to_string(stated) + ", but its stream needs " +
               std::to_string(delta);
    return "";
}

// One pixview run: the two files read, the pictures written so far, and
// whether anything failed.
class Run {
  public:
    Run(const std::string &binName_, const std::string &incName_, const std::string &outDir_,
        int zoom_, std::ostream &out_, std::ostream &err_)
        : binName(binName_), incName(incName_), outDir(outDir_), zoom(zoom_), out(out_), err(err_)
    {
    }

    // Reads both files and makes the folder; false after the error's line.
    bool Start()
    {
        std::string error;
        std::vector<uint8_t> incBytes;
        if (!ReadWholeFile(binName, bin, &error) || !ReadWholeFile(incName, incBytes, &error)) {
            err << "pixview: " << error << "\n";
            return false;
        }
        std::istringstream incStream(std::string(incBytes.begin(), incBytes.end()));
        if (!ReadIncludeFile(incStream, &include, &error)) {
            err << "pixview: " << incName << ": " << error << "\n";
            return false;
        }
        if (!MakeFolder(outDir, &error)) {
            err << "pixview: " << error << "\n";
            return false;
        }
        return true;
    }

    // Walks the binary file block by block: header, then payload.
    void ViewBlocks()
    {
        long long addressBase = 0;
        for (const BlockInfo &block : include.blocks) {
            views.emplace_back();
            BlockView &view = views.back();
            view.info = &block;
            if (block.orgBefore)
                addressBase = block.org - offset;
            ViewBlock(block, addressBase, view);
        }
    }

    // What the include file says of the whole binary file.
    void CheckWholeFile()
    {
        if (lost)
            return;
        const auto binSize = static_cast<long long>(bin.size());
        if (offset != binSize) {
            err << "pixview: " << binName << ": " << (binSize - offset)
                << " bytes after the last block that " << incName << " describes\n";
            failed = true;
        }
        if (include.hasTotal && include.total != payloadBytes) {
            err << "pixview: " << incName << ": the total of " << include.total
                << " bytes written disagrees with its blocks' " << payloadBytes << " bytes\n";
            failed = true;
        }
    }

    // Writes index.html; false after the error's line.
    bool WritePage()
    {
        Summary summary;
        summary.binName = binName;
        summary.incName = incName;
        summary.binSize = static_cast<long long>(bin.size());
        summary.payloadBytes = payloadBytes;
        summary.headerBytes = headerBytes;
        summary.hasLimit = include.hasLimit;
        summary.limit = include.limit;
        summary.zoom = zoom;
        std::string error;
        if (!ReplaceFile(outDir, "index.html", IndexPage(summary, views), &error)) {
            err << "pixview: " << error << "\n";
            return false;
        }
        out << "Wrote " << outDir << "/index.html\n";
        return true;
    }

    bool Failed() const { return failed; }

  private:
    // Places, checks, unpacks and draws one block; a problem is reported at
    // the include file's line it concerns.
    void ViewBlock(const BlockInfo &block, long long addressBase, BlockView &view)
    {
        if (lost) {
            view.problem = "not found: a block before it could not be placed";
            view.failed = true;
            return;
        }
        int line = block.line;
        std::string problem;
        if (block.tag.empty() || block.written < 0 || block.compression < 0) {
            // Without these lines the block's place in the file is unknown.
            problem = block.problem;
            line = block.problemLine;
            lost = true;
        } else {
            problem = PlaceBlock(block, bin, binName, &offset, &view);
            lost = !problem.empty();
        }
        if (problem.empty()) {
            payloadBytes += block.written;
            headerBytes += block.hasHeader ? 3 : 0;
            if (block.address != addressBase + view.payloadOffset)
                problem = block.tag + "_address is " + std::to_string(block.address) +
                          ", but the block lies at " +
                          std::to_string(addressBase + view.payloadOffset);
        }
        if (problem.empty() && !block.problem.empty()) {
            problem = block.problem;
            line = block.problemLine;
        }
        Bytes data;
        if (problem.empty()) {
            const auto payload = bin.begin() + view.payloadOffset;
            problem = UnpackBlock(block, Bytes(payload, payload + block.written), &data);
        }
        if (problem.empty()) {
            view.dataSize = static_cast<long long>(data.size());
            if (!block.dataType->draw) {
                view.problem = kListedNote;
                return;
            }
            if (Draw(block, data, view, &problem))
                return;
        }
        view.problem = problem;
        view.failed = true;
        failed = true;
        err << "pixview: " << incName << ":" << line << ": block '" << block.tag << "': " << problem
            << "\n";
    }

    // Draws the block into its picture file.
    bool Draw(const BlockInfo &block, const Bytes &data, BlockView &view, std::string *problem)
    {
        Picture picture;
        if (!block.dataType->draw(block, data, zoom, &picture, problem))
            return false;
        const std::string name = PictureName(block.tag, &takenNames);
        if (!ReplaceFile(
                outDir, name,
                [&](FILE *file, std::string *writeError) {
                    return WritePngRgb(file, picture.width, picture.height, picture.rgb,
                                       writeError);
                },
                problem))
            return false;
        view.pictureFile = name;
        view.pictureWidth = picture.width;
        view.pictureHeight = picture.height;
        out << "Drew " << DataTypeKeyword(block) << " '" << block.tag << "' to " << outDir << "/"
            << name << "\n";
        return true;
    }

    const std::string &binName, &incName, &outDir;
    const int zoom;
    std::ostream &out, &err;
    Bytes bin;
    IncludeInfo include;
    std::vector<BlockView> views;
    std::set<std::string> takenNames;
    long long offset = 0;       // where the next block starts in the binary file
    long long payloadBytes = 0; // of the blocks placed
    long long headerBytes = 0;
    bool lost = false; // a block could not be placed: the ones after it neither
    bool failed = false;
};

} // namespace

const char kListedNote[] = "Raw data: listed, not drawn.";

int View(const std::string &binName, const std::string &incName, const std::string &outDir,
         int zoom, std::ostream &out, std::ostream &err)
{
    Run run(binName, incName, outDir, zoom, out, err);
    if (!run.Start())
        return -1;
    run.ViewBlocks();
    run.CheckWholeFile();
    if (!run.WritePage())
        return -1;
    return run.Failed() ? -1 : 0;
}

} // namespace pixview
