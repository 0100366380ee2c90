/*
 * Turns the command line into a ClassroomOptions, or into one whose action is Help, Version or
 * Mistake. launch::parseArguments splits the arguments by the table `known`; readClassroomOptions
 * then checks values through readNumber, readListen or servedNameOf and overwrites the defaults
 * set in the struct. The first mistake ends the reading, so a caller must look at `action` before
 * using the other fields. Whether the folder, the user or the game program exists is not checked
 * here.
 */
#include "classroom/classroom_options.h"

#include <array>
#include <charconv>

#include "classroom/served_names.h"
#include "launch/command_line.h"

namespace pekemaru::classroom {

namespace {

using launch::OptionDefinition;

// Each row gives the long name, the short letter ('\0' for none) and whether a value follows. A
// new row also needs its branch in readClassroomOptions, where a name without one is passed over
// silently, and the 13 must grow with it.
constexpr std::array<OptionDefinition, 13> known{{
    {"public-url", '\0', true},
    {"listen", 'l', true},
    {"connections-per-address", '\0', true},
    {"max-games", '\0', true},
    {"per-address", '\0', true},
    {"teacher-token", '\0', true},
    {"user", 'u', true},
    {"allow-root", '\0', false},
    {"game", '\0', true},
    {"hold", '\0', true},
    {"idle-timeout", '\0', true},
    {"help", 'h', false},
    {"version", 'V', false},
}};

// Takes a whole decimal number only: "12x", " 12" and "+12" fail, as do an empty text and one too
// large for int. Both bounds are included, and `out` keeps its value on failure, so a default
// survives.
bool readNumber(const std::string& text, int lowest, int highest, int& out) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    if (value < lowest || value > highest) return false;
    out = value;
    return true;
}

// "HOST:PORT", "[V6]:PORT", ":PORT" (every address) or "PORT".
bool readListen(const std::string& text, std::string& host, unsigned short& port) {
    std::string hostPart;
    std::string portPart = text;
    if (!text.empty() && text.front() == '[') {
        // "[::1]:80" has "]:" at 4, so the host is the 3 characters from 1 and the port starts at
        // 6.
        const std::size_t close = text.find("]:");
        if (close == std::string::npos) return false;
        hostPart = text.substr(1, close - 1);
        portPart = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        hostPart = text.substr(0, colon);
        portPart = text.substr(colon + 1);
        if (hostPart.find(':') != std::string::npos) return false;  // IPv6 wants brackets
    }
    int number = 0;
    // The outputs are written only after the port has passed, so a refused text leaves both as
    // they were.
    if (!readNumber(portPart, 0, 65535, number)) return false;
    // ":8080" and "8080" both leave the host empty, which becomes every address. Whether a given
    // host is an address at all shows only when the server's listen() converts it.
    host = hostPart.empty() ? "::" : hostPart;
    port = static_cast<unsigned short>(number);
    return true;
}

}  // namespace

ClassroomOptions readClassroomOptions(std::span<const std::string> arguments) {
    ClassroomOptions options;
    const launch::ParsedArguments parsed = launch::parseArguments(arguments, known);
    // Returns a copy of the options read so far, marked as a mistake; each caller returns it at
    // once.
    const auto mistake = [&](std::string why) {
        options.action = ClassroomOptions::Action::Mistake;
        options.mistake = std::move(why);
        return options;
    };
    if (!parsed.error.empty()) return mistake(parsed.error);
    // A help request wins over --version, a bad value and a missing folder, but not over an
    // argument the parser refuses.
    if (parsed.has("help")) {
        options.action = ClassroomOptions::Action::Help;
        return options;
    }
    if (parsed.has("version")) {
        options.action = ClassroomOptions::Action::Version;
        return options;
    }
    for (const launch::GivenOption& option : parsed.options) {
        const std::string& value = option.value;
        int number = 0;
        if (option.name == "listen") {
            if (!readListen(value, options.listenHost, options.listenPort)) {
                return mistake("--listen wants ADDRESS:PORT, [IPV6]:PORT or :PORT, not '" + value +
                               "'");
            }
        } else if (option.name == "max-games") {
            if (!readNumber(value, 1, 10000, options.maxGames)) {
                return mistake("--max-games wants a number from 1 to 10000");
            }
        } else if (option.name == "per-address") {
            // The lowest is 1, so the default 0, no limit, cannot be given by hand.
            if (!readNumber(value, 1, 10000, options.perAddress)) {
                return mistake("--per-address wants a number from 1 to 10000");
            }
        } else if (option.name == "connections-per-address") {
            if (!readNumber(value, 1, 100000, options.connectionsPerAddress)) {
                return mistake("--connections-per-address wants a number from 1 to 100000");
            }
        } else if (option.name == "public-url") {
            const auto name = servedNameOf(value);
            if (!name) {
                return mistake(
                    "--public-url wants http://HOST[:PORT]/ or https://HOST[:PORT]/, "
                    "not '" +
                    value + "'");
            }
            // The slash is needed because the server appends "teacher" and "join?code=" straight
            // to this text.
            options.publicUrl = value.ends_with('/') ? value : value + "/";
        } else if (option.name == "teacher-token") {
            if (value.empty()) return mistake("--teacher-token wants a token");
            options.teacherToken = value;
        } else if (option.name == "user") {
            options.user = value;
        } else if (option.name == "allow-root") {
            options.allowRoot = true;
        } else if (option.name == "game") {
            options.gameProgram = value;
        } else if (option.name == "hold") {
            // The number goes through a local int because the option is a duration; 86400 seconds
            // is one day.
            if (!readNumber(value, 0, 86400, number)) {
                return mistake("--hold wants seconds from 0 to 86400");
            }
            options.hold = std::chrono::seconds(number);
        } else if (option.name == "idle-timeout") {
            if (!readNumber(value, 2, 86400, number)) {
                return mistake("--idle-timeout wants seconds from 2 to 86400");
            }
            options.idleTimeout = std::chrono::seconds(number);
        }
    }
    // Checked after the options, so a bad value is reported before a missing or second folder.
    if (parsed.operands.size() != 1) return mistake("give one FOLDER to play in");
    options.folder = parsed.operands.front();
    if (!options.user.empty() && options.allowRoot) {
        return mistake("--user and --allow-root do not go together");
    }
    return options;
}

// The defaults stated here are written out by hand and must follow those in ClassroomOptions and
// connectionsPerAddress().
std::string classroomUsage() {
    return "Usage: pekemaru-classroom [--listen ADDRESS:PORT] [--max-games N] [--per-address N]\n"
           "                          [--teacher-token TOKEN] [--user NAME | --allow-root] FOLDER\n"
           "Serves ぺけまる to the browsers of a classroom: every browser that opens the page\n"
           "plays its own game in FOLDER, with one ranking for all; the teacher's view at\n"
           "/teacher shows the ranking and the games.\n"
           "\n"
           "  -l, --listen ADDRESS:PORT  where to listen (default :8080, every address;\n"
           "                             port 0 takes a free one)\n"
           "  --max-games N              games at once (default 60)\n"
           "  --per-address N            games at once from one address (default: no limit\n"
           "                             beyond --max-games)\n"
           "  --connections-per-address N\n"
           "                             connections at once from one address, pages and\n"
           "                             games together (default 4 for every game of\n"
           "                             --max-games and 64 at least: a school's NAT is\n"
           "                             one address)\n"
           "  --public-url URL           the address students open when a proxy stands in\n"
           "                             front (https://HOST/): printed, in the QR code, and\n"
           "                             the only name besides this machine's addresses\n"
           "                             that requests may give\n"
           "  --teacher-token TOKEN      the token of the lesson's controls (default: one made\n"
           "                             at start and printed with the teacher's address)\n"
           "  -u, --user NAME            started as root: serve and play as NAME\n"
           "  --allow-root               started as root: serve and play as root\n"
           "  --hold SECONDS             keep a game whose page went away (default 120)\n"
           "  --idle-timeout SECONDS     end a connection silent this long (default 300)\n"
           "  --game PROGRAM             the game to run (default: pekemaru beside this program)\n"
           "  -h, --help                 show this help and exit\n"
           "  -V, --version              show the version and exit\n";
}

}  // namespace pekemaru::classroom
