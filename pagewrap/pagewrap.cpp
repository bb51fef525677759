// pagewrap [-h] [--version] INFILE BANK OUTFILE: writes a bank file for a ZX Spectrum 128, a
// 31-byte Z80 loader routine followed by the data file's bytes. Loaded into
// memory and called, the routine pages RAM bank BANK in at C000h, copies the
// 16384 bytes that follow it there and pages bank 0 back in.
#include "common/file.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#ifndef PIXCRUNCH_VERSION
#error "PIXCRUNCH_VERSION must be set by the build (the project's version)"
#endif

namespace {

const char kUsage[] = "usage: pagewrap [-h] [--version] INFILE BANK OUTFILE\n";

// clang-format off
const char kHelp[] =
    "Writes OUTFILE, a bank file for a ZX Spectrum 128: a 31-byte loader routine\n"
    "followed by the bytes of INFILE. Loaded and called, the routine pages RAM\n"
    "bank BANK in at C000h, copies the 16384 bytes that follow it there and\n"
    "pages bank 0 back in.\n"
    "\n"
    "Arguments:\n"
    "  INFILE         the data file to wrap\n"
    "  BANK           the RAM bank to fill, 0 to 7\n"
    "  OUTFILE        the bank file to write (created or emptied)\n"
    "\n"
    "Options (as the first argument):\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit code 0 on success, 255 on failure.\n";
// clang-format on

constexpr int kLowestBank = 0;
constexpr int kHighestBank = 7;
constexpr std::size_t kCopyPieceSize = 1024;

// ---------------------------------------------------------------------------
// Bank loader, 31 bytes, position-independent.
//   In:   BC = the routine's own start address (BASIC's USR sets it);
//         the routine and the 16384 bytes after it lie below C000h.
//   Out:  RAM bank BANK at C000h holds the 16384 bytes that follow the
//         routine; bank 0 and ROM 1 paged in (10h written to port 7FFDh);
//         interrupts enabled; BC = 7FFDh, A = 10h,
//         HL = start + 31 + 16384, DE = 0000h.
//   Uses: AF, BC, DE, HL; no stack but the return address.
//   Banks 5 and 2 are also mapped at 4000h and 8000h, where the routine and
//   its data lie: filling bank 5 overwrites the running routine, and filling
//   bank 2 overwrites data still to be read unless the data starts at 8000h.
// ---------------------------------------------------------------------------
constexpr std::size_t kRoutineLength = 31;
constexpr std::size_t kBankOffset = 2;    // operand of "ld d,BANK"
constexpr std::size_t kLengthOffset = 11; // low byte of "ld de,LENGTH"

using Routine = std::array<unsigned char, kRoutineLength>;

constexpr Routine kLoaderTemplate = {
    0xF3,             // di               nothing may run while the bank is swapped
    0x16, 0x00,       // ld d,BANK        the bank to page in (filled in)
    0x60,             // ld h,b           hl = the routine's own address,
    0x69,             // ld l,c           passed in bc
    0x01, 0xFD, 0x7F, // ld bc,7FFDh      the memory paging port
    0xED, 0x51,       // out (c),d        BANK at C000h, ROM 0, normal screen, unlocked
    0x11, 0x00, 0x00, // ld de,LENGTH     the routine's length, 31 (filled in)
    0x19,             // add hl,de        hl = first data byte, just past the routine
    0x11, 0x00, 0xC0, // ld de,C000h      destination: the start of the bank
    0x01, 0x00, 0x40, // ld bc,4000h      a whole bank, 16384 bytes
    0xED, 0xB0,       // ldir             copy the data into the bank
    0x3E, 0x10,       // ld a,10h         bank 0 at C000h, ROM 1, normal screen, unlocked
    0x01, 0xFD, 0x7F, // ld bc,7FFDh      the memory paging port
    0xED, 0x79,       // out (c),a        page bank 0 back in
    0xFB,             // ei               interrupts on, whatever they were on entry
    0xC9,             // ret              back to the caller with bc = 7FFDh
};

// The bank argument as the standard decimal conversion reads it (leading
// white space, an optional sign, digits up to the first other character; no
// number at all is 0), saturated to the signed 32-bit range so that a huge
// number can never wrap around to a valid bank.
int ConvertBankNumber(const char *text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Writes all of the bytes or reports the failure.
bool WriteBytes(FILE *outFile, const unsigned char *bytes, std::size_t count)
{
    if (std::fwrite(bytes, 1, count, outFile) != count) {
        std::printf("Error writing output file\n");
        return false;
    }
    return true;
}

// Writes the loader routine with the bank number and its own length filled in.
bool WriteLoader(FILE *outFile, int bank)
{
    Routine routine = kLoaderTemplate;
    routine[kBankOffset] = static_cast<unsigned char>(bank);
    routine[kLengthOffset] = static_cast<unsigned char>(kRoutineLength);
    return WriteBytes(outFile, routine.data(), routine.size());
}

// Copies the whole data file, piece by piece, after the routine.
bool CopyData(FILE *inFile, FILE *outFile)
{
    unsigned char piece[kCopyPieceSize];
    for (;;) {
        const std::size_t count = std::fread(piece, 1, kCopyPieceSize, inFile);
        if (count < kCopyPieceSize && std::ferror(inFile)) {
            std::printf("Error reading input file\n");
            return false;
        }
        if (count > 0 && !WriteBytes(outFile, piece, count))
            return false;
        if (count < kCopyPieceSize)
            return true;
    }
}

// Closes the bank file; what the stream still buffered reaches the file only
// now, so a full disk may show up here first.
bool CloseOutput(FilePtr outFile)
{
    if (std::fclose(outFile.release()) != 0) {
        std::printf("Error writing output file\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Only a first argument can be an option: a bank number such as -1 is not.
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("pagewrap %s\n", PIXCRUNCH_VERSION);
        return 0;
    }
    if (argc != 4) {
        std::printf("usage: pagewrap infile banknumber outfile\n\n");
        std::fputs(kUsage, stderr);
        return -1;
    }
    const char *inName = argv[1];
    const int bank = ConvertBankNumber(argv[2]);
    const char *outName = argv[3];
    std::printf("pagewrap %s -> %s, bank %d\n", inName, outName, bank);

    // The input is opened before the bank is checked, and the output only
    // after: a bad bank number never creates or empties the output file.
    FilePtr inFile = OpenForReading(inName);
    if (!inFile) {
        std::printf("Couldn't open input file\n");
        return -1;
    }
    if (bank < kLowestBank || bank > kHighestBank) {
        std::printf("Bank number must be between 0 and 7\n");
        return -1;
    }
    // Opening the input itself for writing would empty it before its bytes
    // were read: the data would be lost and the bank file hold the routine
    // alone. The output must be another file.
    FilePtr outFile;
    if (!IsSameFile(inName, outName))
        outFile.reset(std::fopen(outName, "wb"));
    if (!outFile) {
        std::printf("Couldn't open output file\n");
        return -1;
    }

    if (!WriteLoader(outFile.get(), bank) || !CopyData(inFile.get(), outFile.get()) ||
        !CloseOutput(std::move(outFile)))
        return -1;
    inFile.reset();

    std::printf("Done!\n");
    return 0;
}
