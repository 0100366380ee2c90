// The probe screen drawn in tmux and read back from tmux, cell for cell.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage/cp932.h"
#include "probe_screen.h"
#include "screen_emulator.h"
#include "support/time_scale.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// The shell runs the command and its standard output is returned whole. If the pipe cannot be
// opened the result is an empty string, and the exit status is not passed on, so callers can judge
// only by the text.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        // pclose waits for the command to end, so one tmux command has finished before the next
        // call starts.
        pclose(pipe);
    }
    return output;
}

// The cells a text takes in tmux: a wide character two ("" for its right half), a
// double-byte character that tmux draws one column wide its glyph and a blank.
std::vector<std::string> expectedCells(std::u8string_view text) {
    // Made once and kept for the life of the process, so that wcwidth can be asked about Unicode
    // characters whatever locale the test itself runs in.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::vector<std::string> cells;
    std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
    while (!bytes.empty()) {
        // The loop moves on by c.length alone, so it relies on the decoder giving at least 1 for
        // each character.
        const platform::Utf8Character c = platform::utf8Decode(bytes);
        const std::string glyph(bytes.substr(0, static_cast<std::size_t>(c.length)));
        bytes.remove_prefix(static_cast<std::size_t>(c.length));
        cells.push_back(glyph);
        // The game's grid counts bytes of code page 932, so a two-byte character owns two columns
        // whatever its width in the terminal. "A" adds one cell; "丸" adds itself and ""; a
        // two-byte character for which wcwidth gives 1 adds itself and " ".
        if (platform::encodeCp932(c.character).size() == 2) {
            // wcwidth reads the calling thread's locale, so that is switched for the one call and
            // put back at once.
            const locale_t previous = uselocale(utf8);
            const int width = wcwidth(static_cast<wchar_t>(c.character));
            uselocale(previous);
            cells.push_back(width == 2 ? "" : " ");
        }
    }
    return cells;
}

// Pairs an environment that decides how the probe writes its colours with the function that turns
// a drawn colour into what the emulator should read back.
struct ColorCase {
    const char* what;
    const char* environment;  // for env(1) in front of the probe
    ScreenEmulator::Color (*color)(platform::Rgb);
};

ScreenEmulator::Color direct(platform::Rgb c) {
    return ScreenEmulator::rgb(c.r, c.g, c.b);
}

// The xterm palette entries the game's colours come out as.
ScreenEmulator::Color palette(platform::Rgb c) {
    struct Entry {
        platform::Rgb rgb;
        int index;
    };
    // Entries 16 to 231 of the xterm palette are a 6x6x6 cube, 16 + 36r + 6g + b: 196 is r = 5
    // alone, 28 is g = 2 alone and 231 is all three at 5.
    for (const Entry& e : {Entry{probeBackground, 28}, Entry{probeWhite, 231}, Entry{probeRed, 196},
                           Entry{probeCyan, 51}, Entry{probeYellow, 226}}) {
        if (e.rgb == c) return {2, e.index};
    }
    // A colour that is not listed becomes the terminal's default, which equals no palette entry,
    // so a new probe colour needs a line above.
    return {};
}

// The second case removes COLORTERM with -u, since a value inherited from the developer's own
// terminal would otherwise reach the probe.
const std::vector<ColorCase> colorCases{
    {"direct colour", "COLORTERM=truecolor TERM=tmux-256color", direct},
    {"the 256-colour palette", "-u COLORTERM TERM=tmux-256color", palette},
};

TEST(TerminalInTmux, TheScreenReadsBackCellForCell) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    for (std::size_t index = 0; index < colorCases.size(); ++index) {
        const ColorCase& colors = colorCases[index];
        SCOPED_TRACE(colors.what);
        const fs::path directory =
            fs::temp_directory_path() / ("pekemaru-tmux-" + std::to_string(getpid()));
        fs::create_directories(directory);
        const fs::path fifo = directory / "ready";
        // A FIFO left by an earlier run with the same process id would make mkfifo fail.
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opened before the probe starts, so that the probe's own open for writing finds a reader
        // and does not block. O_NONBLOCK lets this open return while there is no writer yet.
        const int ready = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(ready, 0);

        // A server of its own for every case: kill-server returns before the server has
        // gone, and a new session on the same socket can reach the one that is ending.
        const std::string tmux = "tmux -L pekemaru-test-" + std::to_string(getpid()) + "-" +
                                 std::to_string(index) + " -f /dev/null";
        // The session is detached, so this returns before the probe has drawn; the FIFO tells when
        // it has. The 80 by 24 here must agree with the emulator below.
        run(tmux + " new-session -d -s probe -x 80 -y 24 'env " + colors.environment +
            " LANG=C.UTF-8 " + PEKEMARU_SCREEN_PROBE + " " + fifo.string() + "'");
        pollfd in{ready, POLLIN, 0};
        const bool drawn = poll(&in, 1, scaledMs(20000)) == 1;
        // The colours are kept as escape sequences by -e and the blanks at the ends of rows by -N;
        // without those blanks the background could not be checked up to column 79.
        const std::string captured = run(tmux + " capture-pane -p -e -N -t probe");
        run(tmux + " kill-server");
        close(ready);
        fs::remove_all(directory);
        // Checked only after the server, the descriptor and the directory are gone, because a
        // failed ASSERT leaves the test at once.
        ASSERT_TRUE(drawn) << "the probe did not finish drawing";

        ScreenEmulator screen(80, 24, 1);
        int row = 0;
        std::size_t start = 0;
        // Captured rows are parted by bare newlines, so each is placed by its own cursor position,
        // counted from 1: row 0 is fed after ESC[1;1H. One emulator takes all rows, so a colour
        // set in one row still holds in the next.
        for (std::size_t end; (end = captured.find('\n', start)) != std::string::npos && row < 24;
             start = end + 1, ++row) {
            screen.feed("\x1b[" + std::to_string(row + 1) + ";1H");
            screen.feed(std::string_view(captured).substr(start, end - start));
        }
        EXPECT_EQ(screen.garbage(), "");

        for (int r = 0; r < 24; ++r) {
            if (r == 15) continue;  // the reverse text's row, checked below
            for (int c = 0; c < 80; ++c) {
                ASSERT_EQ(screen.cell(r, c).paper, colors.color(probeBackground))
                    << "row " << r << " column " << c;
            }
        }
        for (const ProbeText& text : probeTexts) {
            SCOPED_TRACE(
                std::string(reinterpret_cast<const char*>(text.text.data()), text.text.size()));
            const std::vector<std::string> cells = expectedCells(text.text);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const int column = text.column + static_cast<int>(i);
                const ScreenEmulator::Cell& cell = screen.cell(text.row, column);
                EXPECT_EQ(cell.text, cells[i]) << "column " << column;
                // Reverse text is expected as exchanged colours: the background as ink and the
                // text's ink as paper.
                const platform::Rgb ink = text.reverse ? probeBackground : text.ink;
                const platform::Rgb paper = text.reverse ? text.ink : probeBackground;
                // The ink of a blank cannot be seen, so it is not compared. The right half of a
                // wide character is "", not " ", and is still checked.
                if (cell.text != " ") {
                    EXPECT_EQ(cell.ink, colors.color(ink)) << "column " << column;
                }
                EXPECT_EQ(cell.paper, colors.color(paper)) << "column " << column;
            }
        }
        // Around the texts the rows stay blank.
        EXPECT_EQ(screen.rowText(5).substr(0, 15), std::string(15, ' '));
        // substr counts bytes, which equal columns only while nothing but single-byte text stands
        // before them, so the comparison stays at the start of the row.
        EXPECT_EQ(screen.rowText(12).substr(0, 12), std::string(12, ' '));
    }
}

}  // namespace
}  // namespace pekemaru::testing
