// Names on a case-sensitive file system for question sets made where case does not matter.
#include "files/name_resolution.h"

#include <gtest/gtest.h>

#include <string>

#include "files/file_table.h"
#include "support/raised.h"
#include "temporary_directory.h"

namespace pekemaru {
namespace {

using testing::raisedBy;

// Names must also agree in length: a trailing space makes two names differ. Bytes are read as
// characters first, so a trail byte is compared exactly while the plain q after it still ignores
// case.
TEST(NameMatching, CaseIsIgnoredForAsciiLettersOnly) {
    struct Case {
        std::string left, right;
        bool equal;
    };
    const Case cases[] = {
        {"quiz.q", "QUIZ.Q", true},
        {"Quiz.S1", "quiz.s1", true},
        {"quiz.q", "quiz.q ", false},
        {"a_b", "A_B", true},
        {"[", "{", false},  // not letters, though 0x20 apart
        // The trail byte 0x41 of a double-byte character is not the letter A.
        {"\x83\x41.q", "\x83\x61.q", false},
        {"\x83\x41.q", "\x83\x41.Q", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left + " / " + c.right);
        EXPECT_EQ(equalIgnoringCase(c.left, c.right), c.equal);
    }
}

// A star takes zero or more characters, a question mark exactly one, and the pattern must cover
// the whole name. So *.Q takes .Q with an empty star, but not Q, which lacks the point.
TEST(NameMatching, Wildcards) {
    struct Case {
        std::string pattern, name;
        bool matches;
    };
    // For a*b*c and aXXbYYc the stars take XX and YY; without the last c nothing is left for the
    // pattern's end. With **? both stars must stay empty to leave x for the question mark.
    const Case cases[] = {
        {"*.Q", "quiz.Q", true},
        {"*.Q", "quiz.q", true},
        {"*.Q", "a.b.Q", true},
        {"*.Q", "quiz.QQ", false},
        {"*.Q", "quiz.S1", false},
        {"*.Q", ".Q", true},
        {"*.Q", "Q", false},
        {"?.Q", "a.Q", true},
        {"?.Q", "ab.Q", false},
        {"?.Q", "\x83\x41.Q", true},  // one double-byte character
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*", "", true},
        {"", "a", false},
        {"**?", "x", true},
        {"quiz.*", "QUIZ.NO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " ~ " + c.name);
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches);
    }
}

class NameResolution : public testing::InTemporaryDirectory {
  protected:
    FileTable files;
};

TEST_F(NameResolution, CaseVariantIsFoundWhenTheExactNameIsMissing) {
    // The byte 0x1A marks the end of the text. Appending through the variant name must put the new
    // line before it and leave one mark at the end, as the later comparison shows.
    writeFile("quiz.q", "question\r\n\x1A");
    files.open("quiz.Q", FileMode::Input, ShareMode::DenyNone, 1);
    EXPECT_EQ(files.readLine(1), "question");
    files.closeAll();

    files.open("QUIZ.Q", FileMode::Append, ShareMode::DenyWrite, 1);  // no second file
    files.beginPrint(1);
    files.printText("more", ItemSeparator::EndLine);
    files.closeAll();
    EXPECT_EQ(readFile("quiz.q"), "question\r\nmore\r\n\x1A");
    EXPECT_FALSE(exists("QUIZ.Q"));

    // Output mode does not take over the variant: it raises fileExists, neither emptying quiz.q
    // nor making a second file.
    EXPECT_EQ(raisedBy([&] { files.open("Quiz.q", FileMode::Output, ShareMode::DenyWrite, 1); }),
              errc::fileExists);
    files.deleteFile("QUIZ.Q");
    EXPECT_FALSE(exists("quiz.q"));
}

TEST_F(NameResolution, TwoCaseVariantsResolveToTheExactOneOrNotAtAll) {
    writeFile("set.q", "lower\r\n");
    writeFile("SET.Q", "upper\r\n");
    // An exact name wins even though another file differs from it only in case.
    files.open("SET.Q", FileMode::Input, ShareMode::DenyNone, 1);
    EXPECT_EQ(files.readLine(1), "upper");
    // Set.q fits both files and is the exact name of neither, so it is refused rather than settled
    // by folder order. Deleting and appending follow the same rule, which keeps them from changing
    // the wrong file.
    EXPECT_EQ(raisedBy([&] { files.open("Set.q", FileMode::Input, ShareMode::DenyNone, 2); }),
              errc::badFileName);
    EXPECT_EQ(raisedBy([&] { files.deleteFile("set.Q"); }), errc::badFileName);
    EXPECT_EQ(raisedBy([&] { files.open("set.Q", FileMode::Append, ShareMode::DenyWrite, 2); }),
              errc::badFileName);
}

TEST_F(NameResolution, DoubleByteNamesMatchOnlyTheSameCharacters) {
    writeFile("\x83\x41.q", "a\r\n");
    files.open("\x83\x41.Q", FileMode::Input, ShareMode::DenyNone, 1);
    // The trail bytes 0x41 and 0x61 differ by 0x20, just like A and a; folding byte by byte would
    // wrongly open the existing file.
    EXPECT_EQ(raisedBy([&] { files.open("\x83\x61.q", FileMode::Input, ShareMode::DenyNone, 2); }),
              errc::fileNotFound);
}

TEST_F(NameResolution, VariantInASubdirectoryAndReplaceOntoAVariant) {
    std::filesystem::create_directory("sets");
    writeFile("sets/geo.s1", "choice\r\n");
    files.open("sets/GEO.S1", FileMode::Input, ShareMode::DenyNone, 1);
    EXPECT_EQ(files.readLine(1), "choice");
    files.closeAll();

    writeFile("rank.dat", "old");
    writeFile("RANK.TMP", "new");
    // The target resolves to rank.dat, so its contents are replaced while its spelling stays and
    // no RANK.DAT appears beside it.
    files.replaceFile("RANK.TMP", "RANK.DAT");
    EXPECT_EQ(readFile("rank.dat"), "new");
    EXPECT_FALSE(exists("RANK.DAT"));
}

}  // namespace
}  // namespace pekemaru
