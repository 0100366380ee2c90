// Draws the probe screen with the terminal backend on standard input and output, makes
// sure the terminal has taken all of it, says so through the FIFO named by its argument,
// and waits for a key.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "platform/terminal/backend.h"
#include "probe_screen.h"

int main(int argc, char** argv) {
    using namespace pekemaru;
    using namespace pekemaru::platform;
    if (argc < 2) return 2;
    TerminalOptions options;
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    options.term = term != nullptr ? term : "";
    options.colorterm = colorterm != nullptr ? colorterm : "";
    TerminalPlatform terminal(options);
    terminal.clear(testing::probeBackground);
    for (const testing::ProbeText& text : testing::probeTexts) {
        std::vector<DisplayCell> cells;
        for (char b : cp932(text.text)) {
            cells.push_back({static_cast<std::uint8_t>(b), text.ink, text.reverse});
        }
        terminal.drawRun(text.row, text.column, cells, testing::probeBackground);
    }
    terminal.flush();

    // The terminal answers a cursor position request after it has read all before it.
    [[maybe_unused]] const ssize_t asked = write(1, "\x1b[6n", 4);
    for (char c = 0; c != 'R';) {
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 10000) <= 0 || read(0, &c, 1) != 1) return 3;
    }
    const int ready = open(argv[1], O_WRONLY);
    if (ready < 0 || write(ready, "ready\n", 6) != 6) return 4;
    close(ready);

    Event event;
    for (;;) {
        terminal.waitEvent(terminal.milliseconds() + 60000);
        while (terminal.takeEvent(event)) {
            if (event.kind == EventKind::Characters || event.kind == EventKind::Close) return 0;
        }
    }
}
