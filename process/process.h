// The data-type converters. Each gets its one argument, the input file name,
// pushes the block's bytes into the writer and, only on success, describes
// the block in the include file. On failure it prints one line of its own
// and returns false.
#pragma once

#include "common/spritelayout.h"

#include <cstdio>

class cBinWriter;

// tagName: the block's tag (at most 32 characters); layout: the sprite
// layout in force, which shapes the sprites and the line animation and which
// the other types ignore; address: where the block's first data byte lies in
// the Spectrum's memory.
using ConverterFunction = bool (*)(const char *tagName, const char *fileName,
                                   const spritelayout::Layout &layout, cBinWriter *writer,
                                   FILE *includeFile, int address);

bool process_raw(const char *tagName, const char *fileName,
                 const spritelayout::Layout &layout, cBinWriter *writer, FILE *includeFile,
                 int address);
bool process_unmaskedsprite(const char *tagName, const char *fileName,
                            const spritelayout::Layout &layout, cBinWriter *writer,
                            FILE *includeFile, int address);
bool process_maskedsprite(const char *tagName, const char *fileName,
                          const spritelayout::Layout &layout, cBinWriter *writer,
                          FILE *includeFile, int address);
bool process_lineanim(const char *tagName, const char *fileName,
                      const spritelayout::Layout &layout, cBinWriter *writer,
                      FILE *includeFile, int address);
bool process_gfxblock(const char *tagName, const char *fileName,
                      const spritelayout::Layout &layout, cBinWriter *writer,
                      FILE *includeFile, int address);
bool process_greyscale(const char *tagName, const char *fileName,
                       const spritelayout::Layout &layout, cBinWriter *writer,
                       FILE *includeFile, int address);
bool process_colourblock(const char *tagName, const char *fileName,
                         const spritelayout::Layout &layout, cBinWriter *writer,
                         FILE *includeFile, int address);
bool process_fullscreenmask(const char *tagName, const char *fileName,
                            const spritelayout::Layout &layout, cBinWriter *writer,
                            FILE *includeFile, int address);
bool process_tilepicture(const char *tagName, const char *fileName,
                         const spritelayout::Layout &layout, cBinWriter *writer,
                         FILE *includeFile, int address);
bool process_titlescreen(const char *tagName, const char *fileName,
                         const spritelayout::Layout &layout, cBinWriter *writer,
                         FILE *includeFile, int address);
bool process_colourtile(const char *tagName, const char *fileName,
                        const spritelayout::Layout &layout, cBinWriter *writer,
                        FILE *includeFile, int address);
