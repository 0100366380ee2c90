/*
 * Turns a 32-bit pixel buffer into a PNG file through libpng, one row at a time: each row is
 * repacked into three bytes per pixel in a single reused buffer and handed on. Success is reported
 * only if both the encoding and the closing of the file succeed.
 */
#include "platform/headless/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace pekemaru::platform {

bool writePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              int pitch) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports errors by longjmp; nothing with a destructor lives across it.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // A libpng error in the block jumps back here with a nonzero value, skipping to the cleanup
    // with written still false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
        for (int y = 0; y < height; ++y) {
            const unsigned char* source = bytes + static_cast<std::ptrdiff_t>(y) * pitch;
            for (int x = 0; x < width; ++x) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, source + 4 * x, sizeof pixel);
                // Shifts keep the order independent of the machine's endianness: 0x00123456 gives
                // 0x12, 0x34, 0x56.
                row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(pixel >> 16);
                row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(pixel >> 8);
                row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(pixel);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // fclose comes first so that it runs even after a failure; it also flushes, so a full disk may
    // show only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace pekemaru::platform
