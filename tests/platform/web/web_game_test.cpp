// Whole games on the web backend, played through the protocol by a page of the test's
// own: the screens the page is sent are those the headless backend shows.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/codepage/cp932.h"
#include "platform/codepage/terminal_charset.h"
#include "platform/terminal/screen.h"
#include "support/wave_fixture.h"
#include "web_bridge.h"

namespace pekemaru::testing {
namespace {

using platform::HeadlessPlatform;

class WebGameTest : public ::testing::Test {
  protected:
    ScratchDirectory directory;
    std::vector<QuestionRow> rows = numberedRows("一般", 20);

    void SetUp() override {
        writeQuestionSet("QUIZ", rows);
        writeSetName("QUIZ");
        for (const char* name : {"o.wav", "x.wav", "no.wav"})
            writeFile(name, patternWave(8000, 1, 4000));  // half a second each
    }
};

GamePlan japaneseName() {
    GamePlan plan;
    plan.answerRight = [](int n) { return n % 4 != 0; };
    plan.multiplier = 2;
    plan.name = "ぺけ丸";
    return plan;
}

// The same game, once on the headless backend and once through the protocol, gives the
// same screens, the same ranking file, and the name typed as composed text.
TEST_F(WebGameTest, AWholeGameShowsWhatTheHeadlessGameShows) {
    GameRecord expected;
    std::string expectedRanking;
    {
        HeadlessPlatform screen;
        Player player;
        addGame(player, japaneseName(), answersOf(rows), expected);
        player.attach(screen);
        ASSERT_EQ(runGame(screen), 0);
        ASSERT_TRUE(player.finished()) << player.waitingFor() << "\n" << screenDump(screen);
        expectedRanking = readFile(std::string("RANK.DAT"));
    }
    std::remove("RANK.DAT");

    WebBridge web;
    Player player;
    GameRecord record;
    bool lineInputAtName = false;
    GamePlan plan = japaneseName();
    plan.beforeName = [&] { lineInputAtName = web.screen.lineInputActive(); };
    addGame(player, plan, answersOf(rows), record);
    player.attach(web.page);
    ASSERT_EQ(runGame(web.game()), 0);
    ASSERT_TRUE(player.finished()) << player.waitingFor() << "\n" << web.screen.dump();

    EXPECT_EQ(record.questions, expected.questions);
    EXPECT_EQ(record.panels, expected.panels);
    EXPECT_EQ(record.results, expected.results);
    EXPECT_EQ(record.placeLine, expected.placeLine);
    EXPECT_EQ(record.ranking, expected.ranking);
    EXPECT_EQ(readFile(std::string("RANK.DAT")), expectedRanking);
    EXPECT_NE(expectedRanking.find(sjis("ぺけ丸")), std::string::npos);
    EXPECT_TRUE(lineInputAtName);
    EXPECT_EQ(web.composedSent(), 1);
    EXPECT_FALSE(web.screen.lineInputActive());
    // Every answer is heard to its end: a sound the game waits for, named as the page
    // fetches it.
    const std::vector<WebScreen::SoundPlayed>& sounds = web.screen.sounds();
    EXPECT_GE(std::count_if(sounds.begin(), sounds.end(),
                            [](const auto& s) { return s.waited && s.name == "o.wav"; }),
              10);
    EXPECT_TRUE(web.screen.closed() || web.hungUp());
}

// After 0x60 the game sends the whole screen again: built from nothing but the resend,
// it is the screen the page had.
TEST_F(WebGameTest, AResendGivesTheWholeScreenAgain) {
    WebBridge web;
    Player player;
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    player.when(
        "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
        [&](HeadlessPlatform&) { web.send(resendMessage()); });
    bool compared = false;
    player.when(
        "resent", [&](HeadlessPlatform&) { return web.sinceResend != nullptr; },
        [&](HeadlessPlatform&) {
            compared = true;
            const WebScreen& again = *web.sinceResend;
            EXPECT_EQ(again.screens(), 1);
            EXPECT_EQ(again.plane(), web.screen.plane());
            for (int row = 0; row < web::gridRows; ++row) {
                SCOPED_TRACE(row);
                EXPECT_EQ(again.rowBytes(row), web.screen.rowBytes(row));
                for (int column = 0; column < web::gridColumns; ++column) {
                    const WebScreen::Cell& a = again.cell(row, column);
                    const WebScreen::Cell& b = web.screen.cell(row, column);
                    if (a.byte == ' ' && b.byte == ' ' && !a.reverse && !b.reverse) continue;
                    EXPECT_EQ(a.ink, b.ink) << "column " << column;
                    EXPECT_EQ(a.reverse, b.reverse) << "column " << column;
                }
            }
            EXPECT_EQ(again.caretVisible(), web.screen.caretVisible());
            EXPECT_EQ(again.caretColumn(), web.screen.caretColumn());
            EXPECT_EQ(again.caretRow(), web.screen.caretRow());
            EXPECT_EQ(again.lineInputActive(), web.screen.lineInputActive());
        });
    player.attach(web.page);
    runGame(web.game());
    EXPECT_TRUE(compared) << player.waitingFor() << "\n" << web.screen.dump();
    EXPECT_TRUE(web.screen.shows("一般の問題"));
}

// The page's end closes at some point of a game: the game ends as a hung-up terminal,
// and the files are whole.
TEST_F(WebGameTest, AClosedSocketEndsTheGameWithTheFilesWhole) {
    struct Case {
        const char* label;
        std::function<void(Player&, WebBridge&, GameRecord&)> reach;
        bool ranked;  // whether the game's row is in RANK.DAT
    };
    const std::vector<Case> cases{
        {"on the title",
         [](Player& player, WebBridge& web, GameRecord&) {
             player.when("title", titleShown, [&](HeadlessPlatform&) { web.hangUp(); });
         },
         false},
        {"during a question",
         [](Player& player, WebBridge& web, GameRecord&) {
             player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
             player.when(
                 "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
                 [&](HeadlessPlatform&) { web.hangUp(); });
         },
         false},
        {"while the name is typed",
         [&](Player& player, WebBridge& web, GameRecord& record) {
             GamePlan plan;
             plan.beforeName = [&web] {
                 web.send(composedMessage("ぺけ"));
                 web.hangUp();
             };
             addGame(player, plan, answersOf(rows), record);
         },
         false},
        {"back on the title after the ranking",
         [&](Player& player, WebBridge& web, GameRecord& record) {
             GamePlan plan;
             plan.name = "WEB";
             addGame(player, plan, answersOf(rows), record);
             player.when("title again", titleShown, [&](HeadlessPlatform&) { web.hangUp(); });
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::remove("RANK.DAT");
        writeFile("RANK.DAT", rankingBytes(defaultRanking()));
        WebBridge web;
        Player player;
        GameRecord record;
        c.reach(player, web, record);
        player.attach(web.page);
        runGame(web.game());
        EXPECT_TRUE(web.hungUp()) << player.waitingFor() << "\n" << web.screen.dump();
        EXPECT_TRUE(temporaryFiles().empty());
        const std::string ranking = readFile(std::string("RANK.DAT"));
        if (c.ranked) {
            EXPECT_NE(ranking.find("WEB"), std::string::npos);
            EXPECT_EQ(ranking.back(), '\x1a');
        } else {
            EXPECT_EQ(ranking, rankingBytes(defaultRanking()));
        }
    }
}

// Messages a page should never send change nothing: the title still waits for its key,
// which then works.
TEST_F(WebGameTest, MalformedAndOversizedMessagesAreIgnored) {
    const std::vector<std::string> hostile{
        std::string(),           // empty
        std::string(1, '\x3f'),  // a type of the game's own
        std::string("\x7f"
                    "abc",
                    4),                                              // a type of the server's
        std::string("\x41", 1),                                      // a key without its key
        std::string("\x41\xc8\x00", 3),                              // no such key
        charactersMessage(std::string(web::maxTextBytes + 1, 'a')),  // too long
        std::string(web::maxMessageBytes + 10, '\x40'),              // longer than any message
        charactersMessage(""),                                       // no text
        std::string("\x50\x01", 2),                                  // a size too short
    };
    WebBridge web;
    Player player;
    std::uint64_t ignoredBefore = 0;
    std::uint64_t blocksAtSend = 0;
    player.when("title", titleShown, [&](HeadlessPlatform&) {
        ignoredBefore = web.game().ignoredMessages();
        blocksAtSend = web.blocks();
        for (const std::string& message : hostile)
            web.send(message);
        web.send(charactersMessage("\xF0\x9F\x98\x80"));  // an emoji: dropped with a beep
        web.send(charactersMessage("\xFF\xFE"));          // not UTF-8: dropped
    });
    std::uint64_t ignored = 0;
    // Once the game has read them and waits again.
    const auto readThem = [&](HeadlessPlatform& p) {
        return web.blocks() > blocksAtSend && titleShown(p);
    };
    player.when("title still", readThem, [&](HeadlessPlatform& p) {
        ignored = web.game().ignoredMessages() - ignoredBefore;
        p.typeText(" ");
    });
    player.when(
        "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
        [](HeadlessPlatform&) {});
    player.attach(web.page);
    runGame(web.game());
    EXPECT_TRUE(player.finished()) << player.waitingFor() << "\n" << web.screen.dump();
    EXPECT_EQ(ignored, hostile.size());
    EXPECT_GE(web.screen.beeps(), 1);
}

// While the game waits for a key it blocks with no timeout: a message that is no key
// wakes it once, and it blocks again without drawing or looking at a clock.
TEST_F(WebGameTest, WaitingForAKeyBlocksWithNoTimeout) {
    WebBridge web;
    Player player;
    std::vector<int> timeouts;
    std::uint64_t sentAtTitle = 0;
    std::uint64_t waitsAtTitle = 0;
    int sizes = 0;
    player.when("title", titleShown, [&](HeadlessPlatform&) {
        sentAtTitle = web.game().messagesSent();
        waitsAtTitle = web.game().waitsWithoutTimeout();
        web.onBlock = [&](int timeout) {
            timeouts.push_back(timeout);
            // A wait with a timeout wakes by itself, at the title for ever: the page goes,
            // so that the game ends and the failure is told at once.
            if (timeout != -1) {
                web.hangUp();
                return;
            }
            if (sizes < 5) {
                web.send(sizeMessage(1280, 800, 200));
                ++sizes;
            }
        };
    });
    player.when(
        "five wake-ups", [&](HeadlessPlatform&) { return sizes == 5; },
        [&](HeadlessPlatform&) { web.onBlock = nullptr; });
    player.attach(web.page);
    runGame(web.game());
    EXPECT_TRUE(player.finished()) << player.waitingFor();
    ASSERT_GE(timeouts.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(timeouts[i], -1) << "wait " << i;
    EXPECT_GE(web.game().waitsWithoutTimeout() - waitsAtTitle, 5u);
}

// A round's start on the title starts the game with the round's draw, whatever the
// game's own clock says; the game tells the server each question with its texts and the
// right choice, in messages the page never receives.
TEST_F(WebGameTest, ARoundStartsOnTheTitleWithTheRoundsDraw) {
    const std::string roundStart(
        "\x62\xCC\x00\x00\x00"
        "09:41:17",
        13);  // state 204
    struct Seen {
        std::string question;  // on the screen
        std::string progress;  // the Progress message of question 1
    };
    const auto play = [&](platform::TimeOfDay time) {
        WebBridge web;
        web.page.setLocalTime(time);
        Player player;
        Seen seen;
        player.when("title", titleShown, [&](HeadlessPlatform&) { web.send(roundStart); });
        player.when(
            "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
            [&](HeadlessPlatform& p) {
                seen.question = rowFrom(p, 7, 20);
                for (const std::string& m : web.progress) {
                    if (m.size() > 1 && m[1] == static_cast<char>(platform::GameScreen::Question))
                        seen.progress = m;
                }
            });
        player.attach(web.page);
        runGame(web.game());
        EXPECT_TRUE(player.finished()) << player.waitingFor() << "\n" << web.screen.dump();
        return seen;
    };
    const Seen morning = play({10, 20, 30});
    const Seen evening = play({19, 2, 3});
    EXPECT_EQ(morning.question, evening.question);
    EXPECT_FALSE(morning.question.empty());

    // Progress: type, screen 3, question 1, no answer yet, the right choice, then the
    // numbers (all 0 on the first question) and the six texts.
    const std::string& m = morning.progress;
    ASSERT_GE(m.size(), 21u);
    EXPECT_EQ(static_cast<std::uint8_t>(m[0]), 0x30);
    EXPECT_EQ(m[2], 1);  // question
    EXPECT_EQ(m[3], 0);  // given
    EXPECT_EQ(m[4], 0);  // outcome
    const QuestionRow* row = nullptr;
    for (const QuestionRow& r : rows) {
        if (r.question == morning.question) row = &r;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(m[5], row->answer[0] - '0');
    EXPECT_EQ(m.substr(9, 12), std::string(12, '\0'));  // score, streak bonus, final score
    std::size_t at = 21;
    std::vector<std::string> texts;
    while (at + 2 <= m.size()) {
        const std::size_t length =
            static_cast<std::uint8_t>(m[at]) |
            (static_cast<std::size_t>(static_cast<std::uint8_t>(m[at + 1])) << 8);
        texts.push_back(m.substr(at + 2, length));
        at += 2 + length;
    }
    EXPECT_EQ(at, m.size());
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], row->question);
    for (std::size_t c = 0; c < 5; ++c)
        EXPECT_EQ(texts[c + 1], row->choices[c]);
}

// In the classroom the set is the room's: F on the title starts a game.
TEST_F(WebGameTest, FOnTheTitleStartsAGameAndLeavesTheRoomsSet) {
    const std::string before = readFile(std::string("FILENAME.DAT"));
    WebBridge web;
    Player player;
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText("F"); });
    player.when(
        "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
        [](HeadlessPlatform&) {});
    player.attach(web.page);
    runGame(web.game());
    EXPECT_TRUE(player.finished()) << player.waitingFor() << "\n" << web.screen.dump();
    EXPECT_EQ(readFile(std::string("FILENAME.DAT")), before);
}

// The bytes sent for a new question screen (the feedback of one answer and the next
// question, as far as the game waits for the next key), WebSocket frame headers included,
// are no more than a terminal's escape sequences for the same screens, written as the
// terminal backend writes them.
TEST_F(WebGameTest, AQuestionScreenCostsNoMoreThanTheTerminalsEscapeSequences) {
    // The terminal's writer gets the same drawing calls as the web backend.
    class Both final : public platform::Platform {
      public:
        Both(platform::WebPlatform& web) : web_(web) {}
        platform::WebPlatform& web_;
        platform::CellGrid grid;
        platform::Caret caret;
        platform::CellSize cellSize() const override { return web_.cellSize(); }
        void drawRun(int row, int column, std::span<const platform::DisplayCell> cells,
                     platform::Rgb reverseGlyph) override {
            grid.drawRun(row, column, cells, reverseGlyph);
            web_.drawRun(row, column, cells, reverseGlyph);
        }
        void clear(platform::Rgb color) override {
            grid.clear(color);
            web_.clear(color);
        }
        void scrollUp() override {
            grid.scrollUp();
            web_.scrollUp();
        }
        bool paint(int x, int y, platform::Rgb color) override {
            grid.paint(x / 8, y / 16, color);
            return web_.paint(x, y, color);
        }
        void setCaret(bool visible, int column, int row) override {
            caret = {visible, column, row};
            web_.setCaret(visible, column, row);
        }
        void setLineInput(bool active) override { web_.setLineInput(active); }
        void present() override { web_.present(); }
        bool eventWaiting() override { return web_.eventWaiting(); }
        bool takeEvent(platform::Event& event) override { return web_.takeEvent(event); }
        bool waitEvent(std::uint32_t deadline) override { return web_.waitEvent(deadline); }
        void idle(bool waitingForKey) override { web_.idle(waitingForKey); }
        std::uint32_t milliseconds() override { return web_.milliseconds(); }
        platform::TimeOfDay localTime() override { return web_.localTime(); }
        platform::WaveLoad loadWave(const std::string& path) override {
            return web_.loadWave(path);
        }
        void playToEnd(const platform::Sound& s, std::uint32_t a, std::uint32_t b) override {
            web_.playToEnd(s, a, b);
        }
        void startSound(const platform::Sound& s, std::uint32_t a, std::uint32_t b) override {
            web_.startSound(s, a, b);
        }
        void stopSound() override { web_.stopSound(); }
        bool soundPlaying() override { return web_.soundPlaying(); }
        void beep() override { web_.beep(); }
        void showMessage(std::string_view t, std::string_view x) override {
            web_.showMessage(t, x);
        }
        void closeWindow() override { web_.closeWindow(); }
    };

    WebBridge web;
    Both both(web.game());
    platform::TerminalCharset charset("UTF-8");
    // Direct colour gives the terminal the window's colours exactly, as the page has them:
    // it is the peer. The palettes' figures are printed beside it.
    struct Terminal {
        const char* name;
        platform::FrameWriter writer;
        std::uint64_t bytes = 0;
    };
    const auto style = [](platform::ColorDepth depth) {
        platform::FrameStyle s;
        s.depth = depth;
        return s;
    };
    std::array<Terminal, 3> terminals{{
        {"direct colour", platform::FrameWriter(style(platform::ColorDepth::Direct), charset)},
        {"256 colours", platform::FrameWriter(style(platform::ColorDepth::Palette256), charset)},
        {"8 colours", platform::FrameWriter(style(platform::ColorDepth::Palette8), charset)},
    }};
    // The terminal writes a frame whenever the program waits, as the web backend sends.
    web.onBlock = [&](int) {
        for (Terminal& t : terminals) {
            std::string frame;
            t.writer.write(both.grid, both.caret, 80, frame);
            t.bytes += frame.size();
        }
    };
    struct Mark {
        std::uint64_t web = 0;
        std::uint64_t messages = 0;
        std::array<std::uint64_t, 3> terminal{};
    };
    std::vector<Mark> marks;
    Player player;
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    const auto answers = answersOf(rows);
    for (int n = 1; n <= 6; ++n) {
        player.when(
            "question " + std::to_string(n),
            [n](HeadlessPlatform& p) { return questionWaiting(p, n); },
            [&](HeadlessPlatform& p) {
                marks.push_back({web.game().bytesSent(),
                                 web.game().messagesSent(),
                                 {terminals[0].bytes, terminals[1].bytes, terminals[2].bytes}});
                for (const auto& [text, answer] : answers) {
                    if (rowFrom(p, 7, 20) == text) {
                        p.typeText(answer);
                        return;
                    }
                }
            });
    }
    player.attach(web.page);
    runGame(both);
    ASSERT_EQ(marks.size(), 6u) << player.waitingFor();
    for (std::size_t i = 1; i < marks.size(); ++i) {
        SCOPED_TRACE("question " + std::to_string(i + 1));
        const std::uint64_t webBytes = marks[i].web - marks[i - 1].web;
        std::printf("question %zu: %llu bytes in %llu messages", i + 1,
                    static_cast<unsigned long long>(webBytes),
                    static_cast<unsigned long long>(marks[i].messages - marks[i - 1].messages));
        for (std::size_t t = 0; t < terminals.size(); ++t) {
            std::printf(
                ", %llu of escape sequences in %s",
                static_cast<unsigned long long>(marks[i].terminal[t] - marks[i - 1].terminal[t]),
                terminals[t].name);
        }
        std::printf("\n");
        // On the wire each message also has its WebSocket frame header: at most 4 bytes
        // for one shorter than 64 KiB sent by the server.
        const std::uint64_t onTheWire = webBytes + 4 * (marks[i].messages - marks[i - 1].messages);
        EXPECT_LE(onTheWire, marks[i].terminal[0] - marks[i - 1].terminal[0]);
    }
}

}  // namespace
}  // namespace pekemaru::testing
