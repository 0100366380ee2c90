// The window's text input in the program's own process on a virtual X server: the input
// method may compose only during line input; outside it a key press gives its character
// by itself. Keys come from xdotool through the X server, as a player's would. Run by
// CTest on a virtual X server of its own; skipped elsewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/window/backend.h"
#include "support/time_scale.h"

namespace pekemaru::platform {
namespace {

constexpr const char* title = "pekemaru-text-input-test";

int xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments).c_str());
}

SDL_Event textEvent(Uint32 type, const char* utf8) {
    SDL_Event e{};
    e.type = type;
    SDL_strlcpy(type == SDL_TEXTINPUT ? e.text.text : e.edit.text, utf8, sizeof e.text.text);
    return e;
}

// Polls keys the way the game's single-key screens do, until one comes (or a long while
// has passed: the X server is slow to start on a busy machine).
std::string pollUntilKey(Console& console) {
    const auto end = std::chrono::steady_clock::now() + testing::scaled(std::chrono::seconds(20));
    while (std::chrono::steady_clock::now() < end) {
        console.pumpEvents();
        if (std::string key = console.pollKey(); !key.empty()) return key;
        console.platform().idle(false);
    }
    return {};
}

TEST(WindowTextInput, ActiveOnlyDuringLineInput) {
    if (std::getenv("PEKEMARU_UNDER_XVFB") == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    ASSERT_EQ(std::system("setxkbmap us"), 0);
    std::string failure;
    std::unique_ptr<WindowPlatform> window = WindowPlatform::open({title, 16, false}, failure);
    ASSERT_NE(window, nullptr) << failure;
    Console console(*window);
    console.open();
    ASSERT_EQ(xdotool(std::string("search --sync --name ^") + title + "$ windowfocus --sync"), 0);

    // A single key: the input method gets no keys, and what an input method left on would
    // make of it (a composition, then a full-width commit) does not count.
    EXPECT_FALSE(SDL_IsTextInputActive());
    ASSERT_EQ(xdotool("key 1"), 0);
    EXPECT_EQ(pollUntilKey(console), "1");
    SDL_Event editing = textEvent(SDL_TEXTEDITING, "１");
    SDL_Event commit = textEvent(SDL_TEXTINPUT, "１");
    SDL_PushEvent(&editing);
    SDL_PushEvent(&commit);
    ASSERT_EQ(xdotool("key shift+q"), 0);  // the layout's own character, in its case
    EXPECT_EQ(pollUntilKey(console), "Q");
    EXPECT_EQ(console.pollKey(), "");

    // Line input: text input is on, and the typed text comes from SDL's text events,
    // which SDL sends only then.
    window->setLineInput(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
    window->setLineInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
    ASSERT_EQ(xdotool("type --delay 20 Ab1"), 0);
    ASSERT_EQ(xdotool("key Return"), 0);
    EXPECT_EQ(console.inputLine("", PromptForm::TextOnly), "Ab1");
    EXPECT_FALSE(SDL_IsTextInputActive());
    ASSERT_EQ(xdotool("key 5"), 0);
    EXPECT_EQ(pollUntilKey(console), "5");
}

// How many pixels of the window's `width` x `height` pixels at (x, y) are white; -1 when
// the window's surface cannot be read.
int whitePixels(SDL_Window* sdlWindow, int x, int y, int width, int height) {
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return -1;
    const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
    int count = 0;
    for (int row = y; row < y + height; ++row) {
        const auto* line = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + row * surface->pitch);
        for (int column = x; column < x + width; ++column)
            count += line[column] == white ? 1 : 0;
    }
    return count;
}

// The share of the pixels of cell (column, row) in the window that are white.
double whiteShare(SDL_Window* sdlWindow, CellSize cell, int column, int row) {
    const int count =
        whitePixels(sdlWindow, column * cell.width, row * cell.height, cell.width, cell.height);
    if (count < 0) return -1;
    return static_cast<double>(count) / (cell.width * cell.height);
}

// How many of the pixels of the two leftmost pixel columns of cell (column, row), where
// the caret shows when it stands there, are white.
int leftEdgeWhite(SDL_Window* sdlWindow, CellSize cell, int column, int row) {
    return whitePixels(sdlWindow, column * cell.width, row * cell.height, 2, cell.height);
}

// The window draws an input method's composition in the cells at the caret, over its
// image: the image, which is what the game's screen holds, stays as it was.
TEST(WindowTextInput, CompositionShowsAtTheCaretWithoutChangingTheImage) {
    if (std::getenv("PEKEMARU_UNDER_XVFB") == nullptr)
        GTEST_SKIP() << "runs through CTest on a virtual X server";
    std::string failure;
    std::unique_ptr<WindowPlatform> window = WindowPlatform::open({title, 16, false}, failure);
    ASSERT_NE(window, nullptr) << failure;
    SDL_Window* sdlWindow = window->sdlWindow();
    const CellSize cell = window->cellSize();
    const auto settle = [&] {
        Event event;
        while (window->takeEvent(event)) {
        }
        window->waitEvent(SDL_GetTicks() + 40);  // shows what is due
    };
    // Focused, so that the caret is drawn.
    ASSERT_EQ(xdotool(std::string("search --sync --name ^") + title + "$ windowfocus --sync"), 0);
    const auto end = std::chrono::steady_clock::now() + testing::scaled(std::chrono::seconds(20));
    while (SDL_GetKeyboardFocus() != sdlWindow && std::chrono::steady_clock::now() < end)
        settle();
    ASSERT_EQ(SDL_GetKeyboardFocus(), sdlWindow);
    window->setCaret(true, 10, 5);
    window->setLineInput(true);
    settle();
    const Framebuffer& image = window->framebuffer();
    const std::vector<Pixel> before(image.displayPixels(),
                                    image.displayPixels() + image.width() * image.height());
    EXPECT_LT(whiteShare(sdlWindow, cell, 12, 5), 0.1);

    SDL_Event composing = textEvent(SDL_TEXTEDITING, "なまえ");
    SDL_PushEvent(&composing);
    settle();
    // Three double-width characters from the caret, in reverse: mostly white.
    for (int column = 10; column < 16; ++column)
        EXPECT_GT(whiteShare(sdlWindow, cell, column, 5), 0.4) << "column " << column;
    EXPECT_LE(whiteShare(sdlWindow, cell, 16, 5), 0.25) << "past the composition: the caret";
    // The caret, which inverts what it covers, stands after the composition: the left edge
    // of its first cell is the composition's white, not inverted. (The caret blinks: shown
    // or not, it is never there.)
    EXPECT_GT(leftEdgeWhite(sdlWindow, cell, 10, 5), cell.height) << "the caret is over it";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.displayPixels()));

    SDL_Event commit = textEvent(SDL_TEXTINPUT, "名前");
    SDL_PushEvent(&commit);
    settle();
    EXPECT_LT(whiteShare(sdlWindow, cell, 12, 5), 0.1) << "the commit ends the composition";
}

}  // namespace
}  // namespace pekemaru::platform
