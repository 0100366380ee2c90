#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/event.h"
#include "platform/rgb.h"

namespace pekemaru::platform {

// One text cell as the display draws it: its byte (a double-byte character is two
// neighbouring cells, lead byte first), its ink, and whether it is shown in reverse.
struct DisplayCell {
    std::uint8_t byte = ' ';
    Rgb ink;
    bool reverse = false;
};

struct CellSize {
    int width = 8;
    int height = 16;
};

struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

struct SoundSamples;  // samples in the audio output's format: platform/wave_sound.h

// A wave file made ready to play.
struct Sound {
    int sampleRate = 0;                           // of the file
    int channels = 0;                             // of the file
    std::uint32_t lengthMs = 0;                   // whole milliseconds, rounded down
    std::shared_ptr<const SoundSamples> samples;  // empty in a backend that plays nothing
    std::string name;  // the path it was loaded from, for records and tests
};

// Why a wave file could not be made ready to play.
enum class WaveProblem { None, NoAudioOutput, FileMissing, FileUnreadable, NotWave };

struct WaveLoad {
    std::optional<Sound> sound;  // set exactly when `problem` is None
    WaveProblem problem = WaveProblem::None;
};

// Where the game is, told to the platform at the steps a classroom's teacher follows.
enum class GameScreen : std::uint8_t {
    Opening = 1,
    Title = 2,
    Question = 3,  // shown, waiting for the answer
    Feedback = 4,  // the answer judged
    Bonus = 5,
    Results = 6,
    NamePrompt = 7,
    Ranking = 8,
    SetEntry = 9,
    Credits = 10,
};

enum class AnswerOutcome : std::uint8_t { None = 0, Right = 1, Wrong = 2 };

// The game's numbers at one of those steps, as they stand there.
struct Progress {
    GameScreen screen = GameScreen::Opening;
    int question = 0;  // the question's number, 1 to 15 (0 before the questions)
    int given = 0;     // the answer key, 1 to 5 (0 none)
    AnswerOutcome outcome = AnswerOutcome::None;
    int right = 0;  // the right choice of the question asked, 1 to 5 (0 none)
    int correct = 0;
    int accuracy = 0;    // percent
    int multiplier = 0;  // 0 before the bonus game
    int score = 0;
    int streakBonus = 0;
    int finalScore = 0;
    // On the question's screen: its text and its five choices, in code page 932.
    std::string_view questionText;
    std::span<const std::string_view> choices;
};

// The draw a classroom's round gives every game of the round: the generator's state
// before the draw and the clock the draw reads.
struct RoundDraw {
    std::uint32_t generatorState = 0;
    TimeOfDay clock;
};

// The one seam between the system and the machine. One object per run, owned by
// program start; the core talks to the desktop, the terminal or a test only through it.
// Every call happens on the program's one thread.
class Platform {
  public:
    virtual ~Platform() = default;

    // ---- the display: an 80 x 24 grid of cells over a graphics plane ----

    // Size of one cell in pixels; fixed for the whole run.
    virtual CellSize cellSize() const = 0;

    // Restores the cells' rectangle from the graphics plane, then draws the cells' glyphs
    // over it. A lead byte in the run is paired with the trail byte after it into one glyph
    // two cells wide. `reverseGlyph` is the colour of glyphs in reverse cells (the
    // background colour current at the time of writing).
    virtual void drawRun(int row, int column, std::span<const DisplayCell> cells,
                         Rgb reverseGlyph) = 0;

    // Fills the graphics plane and the whole display with `color`.
    virtual void clear(Rgb color) = 0;

    // Moves the displayed rows 1..23 up by one row and restores row 23 from the plane.
    virtual void scrollUp() = 0;

    // Flood fill from pixel (x, y) with `color`, bounded by pixels of `color`, on the
    // graphics plane and, bounded the same way by the displayed pixels, on the display.
    // The point is inside the plane. Returns false when drawing resources cannot be had.
    virtual bool paint(int x, int y, Rgb color) = 0;

    // Shows or hides the caret at the top left of the cell (column, row); the input
    // method's composition window follows it.
    virtual void setCaret(bool visible, int column, int row) = 0;

    // Line input starts (true) or ends (false). While it goes on, an input method may
    // compose the typed text at the caret; outside it every key press gives its own
    // character at once, whatever input method is switched on.
    virtual void setLineInput(bool /*active*/) {}

    // A set of changes is complete; the backend makes it visible (it may coalesce
    // presents up to one display frame, but never leaves a change unshown while idle).
    virtual void present() = 0;

    // ---- events ----

    // Whether an event is waiting. Called before every statement: must be cheap and make
    // no system call in the common case.
    virtual bool eventWaiting() = 0;

    // Takes the next waiting event; false when none is waiting. Never blocks.
    virtual bool takeEvent(Event& event) = 0;

    // Blocks until an event is waiting or the millisecond counter reaches `deadline`,
    // whichever comes first; returns eventWaiting().
    virtual bool waitEvent(std::uint32_t deadline) = 0;

    // Called once per batch of statements that found no event waiting. `waitingForKey`:
    // the batch did nothing but find the keyboard empty, so the program waits for a key;
    // after a few such batches in a row (an IdleRun) the backend blocks until an event, a
    // signal or a deadline of its own (something still to show, the caret's blink, the
    // audio device to close), with no timeout when there is none. Otherwise it returns
    // promptly. Must not change anything the program shows or writes.
    virtual void idle(bool waitingForKey) { (void)waitingForKey; }

    // ---- clocks ----

    // A monotonic millisecond counter (wraps at 2^32).
    virtual std::uint32_t milliseconds() = 0;
    virtual TimeOfDay localTime() = 0;

    // ---- sound ----
    // One sound plays at a time: starting one stops the one before. Positions are in
    // milliseconds from the start of the sound; a `toMs` at or past its length means its
    // last sample.

    // Reads the wave file at `path` (relative to the working directory) and converts it
    // for the audio output. Fails, saying why, when the file is missing, unreadable or not
    // a wave file, or when there is no audio output. Never plays anything.
    virtual WaveLoad loadWave(const std::string& path) = 0;

    // Plays `sound` from `fromMs` to `toMs` and returns when it has been heard to the end
    // (not when it was handed to the device). The headless backend advances its clock
    // by the span instead.
    virtual void playToEnd(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) = 0;

    // Starts playing `sound` from `fromMs` to `toMs` and returns at once; soundPlaying()
    // stays true until it has been heard to the end or stopped.
    virtual void startSound(const Sound& sound, std::uint32_t fromMs, std::uint32_t toMs) = 0;

    // Stops the sound that plays, if any.
    virtual void stopSound() = 0;

    // Whether a sound started with startSound is still being heard.
    virtual bool soundPlaying() = 0;

    // Sounds a short alert and returns at once.
    virtual void beep() = 0;

    // ---- messages ----

    // Shows a message to the user outside the console (dialog, or standard error), and
    // returns when it has been dismissed.
    virtual void showMessage(std::string_view title, std::string_view text) = 0;

    // Closes the window; events still queued are delivered, then Close.
    virtual void closeWindow() = 0;

    // ---- a classroom ----

    // The game has reached one of the steps a teacher follows. Only the classroom's
    // backend tells anyone; it must not change what the program shows or does.
    virtual void progress(const Progress& /*where*/) {}

    // The draw of a round the game is to play, handed over once at the start of the game
    // it is for; none outside a classroom's round.
    virtual std::optional<RoundDraw> takeRoundDraw() { return std::nullopt; }

    // Whether the question set is the room's (a teacher chooses it): the player's F then
    // starts a game like any other key, and set-name entry writes no FILENAME.DAT.
    virtual bool setIsTheRooms() const { return false; }
};

}  // namespace pekemaru::platform
