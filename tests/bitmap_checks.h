// Checks shared by the tests of the BMP loader: loading with the console text
// captured, the loader's lines, and reading back every pixel.
#pragma once

#include "bitmap/bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bitmapchecks {

struct LoadResult {
    bool ok;
    std::string output;
};

inline LoadResult LoadCaptured(cBitmap &bitmap, const std::string &path)
{
    testing::internal::CaptureStdout();
    const bool ok = bitmap.Load(path.c_str());
    return {ok, testing::internal::GetCapturedStdout()};
}

inline std::string Loading(const std::string &path)
{
    return "Loading bitmap image '" + path + "'\n";
}

inline std::string SizeLine(int width, int height)
{
    return " Bitmap image is " + std::to_string(width) + "x" + std::to_string(height) + "\n";
}

// The whole console text of a load that succeeds.
inline std::string LoadedLines(const std::string &path, int width, int height)
{
    return Loading(path) + SizeLine(width, height) + "Loaded bitmap ok!\n";
}

// Loads a file that must load: its whole console text and its size.
inline void ExpectLoaded(cBitmap &bitmap, const std::string &path, int width, int height)
{
    const LoadResult result = LoadCaptured(bitmap, path);
    ASSERT_TRUE(result.ok) << result.output;
    EXPECT_EQ(result.output, LoadedLines(path, width, height));
    EXPECT_EQ(bitmap.GetWidth(), width);
    EXPECT_EQ(bitmap.GetHeight(), height);
}

// GetPixel of every pixel, top row first; none of them may print a line.
inline std::vector<cColour> AllPixels(const cBitmap &bitmap)
{
    std::vector<cColour> colours;
    testing::internal::CaptureStdout();
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            colours.push_back(bitmap.GetPixel(x, y));
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    return colours;
}

// A failed load leaves the image unloaded: pixel requests get the unloaded
// line and zero.
inline void ExpectUnloaded(const cBitmap &bitmap)
{
    testing::internal::CaptureStdout();
    const int index = bitmap.GetPixelIndex(0, 0);
    const cColour colour = bitmap.GetPixel(0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Trying to grab a pixel index from an unloaded image!\n"
              " Trying to grab a pixel from an unloaded image!\n");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(colour.index + colour.blue + colour.green + colour.red, 0);
}

// Loads a file that must be refused: the "Loading" line followed by `lines`,
// and the image left unloaded.
inline void ExpectRefused(cBitmap &bitmap, const std::string &path, const std::string &lines)
{
    const LoadResult result = LoadCaptured(bitmap, path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.output, Loading(path) + lines);
    ExpectUnloaded(bitmap);
}

} // namespace bitmapchecks
