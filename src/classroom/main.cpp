// pekemaru-classroom: the command line, the checks before anything is served, the page's
// files, the addresses to tell the room, then the server until Ctrl+C or SIGTERM.

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/installation.h"
#include "classroom/classroom_options.h"
#include "classroom/classroom_server.h"
#include "classroom/privileges.h"
#include "classroom/qr_code.h"
#include "classroom/refusals.h"
#include "classroom/versioned_page.h"
#include "launch/command_line.h"
#include "launch/play_folder.h"

namespace {

using namespace pekemaru;
using namespace pekemaru::classroom;

constexpr const char* program = "pekemaru-classroom";

// Hands back the exit status 1, so that a check in main can print its reason and leave in a single
// return statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return 1;
}

// Takes the front of joinUrls without a check, so the server must have at least one address to
// give by the time this is called.
void tellTheRoom(const ClassroomServer& server, const std::string& folder) {
    const std::vector<std::string> urls = server.joinUrls();
    std::printf("%s: playing in %s\nStudents open:\n", program, folder.c_str());
    for (const std::string& url : urls)
        std::printf("  %s\n", url.c_str());
    // The two lists differ when students come in by an address other than the ones the server
    // listens on; both are then printed, since whoever sets up the proxy needs the second.
    if (urls != server.listenUrls()) {
        std::printf("The proxy in front passes requests to:\n");
        for (const std::string& url : server.listenUrls())
            std::printf("  %s\n", url.c_str());
    }
    // The path is appended directly, so each address has to end in a slash already. The first
    // address is used here, in both view lines and in the QR code.
    const std::string join = urls.front() + "join?code=" + server.joinCode();
    std::printf("Join code: %s (%s)\n", server.joinCode().c_str(), join.c_str());
    std::printf("The projector's view: %steacher\n", urls.front().c_str());
    // As notebook servers do: the address with the token, for the teacher alone.
    std::printf("The teacher's view: %steacher?token=%s\n", urls.front().c_str(),
                server.teacherToken().c_str());
    // Colour escapes go out only when stdout is a terminal; redirected to a file or pipe, the code
    // is drawn with plain block characters.
    std::fputs(qrForTerminal(makeQrCode(join), ::isatty(STDOUT_FILENO) != 0).c_str(), stdout);
    std::printf("Ctrl+C ends the classroom and every game.\n");
    // Output to a pipe or file is held in a buffer, and io.run() then blocks for the whole lesson;
    // without the flush the addresses could stay unseen until the end.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    chooseRefusalLanguage();
    const std::vector<std::string> arguments = launch::argumentsOf(argc, argv);
    ClassroomOptions options = readClassroomOptions(arguments);
    switch (options.action) {
        case ClassroomOptions::Action::Help:
            std::fputs(classroomUsage().c_str(), stdout);
            return 0;
        case ClassroomOptions::Action::Version:
            std::printf("%s %s\n", program, PEKEMARU_VERSION);
            return 0;
        case ClassroomOptions::Action::Mistake:
            std::fprintf(stderr, "%s: %s\n%s", program, options.mistake.c_str(),
                         classroomUsage().c_str());
            return launch::exitUsage;
        case ClassroomOptions::Action::Serve:
            break;
    }
    const bool root = ::geteuid() == 0;
    if (root && options.user.empty() && !options.allowRoot) {
        return fail(
            "started as root, it would run every student's game as root; give "
            "--user NAME to serve and play as that user, or --allow-root");
    }

    std::error_code error;
    // Gives an absolute path with links resolved, and fails when nothing is there. Being absolute,
    // it still names the same folder after the chdir below, and can be passed to the games as it
    // is.
    const std::filesystem::path folder = std::filesystem::canonical(options.folder, error);
    if (error) return fail(notAFolder(options.folder, error.value()));
    // A false result with no error means that the path exists but is something other than a
    // folder, hence ENOTDIR in that case.
    if (!std::filesystem::is_directory(folder, error)) {
        return fail(notAFolder(options.folder, error ? error.value() : ENOTDIR));
    }
    const std::filesystem::path& executable = installation::programFile();
    GameLaunch launch;
    // A path from the command line is made absolute now, because after the chdir below a relative
    // one would be looked up inside the play folder.
    launch.program = options.gameProgram.empty()
                         ? (executable.parent_path() / "pekemaru").string()
                         : std::filesystem::absolute(options.gameProgram, error).string();
    if (::access(launch.program.c_str(), X_OK) != 0) {
        return fail("the game " + launch.program + " cannot be run");
    }
    launch.arguments = {"--web-fd=3", folder.string()};
    launch.environment = gameEnvironment();

    ServedFiles files;
    if (const auto data = launch::installedDataFolder(executable)) {
        files.page = loadStaticFiles(*data / "classroom", "");
        // The teacher's files are taken out of the page's set and loaded separately into
        // files.teacher. This comes before versionPageAddresses, which therefore sees the page's
        // files alone.
        std::erase_if(files.page,
                      [](const auto& entry) { return entry.first.starts_with("/teacher/"); });
        versionPageAddresses(files.page);
        files.teacher = loadStaticFiles(*data / "classroom" / "teacher", "/teacher");
    }
    // Also catches the case where no data folder was found, as files.page is then still empty.
    if (files.page.count("/index.html") == 0) {
        return fail("the classroom's page is not installed beside " + executable.string());
    }

    // A broken connection is an error of that connection's writes, never a signal.
    ::signal(SIGPIPE, SIG_IGN);
    asio::io_context io(1);
    ClassroomServer server(io, options, launch, std::move(files));
    // Listening comes before the change of user, because binding a port below 1024 may need root's
    // rights.
    if (const std::string problem = server.listen(); !problem.empty()) return fail(problem);
    if (root && !options.user.empty()) {
        if (const std::string problem = becomeUser(options.user); !problem.empty()) {
            return fail(problem);
        }
    }
    const std::string player = options.user.empty() ? runningUser() : options.user;
    // From here the folder is the current directory, which the ranking code relies on: it opens
    // RANK.DAT there and watches ".". Coming after becomeUser, this and the next check test the
    // rights of the user who will play, not root's.
    if (::chdir(folder.c_str()) != 0) return fail(cannotEnter(player, folder.string(), errno));
    if (::access(".", R_OK | W_OK | X_OK) != 0) {
        return fail(cannotWrite(player, folder.string(), errno));
    }
    const char* state = std::getenv("STATE_DIRECTORY");  // systemd's StateDirectory=
    // The paths are compared as files, not as text, so a different spelling of the same folder
    // still matches. The folder must also be empty, which leaves one already in use untouched; an
    // error in either test skips the filling.
    if (state && std::filesystem::equivalent(state, folder, error) &&
        std::filesystem::is_empty(folder, error) && !error) {
        // The service's own folder at its first start is filled as the game fills a
        // player's own: the sample set, its sounds and FILENAME.DAT.
        if (const auto data = launch::installedDataFolder(executable)) {
            // Problems in filling are reported but do not stop the start.
            for (const std::string& problem : launch::fillPlayFolder(folder, *data).problems)
                std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
        }
    }
    server.start();
    tellTheRoom(server, folder.string());
    io.run();
    return 0;
}
