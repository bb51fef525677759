/*
 * Runs Z80 code on a z80ex processor whose memory accesses and port writes go to a Memory object.
 * Call builds a new processor for each run, loads its registers, steps it until a stop condition
 * holds and copies the registers out. Nothing but the Memory carries over from one run to the
 * next, so a test loads code and pushes a return address there first.
 */
#include "spectrum.h"

#include <z80ex/z80ex.h>

#include <memory>

namespace z80test {

namespace {

Z80EX_BYTE ReadMemory(Z80EX_CONTEXT *, Z80EX_WORD address, int, void *memory)
{
    return static_cast<Memory *>(memory)->Read(address);
}

void WriteMemory(Z80EX_CONTEXT *, Z80EX_WORD address, Z80EX_BYTE value, void *memory)
{
    static_cast<Memory *>(memory)->Write(address, value);
}

Z80EX_BYTE ReadPort(Z80EX_CONTEXT *, Z80EX_WORD, void *)
{
    // Every IN reads FFh; the Memory model sees only OUT.
    return 0xFF;
}

void WritePort(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *memory)
{
    static_cast<Memory *>(memory)->Out(port, value);
}

Z80EX_BYTE ReadInterruptVector(Z80EX_CONTEXT *, void *)
{
    // Interrupt mode 1, which Call sets, ignores this byte and jumps to 0038h.
    return 0xFF;
}

using Cpu = std::unique_ptr<Z80EX_CONTEXT, decltype(&z80ex_destroy)>;

} // namespace

void Memory::Out(uint16_t, uint8_t) {}

void Memory::Load(uint16_t address, const Bytes &bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        Write(static_cast<uint16_t>(address + i), bytes[i]);
}

Bytes Memory::ReadBlock(uint16_t address, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.push_back(Read(static_cast<uint16_t>(address + i)));
    return bytes;
}

FlatMemory::FlatMemory() : ram(0x10000)
{
    // The high byte is added because i * 7 alone repeats every 256 bytes. With it, address 0000h
    // holds 13 and address 0100h holds 14.
    for (size_t i = 0; i < ram.size(); ++i)
        ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 13);
}

uint16_t Push(Memory &memory, uint16_t sp, uint16_t value)
{
    // The casts wrap: with sp 0 and value 1234h, 34h goes to FFFEh and 12h to FFFFh.
    sp = static_cast<uint16_t>(sp - 2);
    memory.Write(sp, static_cast<uint8_t>(value & 0xFF));
    memory.Write(static_cast<uint16_t>(sp + 1), static_cast<uint8_t>(value >> 8));
    return sp;
}

CallResult Call(Memory &memory, const Registers &start, const CallOptions &options)
{
    Cpu cpu(z80ex_create(ReadMemory, &memory, WriteMemory, &memory, ReadPort, &memory, WritePort,
                         &memory, ReadInterruptVector, &memory),
            z80ex_destroy);
    z80ex_set_reg(cpu.get(), regPC, start.pc);
    z80ex_set_reg(cpu.get(), regSP, start.sp);
    z80ex_set_reg(cpu.get(), regAF, start.af);
    z80ex_set_reg(cpu.get(), regBC, start.bc);
    z80ex_set_reg(cpu.get(), regDE, start.de);
    z80ex_set_reg(cpu.get(), regHL, start.hl);
    z80ex_set_reg(cpu.get(), regIX, start.ix);
    z80ex_set_reg(cpu.get(), regIY, start.iy);
    z80ex_set_reg(cpu.get(), regIM, 1);
    z80ex_set_reg(cpu.get(), regIFF1, start.interruptsOn ? 1 : 0);
    z80ex_set_reg(cpu.get(), regIFF2, start.interruptsOn ? 1 : 0);

    CallResult result;
    long nextInterrupt = options.firstInterrupt;
    // The limit is tested between steps, so the last instruction can run past it. It is also
    // tested before the return address: a run that gets there just as the limit is used up has
    // returned false.
    while (result.tStates < options.tStateLimit) {
        // Only between whole instructions: a prefix byte leaves the Z80 halfway.
        const bool betweenInstructions = z80ex_last_op_type(cpu.get()) == 0;
        if (z80ex_get_reg(cpu.get(), regPC) == options.returnAddress && betweenInstructions) {
            result.returned = true;
            break;
        }
        result.tStates += z80ex_step(cpu.get());
        // Tested before the interrupt, so HALT ends the run even when a request is due.
        if (z80ex_doing_halt(cpu.get())) {
            result.halted = true;
            break;
        }
        if (nextInterrupt >= 0 && result.tStates >= nextInterrupt &&
            z80ex_last_op_type(cpu.get()) == 0) {
            // The schedule moves on whether or not the request is accepted, so one refused while
            // interrupts are off is dropped. With firstInterrupt 1000, the next is due at 71908.
            nextInterrupt += kFrameTStates;
            if (z80ex_int(cpu.get()) != 0) {
                result.interruptTaken = true;
                break;
            }
        }
    }
    Registers &end = result.registers;
    end.pc = z80ex_get_reg(cpu.get(), regPC);
    end.sp = z80ex_get_reg(cpu.get(), regSP);
    end.af = z80ex_get_reg(cpu.get(), regAF);
    end.bc = z80ex_get_reg(cpu.get(), regBC);
    end.de = z80ex_get_reg(cpu.get(), regDE);
    end.hl = z80ex_get_reg(cpu.get(), regHL);
    end.ix = z80ex_get_reg(cpu.get(), regIX);
    end.iy = z80ex_get_reg(cpu.get(), regIY);
    end.interruptsOn = z80ex_get_reg(cpu.get(), regIFF1) != 0;
    return result;
}

size_t ScreenOffset(int y, int column)
{
    // For y 100 and column 5: 2048 + 4 * 256 + 4 * 32 + 5 = 3205.
    return static_cast<size_t>((y / 64) * 2048 + (y % 8) * 256 + ((y / 8) % 8) * 32 + column);
}

} // namespace z80test
