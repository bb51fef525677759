#include "pixview/render.h"

#include "common/spectrum.h"
#include "common/spritelayout.h"
#include "process/datatype.h"
#include "unpack/fullscreenmask_decoder.h"

namespace pixview {

namespace {

constexpr long long kBlockCapacity = spectrum::kBlockCapacity;

bool Bit(uint8_t byte, int x)
{
    return ((byte >> (7 - (x & 7))) & 1) != 0;
}

// A picture drawn in Spectrum pixels, each a zoom x zoom square.
class Canvas {
  public:
    Canvas(Picture *picture_, int width, int height, int zoom_) : picture(picture_), zoom(zoom_)
    {
        picture->width = width * zoom;
        picture->height = height * zoom;
        picture->rgb.assign(
            static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height) * 3, 0);
    }

    void Set(int x, int y, uint32_t rgb)
    {
        for (int dy = 0; dy < zoom; ++dy)
            for (int dx = 0; dx < zoom; ++dx)
                Put(x * zoom + dx, y * zoom + dy, rgb);
    }

    void Checker(int x, int y)
    {
        Set(x, y,
            ((x / kCheckerSquare + y / kCheckerSquare) & 1) ? colour::kCheckerDark
                                                            : colour::kCheckerLight);
    }

    // Pixel (x, y) of the group of 8 whose mask byte is pair[0] and whose
    // graphic byte is pair[1]: the checkerboard where its mask bit is set,
    // else `drawn` for a set graphic bit and `undrawn` for a clear one.
    void Masked(int x, int y, const uint8_t *pair, uint32_t drawn, uint32_t undrawn)
    {
        if (Bit(pair[0], x))
            Checker(x, y);
        else
            Set(x, y, Bit(pair[1], x) ? drawn : undrawn);
    }

    // Outlines the 8x8 cell whose top-left Spectrum pixel is (x, y) with a
    // ring one picture pixel wide along its edge.
    void OutlineCell(int x, int y, uint32_t rgb)
    {
        const int left = x * zoom, top = y * zoom, side = 8 * zoom;
        for (int i = 0; i < side; ++i) {
            Put(left + i, top, rgb);
            Put(left + i, top + side - 1, rgb);
            Put(left, top + i, rgb);
            Put(left + side - 1, top + i, rgb);
        }
    }

  private:
    void Put(int px, int py, uint32_t rgb)
    {
        uint8_t *pixel =
            &picture->rgb[(static_cast<size_t>(py) * static_cast<size_t>(picture->width) +
                           static_cast<size_t>(px)) *
                          3];
        pixel[0] = static_cast<uint8_t>(rgb >> 16);
        pixel[1] = static_cast<uint8_t>(rgb >> 8);
        pixel[2] = static_cast<uint8_t>(rgb);
    }
    Picture *picture;
    int zoom;
};

// Draws rows of one-bit pixels, `bytesPerRow` bytes a row from `data`, at
// (left, 0); a set bit is ink, a clear one paper.
void DrawOneBitRows(Canvas &canvas, const uint8_t *data, int bytesPerRow, int rows, int left)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bytesPerRow * 8; ++x)
            canvas.Set(left + x, y,
                       Bit(data[y * bytesPerRow + x / 8], x) ? colour::kInk : colour::kPaper);
}

// The value of a label that DataSize has checked.
int Field(const BlockInfo &block, const char *name)
{
    return static_cast<int>(block.fields.at(name));
}

// A Spectrum colour number's colour, or a one-bit pixel's.
uint32_t Colour(int number)
{
    return spectrum::ColourRgb(number);
}
uint32_t OneBit(bool ink)
{
    return ink ? colour::kInk : colour::kPaper;
}

} // namespace

// ---- Labels ----

long long Fields::Get(const char *name, long long least, long long most)
{
    long long value = 0;
    if (!FindField(block, name, &value)) {
        Expect(false, std::string("the block has no '") + block.tag + "_" + name + "' line");
        return least;
    }
    if (value < least || value > most) {
        Expect(false, block.tag + "_" + name + " is " + std::to_string(value) + ", which a " +
                          DataTypeKeyword(block) + " block cannot have");
        return least;
    }
    return value;
}

void Fields::Expect(bool agrees, const std::string &what)
{
    if (!agrees && problem->empty())
        *problem = what;
}

long long Fields::Size(long long expected)
{
    const long long stated = Get("size", 0, kBlockCapacity);
    Expect(!Ok() || stated == expected, block.tag + "_size is " + std::to_string(stated) +
                                            ", its other lines give " + std::to_string(expected) +
                                            " bytes");
    return stated;
}

long long Fields::CharWidth(const char *widthName, const char *charName)
{
    const long long width = Get(widthName, 1);
    const long long chars = Get(charName, 1);
    Expect(!Ok() || width == chars * 8, block.tag + "_" + widthName + " is " +
                                            std::to_string(width) + " and " + block.tag + "_" +
                                            charName + " " + std::to_string(chars));
    return chars;
}

long long Fields::FrameBytes(long long chars, long long height, bool masked)
{
    const long long groupBytes = masked ? 2 : 1;
    if (!block.hasLayout)
        return chars * height * groupBytes;
    const spritelayout::Layout &layout = block.layout;
    const std::string tag = block.tag + "_";
    Expect(!layout.HasFrames() || (chars * 8 == layout.frameWidth && height == layout.frameHeight),
           "its lines give frames of " + std::to_string(chars * 8) + " x " +
               std::to_string(height) + " pixels, its layout line " +
               std::to_string(layout.frameWidth) + " x " + std::to_string(layout.frameHeight));
    const long long shifts = Get("shifts", 1, 8);
    Expect(!Ok() || shifts == layout.shifts, tag + "shifts is " + std::to_string(shifts) +
                                                 ", its layout line gives " +
                                                 std::to_string(layout.shifts));
    // Several copies are one group wider than the frame (spritelayout::CopyWidth).
    const long long expectedCopy = (chars + (shifts > 1 ? 1 : 0)) * height * groupBytes;
    const long long copy = Get("copy_size", 1, kBlockCapacity);
    Expect(!Ok() || copy == expectedCopy, tag + "copy_size is " + std::to_string(copy) +
                                              ", its other lines give " +
                                              std::to_string(expectedCopy) + " bytes");
    const long long frame = Get("frame_size", 1, kBlockCapacity);
    Expect(!Ok() || frame == shifts * copy, tag + "frame_size is " + std::to_string(frame) +
                                                ", its other lines give " +
                                                std::to_string(shifts * copy) + " bytes");
    return frame;
}

long long Fields::ScreenHeight()
{
    Get("width", spectrum::kScreenWidth, spectrum::kScreenWidth);
    const long long height = Get("height", spectrum::kThirdHeight, spectrum::kScreenHeight);
    Expect(height % spectrum::kThirdHeight == 0, block.tag + "_height must be 64, 128 or 192");
    return height;
}

bool DataSize(const BlockInfo &block, long long *size, std::string *problem)
{
    problem->clear();
    if (!block.dataType) {
        *problem = "unknown data type '" + block.dataTypeLine + "'";
        return false;
    }
    Fields fields(block, problem);
    *size = block.dataType->dataSize(fields);
    return fields.Ok();
}

// ---- Size rules ----

long long RawSize(Fields &fields)
{
    return fields.Get("length", 0, kBlockCapacity);
}

namespace {

// One frame, or with a layout line TAG_frames frames, of a sprite.
long long SpriteSize(Fields &fields, bool masked)
{
    const long long chars = fields.CharWidth("width", "charwidth");
    const long long height = fields.Get("height", 1);
    const long long frames = fields.HasLayout() ? fields.Get("frames", 1) : 1;
    return fields.Size(frames * fields.FrameBytes(chars, height, masked));
}

} // namespace

long long UnmaskedSpriteSize(Fields &fields)
{
    return SpriteSize(fields, false);
}

// Two bytes a group: mask and graphic.
long long MaskedSpriteSize(Fields &fields)
{
    return SpriteSize(fields, true);
}

long long LineAnimSize(Fields &fields)
{
    const long long chars = fields.CharWidth("framewidth", "framecharwidth");
    const long long height = fields.Get("frameheight", 1);
    const long long frames = fields.Get("frames", 1);
    return fields.Size(frames * fields.FrameBytes(chars, height, false));
}

long long GfxBlockSize(Fields &fields)
{
    return fields.Size(fields.ScreenHeight() * spectrum::kScreenColumns);
}

long long TitleScreenSize(Fields &fields)
{
    fields.Get("width", spectrum::kScreenWidth, spectrum::kScreenWidth);
    fields.Get("height", spectrum::kScreenHeight, spectrum::kScreenHeight);
    return fields.Size(spectrum::kTitleScreenBytes);
}

long long PixelBytesSize(Fields &fields)
{
    const long long width = fields.Get("width", 1);
    const long long height = fields.Get("height", 1);
    return fields.Size(width * height);
}

// The stream's length is its own: only its unpacking shows whether it
// covers the screen.
long long FullScreenMaskSize(Fields &fields)
{
    fields.ScreenHeight();
    return fields.Get("size", 2, kBlockCapacity);
}

// The map, one byte a cell, then 8 bytes a unique tile.
long long TilePictureSize(Fields &fields)
{
    const long long across = fields.CharWidth("width", "charwidth");
    const long long down = fields.CharWidth("height", "charheight");
    const long long tiles = fields.Get("uniquetiles", 1, 256);
    const long long offset = fields.Get("tileset_offset", 1);
    fields.Expect(!fields.Ok() || offset == across * down,
                  fields.Tag() + "_tileset_offset is " + std::to_string(offset) + ", not " +
                      std::to_string(across * down) + " (one byte a cell)");
    return fields.Size(across * down + 8 * tiles);
}

// 8 bitmap bytes and one attribute a tile.
long long ColourTileSize(Fields &fields)
{
    const long long across = fields.Get("charwidth", 1);
    const long long down = fields.Get("charheight", 1);
    const long long size = across * down * 9;
    fields.Expect(!fields.Ok() || size <= kBlockCapacity,
                  "its tiles need more bytes than a block can hold");
    return size;
}

// ---- Drawings ----

namespace {

// A pixel of a laid-out copy: its see-through bit (its mask bit, put back
// from invertmask) and its graphic bit.
constexpr uint8_t kSeeThrough = 2;
constexpr uint8_t kInkBit = 1;

// The frames of a laid-out block: how many, their size, and whether they
// have a mask.
struct Frames {
    int count;
    int chars;
    int height;
    bool masked;
};

// Every copy of every frame, in the block's order, put back in place from
// the layout's order of its bytes: copyWidth x height pixels a copy, rows
// top first.
std::vector<uint8_t> CopyPixels(const spritelayout::Layout &layout,
                                const std::vector<uint8_t> &data, const Frames &frames,
                                int copyWidth)
{
    const std::vector<spritelayout::Place> order =
        spritelayout::CopyOrder(layout, copyWidth / 8, frames.height, frames.masked);
    const auto copyPixels = static_cast<size_t>(copyWidth * frames.height);
    const auto copies = static_cast<size_t>(frames.count * layout.shifts);
    std::vector<uint8_t> pixels(copies * copyPixels, 0);
    auto stored = data.begin();
    for (size_t copy = 0; copy < copies; ++copy)
        for (const spritelayout::Place &place : order) {
            const bool mask = place.plane == spritelayout::Plane::Mask;
            const uint8_t byte = mask ? spritelayout::StoredMask(layout, *stored) : *stored;
            ++stored;
            uint8_t *group = &pixels[copy * copyPixels +
                                     static_cast<size_t>(place.row * copyWidth + place.group * 8)];
            for (int x = 0; x < 8; ++x)
                if (Bit(byte, x))
                    group[x] |= mask ? kSeeThrough : kInkBit;
        }
    return pixels;
}

// Each copy c must be copy 0 of its frame moved ShiftOf(c) pixels right,
// every pixel beside the frame see-through (masked) or paper. Empty, or the
// first pixel of a copy that is not.
std::string CheckCopies(const spritelayout::Layout &layout, const std::vector<uint8_t> &pixels,
                        const Frames &frames, int copyWidth)
{
    const int width = frames.chars * 8;
    const auto copyPixels = static_cast<size_t>(copyWidth * frames.height);
    const uint8_t beside = frames.masked ? kSeeThrough : 0;
    for (int frame = 0; frame < frames.count; ++frame) {
        const uint8_t *first = &pixels[static_cast<size_t>(frame * layout.shifts) * copyPixels];
        for (int copy = 0; copy < layout.shifts; ++copy) {
            const uint8_t *shifted = first + static_cast<size_t>(copy) * copyPixels;
            const int shift = spritelayout::ShiftOf(layout, copy);
            for (int y = 0; y < frames.height; ++y)
                for (int x = 0; x < copyWidth; ++x) {
                    const bool inFrame = x >= shift && x - shift < width;
                    const uint8_t expected = inFrame ? first[y * copyWidth + x - shift] : beside;
                    if (shifted[y * copyWidth + x] == expected)
                        continue;
                    const std::string which =
                        "copy " + std::to_string(copy) + " of frame " + std::to_string(frame);
                    const std::string at =
                        "its pixel " + std::to_string(x) + "," + std::to_string(y);
                    if (inFrame)
                        return which + " is not copy 0 shifted " + std::to_string(shift) +
                               " pixels right: " + at + " differs";
                    return which + ": " + at + ", outside the frame, is not " +
                           (frames.masked ? "see-through" : "paper");
                }
        }
    }
    return "";
}

// The frames of a laid-out block side by side, left to right, each with
// its copies under it, top to bottom, a strip of checkerboard between
// them; see-through pixels show the checkerboard. A copy that is not its
// frame shifted is not drawn.
bool DrawLaidOut(const BlockInfo &block, const std::vector<uint8_t> &data, const Frames &frames,
                 int zoom, Picture *picture, std::string *problem)
{
    const spritelayout::Layout &layout = block.layout;
    const int copyWidth = spritelayout::CopyWidth(layout, frames.chars * 8);
    const std::vector<uint8_t> pixels = CopyPixels(layout, data, frames, copyWidth);
    *problem = CheckCopies(layout, pixels, frames, copyWidth);
    if (!problem->empty())
        return false;
    const int stepX = copyWidth + kFrameGap, stepY = frames.height + kFrameGap;
    Canvas canvas(picture, frames.count * stepX - kFrameGap, layout.shifts * stepY - kFrameGap,
                  zoom);
    for (int y = 0; y < layout.shifts * stepY - kFrameGap; ++y)
        for (int x = 0; x < frames.count * stepX - kFrameGap; ++x) {
            const int across = x % stepX, down = y % stepY;
            if (across >= copyWidth || down >= frames.height) {
                canvas.Checker(x, y);
                continue;
            }
            const int copy = x / stepX * layout.shifts + y / stepY;
            const uint8_t pixel =
                pixels[static_cast<size_t>((copy * frames.height + down) * copyWidth + across)];
            if (pixel & kSeeThrough)
                canvas.Checker(x, y);
            else
                canvas.Set(x, y, OneBit((pixel & kInkBit) != 0));
        }
    return true;
}

} // namespace

bool DrawUnmaskedSprite(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                        Picture *picture, std::string *problem)
{
    const int chars = Field(block, "charwidth"), height = Field(block, "height");
    if (block.hasLayout)
        return DrawLaidOut(block, data, {Field(block, "frames"), chars, height, false}, zoom,
                           picture, problem);
    Canvas canvas(picture, chars * 8, height, zoom);
    DrawOneBitRows(canvas, data.data(), chars, height, 0);
    return true;
}

// Each group of 8 pixels is a mask byte, then a graphic byte, unless the
// block has a layout line.
bool DrawMaskedSprite(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                      Picture *picture, std::string *problem)
{
    const int chars = Field(block, "charwidth"), height = Field(block, "height");
    if (block.hasLayout)
        return DrawLaidOut(block, data, {Field(block, "frames"), chars, height, true}, zoom,
                           picture, problem);
    Canvas canvas(picture, chars * 8, height, zoom);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < chars * 8; ++x)
            canvas.Masked(x, y, &data[static_cast<size_t>((y * chars + x / 8) * 2)],
                          colour::kInk, colour::kPaper);
    return true;
}

// The frames side by side, a strip of checkerboard between them; a
// laid-out animation as a laid-out sprite.
bool DrawLineAnim(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                  Picture *picture, std::string *problem)
{
    const int chars = Field(block, "framecharwidth"), height = Field(block, "frameheight");
    const int frames = Field(block, "frames"), step = chars * 8 + kFrameGap;
    if (block.hasLayout)
        return DrawLaidOut(block, data, {frames, chars, height, false}, zoom, picture, problem);
    Canvas canvas(picture, frames * step - kFrameGap, height, zoom);
    for (int frame = 0; frame < frames; ++frame) {
        DrawOneBitRows(canvas, data.data() + static_cast<size_t>(frame * chars * height), chars,
                       height, frame * step);
        if (frame + 1 < frames)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < kFrameGap; ++x)
                    canvas.Checker(frame * step + chars * 8 + x, y);
    }
    return true;
}

bool DrawGfxBlock(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                  Picture *picture, std::string *)
{
    const int height = Field(block, "height");
    Canvas canvas(picture, spectrum::kScreenWidth, height, zoom);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < spectrum::kScreenWidth; ++x)
            canvas.Set(x, y, OneBit(Bit(data[spectrum::DisplayOffset(y, x / 8)], x)));
    return true;
}

// The bitmap in display-file order, then one attribute per cell; flashing
// cells are outlined.
bool DrawTitleScreen(const BlockInfo &, const std::vector<uint8_t> &data, int zoom,
                     Picture *picture, std::string *)
{
    const uint8_t *attributes = data.data() + spectrum::kBitmapBytes;
    Canvas canvas(picture, spectrum::kScreenWidth, spectrum::kScreenHeight, zoom);
    for (int y = 0; y < spectrum::kScreenHeight; ++y)
        for (int x = 0; x < spectrum::kScreenWidth; ++x) {
            const uint8_t attribute = attributes[(y / 8) * spectrum::kScreenColumns + x / 8];
            const bool ink = Bit(data[spectrum::DisplayOffset(y, x / 8)], x);
            canvas.Set(x, y, Colour(ink ? spectrum::InkOf(attribute) : spectrum::PaperOf(attribute)));
        }
    for (int cell = 0; cell < spectrum::kAttributeBytes; ++cell)
        if (attributes[cell] & spectrum::kFlashBit)
            canvas.OutlineCell((cell % spectrum::kScreenColumns) * 8,
                               (cell / spectrum::kScreenColumns) * 8, colour::kFlashOutline);
    return true;
}

bool DrawGreyscale(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                   Picture *picture, std::string *)
{
    const int width = Field(block, "width"), height = Field(block, "height");
    Canvas canvas(picture, width, height, zoom);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t level = data[static_cast<size_t>(y * width + x)];
            canvas.Set(x, y, level << 16 | level << 8 | level);
        }
    return true;
}

// Each attribute byte is two pixels: its ink above its paper.
bool DrawColourBlock(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                     Picture *picture, std::string *)
{
    const int width = Field(block, "width"), rows = Field(block, "height");
    Canvas canvas(picture, width, rows * 2, zoom);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < width; ++x) {
            const uint8_t attribute = data[static_cast<size_t>(r * width + x)];
            canvas.Set(x, 2 * r, Colour(spectrum::InkOf(attribute)));
            canvas.Set(x, 2 * r + 1, Colour(spectrum::PaperOf(attribute)));
        }
    return true;
}

// See-through pixels over the checkerboard, drawn ones in white, the others
// black.
bool DrawFullScreenMask(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                        Picture *picture, std::string *problem)
{
    const int height = Field(block, "height");
    std::vector<uint8_t> pairs;
    if (!fullscreenmask::Decode(data, static_cast<size_t>(height) * spectrum::kScreenColumns,
                                &pairs, problem))
        return false;
    Canvas canvas(picture, spectrum::kScreenWidth, height, zoom);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < spectrum::kScreenWidth; ++x)
            canvas.Masked(x, y, &pairs[spectrum::DisplayOffset(y, x / 8) * 2], colour::kPaper,
                          colour::kInk);
    return true;
}

// The map names a tile for each cell, column by column.
bool DrawTilePicture(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                     Picture *picture, std::string *problem)
{
    const int across = Field(block, "charwidth"), down = Field(block, "charheight");
    const int tiles = Field(block, "uniquetiles"), cells = across * down;
    for (int cell = 0; cell < cells; ++cell)
        if (data[static_cast<size_t>(cell)] >= tiles) {
            *problem = "its tile map names tile " + std::to_string(data[static_cast<size_t>(cell)]) +
                       " of " + std::to_string(tiles);
            return false;
        }
    Canvas canvas(picture, across * 8, down * 8, zoom);
    for (int y = 0; y < down * 8; ++y)
        for (int x = 0; x < across * 8; ++x) {
            const int tile = data[static_cast<size_t>((x / 8) * down + y / 8)];
            canvas.Set(x, y, OneBit(Bit(data[static_cast<size_t>(cells + tile * 8 + y % 8)], x)));
        }
    return true;
}

// Row by row, 8 bitmap bytes a tile, then one attribute a tile.
bool DrawColourTile(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                    Picture *picture, std::string *)
{
    const int across = Field(block, "charwidth"), down = Field(block, "charheight");
    const int cells = across * down;
    Canvas canvas(picture, across * 8, down * 8, zoom);
    for (int y = 0; y < down * 8; ++y)
        for (int x = 0; x < across * 8; ++x) {
            const int tile = (y / 8) * across + x / 8;
            const uint8_t attribute = data[static_cast<size_t>(cells * 8 + tile)];
            const bool ink = Bit(data[static_cast<size_t>(tile * 8 + y % 8)], x);
            canvas.Set(x, y, Colour(ink ? spectrum::InkOf(attribute) : spectrum::PaperOf(attribute)));
        }
    return true;
}

} // namespace pixview
