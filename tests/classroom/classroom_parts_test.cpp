// The classroom server's parts that need no network: reading RANK.DAT as the game writes
// it, the command line, the comparison of secrets and the files that may be served.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "classroom/classroom_options.h"
#include "classroom/qr_code.h"
#include "classroom/ranking_file.h"
#include "classroom/secrets.h"
#include "classroom/served_names.h"
#include "classroom/stall_watch.h"
#include "classroom/static_files.h"
#include "classroom/static_response.h"
#include "classroom/versioned_page.h"
#include "classroom/web_texts.h"
#include "files/temporary_directory.h"

namespace pekemaru::classroom {
namespace {

// Row k is two lines, the name "ぴよk" in code page 932 and the score 200 - k between blanks, so row
// 1 scores 199 and row 10 scores 190. No end byte is added; a test that wants one appends it.
std::string rankingBytes(int rows) {
    std::string bytes;
    for (int k = 1; k <= rows; ++k) {
        bytes += "\x82\xD2\x82\xE6" + std::to_string(k) + "\r\n " + std::to_string(200 - k) +
                 " \r\n";  // "ぴよ" and a number item as the game prints it
    }
    return bytes;
}

// The file ends in the byte 0x1A, which must not become an eleventh row. The names come back in
// UTF-8 and the scores without the blanks around them.
TEST(RankingFile, ReadsTheRowsAsTheGameWritesThem) {
    const std::vector<RankingRow> rows = parseRanking(rankingBytes(10) + "\x1A");
    ASSERT_EQ(rows.size(), 10U);
    EXPECT_EQ(rows[0].name, "ぴよ1");
    EXPECT_EQ(rows[0].score, "199");
    EXPECT_EQ(rows[9].name, "ぴよ10");
    EXPECT_EQ(rows[9].score, "190");
}

// A row counts only when both its lines are there, and what follows the damage must not disturb
// the rows before it.
TEST(RankingFile, KeepsOnlyWholeRowsOfADamagedFile) {
    struct Case {
        std::string bytes;
        std::size_t rows;
    };
    const std::string whole = rankingBytes(10);
    // Each case pairs a file's bytes with the rows that must survive. In "a\nb\n" the name is "a"
    // and the score "b", so a score need not be a number to be kept.
    const std::vector<Case> cases = {
        {"", 0},
        {"\x1A", 0},
        {rankingBytes(3), 3},
        {rankingBytes(3) + "name without score\r\n", 3},
        {rankingBytes(3) + "cut name", 3},
        {rankingBytes(10) + rankingBytes(2), 10},         // more than ten rows
        {rankingBytes(2) + "\x1A" + rankingBytes(5), 2},  // nothing after the end byte
        {"a\nb\n", 1},                                    // lines ending in LF alone
        {std::string("\xFF\x81\r\n 1 \r\n"), 1},          // bytes that do not decode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(parseRanking(c.bytes).size(), c.rows);
    }
    // Bytes that do not decode cost neither the row nor their place: each of the two becomes one
    // replacement character.
    EXPECT_EQ(parseRanking("\xFF\x81\r\n 1 \r\n").front().name, "\uFFFD\uFFFD");
}

TEST(Secrets, AreEqualOnlyWhenEveryByteIs) {
    EXPECT_TRUE(sameSecret("s3cret", "s3cret"));
    // The wrong values are empty, one byte short, one byte long, or differ in the first or the
    // last byte alone, so a comparison that stops early or ignores case or length fails here.
    for (const char* given : {"", "s3cre", "s3cret0", "S3cret", "x3cret", "s3creT"}) {
        SCOPED_TRACE(given);
        EXPECT_FALSE(sameSecret(given, "s3cret"));
    }
    const std::string token = randomToken();
    // A token is 32 lower-case hexadecimal digits, and two made in a row must differ.
    EXPECT_EQ(token.size(), 32U);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(token, randomToken());
}

TEST(ClassroomOptions, ReadsTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::string host;
        int port;
        bool mistake;
    };
    // Without "--listen" the server takes "::" and 8080, and a port given alone keeps that host.
    // Port 0 is accepted, while an IPv6 address with a port needs brackets: "[::1]:81" is read and
    // "::1:81" is a mistake. A public address may leave out the path or end in a single slash, but
    // "/quiz/" is refused.
    const std::vector<Case> cases = {
        {{"room"}, "::", 8080, false},
        {{"--listen", "127.0.0.1:0", "room"}, "127.0.0.1", 0, false},
        {{"--listen=:9000", "room"}, "::", 9000, false},
        {{"--listen", "[::1]:81", "room"}, "::1", 81, false},
        {{"--listen", "7000", "room"}, "::", 7000, false},
        {{"--listen", "::1:81", "room"}, "", 0, true},
        {{"--listen", "host:99999", "room"}, "", 0, true},
        {{"--max-games", "0", "room"}, "", 0, true},
        {{"--per-address", "x", "room"}, "", 0, true},
        {{"--public-url", "https://quiz.example", "room"}, "::", 8080, false},
        {{"--public-url", "https://quiz.example/quiz/", "room"}, "", 0, true},
        {{"--public-url", "ftp://quiz.example/", "room"}, "", 0, true},
        {{"--connections-per-address", "0", "room"}, "", 0, true},
        {{"--user", "nobody", "--allow-root", "room"}, "", 0, true},
        {{}, "", 0, true},
        {{"a", "b"}, "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        const ClassroomOptions options = readClassroomOptions(c.arguments);
        // Printing the mistake's text shows why a line was refused when the case expected it to be
        // taken.
        EXPECT_EQ(options.action == ClassroomOptions::Action::Mistake, c.mistake)
            << options.mistake;
        // After a mistake the other options mean nothing, so the host and port of such a case are
        // not compared.
        if (c.mistake) continue;
        EXPECT_EQ(options.listenHost, c.host);
        EXPECT_EQ(options.listenPort, c.port);
        // In the accepted cases the folder is the last argument.
        EXPECT_EQ(options.folder, c.arguments.back());
    }
}

TEST(ServedNames, TakeTheNamesTheyWereGivenOnly) {
    ServedNames names;
    // The dereference relies on servedNameOf accepting the address. Two names carry their port;
    // the third has none and so stands for the port of https, 443.
    names.add(*servedNameOf("http://192.168.1.5:8080/"));
    names.add(*servedNameOf("http://[fe80::1]:8080/"));
    names.add(*servedNameOf("https://Quiz.Example/"));
    struct Case {
        std::string host;
        bool allowed;
    };
    // Letter case does not matter, but the port must be the one added, and the whole name must
    // match: neither a longer port such as 80800 nor a longer name that begins with a known one
    // gets through.
    for (const Case& c : std::vector<Case>{
             {"192.168.1.5:8080", true},
             {"192.168.1.5", false},  // port 80, not the server's
             {"192.168.1.5:80800", false},
             {"[fe80::1]:8080", true},
             {"[FE80::1]:8080", true},
             {"fe80::1:8080", false},
             {"quiz.example", true},
             {"QUIZ.example:443", true},
             {"quiz.example:8080", false},
             {"quiz.example.evil.example", false},
             {"quiz.example:", false},
             {"", false},
             {"quiz.example\r\nX: y", false},
         }) {
        EXPECT_EQ(names.hostAllowed(c.host), c.allowed) << c.host;
    }
    // Here `host` holds an origin, whose scheme must match as well as its name and port. An origin
    // has no path, so even a closing slash is refused. The first case passes although the
    // request's host is quiz.example: the two need not be the same name.
    for (const Case& c : std::vector<Case>{
             {"http://192.168.1.5:8080", true},
             {"https://192.168.1.5:8080", false},
             {"http://quiz.example", false},
             {"https://quiz.example", true},
             {"https://quiz.example:443", true},
             {"https://quiz.example/", false},
             {"null", false},
             {"", false},
         }) {
        EXPECT_EQ(names.originAllowed(c.host, "quiz.example"), c.allowed) << c.host;
    }
}

TEST(StallWatch, ReadsTheHoldersOfLocksAndWhetherAProcessIsStopped) {
    // The field after the process number is the device and the file, as major:minor:inode. The
    // first two are hexadecimal and the inode is decimal, so "fd:1a:42" is device 253, 26 and
    // inode 42. A line that cannot be read is passed over without ending the list.
    const std::vector<HeldLock> locks = parseHeldLocks(
        "1: FLOCK  ADVISORY  WRITE 1234 08:02:131090 0 EOF\n"
        "1: -> FLOCK  ADVISORY  WRITE 1235 08:02:131090 0 EOF\n"
        "2: OFDLCK ADVISORY  READ  -1 00:06:9 0 EOF\n"
        "3: POSIX  ADVISORY  WRITE 77 fd:1a:42 0 EOF\n"
        "garbage\n");
    ASSERT_EQ(locks.size(), 2u);  // the waiter and the lock of no process are no holders
    EXPECT_EQ(locks[0].pid, 1234);
    EXPECT_EQ(locks[0].major, 8u);
    EXPECT_EQ(locks[0].minor, 2u);
    EXPECT_EQ(locks[0].inode, 131090u);
    EXPECT_EQ(locks[1].pid, 77);
    EXPECT_EQ(locks[1].major, 0xfdu);
    EXPECT_EQ(locks[1].minor, 0x1au);
    // The state is the letter after the last closing parenthesis, because a process name may hold
    // parentheses and blanks itself. In "12 (a) R (b)) t 1" the name is "a) R (b)" and the state
    // is t, which counts as stopped like T; in "12 (T) S 1 2 3" the T is only the name.
    EXPECT_TRUE(statSaysStopped("12 (pekemaru) T 1 2 3"));
    EXPECT_TRUE(statSaysStopped("12 (a) R (b)) t 1"));
    EXPECT_FALSE(statSaysStopped("12 (T) S 1 2 3"));
    EXPECT_FALSE(statSaysStopped("12 (x"));
}

using StaticFiles = testing::InTemporaryDirectory;

TEST_F(StaticFiles, ServesPlainNamesOfKnownKindsOnly) {
    const std::filesystem::path folder = std::filesystem::current_path();
    // Makes the folders in the name first, since an output stream does not create them, and writes
    // the name as the content so that no file is empty.
    const auto write = [&](const std::string& name) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name) << name;
    };
    // Three of these must be left out: the one that begins with a dot, the one with a blank in its
    // name, and notes.md for its kind. A dot inside a folder's name, as in sub.dir, does no harm.
    for (const char* name : {"index.html", "page.js", "vendor/lib.min.js", ".hidden.js", "notes.md",
                             "a b.css", "sub.dir/x.js", "font.ttf"}) {
        write(name);
    }
    std::vector<std::string> served;
    for (const auto& [path, file] : loadStaticFiles(folder, ""))
        served.push_back(path);
    // The vectors are compared in order, so the paths must also come back sorted, each with a
    // leading slash.
    EXPECT_EQ(served, (std::vector<std::string>{"/font.ttf", "/index.html", "/page.js",
                                                "/sub.dir/x.js", "/vendor/lib.min.js"}));
}

TEST(VersionedPage, NamesItsScriptsAndStyleByTheirContent) {
    std::map<std::string, StaticFile, std::less<>> files;
    // The page names its files in each way that matters: a style sheet, a module preload and a
    // script. The last paragraph holds two near misses, a quoted address that only begins like a
    // known one and a known one without quotes.
    files["/index.html"] = staticFile("text/html",
                                      "<html><head><link rel=\"stylesheet\" href=\"/page.css\">"
                                      "<link rel=\"modulepreload\" href=\"/layout.js\"></head>"
                                      "<script type=\"module\" src=\"/page.js\"></script>"
                                      "<p>\"/page.js.map\" /page.js</p>");
    files["/page.js"] = staticFile("text/javascript", "import './layout.js';");
    files["/layout.js"] = staticFile("text/javascript", "export const WIDTH = 640;");
    files["/page.css"] = staticFile("text/css", "body {}");
    // Copied before the call, which replaces the page's bytes and its hash with them.
    const std::string before = files["/index.html"].hash;
    versionPageAddresses(files);
    // Looks the hash up when called, so the expected text follows the content of the files and no
    // hash is written out here.
    const auto v = [&](const char* path) { return std::string(path) + "?v=" + files[path].hash; };
    const StaticFile& page = files["/index.html"];
    // The import map first, then every quoted address versioned; nothing else touched.
    EXPECT_EQ(page.bytes,
              "<html><head>\n<script type=\"importmap\">{\"imports\": {\"/layout.js\": \"" +
                  v("/layout.js") + "\", \"/page.js\": \"" + v("/page.js") +
                  "\"}}</script>\n<link rel=\"stylesheet\" href=\"" + v("/page.css") +
                  "\"><link rel=\"modulepreload\" href=\"" + v("/layout.js") +
                  "\"></head><script type=\"module\" src=\"" + v("/page.js") +
                  "\"></script><p>\"/page.js.map\" /page.js</p>");
    EXPECT_NE(page.hash, before);  // its validator follows its new bytes
    // The script keeps its plain import. The browser resolves './layout.js' to /layout.js, and the
    // import map in the page leads that to the versioned address; this is why the map must come
    // before the first module is loaded.
    EXPECT_EQ(files["/page.js"].bytes, "import './layout.js';");
}

TEST(StaticResponse, ReadsTheCachingHeadersABrowserSends) {
    struct Case {
        std::string_view ifNoneMatch;
        bool names;
    };
    // The header may list several tags, mark one as weak with W/ or name them all with a star. The
    // tag is compared whole and with its quotes, so a bare abc and "abc-gz" do not name "abc".
    for (const auto& c : std::initializer_list<Case>{{"\"abc\"", true},
                                                     {"W/\"abc\"", true},
                                                     {"\"x\", \"abc\"", true},
                                                     {"*", true},
                                                     {"\"abc-gz\"", false},
                                                     {"abc", false},
                                                     {"\"ab\"", false},
                                                     {"", false},
                                                     {",,,", false}}) {
        EXPECT_EQ(namesEntityTag(c.ifNoneMatch, "\"abc\""), c.names) << c.ifNoneMatch;
    }
    struct Coding {
        std::string_view accept;
        bool gzip;
    };
    // A quality of zero refuses the coding however many zeros are written, and the name is
    // compared whole but without regard to case.
    for (const auto& c : std::initializer_list<Coding>{{"gzip, deflate, br", true},
                                                       {"br;q=1.0, GZIP;q=0.5", true},
                                                       {"*", true},
                                                       {"gzip;q=0", false},
                                                       {"gzip; q=0.000", false},
                                                       {"x-gzip2, deflate", false},
                                                       {"identity", false},
                                                       {"", false}}) {
        EXPECT_EQ(acceptsGzip(c.accept), c.gzip) << c.accept;
    }
}

TEST(StaticResponse, AnswersWithTheFormAndTheValidatorAsked) {
    // One letter 4096 times shrinks well, so the compressed form is kept; the three bytes of
    // `tiny` would only grow, and an empty `gzipped` records that there is no such form.
    const StaticFile text = staticFile("text/javascript", std::string(4096, 'a'));
    ASSERT_FALSE(text.gzipped.empty());
    const StaticFile tiny = staticFile("text/css", "b{}");
    EXPECT_TRUE(tiny.gzipped.empty());  // gzip would not help
    // An empty argument leaves the header out altogether, which is not the same request as one
    // with an empty header.
    const auto ask = [](const StaticFile& file, std::string_view accept, std::string_view tag) {
        Request request{http::verb::get, "/x", 11};
        if (!accept.empty()) request.set(http::field::accept_encoding, std::string(accept));
        if (!tag.empty()) request.set(http::field::if_none_match, std::string(tag));
        return staticResponse(request, file, Freshness::Revalidate);
    };
    const Response plain = ask(text, "", "");
    EXPECT_EQ(plain.result(), http::status::ok);
    EXPECT_EQ(plain.body(), text.bytes);
    const Response gzip = ask(text, "gzip", "");
    EXPECT_EQ(gzip.body(), text.gzipped);
    EXPECT_EQ(gzip[http::field::content_encoding], "gzip");
    // With one tag for both forms, a cache holding the compressed bytes could be told that they
    // are still right for a client that asked for the plain ones.
    EXPECT_NE(gzip[http::field::etag], plain[http::field::etag]);
    // Each form's own tag gets 304 for that form only.
    EXPECT_EQ(ask(text, "gzip", std::string(gzip[http::field::etag])).result(),
              http::status::not_modified);
    // The tag of the compressed form does not count when gzip is not accepted, so the plain form
    // is sent in full.
    EXPECT_EQ(ask(text, "", std::string(gzip[http::field::etag])).result(), http::status::ok);
    const Response unchanged = ask(text, "", std::string(plain[http::field::etag]));
    EXPECT_EQ(unchanged.result(), http::status::not_modified);
    EXPECT_TRUE(unchanged.body().empty());
    // The hash depends on the content alone: the same bytes give the same hash, and one more blank
    // gives another.
    EXPECT_EQ(staticFile("text/css", "b{}").hash, tiny.hash);
    EXPECT_NE(staticFile("text/css", "b{ }").hash, tiny.hash);
}

TEST(WebTexts, ReadsQueriesAndCookiesAndWritesJson) {
    EXPECT_EQ(queryValue("token=ab&x=1", "token"), "ab");
    // The name is compared whole, so the end of "xtoken" is not taken for "token" and the search
    // goes on to the next pair.
    EXPECT_EQ(queryValue("xtoken=ab&token=cd", "token"), "cd");
    EXPECT_EQ(queryValue("token", "token"), "");
    EXPECT_EQ(cookieValue("a=1; pekemaru-teacher=t; b=2", "pekemaru-teacher"), "t");
    EXPECT_EQ(jsonString("a\"b\\c\n</script>"), "\"a\\\"b\\\\c\\u000a\\u003c/script>\"");
}

TEST(QrCode, HoldsTheAddressAndDrawsIt) {
    const QrCode code = makeQrCode("http://192.168.100.200:8080/");
    // The smallest QR code is 21 modules wide.
    ASSERT_GT(code.width, 20);
    // The three finder patterns: dark corners.
    EXPECT_TRUE(code.at(0, 0));
    // The fourth corner has no finder pattern, so its colour depends on the data and is not
    // checked.
    EXPECT_TRUE(code.at(code.width - 1, 0));
    EXPECT_TRUE(code.at(0, code.width - 1));
    const std::string svg = qrAsSvg(code);
    EXPECT_EQ(svg.rfind("<svg", 0), 0U);
    const std::string terminal = qrForTerminal(code, false);
    // A line of text covers two rows of modules, and the border adds four rows in all. The width
    // of a QR code is odd, so the 1 rounds up for the last single row: a width of 29 gives 33 rows
    // and 17 lines.
    EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\n'), (code.width + 4 + 1) / 2);
}

}  // namespace
}  // namespace pekemaru::classroom
