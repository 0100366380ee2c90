// Several players in one folder, a full disk and what ended programs leave behind: RANK.DAT
// keeps every entry and its 20 lines, and no temporary file stays.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "child_process.h"
#include "files/folder_lock.h"
#include "files/rewrite_files.h"
#include "game_harness.h"

extern char** environ;

namespace pekemaru::testing {
namespace {

// RANK.DAT's rows, for checking what a file holds whatever order equal scores came in.
std::vector<RankRow> rowsOf(const std::string& bytes) {
    std::vector<RankRow> rows;
    std::size_t at = 0;
    for (;;) {
        const std::size_t nameEnd = bytes.find("\r\n", at);
        if (nameEnd == std::string::npos) break;
        const std::size_t scoreEnd = bytes.find("\r\n", nameEnd + 2);
        if (scoreEnd == std::string::npos) break;
        rows.push_back({bytes.substr(at, nameEnd - at),
                        std::stoi(bytes.substr(nameEnd + 2, scoreEnd - nameEnd - 2))});
        at = scoreEnd + 2;
    }
    return rows;
}

// ---- games ending at the same moment ----

class GamesTogetherTest : public ::testing::TestWithParam<int> {};

// The games start together in a folder without RANK.DAT (every one finds it missing), and
// the players type their names at the same moment: every entry is kept.
TEST_P(GamesTogetherTest, KeepEveryEntry) {
    const int players = GetParam();
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("一緒", 10);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    Barrier start(players);
    Barrier names(players);
    const std::vector<int> results = runChildren(players, [&](int i) {
        HeadlessPlatform screen;
        screen.setLocalTime({10, 0, i});
        Player player;
        player.when("opening", openingShown, [&](HeadlessPlatform&) { start.arriveAndWait(); });
        GamePlan plan;
        plan.name = "P" + std::to_string(i);
        plan.beforeName = [&] { names.arriveAndWait(); };
        GameRecord record;
        addGame(player, plan, answersOf(rows), record);
        player.attach(screen);
        return runGame(screen) == 0 && player.finished() ? 0 : 1;
    });
    EXPECT_EQ(results, std::vector<int>(static_cast<std::size_t>(players), 0));

    const std::string bytes = readFile("RANK.DAT");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 20);
    EXPECT_TRUE(bytes.ends_with("\r\n\x1a"));
    const std::vector<RankRow> ranking = rowsOf(bytes);
    ASSERT_EQ(ranking.size(), 10u);
    std::set<std::string> placed;
    for (int k = 0; k < players; ++k) {
        placed.insert(ranking[static_cast<std::size_t>(k)].name);
        EXPECT_GT(ranking[static_cast<std::size_t>(k)].score, 0);
    }
    std::set<std::string> expected;
    for (int i = 0; i < players; ++i)
        expected.insert("P" + std::to_string(i));
    EXPECT_EQ(placed, expected);
    for (int k = players; k < 10; ++k)
        EXPECT_EQ(ranking[static_cast<std::size_t>(k)].score, 0);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Players, GamesTogetherTest, ::testing::Values(2, 8));

// ---- a lock held long ----

// Another game holds the folder's lock (this test stands for it) when the name is entered:
// the waiting game still takes a break, and leaves RANK.DAT and the folder as they were.
TEST(LockHeldLong, AGameWaitingForItStillTakesABreak) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("待機", 10);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    const std::string ranking = rankingBytes(defaultRanking());
    writeFile("RANK.DAT", ranking);
    FolderLock other;
    HeadlessPlatform screen;
    Player player;
    GamePlan plan;
    plan.beforeName = [&other] { ASSERT_TRUE(other.tryTake() && other.exclusive()); };
    plan.afterName = [](Player& p) {
        p.when(
            "waiting for the lock", [](HeadlessPlatform&) { return true; },
            [](HeadlessPlatform& s) { s.typeText("\x03"); });
        p.when(
            "break report", [](HeadlessPlatform& s) { return s.screenShows("中断しました"); },
            [](HeadlessPlatform&) {});
    };
    GameRecord record;
    addGame(player, plan, answersOf(rows), record);
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_EQ(player.waitingFor(), "ranking") << screenDump(screen);
    EXPECT_EQ(readFile("RANK.DAT"), ranking);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

// ---- a full disk ----

// Files may grow to a few bytes only, so the new ranking cannot be written: the failure is
// reported, the old RANK.DAT is as it was, and its temporary file is gone.
TEST(FullDisk, LeavesTheOldRankingAndNoTemporaryFile) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("満杯", 10);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    const std::string old = rankingBytes(defaultRanking());
    writeFile("RANK.DAT", old);
    const int result = runInChild([&] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        const rlimit small{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
        HeadlessPlatform screen;
        Player player;
        GamePlan plan;
        GameRecord record;
        addGame(player, plan, answersOf(rows), record);
        player.attach(screen);
        runGame(screen);
        return screen.screenShows("エラー[67]") ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile("RANK.DAT"), old);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

// A damaged RANK.DAT whose repair cannot be written, start after start: its bytes are kept
// once (a copy that holds them already counts), and no start says it was repaired.
class RepairOnAFullDiskTest : public ::testing::TestWithParam<bool> {};

TEST_P(RepairOnAFullDiskTest, KeepsOneCopyAndNeverSaysRepaired) {
    const bool copiedBefore = GetParam();
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("満杯", 5));
    writeSetName("QUIZ");
    const std::string damaged = rankingBytes(defaultRanking()).substr(0, 50);
    writeFile("RANK.DAT", damaged);
    if (copiedBefore) writeFile("RANK-1.BAD", damaged);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const int result = runInChild([] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit small{64, 64};
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
            HeadlessPlatform screen;
            Player player;
            player.when(
                "report", [](HeadlessPlatform& p) { return p.screenShows("エラー[67]"); },
                [](HeadlessPlatform&) {});
            player.attach(screen);
            RunNotes notes;
            runGame(screen, &notes);
            if (!player.finished()) return 3;
            bool toldWhereKept = false;
            for (const auto& note : notes.all()) {
                if (note.text.find("repaired") != std::string::npos) return 4;
                for (const std::string& argument : note.arguments)
                    toldWhereKept = toldWhereKept || argument == "RANK-1.BAD";
            }
            return toldWhereKept ? 0 : 5;
        });
        EXPECT_EQ(result, 0);
    }
    EXPECT_TRUE(readFile("RANK.DAT") == damaged);
    EXPECT_TRUE(readFile("RANK-1.BAD") == damaged);
    std::vector<std::string> names = directoryNames();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.ends_with(".BAD"); }),
              1);
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(FullDisk, RepairOnAFullDiskTest, ::testing::Bool(), [](const auto& test) {
    return test.param ? "ACopyMadeBefore" : "NoCopyYet";
});

// ---- a link planted at the temporary name ----

// Another user of the folder puts a link to a file of the player's at the name the
// rewrite of RANK.DAT takes, again and again while it runs (and at the name earlier
// versions took): the file it points to is never written, and RANK.DAT is a plain file
// with the new ranking.
TEST(PlantedLink, AtTheTemporaryNameIsNeverFollowed) {
    ScratchDirectory directory;
    const std::vector<QuestionRow> rows = numberedRows("罠", 10);
    writeQuestionSet("QUIZ", rows);
    writeSetName("QUIZ");
    writeFile("RANK.DAT", rankingBytes(defaultRanking()));
    writeFile("victim.txt", "mine\n");
    const std::vector<std::string> planted{temporaryNameFor("RANK", 1),
                                           "RANK." + std::to_string(getpid()) + ".NEW"};
    HeadlessPlatform screen;
    ObservedPlatform observed{screen};
    Player player;
    GamePlan plan;
    plan.name = "PLAYER";
    GameRecord record;
    addGame(player, plan, answersOf(rows), record);
    player.attach(screen);
    observed.onEventTest([&](std::uint64_t) {
        if (player.waitingFor() != "ranking") return;
        struct stat info {};
        std::error_code taken;  // a name the game made first stays its own
        for (const std::string& name : planted) {
            if (lstat(name.c_str(), &info) != 0)
                std::filesystem::create_symlink("victim.txt", name, taken);
        }
    });
    EXPECT_EQ(runGame(observed), 0);
    EXPECT_TRUE(player.finished()) << "waiting for " << player.waitingFor();
    EXPECT_EQ(readFile("victim.txt"), "mine\n");
    EXPECT_FALSE(std::filesystem::is_symlink("RANK.DAT"));
    std::vector<RankRow> expected = defaultRanking();
    expected.insert(expected.begin(), {"PLAYER", 300});
    expected.pop_back();
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(expected));
}

// ---- a file system without locks ----

constexpr const char* noLocksFolder = "PEKEMARU_TEST_NO_LOCKS_FOLDER";
constexpr const char* flockError = "PEKEMARU_TEST_FLOCK_ERROR";

// Runs the tests of `filter` in a copy of this program with flock failing for every file
// with `error` ("ENOLCK" or "EBADF"), in `folder` when given; gives its exit status.
int runWithoutFlock(const std::string& filter, const std::string& error,
                    const std::string& folder = {}) {
    std::vector<std::string> arguments{"/proc/self/exe", "--gtest_filter=" + filter};
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string("LD_PRELOAD=") + PEKEMARU_NO_FLOCK_SHIM);
    environment.push_back(std::string(flockError) + "=" + error);
    if (!folder.empty()) environment.push_back(std::string(noLocksFolder) + "=" + folder);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t copy = 0;
    if (posix_spawn(&copy, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(copy, &status, 0) != copy) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The game played by the copy of this program that the next test starts with flock
// failing for every file; skipped anywhere else. The set is chosen at the set-name entry,
// so that FILENAME.DAT is rewritten as well as RANK.DAT.
TEST(WithoutLocks, TheCopysGame) {
    const char* folder = std::getenv(noLocksFolder);
    if (folder == nullptr) GTEST_SKIP() << "played only by the copy that the next test starts";
    ASSERT_EQ(chdir(folder), 0);
    const int fd = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "flock works: the shim is not loaded";
    ASSERT_EQ(errno, std::string(std::getenv(flockError)) == "EBADF" ? EBADF : ENOLCK);
    if (std::string(std::getenv(flockError)) == "NOLOCKS") {
        struct flock range {};
        range.l_type = F_RDLCK;
        ASSERT_NE(fcntl(fd, F_OFD_SETLK, &range), 0) << "record locks work: the shim is not loaded";
    }
    close(fd);
    const std::vector<QuestionRow> rows = numberedRows("無錠", 10);
    HeadlessPlatform screen;
    Player player;
    player.when("title", titleShown, [](HeadlessPlatform& p) { p.typeText("F"); });
    player.when("set-name entry", setNameEntryShown,
                [](HeadlessPlatform& p) { p.typeText("QUIZ\r"); });
    GamePlan plan;
    plan.name = "UNLOCKED";
    GameRecord record;
    addGame(player, plan, answersOf(rows), record);
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_TRUE(player.finished()) << "waiting for " << player.waitingFor() << "\n"
                                   << screenDump(screen);
}

// The folder's lock in the copy of this program that the next tests start: where flock
// fails and record locks work, it is exclusive all the same (a second lock of the folder
// is refused until the first lets go); only where both fail is it not.
TEST(WithoutLocks, TheCopysLock) {
    const char* error = std::getenv(flockError);
    if (error == nullptr) GTEST_SKIP() << "taken only by the copy that the next test starts";
    ScratchDirectory directory;
    const bool recordLocks = std::string(error) != "NOLOCKS";
    FolderLock first;
    ASSERT_TRUE(first.tryTake());
    EXPECT_EQ(first.exclusive(), recordLocks);
    FolderLock second;
    EXPECT_EQ(second.tryTake(), !recordLocks);
    second.release();
    first.release();
    EXPECT_TRUE(second.tryTake());
    EXPECT_EQ(second.exclusive(), recordLocks);
}

class WithoutLocksTest : public ::testing::TestWithParam<std::string> {};

// Where flock fails for every file (ENOLCK: a network mount without its lock service;
// EBADF: flock carried by byte-range locks) the game plays from a fresh folder, writes
// its files whole and leaves no temporary file of its own; of the temporary files it
// finds it removes only those whose program has ended, never one of a game that is
// running (this test's process stands for it).
TEST_P(WithoutLocksTest, TheGamePlaysAndLeavesTheFilesOfRunningGames) {
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("無錠", 10));
    writeSetName("OTHER");
    const std::string running = temporaryNameFor("RANK", 1);
    const std::string runningSetName = temporaryNameFor("FILENAME", 1);
    std::string ended = running;  // the same mark with a number that no process has
    ended.replace(5, ended.find('.', 5) - 5, "2147483647");
    for (const std::string& name : {running, runningSetName, ended})
        writeFile(name, "being written");

    EXPECT_EQ(runWithoutFlock("WithoutLocks.TheCopysGame", GetParam(),
                              std::filesystem::current_path().string()),
              0);

    std::vector<RankRow> expected = defaultRanking();
    expected.insert(expected.begin(), {"UNLOCKED", 300});
    expected.pop_back();
    EXPECT_EQ(readFile("RANK.DAT"), rankingBytes(expected));
    EXPECT_EQ(readFile("FILENAME.DAT"), setNameBytes("QUIZ"));
    EXPECT_EQ(readFile(running), "being written");
    EXPECT_EQ(readFile(runningSetName), "being written");
    std::vector<std::string> left{running, runningSetName};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(temporaryFiles(), left);
}

TEST_P(WithoutLocksTest, TheLockIsExclusiveWhereRecordLocksWork) {
    EXPECT_EQ(runWithoutFlock("WithoutLocks.TheCopysLock", GetParam()), 0);
}

// Eight games ending together where flock fails: the lock file's record lock serialises
// them, and where record locks fail too (NOLOCKS), each game looks for its entry once the
// others' rewrites have ended and places it again: every entry is kept.
TEST_P(WithoutLocksTest, GamesEndingTogetherKeepEveryEntry) {
    EXPECT_EQ(runWithoutFlock("Players/GamesTogetherTest.KeepEveryEntry/1", GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(FlockFailing, WithoutLocksTest,
                         ::testing::Values("ENOLCK", "EBADF", "NOLOCKS"),
                         [](const auto& test) { return test.param; });

// ---- leftovers ----

// What programs that ended during a rewrite left goes at the next start; files of other
// names stay.
TEST(Leftovers, AreRemovedAtTheNextStart) {
    ScratchDirectory directory;
    writeQuestionSet("QUIZ", numberedRows("残り", 5));
    writeSetName("QUIZ");
    const std::string ranking = rankingBytes(defaultRanking());
    writeFile("RANK.DAT", ranking);
    for (const char* name : {"RANK.NEW", "RANK.4194304.NEW", "FILENAME.NEW", "FILENAME.17.NEW"})
        writeFile(name, "");
    for (const char* name : {"RANKING.NEW", "RANK.1X.NEW", "MY.NEW"})
        writeFile(name, "someone's own");
    HeadlessPlatform screen;
    Player player;
    player.when("title", titleShown, [](HeadlessPlatform&) {});
    player.attach(screen);
    EXPECT_EQ(runGame(screen), 0);
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(temporaryFiles(), (std::vector<std::string>{"MY.NEW", "RANK.1X.NEW", "RANKING.NEW"}));
    EXPECT_EQ(readFile("RANK.DAT"), ranking);
}

}  // namespace
}  // namespace pekemaru::testing
