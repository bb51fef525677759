// Writing the stream of a parse: control bits into bit bytes, data bytes
// between them, in the order a decoder reads them.
#include "writer/zx0.h"

#include <algorithm>
#include <limits>

namespace zx0 {

namespace {

class StreamWriter {
  public:
    explicit StreamWriter(std::vector<unsigned char> &out_) : out(out_) {}

    // A control bit: a new bit byte is taken at the end of the stream when
    // the current one is full (or there is none yet).
    void Bit(bool bit)
    {
        if (mask == 0) {
            bitByte = out.size();
            out.push_back(0);
            mask = 0x80;
        }
        if (bit)
            out[bitByte] = static_cast<unsigned char>(out[bitByte] | mask);
        mask >>= 1;
    }

    // The interlaced gamma code of value (1 or more): the leading 1 is
    // implicit; each following bit is a 0 (more follows) and the bit,
    // inverted when asked; then a 1 (stop).
    void Gamma(int value, bool invert = false) { GammaFrom(value, invert, 0); }

    // The same, leaving out the code's first `skip` bits.
    void GammaFrom(int value, bool invert, int skip)
    {
        int top = 0;
        while ((value >> (top + 1)) != 0)
            ++top;
        int emitted = 0;
        const auto put = [&](bool bit) {
            if (emitted++ >= skip)
                Bit(bit);
        };
        for (int bit = top - 1; bit >= 0; --bit) {
            put(false);
            put((((value >> bit) & 1) != 0) != invert);
        }
        put(true);
    }

    // The first bit of the gamma code of value: 1 when value is 1, else the
    // 0 that says more follows.
    static bool FirstGammaBit(int value) { return value == 1; }

    void Byte(unsigned char byte) { out.push_back(byte); }

  private:
    std::vector<unsigned char> &out;
    size_t bitByte = 0;
    unsigned mask = 0;
};

} // namespace

std::vector<unsigned char> Emit(const unsigned char *data, int size,
                                const std::vector<Command> &commands, int *delta)
{
    std::vector<unsigned char> out;
    out.reserve(static_cast<size_t>(size) + static_cast<size_t>(size) / 8 + 16);
    StreamWriter stream(out);
    int written = 0;
    // The largest bytes written less stream bytes read, after any write.
    int margin = std::numeric_limits<int>::min();
    bool first = true;
    for (const Command &command : commands) {
        switch (command.kind) {
        case Kind::Literals:
            if (!first)
                stream.Bit(false);
            stream.Gamma(command.length);
            for (int i = 0; i < command.length; ++i)
                stream.Byte(data[written + i]);
            break;
        case Kind::RepeatCopy:
            stream.Bit(false);
            stream.Gamma(command.length);
            break;
        case Kind::NewCopy: {
            stream.Bit(true);
            stream.Gamma((command.offset - 1) / 128 + 1, true);
            const int low = (127 - (command.offset - 1) % 128) * 2;
            stream.Byte(static_cast<unsigned char>(
                low | (StreamWriter::FirstGammaBit(command.length - 1) ? 1 : 0)));
            stream.GammaFrom(command.length - 1, false, 1);
            break;
        }
        }
        first = false;
        written += command.length;
        // Within a command the decoder reads before it writes, so the margin
        // is largest once the command's last byte is out.
        margin = std::max(margin, written - static_cast<int>(out.size()));
    }
    stream.Bit(true);
    stream.Gamma(kEndMarker, true);
    if (delta)
        *delta = margin + static_cast<int>(out.size()) - size;
    return out;
}

} // namespace zx0
