// The web backend's two ends of its protocol with arbitrary input. The first byte picks
// one: a message from the page, read into events (every character event is non-empty
// code page 932, every key one of the keys), or drawing calls (row, column, ink, reverse,
// bytes) whose messages must be well formed, within the grid and within the size limit,
// the whole screen sent again included.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/web/page_input.h"
#include "platform/web/protocol.h"
#include "platform/web/shown_screen.h"
#include "support/web_screen.h"

namespace {

using namespace pekemaru::platform;

void check(bool condition, const char* what) {
    pekemaru::fuzzing::check(condition, "web_messages_fuzzer", what);
}

// Checks what the messages say without drawing anything.
class Bounds final : public pekemaru::testing::GameMessageHandler {
  public:
    void cells(int row, int column, std::span<const DisplayCell> cells, Rgb) override {
        check(row >= 0 && row < pekemaru::web::gridRows, "a row outside the grid");
        check(column >= 0 && column + static_cast<int>(cells.size()) <= pekemaru::web::gridColumns,
              "cells past the grid's edge");
    }
    void clear(Rgb) override {}
    void scroll() override {}
    void paint(int, int, Rgb) override {}
    void caret(bool, int, int) override {}
    void lineInput(bool) override {}
};

void checkMessages(Outbox& out) {
    Bounds bounds;
    for (const std::string& message : out.take()) {
        check(message.size() <= pekemaru::web::maxMessageBytes, "a message too long");
        check(pekemaru::testing::decodeGameMessage(message, bounds), "a malformed message");
    }
}

void pageMessage(std::string_view message) {
    std::deque<Event> events;
    readPageMessage(message, events);
    for (const Event& event : events) {
        if (event.kind == EventKind::Characters) {
            check(!event.bytes.empty(), "an empty character event");
        } else {
            check(event.kind == EventKind::KeyDown && event.key <= Key::F12, "an unknown key");
        }
    }
}

void drawingCalls(std::string_view calls) {
    ShownScreen screen;
    Outbox out;
    while (calls.size() >= 4) {
        const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(calls[i]); };
        const int op = at(0) % 8;
        const int row = at(1) % 26 - 1;  // one past each edge
        const int column = at(2) % 84 - 2;
        const std::size_t length = std::min<std::size_t>(at(3) % 90, calls.size() - 4);
        const Rgb ink{at(1), at(2), static_cast<std::uint8_t>(at(3) & 0xF0)};
        std::vector<DisplayCell> cells;
        for (std::size_t i = 0; i < length; ++i)
            cells.push_back({at(4 + i), (at(4 + i) & 1) != 0 ? ink : Rgb{}, (at(0) & 0x80) != 0});
        switch (op) {
            case 0:
                screen.clear(ink, out);
                break;
            case 1:
                screen.scrollUp(out);
                break;
            case 2:
                screen.paint(at(1) * 2 % 640, at(2) * 2 % 384, ink, out);
                break;
            default:
                screen.drawRun(row, column, cells, Rgb{at(3), 0, 0}, out);
                break;
        }
        checkMessages(out);
        calls.remove_prefix(4 + length);
    }
    screen.writeWhole(out);
    checkMessages(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        pageMessage(input);
    } else {
        drawingCalls(input);
    }
    return 0;
}
