// Full-screen masks: a 256-pixel-wide picture of 64, 128 or 192 lines turned
// into mask and graphic bytes in screen order, packed into a stream that
// skips runs of transparent groups and stores opaque groups without masks.
#pragma once

#include <vector>

class cBitmap;
class cBinWriter;

// The mask byte and the graphic byte of every 8-pixel group of the picture,
// in the order of the screen bitmap: 64 bytes per picture line. A mask bit
// marks a pixel of the mask colour; a graphic bit marks any other pixel that
// is not pure black. The picture must be 256 wide and 64, 128 or 192 high.
// Empty when the buffer cannot be taken.
std::vector<unsigned char> GrabFullScreenMask(const cBitmap &bitmap);

// Packs the 32 * height pairs (pairs holds 64 * height bytes, as grabbed)
// into the stream and hands it to the writer in one piece. The records:
//   00 n g1 .. gn   n opaque groups (mask 00) and their graphic bytes
//   FF n            n transparent groups (mask FF)
//   m g             one partial group, mask m (01 to FE) and graphic g
//   FF 00           the end
// where n runs from 1 to 255. False when the stream buffer cannot be taken.
bool CompressFullScreenMask(const std::vector<unsigned char> &pairs, int height,
                            cBinWriter *writer);
