// The line numbers that the error and break reports show for the game's own statements.

#include <gtest/gtest.h>

#include <algorithm>

#include "game_harness.h"

namespace pekemaru::testing {
namespace {

struct ReportCase {
    std::string label;
    std::function<void()> files;         // the working directory's files, as damaged
    std::function<void(Player&)> steps;  // what the player does before the report
    std::vector<std::string> reports;    // one of these is shown
    std::function<void()> afterwards = [] {};
    int row = -1;  // the screen row the report is on, when that matters
};
void PrintTo(const ReportCase& c, std::ostream* out) {
    *out << c.label;
}

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, ShowsTheLineOfTheFailingStatement) {
    const ReportCase& c = GetParam();
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("報告", 5));
    writeSetName("QUIZ");
    c.files();
    HeadlessPlatform screen;
    screen.setLocalTime({21, 0, 30});
    Player player;
    c.steps(player);
    player.when(
        "report",
        [&c](HeadlessPlatform& p) {
            for (const std::string& report : c.reports) {
                if (p.screenShows(report)) return true;
            }
            return false;
        },
        [](HeadlessPlatform&) {});
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_TRUE(player.finished()) << "waiting for " << player.waitingFor() << "\n"
                                   << screenDump(screen);
    if (c.row >= 0) {
        const std::string line = rowFrom(screen, c.row, 0);
        EXPECT_TRUE(std::any_of(c.reports.begin(), c.reports.end(), [&](const std::string& r) {
            return line.find(r) != std::string::npos;
        })) << screenDump(screen);
    }
    c.afterwards();
}

std::vector<ReportCase> reportCases() {
    return {
        {"FILENAME.DAT missing",
         [] { std::remove("FILENAME.DAT"); },
         [](Player&) {},
         {"PEKEWIN6.SRC [129行]:エラー[63]"}},
        {"FILENAME.DAT empty",
         [] { writeFile("FILENAME.DAT", ""); },
         [](Player&) {},
         {"PEKEWIN6.SRC [130行]:エラー[54]"}},
        {"a break on the title screen",
         [] {},
         [](Player& player) {
             player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText("\x03"); });
         },
         {"中断しました PEKEWIN6.SRC[17行]", "中断しました PEKEWIN6.SRC[18行]"}},
        // The question is located at (20,7) before its table is read, so the report of a
        // row outside the table starts on the line below it.
        {"a count that draws rows below 0",
         [] { writeQuestionSet("QUIZ", numberedRows("報告", 5), "-1000"); },
         [](Player& player) {
             player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText(" "); });
         },
         {"PEKEWIN6.SRC [33行]:エラー[9]"},
         [] {},
         8},
    };
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportTest, ::testing::ValuesIn(reportCases()));

}  // namespace
}  // namespace pekemaru::testing
