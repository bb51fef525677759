// Line animation: a numbered series of equal-sized frames (base001.bmp,
// base002.bmp, ...), or the frames of one sheet when the layout has a frame
// size, each stored as ink bytes in the block's layout (by default row by
// row), one frame after the other. A frame number without a .bmp file may be
// a .png file instead (base002.png); the series ends at the first number that
// has neither.
#include "common/file.h"
#include "process/pixelrules.h"
#include "process/process.h"
#include "process/spriteframes.h"
#include "writer/binwriter.h"

#include <cstdio>
#include <optional>

// How reading the series stopped.
enum class SeriesEnd {
    Complete, // a frame file is missing: the frames before it are the animation
    Refused,  // a frame failed a size check; "no images found!" still applies
    Aborted,  // the block failed at once, its message already printed
};

// The frames accepted so far, the size every frame must have, and the
// writer of their bytes, made for the first frame's size.
struct FrameSeries {
    int count = 0;
    int width = 0;
    int height = 0;
    std::optional<FrameWriter> frames;
};

// Forms the name of a frame, "<base><number of at least three digits>.<extension>".
// False when it would not fit in the buffer.
static bool FormFrameName(char (&fullFilename)[256], const char *baseName, int frame,
                          const char *extension)
{
    const int length =
        std::snprintf(fullFilename, sizeof fullFilename, "%s%03d.%s", baseName, frame, extension);
    return length >= 0 && static_cast<size_t>(length) < sizeof fullFilename;
}

// Forms the name of the file of a frame: the .bmp file, or the .png file
// when only that one opens. With neither, the .bmp name, so that the series
// ends on the loader's lines for it.
static bool FindFrameFile(char (&fullFilename)[256], const char *baseName, int frame)
{
    if (!FormFrameName(fullFilename, baseName, frame, "bmp"))
        return false;
    if (OpenInput(fullFilename))
        return true;
    char pngName[256];
    if (FormFrameName(pngName, baseName, frame, "png") && OpenInput(pngName))
        std::snprintf(fullFilename, sizeof fullFilename, "%s", pngName);
    return true;
}

// Checks a loaded frame's size: the first frame sets it, every later one must
// match it.
static bool AcceptFrameSize(const cBitmap &bitmap, const char *fullFilename,
                            const spritelayout::Layout &layout, FrameSeries &series)
{
    if (series.count == 0) {
        if (!FrameWriter::FrameOf(bitmap, layout, ConverterName(DataType::LineAnim), &series.width,
                                  &series.height))
            return false;
        series.frames.emplace(layout, series.width, series.height, false);
        return true;
    }
    if (bitmap.GetWidth() != series.width || bitmap.GetHeight() != series.height) {
        std::printf("image %s has different size to base image\n", fullFilename);
        return false;
    }
    return true;
}

// Loads, checks and converts the frames from 1 on, one image at a time.
static SeriesEnd ConvertFrames(const char *baseName, const spritelayout::Layout &layout,
                               cBinWriter *writer, FrameSeries &series)
{
    for (;;) {
        char fullFilename[256];
        if (!FindFrameFile(fullFilename, baseName, series.count + 1)) {
            if (series.count == 0) {
                std::printf("%s base name too long\n", ConverterName(DataType::LineAnim));
                return SeriesEnd::Aborted;
            }
            return SeriesEnd::Complete;
        }

        cBitmap bitmap;
        if (!bitmap.Load(fullFilename)) {
            // A frame that cannot be opened (missing, or a folder) ends the
            // series; one that opens but does not load is a broken animation.
            if (!OpenInput(fullFilename))
                return SeriesEnd::Complete;
            std::printf("%s couldn't load frame '%s'\n", ConverterName(DataType::LineAnim), fullFilename);
            return SeriesEnd::Aborted;
        }
        if (!AcceptFrameSize(bitmap, fullFilename, layout, series))
            return SeriesEnd::Refused;
        series.frames->WriteSheet(bitmap, writer);
        ++series.count;
    }
}

// The frames of one picture, a sheet of the layout's frame size.
static bool ConvertSheet(const char *fileName, const spritelayout::Layout &layout,
                         cBinWriter *writer, FrameSeries &series)
{
    cBitmap bitmap;
    const char *name = ConverterName(DataType::LineAnim);
    if (!ReadImage(fileName, bitmap, name) ||
        !FrameWriter::FrameOf(bitmap, layout, name, &series.width, &series.height))
        return false;
    series.frames.emplace(layout, series.width, series.height, false);
    series.count = series.frames->WriteSheet(bitmap, writer);
    return true;
}

bool process_lineanim(const char *tagName, const char *fileName,
                      const spritelayout::Layout &layout, cBinWriter *writer, FILE *includeFile,
                      int address)
{
    FrameSeries series;
    if (layout.HasFrames()) {
        if (!ConvertSheet(fileName, layout, writer, series))
            return false;
    } else {
        const SeriesEnd end = ConvertFrames(fileName, layout, writer, series);
        if (end == SeriesEnd::Aborted)
            return false;
        if (series.count == 0) {
            std::printf("no images found!\n");
            return false;
        }
        if (end != SeriesEnd::Complete)
            return false;
    }

    WriteBlockIntro(includeFile, DataType::LineAnim, fileName, tagName, address,
                    series.frames->LayoutWords());
    WriteEqu(includeFile, tagName, "framewidth", series.width);
    WriteEqu(includeFile, tagName, "framecharwidth", series.width / 8);
    WriteEqu(includeFile, tagName, "frameheight", series.height);
    WriteEqu(includeFile, tagName, "frames", series.count);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    series.frames->WriteLayoutLabels(includeFile, tagName, false, series.count);
    return true;
}
