// Writes the game's icon, a red circle and a blue cross on a green tile, as PNG files of
// the hicolor icon theme: FOLDER/hicolor/NxN/apps/pekemaru.png for every size given.
//
//   make-icons FOLDER 16 32 48 ...
//
// The artwork is drawn here from shapes rather than kept as binary files, so every size
// is rendered sharp from the same description.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "icon_art.h"

namespace {

bool writeRgbaPng(const std::filesystem::path& path, const std::vector<unsigned char>& rgba,
                  int size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
    if (ok == 0) std::fprintf(stderr, "make-icons: %s: %s\n", path.c_str(), image.message);
    return ok != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-icons FOLDER SIZE...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "make-icons: %s is not an icon size\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path apps = folder / "hicolor" / name / "apps";
        std::filesystem::create_directories(apps);
        if (!writeRgbaPng(apps / "pekemaru.png", pekemaru::icon::render(size), size)) return 1;
    }
    return 0;
}
