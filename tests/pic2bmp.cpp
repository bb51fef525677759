// Draws BMP files from text picture descriptions (see picture.h).
//
//   pic2bmp PICTURE BMP            writes the BMP file
//   pic2bmp --check PICTURE BMP    fails unless BMP is exactly what PICTURE draws
#include "picture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::fprintf(stderr, "usage: pic2bmp [--check] PICTURE BMP\n");
        return 2;
    }
    const char *pictureName = argv[argc - 2];
    const char *bmpName = argv[argc - 1];

    std::ifstream in(pictureName, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testbmp::BmpBuilder bmp;
    std::string error;
    if (!in || !testbmp::ParsePicture(text, bmp, error)) {
        std::fprintf(stderr, "%s: %s\n", pictureName, in ? error.c_str() : "cannot read");
        return 1;
    }
    const std::vector<uint8_t> bytes = bmp.Bytes();
    if (!check) {
        testbmp::WriteFileBytes(bmpName, bytes);
        return 0;
    }
    std::ifstream existing(bmpName, std::ios::binary);
    const std::vector<uint8_t> current((std::istreambuf_iterator<char>(existing)),
                                       std::istreambuf_iterator<char>());
    if (current != bytes) {
        std::fprintf(stderr, "%s is not what %s draws: run scripts/draw-examples.sh\n", bmpName,
                     pictureName);
        return 1;
    }
    return 0;
}
