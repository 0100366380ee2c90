/*
 * Drives directory listings over real files in a temporary folder. A channel is opened with a
 * pattern, then fetched from one entry at a time, asked whether it is exhausted, read field by
 * field and closed. The end shows only after a fetch that finds nothing, so the loops fetch first,
 * test next and read fields last. Names are gathered in sets and maps, because the order of
 * entries is not part of what is checked.
 */
#include "files/listing_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "support/raised.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

class Listing : public testing::InTemporaryDirectory {
  protected:
    ListingTable listings;

    // Every name a listing of `pattern` on channel 1 finds, walked as the game walks it.
    std::set<std::string> namesOf(const std::string& pattern) {
        // A set makes the result independent of the order in which entries turn up; a name
        // reported twice would not show here.
        std::set<std::string> names;
        listings.open(1, pattern);
        for (;;) {
            // The fetch must come before the test, as exhausted raises illegalArgument on a
            // channel that is open but not yet fetched from. With no match the first fetch already
            // ends the loop.
            listings.fetch(1);
            if (listings.exhausted(1)) break;
            names.insert(listings.entryField(1, 0));
        }
        // Without this close the next call would fail with alreadyOpen, and tests call this helper
        // several times on channel 1.
        listings.close(1);
        return names;
    }

    // Sets a file's times from local calendar values, so the expected texts hold in whatever time
    // zone the test runs. Year and month are given as people write them: 2026 and 3 become tm_year
    // 126 and tm_mon 2.
    static void setModified(const std::string& name, int year, int month, int day, int hour,
                            int minute, int second) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A negative value lets mktime work out whether daylight saving time applies on that date;
        // the 0 left by the initializer would move summer times by an hour where it does.
        local.tm_isdst = -1;
        utimbuf times{};
        times.actime = times.modtime = std::mktime(&local);
        // A failed assertion leaves only this helper; the calling test goes on with the file's old
        // times.
        ASSERT_EQ(::utime(name.c_str(), &times), 0);
    }
};

TEST_F(Listing, ThreeFilesThenTheEndThenFetchingPastIt) {
    writeFile("a.Q", "");
    writeFile("b.Q", "");
    writeFile("c.Q", "");
    writeFile("a.S1", "");
    listings.open(1, "*.Q");
    std::set<std::string> found;
    for (int i = 0; i < 3; ++i) {
        listings.fetch(1);
        EXPECT_EQ(listings.exhausted(1), 0);
        found.insert(listings.entryField(1, 0));
    }
    EXPECT_EQ(found, (std::set<std::string>{"a.Q", "b.Q", "c.Q"}));
    std::string last = listings.entryField(1, 0);
    // The fourth fetch finds nothing and raises no error; it only turns exhausted from 0 to -1.
    // The fifth, made when the end is already known, raises readPastEnd and leaves that state
    // alone.
    listings.fetch(1);
    EXPECT_EQ(listings.exhausted(1), -1);
    EXPECT_EQ(listings.entryField(1, 0), last);  // the last entry found stays
    EXPECT_EQ(raisedBy([&] { listings.fetch(1); }), errc::readPastEnd);
    EXPECT_EQ(listings.exhausted(1), -1);
    listings.close(1);
}

TEST_F(Listing, NothingMatchingIsNoError) {
    writeFile("notes.txt", "");
    listings.open(1, "*.Q");
    listings.fetch(1);
    EXPECT_EQ(listings.exhausted(1), -1);
    EXPECT_EQ(raisedBy([&] { listings.fetch(1); }), errc::readPastEnd);
    listings.close(1);
    // A folder that does not exist behaves like one without matches: neither open nor fetch
    // raises.
    EXPECT_TRUE(namesOf("missing-folder/*.Q").empty());
}

TEST_F(Listing, WhichEntriesAreListed) {
    writeFile("lower.q", "");
    writeFile("a-long-question-set-name.Q", "");
    // The pattern alone would take this name, since a star may stand for any text; names starting
    // with a point are left out by the listing itself.
    writeFile(".hidden.Q", "");
    writeFile("notes.QQ", "");
    std::filesystem::create_directory("folder.Q");
    std::filesystem::create_directory("sub");
    writeFile("sub/inner.Q", "");
    EXPECT_EQ(namesOf("*.Q"),
              (std::set<std::string>{"lower.q", "a-long-question-set-name.Q", "folder.Q"}));
    // The folder part of the pattern chooses where to look and is not repeated in the names found.
    EXPECT_EQ(namesOf("sub/*.q"), std::set<std::string>{"inner.Q"});
    // Five question marks need exactly five characters before the point: lower has five, folder
    // has six.
    EXPECT_EQ(namesOf("?????.Q"), std::set<std::string>{"lower.q"});
}

TEST_F(Listing, FieldsOfAFileAndOfADirectory) {
    writeFile("quiz.Q", "12345");
    setModified("quiz.Q", 2026, 3, 4, 5, 6, 7);
    std::filesystem::create_directory("dir.Q");
    setModified("dir.Q", 1995, 11, 3, 23, 59, 58);
    writeFile("fixed.Q", "");
    setModified("fixed.Q", 2000, 1, 15, 0, 0, 0);
    ::chmod("fixed.Q", 0444);

    // Fields 1 to 4 of one entry as the listing gave them, in that order; the wanted values stand
    // in the checks below.
    struct Expected {
        std::string size, date, time, flags;
    };
    std::map<std::string, Expected> fields;
    listings.open(1, "*.Q");
    for (listings.fetch(1); !listings.exhausted(1); listings.fetch(1)) {
        fields[listings.entryField(1, 0)] = {listings.entryField(1, 1), listings.entryField(1, 2),
                                             listings.entryField(1, 3), listings.entryField(1, 4)};
    }
    listings.close(1);
    // Stops here on a wrong count, because indexing the map with a missing name would quietly add
    // an empty record.
    ASSERT_EQ(fields.size(), 3u);
    // Seconds are kept in steps of two.
    EXPECT_EQ(fields["quiz.Q"].size, "5");
    // The year is counted from 1900 and not cut to two digits: 2026 gives 126, 2000 gives 100 and
    // 1995 gives 95.
    EXPECT_EQ(fields["quiz.Q"].date, "126/03/04");
    EXPECT_EQ(fields["quiz.Q"].time, "05:06:06");
    EXPECT_EQ(fields["quiz.Q"].flags, "--A");
    EXPECT_EQ(fields["dir.Q"].size, "0");
    EXPECT_EQ(fields["dir.Q"].date, "95/11/03");
    EXPECT_EQ(fields["dir.Q"].time, "23:59:58");
    EXPECT_EQ(fields["dir.Q"].flags, "D--");
    EXPECT_EQ(fields["fixed.Q"].date, "100/01/15");
    // Mode 0444 has no write permission, which shows as R between the directory and file marks.
    EXPECT_EQ(fields["fixed.Q"].flags, "-RA");
}

// Links are listed as what they lead to; a broken link and what is neither a file nor a
// directory are not listed. The fields of the last entry found stay after the end.
TEST_F(Listing, LinksAndOtherKindsOfEntry) {
    writeFile("target.txt", "123");
    std::filesystem::create_directory("folder");
    // The link itself would measure 10 bytes, the length of the path it holds; the expected 3 is
    // the size of target.txt.
    std::filesystem::create_symlink("target.txt", "file-link.Q");
    std::filesystem::create_directory_symlink("folder", "folder-link.Q");
    std::filesystem::create_symlink("nowhere", "broken.Q");
    ASSERT_EQ(::mkfifo("pipe.Q", 0600), 0);

    std::map<std::string, std::string> sizeAndFlags;
    listings.open(1, "*.Q");
    for (listings.fetch(1); !listings.exhausted(1); listings.fetch(1)) {
        sizeAndFlags[listings.entryField(1, 0)] =
            listings.entryField(1, 1) + " " + listings.entryField(1, 4);
    }
    // Which of the two links comes last depends on the folder's order, so the fields kept after
    // the end are compared with what the map holds for that name.
    const std::string last = listings.entryField(1, 0);
    EXPECT_EQ(listings.entryField(1, 1) + " " + listings.entryField(1, 4), sizeAndFlags[last]);
    listings.close(1);
    EXPECT_EQ(sizeAndFlags, (std::map<std::string, std::string>{{"file-link.Q", "3 --A"},
                                                                {"folder-link.Q", "0 D--"}}));
}

// If the position of the first search survived the close, the second call would find nothing.
TEST_F(Listing, ReopeningStartsAFreshSearch) {
    writeFile("only.Q", "");
    EXPECT_EQ(namesOf("*.Q"), std::set<std::string>{"only.Q"});
    EXPECT_EQ(namesOf("*.Q"), std::set<std::string>{"only.Q"});
}

TEST_F(Listing, Errors) {
    struct Case {
        const char* operation;
        std::function<void()> action;
        // Zero means that the action must raise nothing, as when closing a channel that is not
        // open.
        ErrorNumber error;
    };
    const std::string longPattern(256, '*');
    // Rows that break two rules at once fix the order of the checks: on channel 17 an overlong
    // pattern or field 5 gives illegalArgument, so these arguments are tested before the channel
    // number.
    const Case cases[] = {
        {"open 17", [&] { listings.open(17, "*.Q"); }, errc::badChannelNumber},
        {"open 0", [&] { listings.open(0, "*.Q"); }, errc::badChannelNumber},
        {"open twice", [&] { listings.open(2, "*.Q"); }, errc::alreadyOpen},
        {"pattern of 256 bytes on 17", [&] { listings.open(17, longPattern); },
         errc::illegalArgument},
        {"fetch closed", [&] { listings.fetch(3); }, errc::channelNotOpen},
        {"fetch 17", [&] { listings.fetch(17); }, errc::badChannelNumber},
        {"exhausted before a fetch", [&] { listings.exhausted(2); }, errc::illegalArgument},
        {"exhausted closed", [&] { listings.exhausted(3); }, errc::channelNotOpen},
        {"field 5 of channel 17", [&] { listings.entryField(17, 5); }, errc::illegalArgument},
        {"field -1", [&] { listings.entryField(2, -1); }, errc::illegalArgument},
        {"field of channel 17", [&] { listings.entryField(17, 0); }, errc::badChannelNumber},
        {"field of closed", [&] { listings.entryField(3, 0); }, errc::channelNotOpen},
        {"close 17", [&] { listings.close(17); }, errc::badChannelNumber},
        {"close closed", [&] { listings.close(3); }, 0},
    };
    // The actions run only in the loop below, so channel 2 is open but not yet fetched from for
    // all of them, while channel 3 stays closed throughout.
    listings.open(2, "*.Q");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(raisedBy(c.action), c.error);
    }
    // Channel 2 is unchanged by the failures: its first fetch still works.
    listings.fetch(2);
    EXPECT_EQ(listings.exhausted(2), -1);
    EXPECT_EQ(listings.entryField(2, 1), "0");  // an empty record before any entry
}

}  // namespace
}  // namespace pekemaru
