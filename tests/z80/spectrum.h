// A Z80 on which tests run Spectrum code: the memory models that the tests
// give it (a flat 64K for a 48K program, or a model of their own), and one
// way to call code on it. Runs on Debian's Z80 emulation library, z80ex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace z80test {

using Bytes = std::vector<uint8_t>;

constexpr long kFrameTStates = 70908; // one frame of a Spectrum 128, one maskable interrupt

// What the Z80 reads, writes and sends to its ports.
class Memory {
  public:
    virtual ~Memory() = default;
    virtual uint8_t Read(uint16_t address) = 0;
    virtual void Write(uint16_t address, uint8_t value) = 0;
    // OUT to a port; ignored unless the model has ports.
    virtual void Out(uint16_t port, uint8_t value);

    // Writes the bytes from address up, one Write each (wrapping at FFFFh).
    void Load(uint16_t address, const Bytes &bytes);
    Bytes ReadBlock(uint16_t address, size_t count);
};

// 64K of RAM, as much as a 48K program needs: no ROM, every byte writable.
// Each byte starts with a value that depends on its place, so that a byte
// written where it should not be shows.
class FlatMemory : public Memory {
  public:
    FlatMemory();
    uint8_t Read(uint16_t address) override { return ram[address]; }
    void Write(uint16_t address, uint8_t value) override { ram[address] = value; }

    Bytes ram;
};

struct Registers {
    uint16_t pc = 0;
    uint16_t sp = 0;
    uint16_t af = 0;
    uint16_t bc = 0;
    uint16_t de = 0;
    uint16_t hl = 0;
    uint16_t ix = 0;
    uint16_t iy = 0;
    bool interruptsOn = false; // IFF1 and IFF2; interrupt mode is 1
};

struct CallOptions {
    uint16_t returnAddress = 0; // the run ends before the Z80 executes this address
    long tStateLimit = 10000000;
    // T-states to the first maskable interrupt request, then one each frame as
    // the Spectrum's ULA makes them; none when negative.
    long firstInterrupt = -1;
};

struct CallResult {
    bool returned = false;       // reached the return address
    bool halted = false;         // executed HALT
    bool interruptTaken = false; // accepted a maskable interrupt
    long tStates = 0;
    Registers registers; // on leaving
};

// Writes value, low byte first, just below sp; returns the new stack pointer.
uint16_t Push(Memory &memory, uint16_t sp, uint16_t value);

// Runs the Z80 from start.pc until it is about to execute
// options.returnAddress, executes HALT, accepts a maskable interrupt, or has
// run for options.tStateLimit T-states, whichever comes first. The caller puts
// the return address on the stack.
CallResult Call(Memory &memory, const Registers &start, const CallOptions &options);

// Offset in the display file (from 4000h) of byte column `column` of pixel
// row y: (y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + column.
size_t ScreenOffset(int y, int column);

} // namespace z80test
