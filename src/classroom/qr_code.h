#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::classroom {

// A QR code's modules, row by row, true for dark; empty when the text does not fit.
struct QrCode {
    int width = 0;
    std::vector<bool> dark;

    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < width &&
               dark[static_cast<std::size_t>(y * width + x)];
    }
};

QrCode makeQrCode(std::string_view text);

// The code for a terminal: two rows of modules per line in half blocks, with a margin of
// light modules. With `colours`, light and dark are set explicitly (white on black), so
// that the code reads the same on a light or a dark terminal.
std::string qrForTerminal(const QrCode& code, bool colours);

// The code as an SVG image, one path of dark squares on a white ground.
std::string qrAsSvg(const QrCode& code);

}  // namespace pekemaru::classroom
