/*
 * Swaps root's identity for a named user's, returning at the first step that fails with a text for
 * the caller to show.
 */
#include "classroom/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

#include "classroom/refusals.h"

namespace pekemaru::classroom {

std::string becomeUser(const std::string& name) {
    errno = 0;
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr) return noSuchUser(name);
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    if (uid == 0) return userIsRoot(name);
    // Groups and group id go first: once setuid has given up root, the process may no longer
    // change them.
    if (::initgroups(name.c_str(), gid) != 0) return cannotBecome(name, errno);
    if (::setgid(gid) != 0) return cannotBecome(name, errno);
    if (::setuid(uid) != 0) return cannotBecome(name, errno);
    if (::getuid() != uid || ::geteuid() != uid || ::getgid() != gid || ::getegid() != gid) {
        return "the change to " + name + " did not take";
    }
    // Success here is the failure case.
    if (::setuid(0) == 0) return "root could be taken back after becoming " + name;
    return {};
}

}  // namespace pekemaru::classroom
