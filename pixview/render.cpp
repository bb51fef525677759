#include "pixview/render.h"

#include "common/spectrum.h"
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

long long UnmaskedSpriteSize(Fields &fields)
{
    const long long chars = fields.CharWidth("width", "charwidth");
    return fields.Size(chars * fields.Get("height", 1));
}

// Two bytes a group: mask and graphic.
long long MaskedSpriteSize(Fields &fields)
{
    const long long chars = fields.CharWidth("width", "charwidth");
    return fields.Size(chars * fields.Get("height", 1) * 2);
}

long long LineAnimSize(Fields &fields)
{
    const long long chars = fields.CharWidth("framewidth", "framecharwidth");
    const long long height = fields.Get("frameheight", 1);
    const long long frames = fields.Get("frames", 1);
    return fields.Size(chars * height * frames);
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

bool DrawUnmaskedSprite(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                        Picture *picture, std::string *)
{
    const int chars = Field(block, "charwidth"), height = Field(block, "height");
    Canvas canvas(picture, chars * 8, height, zoom);
    DrawOneBitRows(canvas, data.data(), chars, height, 0);
    return true;
}

// Each group of 8 pixels is a mask byte, then a graphic byte.
bool DrawMaskedSprite(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                      Picture *picture, std::string *)
{
    const int chars = Field(block, "charwidth"), height = Field(block, "height");
    Canvas canvas(picture, chars * 8, height, zoom);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < chars * 8; ++x)
            canvas.Masked(x, y, &data[static_cast<size_t>((y * chars + x / 8) * 2)],
                          colour::kInk, colour::kPaper);
    return true;
}

// The frames side by side, a strip of checkerboard between them.
bool DrawLineAnim(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                  Picture *picture, std::string *)
{
    const int chars = Field(block, "framecharwidth"), height = Field(block, "frameheight");
    const int frames = Field(block, "frames"), step = chars * 8 + kFrameGap;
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
