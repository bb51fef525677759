/*
 * Checks that the buffer matches the stated size, then has libpng's simplified API encode it to
 * the caller's open stream.
 */
#include "bitmap/pngwrite.h"

#include <png.h>

bool WritePngRgb(FILE *file, int width, int height, const std::vector<uint8_t> &rgb,
                 std::string *error)
{
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        *error = "the picture has no pixels";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows follow each other without padding, as the size
    // check requires.
    const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    if (!written)
        *error = image.message;
    png_image_free(&image);
    return written;
}
