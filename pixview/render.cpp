#include "pixview/render.h"

namespace pixview {

namespace {

// A block holds at most this many bytes (the writers' capacity).
constexpr long long kBlockCapacity = 51200;
// No picture side is longer than a block of one-bit pixels in one row.
constexpr long long kLongestSide = kBlockCapacity * 8;

// Reads the fields of a block, noting the first one missing or out of range.
class Fields {
  public:
    Fields(const BlockInfo &block_, std::string *problem_) : block(block_), problem(problem_) {}

    long long Get(const char *name, long long least = 0, long long most = kLongestSide)
    {
        long long value = 0;
        if (!FindField(block, name, &value)) {
            Fail(std::string("the block has no '") + block.tag + "_" + name + "' line");
            return least;
        }
        if (value < least || value > most) {
            Fail(block.tag + "_" + name + " is " + std::to_string(value) + ", which a " +
                 DataTypeKeyword(block.type) + " block cannot have");
            return least;
        }
        return value;
    }

    // Notes a disagreement unless `agrees`.
    void Expect(bool agrees, const std::string &what)
    {
        if (!agrees)
            Fail(what);
    }

    bool Ok() const { return problem->empty(); }

  private:
    void Fail(const std::string &text)
    {
        if (problem->empty())
            *problem = text;
    }
    const BlockInfo &block;
    std::string *problem;
};

// The offset, within a display-file-ordered block, of byte column b of
// pixel row y.
size_t DisplayOffset(int y, int b)
{
    return static_cast<size_t>((y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + b);
}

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

// The ink and paper colour numbers of an attribute byte, bright applied.
int InkOf(uint8_t attribute)
{
    return (attribute & 7) | ((attribute & 0x40) ? 8 : 0);
}
int PaperOf(uint8_t attribute)
{
    return ((attribute >> 3) & 7) | ((attribute & 0x40) ? 8 : 0);
}

// Draws rows of one-bit pixels, `bytesPerRow` bytes a row from `data`, at
// (left, 0); a set bit is ink, a clear one paper.
void DrawOneBitRows(Canvas &canvas, const uint8_t *data, int bytesPerRow, int rows, int left)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < bytesPerRow * 8; ++x)
            canvas.Set(left + x, y,
                       Bit(data[y * bytesPerRow + x / 8], x) ? colour::kInk : colour::kPaper);
}

// Unpacks a full-screen mask stream into its (mask, graphic) pairs, one per
// screen byte in display-file order. False unless the stream covers exactly
// `groups` screen bytes and ends with its terminator as its last two bytes.
bool UnpackFullScreenMask(const std::vector<uint8_t> &stream, size_t groups,
                          std::vector<uint8_t> *pairs, std::string *problem)
{
    pairs->clear();
    size_t pos = 0;
    const auto fail = [&](const char *what) {
        *problem =
            std::string("the full-screen mask stream ") + what + " at byte " + std::to_string(pos);
        return false;
    };
    for (;;) {
        if (stream.size() - pos < 2)
            return fail("is cut short");
        const uint8_t first = stream[pos], second = stream[pos + 1];
        if (first == 0xFF && second == 0) {
            pos += 2;
            break;
        }
        size_t count = 1;
        if (first == 0x00 || first == 0xFF)
            count = second;
        if (count == 0)
            return fail("has an empty run");
        if (pairs->size() / 2 + count > groups)
            return fail("covers more than the screen");
        if (first == 0x00) {
            if (stream.size() - pos < 2 + count)
                return fail("is cut short");
            for (size_t i = 0; i < count; ++i) {
                pairs->push_back(0x00);
                pairs->push_back(stream[pos + 2 + i]);
            }
            pos += 2 + count;
        } else if (first == 0xFF) {
            for (size_t i = 0; i < count; ++i) {
                pairs->push_back(0xFF);
                pairs->push_back(0x00);
            }
            pos += 2;
        } else {
            pairs->push_back(first);
            pairs->push_back(second);
            pos += 2;
        }
    }
    if (pairs->size() / 2 != groups)
        return fail("ends before the screen does");
    if (pos != stream.size())
        return fail("goes on after its end");
    return true;
}

} // namespace

uint32_t SpectrumColour(int number)
{
    const uint32_t level = (number & 8) ? 0xFF : 0xD7;
    return ((number & 2) ? level << 16 : 0) | ((number & 4) ? level << 8 : 0) |
           ((number & 1) ? level : 0);
}

bool DataSize(const BlockInfo &block, long long *size, std::string *problem)
{
    problem->clear();
    Fields fields(block, problem);
    const auto sizeLine = [&](long long expected) {
        const long long stated = fields.Get("size", 0, kBlockCapacity);
        fields.Expect(!fields.Ok() || stated == expected,
                      block.tag + "_size is " + std::to_string(stated) + ", its other lines give " +
                          std::to_string(expected) + " bytes");
        return stated;
    };
    const auto charWidth = [&](const char *widthName, const char *charName) {
        const long long width = fields.Get(widthName, 1);
        const long long chars = fields.Get(charName, 1);
        fields.Expect(!fields.Ok() || width == chars * 8,
                      block.tag + "_" + widthName + " is " + std::to_string(width) + " and " +
                          block.tag + "_" + charName + " " + std::to_string(chars));
        return chars;
    };
    const auto screenHeight = [&] {
        fields.Get("width", 256, 256);
        const long long height = fields.Get("height", 64, 192);
        fields.Expect(height % 64 == 0, block.tag + "_height must be 64, 128 or 192");
        return height;
    };
    switch (block.type) {
    case DataType::Raw:
        *size = fields.Get("length", 0, kBlockCapacity);
        break;
    case DataType::UnmaskedSprite:
    case DataType::MaskedSprite: {
        const long long chars = charWidth("width", "charwidth");
        const long long height = fields.Get("height", 1);
        *size = sizeLine(chars * height * (block.type == DataType::MaskedSprite ? 2 : 1));
        break;
    }
    case DataType::LineAnim: {
        const long long chars = charWidth("framewidth", "framecharwidth");
        const long long height = fields.Get("frameheight", 1);
        const long long frames = fields.Get("frames", 1);
        *size = sizeLine(chars * height * frames);
        break;
    }
    case DataType::GfxBlock:
        *size = sizeLine(screenHeight() * 32);
        break;
    case DataType::TitleScreen:
        fields.Get("width", 256, 256);
        fields.Get("height", 192, 192);
        *size = sizeLine(6912);
        break;
    case DataType::Greyscale:
    case DataType::ColourBlock: {
        const long long width = fields.Get("width", 1);
        const long long height = fields.Get("height", 1);
        *size = sizeLine(width * height);
        break;
    }
    case DataType::FullScreenMask:
        screenHeight();
        *size = fields.Get("size", 2, kBlockCapacity);
        break;
    case DataType::TilePicture: {
        const long long across = charWidth("width", "charwidth");
        const long long down = charWidth("height", "charheight");
        const long long tiles = fields.Get("uniquetiles", 1, 256);
        const long long offset = fields.Get("tileset_offset", 1);
        fields.Expect(!fields.Ok() || offset == across * down,
                      block.tag + "_tileset_offset is " + std::to_string(offset) + ", not " +
                          std::to_string(across * down) + " (one byte a cell)");
        *size = sizeLine(across * down + 8 * tiles);
        break;
    }
    case DataType::ColourTile: {
        const long long across = fields.Get("charwidth", 1);
        const long long down = fields.Get("charheight", 1);
        *size = across * down * 9;
        fields.Expect(!fields.Ok() || *size <= kBlockCapacity,
                      "its tiles need more bytes than a block can hold");
        break;
    }
    case DataType::Unknown:
        *problem = "unknown data type '" + block.dataTypeLine + "'";
        break;
    }
    return fields.Ok();
}

bool Render(const BlockInfo &block, const std::vector<uint8_t> &data, int zoom, Picture *picture,
            std::string *problem)
{
    const auto field = [&](const char *name) { return static_cast<int>(block.fields.at(name)); };
    const uint8_t *bytes = data.data();
    switch (block.type) {
    case DataType::UnmaskedSprite: {
        const int chars = field("charwidth"), height = field("height");
        Canvas canvas(picture, chars * 8, height, zoom);
        DrawOneBitRows(canvas, bytes, chars, height, 0);
        return true;
    }
    case DataType::MaskedSprite: {
        // Each group of 8 pixels is a mask byte, then a graphic byte.
        const int chars = field("charwidth"), height = field("height");
        Canvas canvas(picture, chars * 8, height, zoom);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < chars * 8; ++x)
                canvas.Masked(x, y, bytes + (y * chars + x / 8) * 2, colour::kInk, colour::kPaper);
        return true;
    }
    case DataType::LineAnim: {
        // The frames side by side, a strip of checkerboard between them.
        const int chars = field("framecharwidth"), height = field("frameheight");
        const int frames = field("frames"), step = chars * 8 + kFrameGap;
        Canvas canvas(picture, frames * step - kFrameGap, height, zoom);
        for (int frame = 0; frame < frames; ++frame) {
            DrawOneBitRows(canvas, bytes + static_cast<size_t>(frame * chars * height), chars,
                           height, frame * step);
            if (frame + 1 < frames)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < kFrameGap; ++x)
                        canvas.Checker(frame * step + chars * 8 + x, y);
        }
        return true;
    }
    case DataType::GfxBlock: {
        const int height = field("height");
        Canvas canvas(picture, 256, height, zoom);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 256; ++x)
                canvas.Set(x, y,
                           Bit(bytes[DisplayOffset(y, x / 8)], x) ? colour::kInk : colour::kPaper);
        return true;
    }
    case DataType::TitleScreen: {
        // The bitmap in display-file order, then one attribute per cell;
        // flashing cells are outlined.
        Canvas canvas(picture, 256, 192, zoom);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint8_t attribute = bytes[6144 + (y / 8) * 32 + x / 8];
                const bool ink = Bit(bytes[DisplayOffset(y, x / 8)], x);
                canvas.Set(x, y, SpectrumColour(ink ? InkOf(attribute) : PaperOf(attribute)));
            }
        for (int cell = 0; cell < 768; ++cell)
            if (bytes[6144 + cell] & 0x80)
                canvas.OutlineCell((cell % 32) * 8, (cell / 32) * 8, colour::kFlashOutline);
        return true;
    }
    case DataType::Greyscale: {
        const int width = field("width"), height = field("height");
        Canvas canvas(picture, width, height, zoom);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t level = bytes[y * width + x];
                canvas.Set(x, y, level << 16 | level << 8 | level);
            }
        return true;
    }
    case DataType::ColourBlock: {
        // Each attribute byte is two pixels: its ink above its paper.
        const int width = field("width"), rows = field("height");
        Canvas canvas(picture, width, rows * 2, zoom);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x) {
                const uint8_t attribute = bytes[r * width + x];
                canvas.Set(x, 2 * r, SpectrumColour(InkOf(attribute)));
                canvas.Set(x, 2 * r + 1, SpectrumColour(PaperOf(attribute)));
            }
        return true;
    }
    case DataType::FullScreenMask: {
        // See-through pixels over the checkerboard, drawn ones in white,
        // the others black.
        const int height = field("height");
        std::vector<uint8_t> pairs;
        if (!UnpackFullScreenMask(data, static_cast<size_t>(height) * 32, &pairs, problem))
            return false;
        Canvas canvas(picture, 256, height, zoom);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 256; ++x)
                canvas.Masked(x, y, &pairs[DisplayOffset(y, x / 8) * 2], colour::kPaper,
                              colour::kInk);
        return true;
    }
    case DataType::TilePicture: {
        // The map names a tile for each cell, column by column.
        const int across = field("charwidth"), down = field("charheight");
        const int tiles = field("uniquetiles"), cells = across * down;
        for (int cell = 0; cell < cells; ++cell)
            if (bytes[cell] >= tiles) {
                *problem = "its tile map names tile " + std::to_string(bytes[cell]) + " of " +
                           std::to_string(tiles);
                return false;
            }
        Canvas canvas(picture, across * 8, down * 8, zoom);
        for (int y = 0; y < down * 8; ++y)
            for (int x = 0; x < across * 8; ++x) {
                const int tile = bytes[(x / 8) * down + y / 8];
                canvas.Set(x, y,
                           Bit(bytes[cells + tile * 8 + y % 8], x) ? colour::kInk : colour::kPaper);
            }
        return true;
    }
    case DataType::ColourTile: {
        // Row by row, 8 bitmap bytes a tile, then one attribute a tile.
        const int across = field("charwidth"), down = field("charheight");
        const int cells = across * down;
        Canvas canvas(picture, across * 8, down * 8, zoom);
        for (int y = 0; y < down * 8; ++y)
            for (int x = 0; x < across * 8; ++x) {
                const int tile = (y / 8) * across + x / 8;
                const uint8_t attribute = bytes[cells * 8 + tile];
                const bool ink = Bit(bytes[tile * 8 + y % 8], x);
                canvas.Set(x, y, SpectrumColour(ink ? InkOf(attribute) : PaperOf(attribute)));
            }
        return true;
    }
    case DataType::Raw:
        *problem = "raw data is listed, not drawn";
        return false;
    case DataType::Unknown:
        break;
    }
    *problem = "unknown data type '" + block.dataTypeLine + "'";
    return false;
}

} // namespace pixview
