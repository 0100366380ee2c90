/*
 * Builds the messages that say why the server cannot start, each from an English form that is also
 * its message id. The function said looks the form up with dgettext and fills its numbered marks,
 * while reason turns the errno value a caller passes into the system's words.
 * chooseRefusalLanguage has to run before a message is built, since a form looked up earlier would
 * come back in English.
 */
#include "classroom/refusals.h"

#include <libintl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <vector>

#include "launch/catalogue_language.h"

namespace pekemaru::classroom {

namespace {

constexpr const char* domain = "pekemaru-classroom";

// The translation of `form` with "%1$s", "%2$s", ... replaced by `arguments`.
std::string said(const char* form, const std::vector<std::string>& arguments) {
    // dgettext returns the form itself when it finds no translation, so the marks are filled alike
    // in both cases. Numbered marks let a translation put the arguments in another order.
    std::string text = dgettext(domain, form);
    for (std::size_t i = arguments.size(); i-- > 0;) {
        const std::string mark = "%" + std::to_string(i + 1) + "$s";
        // The search goes on after the inserted text, so an argument that holds its own mark, such
        // as a user given as "%1$s", cannot loop for ever. Repeated marks are all filled:
        // cannotBecome uses %1$s twice.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + arguments[i].size())) {
            text.replace(at, mark.size(), arguments[i]);
        }
    }
    return text;
}

std::string reason(int error) {
    // Copied into a string at once, as strerror may reuse its buffer at the next call.
    return std::strerror(error);
}

}  // namespace

void chooseRefusalLanguage() {
    // A program starts in the "C" locale, where dgettext translates nothing; these two calls take
    // the environment's locale instead.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    launch::bindCatalogue(domain, "UTF-8");
    // The system's reasons (strerror) in the same language, in UTF-8 whatever LC_CTYPE is.
    bind_textdomain_codeset("libc", "UTF-8");
}

std::string noSuchUser(const std::string& user) {
    return said(
        "there is no user named %1$s: give --user the name of a user of this machine "
        "(for example nobody)",
        {user});
}

std::string userIsRoot(const std::string& user) {
    return said(
        "the user %1$s is root: give --user a user without root's rights, or --allow-root "
        "to play as root",
        {user});
}

std::string cannotBecome(const std::string& user, int error) {
    return said("cannot become the user %1$s (%2$s): start the server as root to serve as %1$s",
                {user, reason(error)});
}

std::string notAFolder(const std::string& path, int error) {
    return said(
        "%1$s is not a folder to play in (%2$s): make the folder, or give one that is there",
        {path, reason(error)});
}

std::string cannotEnter(const std::string& user, const std::string& path, int error) {
    return said(
        "user %1$s cannot enter %2$s (%3$s): give the folder to %1$s, or choose a folder that "
        "user can enter",
        {user, path, reason(error)});
}

std::string cannotWrite(const std::string& user, const std::string& path, int error) {
    return said(
        "user %1$s cannot write in %2$s (%3$s): give the folder to %1$s, or choose a folder "
        "that user can write",
        {user, path, reason(error)});
}

std::string cannotListen(const std::string& host, unsigned short port, int error) {
    // The port goes in as text because said takes strings; the four forms below share this order
    // of host, port and reason.
    const std::vector<std::string> arguments{host, std::to_string(port), reason(error)};
    switch (error) {
        case EADDRINUSE:
            return said(
                "cannot listen on %1$s port %2$s (%3$s): another program has that port; end "
                "it, or choose another port with --listen",
                arguments);
        case EACCES:
            return said(
                "cannot listen on %1$s port %2$s (%3$s): a port below 1024 needs root; choose "
                "a port from 1024 up, or start the server as root with --user",
                arguments);
        case EADDRNOTAVAIL:
            return said(
                "cannot listen on %1$s port %2$s (%3$s): this machine has no such address; "
                "give one of its addresses, or :PORT for all of them",
                arguments);
        default:
            return said(
                "cannot listen on %1$s port %2$s (%3$s): choose another address or port with "
                "--listen",
                arguments);
    }
}

std::string runningUser() {
    // The effective user, so after a change of user the new one is named. A user id without an
    // entry, say 1234, gives "1234".
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : std::to_string(::geteuid());
}

}  // namespace pekemaru::classroom
