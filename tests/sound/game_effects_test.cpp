// The game's effects in whole games on the headless backend, whose clock stands in for
// the speakers: a waiting play lasts exactly the sound's length there.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game/game_harness.h"
#include "game/observed_platform.h"
#include "platform/audio/wave_decoder.h"

namespace pekemaru::testing {
namespace {

// The virtual time at which each drawn text was first seen: the start of the statement
// after the one that drew it.
class DrawTimes {
  public:
    explicit DrawTimes(ObservedPlatform& observed) : observed_(observed) {
        observed.onEventTest([this](std::uint64_t) {
            times_.resize(observed_.drawnTexts().size(), observed_.headless().now());
        });
    }

    // The index of the first text from `from` on that is exactly `utf8`.
    std::size_t find(std::string_view utf8, std::size_t from) const {
        const auto& texts = observed_.drawnTexts();
        for (std::size_t i = from; i < texts.size(); ++i) {
            if (texts[i] == utf8) return i;
        }
        ADD_FAILURE() << "not drawn after text " << from << ": " << utf8;
        return texts.size();
    }
    // Milliseconds from drawing text `first` to drawing text `second`.
    std::uint32_t between(std::size_t first, std::size_t second) const {
        if (second >= times_.size() || first > second) return 0;
        return times_[second] - times_[first];
    }

  private:
    ObservedPlatform& observed_;
    std::vector<std::uint32_t> times_;
};

std::uint32_t lengthOf(const std::filesystem::path& wave) {
    const platform::WaveLoad load = platform::loadWaveFile(wave.string(), nullptr);
    EXPECT_TRUE(load.sound) << wave;
    return load.sound ? load.sound->lengthMs : 0;
}

TEST(GameEffects, EachEffectHoldsTheGameForItsLengthAndAMissingOneOnlySilencesIt) {
    const std::filesystem::path effects = PEKEMARU_EFFECTS_DIR;
    const std::uint32_t question = lengthOf(effects / "no.wav");
    const std::uint32_t right = lengthOf(effects / "o.wav");
    const std::uint32_t wrong = lengthOf(effects / "x.wav");
    // Between the feedback and the next question the game waits two seconds of its own.
    constexpr std::uint32_t feedbackWait = 2000;
    // The headless backend lets a little time pass when the program keeps polling with
    // nothing to do; at most one such step may fall into an interval measured here.
    const std::uint32_t pollStep = HeadlessPlatform::Options{}.stallStepMs;

    struct Case {
        const char* name;
        std::set<std::string> files;
    };
    for (const Case& c : {Case{"all three effects", {"no.wav", "o.wav", "x.wav"}},
                          Case{"no o.wav", {"no.wav", "x.wav"}}, Case{"no effects", {}}}) {
        SCOPED_TRACE(c.name);
        ScratchDirectory directory;
        writeQuestionSet("FX", numberedRows("効果", 1));  // the right answer is always 1
        writeSetName("FX");
        for (const std::string& file : c.files)
            std::filesystem::copy_file(effects / file, file);
        const auto played = [&](const char* file, std::uint32_t length) {
            return c.files.contains(file) ? length : 0;
        };

        HeadlessPlatform screen;
        ObservedPlatform observed(screen);
        const DrawTimes times(observed);
        Player player;
        player.when("opening", openingShown, [](HeadlessPlatform&) {});
        player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
        player.when(
            "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
            [](HeadlessPlatform& p) { p.typeText("1"); });
        player.when(
            "question 2", [](HeadlessPlatform& p) { return questionWaiting(p, 2); },
            [](HeadlessPlatform& p) { p.typeText("2"); });
        player.when(
            "question 3", [](HeadlessPlatform& p) { return questionWaiting(p, 3); },
            [](HeadlessPlatform&) {});
        player.attach(screen);

        ASSERT_EQ(runGame(observed), 0);
        ASSERT_TRUE(player.finished()) << "waiting for " << player.waitingFor() << "\n"
                                       << screenDump(screen);
        EXPECT_TRUE(screen.messages().empty());

        std::size_t header = times.find("問題", 0);
        for (const char* feedback : {"○正解", "×ダメ", ""}) {
            SCOPED_TRACE(feedback);
            const std::size_t text = times.find("効果の問題1", header);
            EXPECT_NEAR(times.between(header, text), played("no.wav", question), pollStep);
            if (*feedback == '\0') break;
            const std::size_t shown = times.find(feedback, text);
            const std::size_t next = times.find("問題", shown);
            const bool isRight = std::string_view(feedback) == "○正解";
            const std::uint32_t effect = isRight ? played("o.wav", right) : played("x.wav", wrong);
            EXPECT_NEAR(times.between(shown, next), feedbackWait + effect, pollStep);
            header = next;
        }

        std::vector<std::string> heard;
        for (const auto& sound : screen.soundsPlayed())
            heard.push_back(sound.name);
        std::vector<std::string> expected;
        for (const char* file : {"no.wav", "o.wav", "no.wav", "x.wav", "no.wav"}) {
            if (c.files.contains(file)) expected.push_back(file);
        }
        EXPECT_EQ(heard, expected);
    }
}

}  // namespace
}  // namespace pekemaru::testing
