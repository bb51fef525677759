// The inputs of the benchmarks, made afresh on every run: pictures written as
// BMP files into a scratch folder, and byte data held in memory. Each picture
// is the largest its data type accepts, so that a converter's figure is its
// steady throughput rather than its set-up cost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<unsigned char>;

// A palettised picture, rows top first, one palette index per pixel. Every
// picture shares one palette: 0-15 the Spectrum's colours (8-15 bright),
// 16 the mask colour, 17-255 greys.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
};

// The palette index of the mask colour.
constexpr uint8_t kMaskIndex = 16;

// Writes the picture as an uncompressed 8-bit BMP file; false when the file
// cannot be written.
bool WriteBmp(const std::string &path, const Picture &picture);

// ---- Pictures, one for each image data type ----

// 256x192, colours chosen per 8x8 cell, some cells with a third colour.
Picture TitleScreen();
// 256x192 whose groups alternate, in screen order, between opaque groups and
// partially masked ones: the longest mask stream a picture can give.
Picture FullScreenMaskPicture();
// A tile picture of 49152 cells (256x192 tiles) using 256 different tiles:
// the map and the tile set fill a block exactly.
Picture TilePicture();
// 256x200 random greys: 51200 pixels.
Picture GreyscalePicture();
// A sheet of balls on a plain background, 32x32 pixels per ball, width a
// multiple of 32; background is the index around each ball.
Picture SpriteSheet(int width, int height, uint8_t background);
// 256x400 random colour numbers: 51200 attribute bytes.
Picture ColourBlockPicture();
// 256x1416 in 8x8 tiles of two colours: 5664 tiles, 50976 bytes.
Picture ColourTilePicture();
// Frame `frame` of a ball crossing a 64x64 picture.
Picture AnimationFrame(int frame);

// ---- Byte data, 51200 bytes each ----

// Random bytes: runs of three equal units are as rare as chance makes them.
Bytes IncompressibleData();
// One byte value throughout.
Bytes RepetitiveData();
// The ink bytes of a sprite sheet: runs of empty background between short
// stretches of drawn rows.
Bytes SpriteData();

// ---- Blocks that look like a real program's data ----

struct NamedBlock {
    std::string name;
    Bytes data;
};

// The title screens of the benchmark: whole screens (6912 bytes, bitmap in
// display-file order, then attributes) drawn the way Spectrum screens are: a
// menu (a frame of one tile, large plain areas, large and small text), a
// play screen (a map of 16x16 tiles with their colours, a status panel), a
// landscape (dithered sky, a sun, hills, ground whose rows repeat at the
// screen's 256-byte line distance), a page of text, and a board of
// character-aligned tiles. The same on every run; they need only
// common/spectrum.h, so tests may build this file with their own sources.
std::vector<NamedBlock> BenchmarkScreens();
// The same kinds of screen drawn afresh from `seed` (0 gives those above):
// screen `kind` (0 to 4, the order above).
Bytes GeneratedScreen(int kind, int seed);
constexpr int kScreenKinds = 5;

// A sheet of `columns` x `rows` frames of `side` x `side` pixels: animation
// frames of a few characters in turn (an outlined body, mirrored, whose legs
// and arms move from frame to frame), on the mask colour when `masked`,
// else on white (paper).
Picture CharacterSheet(int side, int columns, int rows, bool masked);

// The maps of several levels of a platform game, one byte a cell, each after
// its tile set (8 bytes a tile, then a colour byte a tile): walls, floors,
// platforms, ladders, bricks and collectables, some tiles shared between
// levels; cut at a block's capacity.
Bytes LevelMapSet();

// ---- A script ----

// A script of at least `bytes` bytes: blocks of every kind with comments,
// quoted file names, numbers and header switches.
std::string LargeScript(size_t bytes);

} // namespace bench
