// The data types: everything the tools know about each, in one table. A row
// gives the type's script keyword, the data-type line of its include-file
// description, its converter, and how pixview checks its size labels, draws
// it and describes its size on the page.
//
// Adding a data type is adding a row here, its converter (process/) and its
// size rule and drawing (pixview/render.cpp).
#pragma once

#include "process/process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixview {
struct Picture;
class Fields;
struct BlockInfo;
} // namespace pixview

// The data types, in the order of the table.
enum class DataType {
    Raw,
    UnmaskedSprite,
    MaskedSprite,
    LineAnim,
    GfxBlock,
    Greyscale,
    ColourBlock,
    FullScreenMask,
    TilePicture,
    TitleScreen,
    ColourTile,
};

struct DataTypeInfo {
    DataType type;
    const char *keyword; // the script's word for it
    // The include file's "; Data type: " line. Two types may share one: then
    // `onlySize` (the size label's value) tells the block of the second one.
    const char *line;
    int onlySize;
    ConverterFunction convert;
    // pixview: the unpacked size the block's labels give, after checking
    // them against each other through `fields`.
    long long (*dataSize)(pixview::Fields &fields);
    // pixview: draws the block, whose data has that size; null for a type
    // that is listed, not drawn. False, with `problem` set, when the data
    // cannot be drawn.
    bool (*draw)(const pixview::BlockInfo &block, const std::vector<uint8_t> &data, int zoom,
                 pixview::Picture *picture, std::string *problem);
    // pixview's page: the block's size in words, "{label}" standing for the
    // value of the block's label; empty for none.
    const char *shape;
};

// Every data type, in the order of DataType.
const std::vector<DataTypeInfo> &DataTypes();

const DataTypeInfo &DataTypeOf(DataType type);

// The name of a data type's converter, process_ and its keyword, which
// starts the converter's messages.
const char *ConverterName(DataType type);
