/*
 * Turns a text into a grid of dark and light modules with libqrencode, then draws that grid either
 * as terminal text or as SVG. Both drawings add the same light margin, which the grid itself does
 * not contain.
 */
#include "classroom/qr_code.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace pekemaru::classroom {

namespace {
constexpr int margin = 2;  // light modules around the code; readers want some
}

QrCode makeQrCode(std::string_view text) {
    const std::string zeroEnded(text);
    // Version 0 lets the library pick the smallest size that fits. On failure it returns null, and
    // the code stays at width 0.
    const std::unique_ptr<QRcode, void (*)(QRcode*)> encoded(
        QRcode_encodeString8bit(zeroEnded.c_str(), 0, QR_ECLEVEL_M), QRcode_free);
    QrCode code;
    if (!encoded) return code;
    code.width = encoded->width;
    code.dark.resize(static_cast<std::size_t>(code.width * code.width));
    // The lowest bit of each byte tells dark from light; the others carry details of the module's
    // role.
    for (std::size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = (encoded->data[i] & 1) != 0;
    return code;
}

std::string qrForTerminal(const QrCode& code, bool colours) {
    if (code.width == 0) return {};
    std::string out;
    const int first = -margin;
    const int last = code.width + margin;
    // With width 21, y runs from -2 to 22: 25 rows on 13 lines. QrCode::at answers false outside
    // the code, which makes the margin light.
    for (int y = first; y < last; y += 2) {
        // Foreground white, background black: the upper half block shows the upper module
        // light, the lower one the lower module light.
        if (colours) out += "\x1b[97;40m";
        for (int x = first; x < last; ++x) {
            const bool upperLight = !code.at(x, y);
            // An odd number of rows leaves the last line without a lower one, so that half is not
            // drawn as light.
            const bool lowerLight = y + 1 < last && !code.at(x, y + 1);
            if (upperLight && lowerLight) {
                out += "\u2588";
            } else if (upperLight) {
                out += "\u2580";
            } else if (lowerLight) {
                out += "\u2584";
            } else {
                out += ' ';
            }
        }
        // Reset before the newline, so that the colours do not run on past the code.
        if (colours) out += "\x1b[0m";
        out += '\n';
    }
    return out;
}

std::string qrAsSvg(const QrCode& code) {
    const int size = code.width + 2 * margin;
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(size) + " " +
        std::to_string(size) +
        "\" shape-rendering=\"crispEdges\">"
        "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
    for (int y = 0; y < code.width; ++y) {
        for (int x = 0; x < code.width; ++x) {
            if (!code.at(x, y)) continue;
            // One closed unit square per dark module: the one at 0,0 becomes "M2 2h1v1h-1z".
            out += "M" + std::to_string(x + margin) + " " + std::to_string(y + margin) + "h1v1h-1z";
        }
    }
    out += "\"/></svg>\n";
    return out;
}

}  // namespace pekemaru::classroom
