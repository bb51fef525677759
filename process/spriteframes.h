// The frames of a sprite or an animation, written in the block's layout: a
// picture taken as a sheet of frames, each frame as its pre-shifted copies,
// each copy's bytes in the layout's order (common/spritelayout.h). Shared
// by the sprite converters and the line animation.
#pragma once

#include "bitmap/bitmap.h"
#include "common/spritelayout.h"

#include <cstdio>
#include <string>
#include <vector>

class cBinWriter;

class FrameWriter {
  public:
    // Frames of width x height pixels (width a multiple of 8), masked or not.
    FrameWriter(const spritelayout::Layout &layout, int width, int height, bool masked);

    // Checks the frame size against a picture: with a sheet in force, the
    // picture must be a whole number of frames; without, the whole picture
    // is the frame and its width must be a multiple of 8. False after one
    // line that starts with the converter's name.
    static bool FrameOf(const cBitmap &bitmap, const spritelayout::Layout &layout,
                        const char *converterName, int *width, int *height);

    // Writes every frame of the picture, left to right, then top to bottom;
    // returns how many there were.
    int WriteSheet(const cBitmap &bitmap, cBinWriter *writer);

    // The bytes of one copy and of one frame with all its copies.
    int CopySize() const;
    int FrameSize() const;

    // The include file's layout line words for the block (empty for none),
    // and, when there are any, the labels that follow the block's usual
    // ones: TAG_frames (when `withFrames`), TAG_shifts, TAG_copy_size and
    // TAG_frame_size.
    std::string LayoutWords() const;
    void WriteLayoutLabels(FILE *includeFile, const char *tagName, bool withFrames,
                           int frames) const;

  private:
    // Writes the copies of the frame whose pixels `roles` holds.
    void WriteCopies(cBinWriter *writer);

    spritelayout::Layout layout;
    int width;
    int height;
    bool masked;
    int copyGroups; // the width of a copy, in groups
    std::vector<spritelayout::Place> order;
    // The frame's pixels, by role, and one copy's mask and graphic bytes.
    std::vector<unsigned char> roles;
    std::vector<unsigned char> copyMask, copyGraphic;
};
