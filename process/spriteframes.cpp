/*
 * Cuts a picture into frames and writes each one as a series of shifted copies in the byte order
 * the layout asks for. FrameOf has to come first, since it checks the picture and yields the size
 * the constructor needs for its buffers. WriteSheet then reduces one frame at a time to pixel
 * roles, and WriteCopies turns these into mask and graphic bytes. The buffers are reused from
 * frame to frame, so each frame must be written out before the next is read.
 */
#include "process/spriteframes.h"

#include "process/pixelrules.h"
#include "writer/binwriter.h"

namespace {

using spritelayout::Plane;

// What an unmasked picture's pixel puts into its group: ink or nothing.
MaskRole UnmaskedRole(const cColour &colour)
{
    return IsInk(colour) ? MaskRole::Drawn : MaskRole::Blank;
}

// What a masked picture's pixel puts into its group's two bytes.
MaskRole MaskedRole(const cColour &colour)
{
    // The mask colour is tested before the ink rule, so a dark mask colour still comes out as
    // see-through and not as ink.
    if (colour.IsMaskColour())
        return MaskRole::Masked;
    return UnmaskedRole(colour);
}

} // namespace

// Members are initialised in the order the class declares them, so copyGroups must be declared
// before order and copyMask, and copyMask before copyGraphic.
FrameWriter::FrameWriter(const spritelayout::Layout &layout_, int width_, int height_, bool masked_)
    : layout(layout_), width(width_), height(height_), masked(masked_),
      copyGroups(spritelayout::CopyWidth(layout_, width_) / 8),
      order(spritelayout::CopyOrder(layout_, copyGroups, height_, masked_)),
      roles(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
      copyMask(static_cast<size_t>(copyGroups) * static_cast<size_t>(height_)),
      copyGraphic(copyMask.size())
{
}

// Without a frame size the whole picture is the one frame. On failure a message is printed and
// width and height keep their old values.
bool FrameWriter::FrameOf(const cBitmap &bitmap, const spritelayout::Layout &layout,
                          const char *converterName, int *width, int *height)
{
    const int pictureWidth = bitmap.GetWidth(), pictureHeight = bitmap.GetHeight();
    if (!layout.HasFrames()) {
        if ((pictureWidth & 7) != 0) {
            std::printf("%s image width must be a multiple of 8\n", converterName);
            return false;
        }
        *width = pictureWidth;
        *height = pictureHeight;
        return true;
    }
    if (pictureWidth % layout.frameWidth != 0 || pictureHeight % layout.frameHeight != 0) {
        std::printf("%s image size %dx%d is not a multiple of the frame size %dx%d\n",
                    converterName, pictureWidth, pictureHeight, layout.frameWidth,
                    layout.frameHeight);
        return false;
    }
    *width = layout.frameWidth;
    *height = layout.frameHeight;
    return true;
}

// Frames are taken left to right, then top to bottom: a 48x32 picture with 16x16 frames gives tops
// 0 and 16 and lefts 0, 16 and 32, so 6 is returned. Width and height must be above zero, as they
// are the loop steps.
int FrameWriter::WriteSheet(const cBitmap &bitmap, cBinWriter *writer)
{
    const IndexRule<MaskRole (*)(const cColour &)> rule(bitmap, masked ? MaskedRole : UnmaskedRole);
    int frames = 0;
    for (int top = 0; top + height <= bitmap.GetHeight(); top += height)
        for (int left = 0; left + width <= bitmap.GetWidth(); left += width) {
            for (int y = 0; y < height; ++y) {
                const uint8_t *indices = bitmap.GetRow(top + y) + left;
                for (int x = 0; x < width; ++x)
                    roles[static_cast<size_t>(y * width + x)] =
                        static_cast<unsigned char>(rule[indices[x]]);
            }
            WriteCopies(writer);
            ++frames;
        }
    return frames;
}

// Each copy places the frame at its shift in a row of copyGroups groups;
// the pixels around it are see-through (masked) or paper.
void FrameWriter::WriteCopies(cBinWriter *writer)
{
    const auto outside = static_cast<unsigned char>(masked ? MaskRole::Masked : MaskRole::Blank);
    for (int copy = 0; copy < layout.shifts; ++copy) {
        const int shift = spritelayout::ShiftOf(layout, copy);
        for (int y = 0; y < height; ++y)
            for (int group = 0; group < copyGroups; ++group) {
                unsigned char mask = 0, graphic = 0;
                for (int k = 0; k < 8; ++k) {
                    // Maps a column of the copy back to the frame. With shift 2, the first two
                    // pixels give x = -2 and -1 and take the outside role; the third is frame
                    // column 0.
                    const int x = group * 8 + k - shift;
                    const auto role = static_cast<MaskRole>(
                        x >= 0 && x < width ? roles[static_cast<size_t>(y * width + x)] : outside);
                    mask = PushBit(mask, role == MaskRole::Masked);
                    graphic = PushBit(graphic, role == MaskRole::Drawn);
                }
                const size_t at = static_cast<size_t>(y * copyGroups + group);
                copyMask[at] = spritelayout::StoredMask(layout, mask);
                copyGraphic[at] = graphic;
            }
        // The bytes are written only once the whole copy is built, because a place may name any
        // row, group or plane.
        for (const spritelayout::Place &place : order) {
            const size_t at = static_cast<size_t>(place.row * copyGroups + place.group);
            writer->WriteByte(place.plane == Plane::Mask ? copyMask[at] : copyGraphic[at]);
        }
    }
}

int FrameWriter::CopySize() const
{
    return spritelayout::CopyBytes(copyGroups, height, masked);
}

int FrameWriter::FrameSize() const
{
    return CopySize() * layout.shifts;
}

std::string FrameWriter::LayoutWords() const
{
    return spritelayout::Describe(layout, masked);
}

void FrameWriter::WriteLayoutLabels(FILE *includeFile, const char *tagName, bool withFrames,
                                    int frames) const
{
    // The same words decide the intro's layout line, so these labels appear only together with it.
    if (LayoutWords().empty())
        return;
    if (withFrames)
        WriteEqu(includeFile, tagName, "frames", frames);
    WriteEqu(includeFile, tagName, "shifts", layout.shifts);
    WriteEqu(includeFile, tagName, "copy_size", CopySize());
    WriteEqu(includeFile, tagName, "frame_size", FrameSize());
}
