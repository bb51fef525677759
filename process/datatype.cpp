/*
 * Ties each data type to its converter, size rule and drawing in one constant table, and looks
 * rows up by type. The compile-time check on row order lets a type's enum value serve directly as
 * its index, so no lookup searches. The converters take the name that starts their messages from
 * here, while pixview calls a row's size rule and then its drawing, listing a block without a
 * picture where the drawing is null.
 */
#include "process/datatype.h"

#include "common/spectrum.h"
#include "common/table.h"
#include "pixview/render.h"

namespace {

// clang-format off
constexpr DataTypeInfo kRows[] = {
    {DataType::Raw, "raw", "raw", 0,
     process_raw, pixview::RawSize, nullptr, ""},
    {DataType::UnmaskedSprite, "unmaskedsprite", "unmasked sprite", 0,
     process_unmaskedsprite, pixview::UnmaskedSpriteSize, pixview::DrawUnmaskedSprite,
     "{width} &times; {height} pixels"},
    {DataType::MaskedSprite, "maskedsprite", "masked sprite", 0,
     process_maskedsprite, pixview::MaskedSpriteSize, pixview::DrawMaskedSprite,
     "{width} &times; {height} pixels"},
    {DataType::LineAnim, "lineanim", "line anim", 0,
     process_lineanim, pixview::LineAnimSize, pixview::DrawLineAnim,
     "{frames} frames of {framewidth} &times; {frameheight} pixels"},
    {DataType::GfxBlock, "gfxblock", "gfx block", 0,
     process_gfxblock, pixview::GfxBlockSize, pixview::DrawGfxBlock,
     "{width} &times; {height} pixels"},
    {DataType::Greyscale, "greyscale", "greyscale", 0,
     process_greyscale, pixview::PixelBytesSize, pixview::DrawGreyscale,
     "{width} &times; {height} pixels"},
    {DataType::ColourBlock, "colourblock", "colour block", 0,
     process_colourblock, pixview::PixelBytesSize, pixview::DrawColourBlock,
     "{width} &times; {height} attribute bytes, two pixels each"},
    {DataType::FullScreenMask, "fullscreenmask", "full screen mask", 0,
     process_fullscreenmask, pixview::FullScreenMaskSize, pixview::DrawFullScreenMask,
     "{width} &times; {height} pixels"},
    {DataType::TilePicture, "tilepicture", "tilepicture", 0,
     process_tilepicture, pixview::TilePictureSize, pixview::DrawTilePicture,
     "{width} &times; {height} pixels, {uniquetiles} unique tiles for {tileset_offset} cells"},
    // A whole screen is written as a gfx block: its size tells it apart.
    {DataType::TitleScreen, "titlescreen", "gfx block",
     spectrum::kTitleScreenBytes,
     process_titlescreen, pixview::TitleScreenSize, pixview::DrawTitleScreen,
     "{width} &times; {height} pixels"},
    {DataType::ColourTile, "colourtile", "colourtile", 0,
     process_colourtile, pixview::ColourTileSize, pixview::DrawColourTile,
     "{charwidth} &times; {charheight} tiles of 8 &times; 8 pixels"},
};
// clang-format on

static_assert(table::InTypeOrder(kRows), "a row's index must be its type");

} // namespace

// Hands out a reference, so the vector must outlive the call; DataTypeOf's result points into it
// too.
const std::vector<DataTypeInfo> &DataTypes()
{
    return table::AsVector(kRows);
}

// Needs a real enumerator with a row of its own, because the index is not range-checked.
// DataType::ColourBlock, for instance, is 6 and gives the seventh row.
const DataTypeInfo &DataTypeOf(DataType type)
{
    return DataTypes()[static_cast<size_t>(type)];
}

// The names are built once, on the first call, and the vector never changes afterwards, so the
// returned pointer stays valid for callers to keep. DataType::ColourTile gives
// "process_colourtile".
const char *ConverterName(DataType type)
{
    // Each converter is process_ and its keyword.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        // Going through the rows in table order puts each name at its type's index, which the
        // lookup below relies on.
        for (const DataTypeInfo &row : kRows)
            all.push_back(std::string("process_") + row.keyword);
        return all;
    }();
    return names[static_cast<size_t>(type)].c_str();
}
