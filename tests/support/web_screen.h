#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/platform.h"
#include "platform/web/protocol.h"

// The page's side of the web protocol for tests: game -> page messages decoded into a
// model of the screen, and page -> game messages built. Needs no GoogleTest; the
// classroom server's load tests may use it too.
namespace pekemaru::testing {

// Receives the decoded game -> page messages, one call per message.
class GameMessageHandler {
  public:
    virtual ~GameMessageHandler() = default;
    virtual void screen(int /*version*/) {}
    virtual void cells(int row, int column, std::span<const platform::DisplayCell> cells,
                       platform::Rgb reverseGlyph) = 0;
    virtual void clear(platform::Rgb color) = 0;
    virtual void scroll() = 0;
    virtual void paint(int x, int y, platform::Rgb color) = 0;
    virtual void caret(bool visible, int column, int row) = 0;
    virtual void lineInput(bool active) = 0;
    virtual void sound(std::string_view /*name*/, std::uint32_t /*fromMs*/, std::uint32_t /*toMs*/,
                       bool /*waited*/) {}
    virtual void soundStop() {}
    virtual void beep() {}
    virtual void message(std::string_view /*title*/, std::string_view /*text*/) {}
    virtual void close() {}
};

// Decodes one game -> page message for `handler`; false (and no call) when it is not a
// well-formed message of a known type.
bool decodeGameMessage(std::string_view message, GameMessageHandler& handler);

// The screen as the page would show it, as cells (a paint's fill is taken to cover every
// cell whose glyph is not of its colour).
class WebScreen final : public GameMessageHandler {
  public:
    struct Cell {
        std::uint8_t byte = ' ';
        bool reverse = false;
        platform::Rgb ink{255, 255, 255};
    };
    struct SoundPlayed {
        std::string name;
        std::uint32_t fromMs = 0;
        std::uint32_t toMs = 0;
        bool waited = false;
    };

    // Decodes and applies one message; false when it was not well formed.
    bool apply(std::string_view message);

    const Cell& cell(int row, int column) const {
        return cells_[static_cast<std::size_t>(row * web::gridColumns + column)];
    }
    std::string rowBytes(int row) const;  // code page 932
    std::string rowText(int row) const;   // UTF-8, trailing blanks cut
    bool rowShows(int row, std::string_view utf8) const;
    bool shows(std::string_view utf8) const;
    std::string dump() const;  // every row, for failure messages

    platform::Rgb plane() const { return plane_; }
    bool caretVisible() const { return caretVisible_; }
    int caretColumn() const { return caretColumn_; }
    int caretRow() const { return caretRow_; }
    bool lineInputActive() const { return lineInput_; }
    const std::vector<SoundPlayed>& sounds() const { return sounds_; }
    int soundStops() const { return soundStops_; }
    int beeps() const { return beeps_; }
    bool closed() const { return closed_; }
    int screens() const { return screens_; }  // Screen messages: the start and every resend
    const std::vector<std::string>& messages() const { return messages_; }  // title: text

    // ---- GameMessageHandler ----
    void screen(int version) override;
    void cells(int row, int column, std::span<const platform::DisplayCell> cells,
               platform::Rgb reverseGlyph) override;
    void clear(platform::Rgb color) override;
    void scroll() override;
    void paint(int x, int y, platform::Rgb color) override;
    void caret(bool visible, int column, int row) override;
    void lineInput(bool active) override;
    void sound(std::string_view name, std::uint32_t fromMs, std::uint32_t toMs,
               bool waited) override;
    void soundStop() override { ++soundStops_; }
    void beep() override { ++beeps_; }
    void message(std::string_view title, std::string_view text) override;
    void close() override { closed_ = true; }

  private:
    std::array<Cell, web::gridColumns * web::gridRows> cells_{};
    platform::Rgb plane_{};
    bool caretVisible_ = false;
    int caretColumn_ = 0;
    int caretRow_ = 0;
    bool lineInput_ = false;
    std::vector<SoundPlayed> sounds_;
    int soundStops_ = 0;
    int beeps_ = 0;
    bool closed_ = false;
    int screens_ = 0;
    std::vector<std::string> messages_;
};

// Page -> game messages.
std::string charactersMessage(std::string_view utf8);
std::string composedMessage(std::string_view utf8);
std::string keyMessage(platform::Key key, bool shift = false);
std::string sizeMessage(int width, int height, int pixelRatioPercent);
std::string resendMessage();

}  // namespace pekemaru::testing
