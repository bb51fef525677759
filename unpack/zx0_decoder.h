// A decoder of ZX0 streams (version 2, forward), written from the stream
// format alone and kept apart from the writer so that it can check it. It is
// strict: anything a correct writer never writes is refused. The tests check
// the writer with it and pixview unpacks blocks with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace zx0unpack {

// Reads a stream the way a decoder must: control bits from bit bytes taken at
// the moment their first bit is needed, data bytes in between.
class Zx0Reader {
  public:
    explicit Zx0Reader(const std::vector<unsigned char> &stream_) : stream(stream_) {}

    bool Byte(unsigned char *byte)
    {
        if (pos >= stream.size())
            return false;
        *byte = stream[pos++];
        return true;
    }

    bool Bit(bool *bit)
    {
        if (mask == 0) {
            if (!Byte(&bitByte))
                return false;
            mask = 0x80;
        }
        *bit = (bitByte & mask) != 0;
        mask >>= 1;
        return true;
    }

    // An interlaced gamma code: value 1, then for each 0 ("more follows")
    // one data bit shifted in (inverted when asked), up to the stop bit 1.
    // `first`, when given, is the code's first bit, already read from
    // elsewhere. A code of more than 16 data bits is refused: no length or
    // offset of a block needs that many.
    bool Gamma(int *value, bool invert, const bool *first = nullptr)
    {
        *value = 1;
        bool stop = false;
        if (first)
            stop = *first;
        else if (!Bit(&stop))
            return false;
        for (int dataBits = 0; !stop; ++dataBits) {
            bool bit = false;
            if (dataBits == 16 || !Bit(&bit))
                return false;
            *value = *value * 2 + ((bit != invert) ? 1 : 0);
            if (!Bit(&stop))
                return false;
        }
        return true;
    }

    size_t BytesRead() const { return pos; }
    // The bits of the current bit byte that were not read are all 0.
    bool RestOfBitByteClear() const { return (bitByte & ((mask << 1) - 1)) == 0; }

  private:
    const std::vector<unsigned char> &stream;
    size_t pos = 0;
    unsigned char bitByte = 0;
    unsigned mask = 0;
};

// Decodes `stream` into `decoded`. `delta`, when given, receives the in-place
// margin: the largest (bytes written - stream bytes read) + (stream length -
// data length), taken after every byte written. False for a malformed stream:
// cut short (a bit byte or a data byte missing), an offset reaching before the
// first byte, a gamma code of more than 16 data bits, an offset high part past
// the end marker, unused bits of the last bit byte not 0, or anything after
// the end marker; and for a stream that decodes to more than `limit` bytes.
inline bool DecodeZx0(const std::vector<unsigned char> &stream, std::vector<unsigned char> *decoded,
                      int *delta = nullptr, size_t limit = static_cast<size_t>(-1))
{
    decoded->clear();
    Zx0Reader reader(stream);
    // Every stream writes a byte: its first command is a literal run.
    long margin = std::numeric_limits<long>::min();
    const auto wrote = [&] {
        margin = std::max(margin, static_cast<long>(decoded->size()) -
                                      static_cast<long>(reader.BytesRead()));
    };
    size_t lastOffset = 1;
    const auto fits = [&](int length) {
        return limit - decoded->size() >= static_cast<size_t>(length);
    };
    const auto copy = [&](int length) {
        if (lastOffset > decoded->size() || !fits(length))
            return false;
        for (int i = 0; i < length; ++i) {
            decoded->push_back((*decoded)[decoded->size() - lastOffset]);
            wrote();
        }
        return true;
    };
    // The stream starts with literals, whose indicator is not written. After
    // literals a 0 means a copy from the last offset, after a copy it means
    // literals; a 1 always means a new offset.
    enum { Literals, RepeatCopy, NewCopy } command = Literals;
    for (;;) {
        int length = 0;
        if (command == Literals) {
            if (!reader.Gamma(&length, false) || !fits(length))
                return false;
            for (int i = 0; i < length; ++i) {
                unsigned char byte = 0;
                if (!reader.Byte(&byte))
                    return false;
                decoded->push_back(byte);
                wrote();
            }
        } else if (command == RepeatCopy) {
            if (!reader.Gamma(&length, false) || !copy(length))
                return false;
        } else {
            int high = 0;
            if (!reader.Gamma(&high, true))
                return false;
            if (high == 256)
                break;
            unsigned char low = 0;
            if (high > 256 || !reader.Byte(&low))
                return false;
            lastOffset = static_cast<size_t>(high * 128 - (low >> 1));
            // Bit 0 of the low byte is the first bit of the length's code.
            const bool firstBit = (low & 1) != 0;
            if (!reader.Gamma(&length, false, &firstBit) || !copy(length + 1))
                return false;
        }
        bool bit = false;
        if (!reader.Bit(&bit))
            return false;
        if (bit)
            command = NewCopy;
        else
            command = command == Literals ? RepeatCopy : Literals;
    }
    if (!reader.RestOfBitByteClear() || reader.BytesRead() != stream.size())
        return false;
    if (delta)
        *delta = static_cast<int>(margin + static_cast<long>(stream.size()) -
                                  static_cast<long>(decoded->size()));
    return true;
}

} // namespace zx0unpack
