// Line animation: a numbered series of equal-sized frames (base001.bmp,
// base002.bmp, ...), each stored as ink bytes row by row, one frame after the
// other. A frame number without a .bmp file may be a .png file instead
// (base002.png); the series ends at the first number that has neither.
#include "common/file.h"
#include "process/pixelrules.h"
#include "process/process.h"
#include "writer/binwriter.h"

#include <cstdio>

// How reading the series stopped.
enum class SeriesEnd {
    Complete, // a frame file is missing: the frames before it are the animation
    Refused,  // a frame failed a size check; "no images found!" still applies
    Aborted,  // the block failed at once, its message already printed
};

// The frames accepted so far, and the size every frame must have.
struct FrameSeries {
    int count = 0;
    int width = 0;
    int height = 0;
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
static bool AcceptFrameSize(const cBitmap &bitmap, const char *fullFilename, FrameSeries &series)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (series.count == 0) {
        if ((width & 7) != 0) {
            std::printf("%s image width must be a multiple of 8\n", ConverterName(DataType::LineAnim));
            return false;
        }
        series.width = width;
        series.height = height;
        return true;
    }
    if (width != series.width || height != series.height) {
        std::printf("image %s has different size to base image\n", fullFilename);
        return false;
    }
    return true;
}

// Loads, checks and converts the frames from 1 on, one image at a time.
static SeriesEnd ConvertFrames(const char *baseName, cBinWriter *writer, FrameSeries &series)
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
        if (!AcceptFrameSize(bitmap, fullFilename, series))
            return SeriesEnd::Refused;

        auto ink = InkRule(bitmap);
        for (int y = 0; y < series.height; ++y)
            for (int x = 0; x < series.width; x += 8)
                writer->WriteByte(InkByte(ink, bitmap, x, y));
        ++series.count;
    }
}

bool process_lineanim(const char *tagName, const char *fileName, cBinWriter *writer,
                      FILE *includeFile, int address)
{
    FrameSeries series;
    const SeriesEnd end = ConvertFrames(fileName, writer, series);
    if (end == SeriesEnd::Aborted)
        return false;
    if (series.count == 0) {
        std::printf("no images found!\n");
        return false;
    }
    if (end != SeriesEnd::Complete)
        return false;

    WriteBlockIntro(includeFile, DataType::LineAnim, fileName, tagName, address);
    WriteEqu(includeFile, tagName, "framewidth", series.width);
    WriteEqu(includeFile, tagName, "framecharwidth", series.width / 8);
    WriteEqu(includeFile, tagName, "frameheight", series.height);
    WriteEqu(includeFile, tagName, "frames", series.count);
    WriteEqu(includeFile, tagName, "size", writer->GetSize());
    return true;
}
