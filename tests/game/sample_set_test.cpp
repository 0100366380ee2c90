// The sample question set as the build writes it: eight files that load, whose texts fit
// their places on the question screen, and FILENAME.DAT naming the set.

#include <gtest/gtest.h>

#include <filesystem>

#include "game_harness.h"
#include "platform/codepage/cp932.h"

namespace pekemaru::testing {
namespace {

namespace fs = std::filesystem;

// Checks the built question files twice: first as bytes, for line ends, counts, widths and answer
// digits, then by letting the game load copies of them and ask a question. The bytes go through
// linesOf in both tests. The second test still reads from sampleDirectory after its
// ScratchDirectory exists, while the game uses the copies made under bare file names.
const fs::path sampleDirectory = PEKEMARU_SAMPLE_DIR;

// Returns the lines without their CR LF, so "a\r\nb\r\n" gives {"a", "b"} and an empty file gives
// none. A tail without CR LF fails the test and is dropped; the break matters there, because npos
// + 2 wraps round to 1 and the scan would start again.
std::vector<std::string> linesOf(const std::string& name) {
    const std::string bytes = readFile((sampleDirectory / name).string());
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << name << ": a line without CR LF";
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(SampleSet, HoldsThirtyOrMoreQuestionsThatFitTheScreen) {
    EXPECT_EQ(readFile((sampleDirectory / "FILENAME.DAT").string()), setNameBytes("SAMPLE"));
    const std::vector<std::string> questions = linesOf("SAMPLE.Q");
    EXPECT_GE(questions.size(), 30u);
    EXPECT_LE(questions.size(), 100u);
    EXPECT_EQ(linesOf("SAMPLE.NO"), std::vector<std::string>{std::to_string(questions.size())});
    const std::vector<std::string> answers = linesOf("SAMPLE.A");
    // The loop below indexes answers by question, so a shorter file has to stop the test here.
    ASSERT_EQ(answers.size(), questions.size());
    for (std::size_t i = 0; i < questions.size(); ++i) {
        SCOPED_TRACE(platform::cp932ToUtf8(questions[i]));
        // The question starts at column 20 and the choices at column 25 of 80.
        EXPECT_LE(questions[i].size(), 60u);
        EXPECT_TRUE(answers[i].size() == 1 && answers[i][0] >= '1' && answers[i][0] <= '5');
        // Bytes that change on the way to UTF-8 and back fail here.
        EXPECT_EQ(platform::utf8ToCp932(platform::cp932ToUtf8(questions[i])), questions[i]);
    }
    for (int c = 1; c <= 5; ++c) {
        const std::vector<std::string> choices = linesOf("SAMPLE.S" + std::to_string(c));
        ASSERT_EQ(choices.size(), questions.size());
        for (const std::string& choice : choices) {
            // Sizes are CP932 bytes, and a double-byte character takes two columns. The limit is
            // 80 - 25 = 55, of which the "1. " prefix uses three.
            EXPECT_LE(choice.size(), 55u);
            EXPECT_TRUE(choice.starts_with(std::to_string(c) + ". ")) << choice;
        }
    }
}

TEST(SampleSet, LoadsAndIsAsked) {
    ScratchDirectory directory;
    // The files only: the data folder also holds the classroom's page, a folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(sampleDirectory)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), entry.path().filename());
    }
    std::vector<std::string> known;
    for (const std::string& q : linesOf("SAMPLE.Q"))
        known.push_back(platform::cp932ToUtf8(q));
    HeadlessPlatform screen;
    screen.setLocalTime({19, 18, 17});
    Player player;
    std::string asked;
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
    player.when(
        "question 1", [](HeadlessPlatform& p) { return questionWaiting(p, 1); },
        [&](HeadlessPlatform& p) { asked = rowFrom(p, 7, 20); });
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    // The step that fills asked runs inside runGame, so the comparison below means something only
    // if that step was reached.
    ASSERT_TRUE(player.finished()) << screenDump(screen);
    // Any question of the set will do, so the test does not depend on which one is asked first.
    EXPECT_NE(std::find(known.begin(), known.end(), asked), known.end()) << asked;
}

}  // namespace
}  // namespace pekemaru::testing
