// Runs the loader routine of real bank files, written by the pagewrap program,
// on an emulated ZX Spectrum 128: the bank file is loaded into memory and the
// routine is called the way BASIC's USR calls machine code, with BC holding
// its address. The test prints the routine's running time in T-states
// (uncontended; visible with ctest -V).
#include "run_program.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using z80test::Bytes;
using PortWrite = std::pair<int, int>; // port, value

constexpr int kRoutineLength = 31;
constexpr size_t kBankSize = 0x4000;
constexpr int kPagingPort = 0x7FFD;
constexpr int kBasicPaging = 0x10;          // bank 0 at C000h, ROM 1
constexpr uint16_t kReturnAddress = 0x2D2B; // in ROM, where the caller resumes
constexpr long kFirstInterrupt = 1000;      // T-states into the routine
constexpr long kTStateLimit = 2000000;      // a routine still running by then is stuck
// 82 T-states up to the copy, 16383 * 21 + 16 for the copy, 43 after it.
constexpr long kRoutineTStates = 344184;

// The memory of a Spectrum 128: ROM at 0000h, RAM bank 5 at 4000h, bank 2 at
// 8000h and at C000h the bank chosen by bits 0-2 of port 7FFDh. Every RAM byte
// starts with a value that depends on its bank and place, so that a byte copied
// from the wrong place shows; the ROM is all FFh.
struct Spectrum128 : z80test::Memory {
    Bytes rom = Bytes(kBankSize, 0xFF);
    std::array<Bytes, 8> ram;
    int paging = kBasicPaging;
    std::vector<PortWrite> portWrites;

    Spectrum128()
    {
        for (size_t bank = 0; bank < ram.size(); ++bank) {
            ram[bank].resize(kBankSize);
            for (size_t i = 0; i < kBankSize; ++i)
                ram[bank][i] = static_cast<uint8_t>(i * 7 + (i >> 8) + bank * 31);
        }
    }

    Bytes &Slot(uint16_t address)
    {
        switch (address >> 14) {
        case 0:
            return rom;
        case 1:
            return ram[5];
        case 2:
            return ram[2];
        default:
            return ram[static_cast<size_t>(paging & 7)];
        }
    }

    uint8_t Read(uint16_t address) override { return Slot(address)[address & 0x3FFF]; }

    void Write(uint16_t address, uint8_t value) override
    {
        if (address >= kBankSize)
            Slot(address)[address & 0x3FFF] = value;
    }

    // The paging port answers when A15 and A1 are both 0; bit 5 locks it.
    void Out(uint16_t port, uint8_t value) override
    {
        portWrites.emplace_back(port, value);
        if ((port & 0x8002) == 0 && (paging & 0x20) == 0)
            paging = value;
    }
};

// How the caller enters the routine.
struct Caller {
    const char *name;
    uint16_t address;  // where the bank file is loaded and called
    bool interruptsOn; // on entry
};

// Names the caller in gtest's messages.
void PrintTo(const Caller &caller, std::ostream *out)
{
    *out << caller.name;
}

// BASIC's USR, after CLEAR 24575 and LOAD "" CODE 24576.
constexpr Caller kBasic = {"Basic", 0x6000, true};
// Machine code that loaded the file at the highest address from which 16384
// bytes of data still end below C000h, and calls it with interrupts off.
constexpr Caller kMachineCode = {"MachineCode", 0xC000 - kBankSize - kRoutineLength, false};

// Calls the routine with the return address on the stack just below it and BC
// holding its address, and runs it until it comes back to the caller, with a
// maskable interrupt requested once a frame as the Spectrum's ULA does.
z80test::CallResult Call(Spectrum128 &machine, const Caller &caller, uint16_t stackPointer)
{
    z80test::Registers registers;
    registers.pc = caller.address;
    registers.bc = caller.address;
    registers.sp = stackPointer;
    registers.af = 0x5AC3;
    registers.de = 0x1357;
    registers.hl = 0x2468;
    registers.interruptsOn = caller.interruptsOn;
    z80test::CallOptions options;
    options.returnAddress = kReturnAddress;
    options.tStateLimit = kTStateLimit;
    options.firstInterrupt = kFirstInterrupt;
    return z80test::Call(machine, registers, options);
}

// Data in which every byte depends on its place.
Bytes MakeData(size_t size, unsigned seed)
{
    std::minstd_rand random(seed);
    Bytes data(size);
    for (uint8_t &byte : data)
        byte = static_cast<uint8_t>(random() >> 8);
    return data;
}

// The bank file that the pagewrap program makes of the data.
Bytes WrapWithProgram(const Bytes &data, int bank, const std::string &name)
{
    const fs::path folder = fs::path(PAGEWRAP_SCRATCH) / name;
    fs::create_directories(folder);
    const fs::path dataFile = folder / "data.bin";
    const fs::path bankFile = folder / "bank.bin";
    fs::remove(bankFile);
    std::ofstream(dataFile, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()),
               static_cast<std::streamsize>(data.size()));
    const testrun::ProgramRun run = testrun::RunProgram(
        PAGEWRAP_PROGRAM, {dataFile.string(), std::to_string(bank), bankFile.string()}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return z80test::ReadFile(bankFile);
}

using Params = std::tuple<int, size_t, Caller>; // bank, data size, caller

class LoaderRoutine : public ::testing::TestWithParam<Params> {};

TEST_P(LoaderRoutine, FillsTheBankAndReturnsWithBankZeroPagedIn)
{
    const auto [bank, size, caller] = GetParam();
    const std::string name =
        "bank" + std::to_string(bank) + "-" + std::to_string(size) + "-" + caller.name;

    const Bytes data =
        MakeData(size, static_cast<unsigned>(bank * 100000) + static_cast<unsigned>(size));
    const Bytes bankFile = WrapWithProgram(data, bank, name);
    ASSERT_EQ(bankFile.size(), kRoutineLength + size);

    Spectrum128 machine;
    machine.Load(caller.address, bankFile);
    const uint16_t stackPointer = z80test::Push(machine, caller.address, kReturnAddress);
    machine.rom[kReturnAddress] = 0x76; // HALT: the caller stops here
    const Spectrum128 before = machine;

    // The bank must end up holding the 16384 bytes that follow the routine:
    // the data, and when the data is shorter, whatever memory comes after it.
    const Bytes expected =
        machine.ReadBlock(static_cast<uint16_t>(caller.address + kRoutineLength), kBankSize);
    const size_t dataInBank = std::min(size, kBankSize);
    ASSERT_TRUE(
        std::equal(data.begin(), data.begin() + static_cast<long>(dataInBank), expected.begin()));

    const z80test::CallResult result = Call(machine, caller, stackPointer);
    ASSERT_FALSE(result.interruptTaken) << "an interrupt was taken while the routine ran";
    ASSERT_TRUE(result.returned) << "the routine did not return to its caller";
    std::cout << name << ": the routine took " << result.tStates << " T-states\n";
    RecordProperty("tstates", static_cast<int>(result.tStates));
    EXPECT_EQ(result.tStates, kRoutineTStates);

    EXPECT_TRUE(machine.ram[static_cast<size_t>(bank)] == expected)
        << "bank " << bank << " does not hold the 16384 bytes after the routine";
    for (size_t other = 0; other < machine.ram.size(); ++other) {
        if (other == static_cast<size_t>(bank))
            continue;
        EXPECT_TRUE(machine.ram[other] == before.ram[other]) << "bank " << other << " changed";
    }

    const std::vector<PortWrite> paging = {{kPagingPort, bank}, {kPagingPort, kBasicPaging}};
    EXPECT_EQ(machine.portWrites, paging);
    EXPECT_EQ(machine.paging, kBasicPaging);
    EXPECT_TRUE(result.registers.interruptsOn);
    EXPECT_EQ(result.registers.bc, kPagingPort);
    EXPECT_EQ(result.registers.sp, caller.address);
}

std::string CaseName(const ::testing::TestParamInfo<Params> &info)
{
    const auto [bank, size, caller] = info.param;
    return "Bank" + std::to_string(bank) + "_" + std::to_string(size) + "Bytes_" + caller.name;
}

// Every bank, size and caller that a Spectrum 128 can run. Banks 5 and 2 are
// also mapped at 4000h and 8000h for good, and the routine with the 16384
// bytes after it must lie below C000h: filling bank 5 at C000h overwrites the
// routine while it runs, whatever the load address, and filling bank 2
// overwrites data still to be read unless the data starts at exactly 8000h,
// where the copy changes nothing. So bank 5 is left out and bank 2 runs only
// from the highest load address.
std::vector<Params> RunnableCases()
{
    std::vector<Params> cases;
    for (int bank = 0; bank < 8; ++bank)
        for (size_t size : {size_t{6912}, kBankSize, size_t{20000}})
            for (const Caller &caller : {kBasic, kMachineCode}) {
                const bool dataAt8000 = caller.address + kRoutineLength == 0x8000;
                if (bank != 5 && (bank != 2 || dataAt8000))
                    cases.emplace_back(bank, size, caller);
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllBanks, LoaderRoutine, ::testing::ValuesIn(RunnableCases()), CaseName);

} // namespace
