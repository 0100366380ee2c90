// The real program with --web-fd: it speaks the protocol over the descriptor it is given,
// and ends with its files whole when the server closes the socket or sends SIGTERM.
// Skipped until the pekemaru program is built.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "game_harness.h"
#include "platform/audio/library.h"
#include "support/time_scale.h"
#include "support/wave_fixture.h"
#include "support/web_screen.h"

namespace pekemaru::testing {
namespace {

// The program started on one end of a socket pair, the test holding the other.
class WebProgram {
  public:
    explicit WebProgram(const std::string& descriptorArgument = {}) {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        page_ = fds[0];
        int errors[2];
        EXPECT_EQ(pipe2(errors, O_CLOEXEC), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);  // dup2 clears close-on-exec
            dup2(errors[1], 2);
            const std::string option =
                "--web-fd=" + (descriptorArgument.empty() ? "3" : descriptorArgument);
            execl(PEKEMARU_PROGRAM, "pekemaru", option.c_str(), ".", nullptr);
            _exit(127);
        }
        close(fds[1]);
        close(errors[1]);
        errors_ = errors[0];
    }
    ~WebProgram() {
        if (page_ >= 0) close(page_);
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(errors_);
    }

    // Reads messages until `done` holds of the screen; false when the game ends first.
    // The bound only keeps a broken game from hanging the suite.
    bool readUntil(const std::function<bool(const WebScreen&)>& done) {
        std::string buffer(web::maxMessageBytes, '\0');
        while (!done(screen)) {
            pollfd p{page_, POLLIN, 0};
            if (poll(&p, 1, scaledMs(60000)) <= 0) return false;
            const ssize_t n = recv(page_, buffer.data(), buffer.size(), 0);
            if (n <= 0) return false;
            // The game's progress is the server's, never the page's.
            const auto type = static_cast<std::uint8_t>(buffer[0]);
            if (type >= web::firstProgressType && type <= web::lastProgressType) continue;
            EXPECT_TRUE(screen.apply(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
        }
        return true;
    }
    void send(const std::string& message) {
        ::send(page_, message.data(), message.size(), MSG_NOSIGNAL);
    }
    void hangUp() {
        close(page_);
        page_ = -1;
    }
    void signal(int number) { kill(pid_, number); }
    // Whether it has exited within `seconds`: a bound for a game that would otherwise
    // wait out a long sound, not a measure of speed (so it does not scale with the load:
    // stretched, it would let the sound's wait through).
    bool exitsWithin(int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            }
            usleep(100000);
        }
        return false;
    }
    int status() const { return status_; }
    // The files mapped into the program, as /proc lists them.
    std::string maps() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/maps");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The exit status; -1 when it did not exit normally.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() {
        std::string text;
        char chunk[512];
        ssize_t n = 0;
        while ((n = read(errors_, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }

    WebScreen screen;

  private:
    int page_ = -1;
    int errors_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

class WebProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(PEKEMARU_PROGRAM))
            GTEST_SKIP() << "the pekemaru program is not built";
        writeQuestionSet("QUIZ", numberedRows("一般", 20));
        writeSetName("QUIZ");
        writeFile("RANK.DAT", rankingBytes(defaultRanking()));
    }
    ScratchDirectory directory;
};

const auto titleWaits = [](const WebScreen& s) { return s.shows("HIT ANY KEY"); };

TEST_F(WebProgramTest, EndsWithItsFilesWholeWhenTheServerLetsGo) {
    struct Case {
        const char* label;
        std::function<void(WebProgram&)> end;
    };
    const std::vector<Case> cases{
        {"the socket closed", [](WebProgram& game) { game.hangUp(); }},
        {"SIGTERM", [](WebProgram& game) { game.signal(SIGTERM); }},
        {"SIGHUP", [](WebProgram& game) { game.signal(SIGHUP); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WebProgram game;
        ASSERT_TRUE(game.readUntil(titleWaits)) << game.errors();
        // A question on the screen, then the end.
        game.send(charactersMessage(" "));
        ASSERT_TRUE(game.readUntil([](const WebScreen& s) { return s.shows("一般の問題"); }));
        c.end(game);
        EXPECT_EQ(game.wait(), 0);
        EXPECT_EQ(readFile(std::string("RANK.DAT")), rankingBytes(defaultRanking()));
        EXPECT_EQ(readFile(std::string("FILENAME.DAT")), setNameBytes("QUIZ"));
        EXPECT_TRUE(temporaryFiles().empty());
    }
}

// The sound of the game's start lasts a minute; the game waits for it on its own clock,
// and still ends at once when the server lets go.
TEST_F(WebProgramTest, EndsAtOnceDuringALongSound) {
    writeFile("no.wav", waveBytes({1, 1, 8000, 8}, std::vector<std::uint8_t>(8000 * 60, 0x80)));
    struct Case {
        const char* label;
        std::function<void(WebProgram&)> end;
    };
    const std::vector<Case> cases{
        {"the socket closed", [](WebProgram& game) { game.hangUp(); }},
        {"SIGTERM", [](WebProgram& game) { game.signal(SIGTERM); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WebProgram game;
        ASSERT_TRUE(game.readUntil(titleWaits)) << game.errors();
        game.send(charactersMessage(" "));
        ASSERT_TRUE(game.readUntil([](const WebScreen& s) {
            return !s.sounds().empty() && s.sounds().back().name == "no.wav" &&
                   s.sounds().back().waited;
        }));
        EXPECT_EQ(game.screen.sounds().back().toMs, 60000u);
        c.end(game);
        ASSERT_TRUE(game.exitsWithin(30)) << "the game waited for the sound";
        EXPECT_EQ(game.status(), 0);
        EXPECT_EQ(readFile(std::string("RANK.DAT")), rankingBytes(defaultRanking()));
    }
}

// The page plays the sounds: the game only measures them from their headers, and so never
// loads the audio module (and the whole of SDL with it) for them.
TEST_F(WebProgramTest, ASoundIsMeasuredWithoutTheAudioModule) {
    writeFile("no.wav", waveBytes({1, 2, 8000, 16}, std::vector<std::uint8_t>(4 * 2000)));
    WebProgram game;
    ASSERT_TRUE(game.readUntil(titleWaits)) << game.errors();
    game.send(charactersMessage(" "));
    ASSERT_TRUE(game.readUntil([](const WebScreen& s) {
        return !s.sounds().empty() && s.sounds().back().name == "no.wav";
    }));
    EXPECT_EQ(game.screen.sounds().back().toMs, 250u);
    const std::string maps = game.maps();
    ASSERT_NE(maps.find("pekemaru"), std::string::npos);
    EXPECT_EQ(maps.find(platform::audioModuleFile), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libSDL2"), std::string::npos);
}

TEST_F(WebProgramTest, ADescriptorThatIsNoPacketSocketIsRefused) {
    WebProgram game("0");       // standard input: no socket
    EXPECT_EQ(game.wait(), 1);  // a start-up failure
    EXPECT_NE(game.errors().find("descriptor 0 is no packet socket"), std::string::npos);
}

}  // namespace
}  // namespace pekemaru::testing
