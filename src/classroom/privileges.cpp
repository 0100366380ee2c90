#include "classroom/privileges.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pekemaru::classroom {

std::string becomeUser(const std::string& name) {
    errno = 0;
    const passwd* entry = ::getpwnam(name.c_str());
    if (entry == nullptr) return "there is no user named " + name;
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    if (uid == 0) return "the user " + name + " is root";
    if (::initgroups(name.c_str(), gid) != 0) {
        return "cannot take the groups of " + name + ": " + std::strerror(errno);
    }
    if (::setgid(gid) != 0) return "cannot take the group of " + name + ": " + std::strerror(errno);
    if (::setuid(uid) != 0) return "cannot become " + name + ": " + std::strerror(errno);
    if (::getuid() != uid || ::geteuid() != uid || ::getgid() != gid || ::getegid() != gid) {
        return "the change to " + name + " did not take";
    }
    if (::setuid(0) == 0) return "root could be taken back after becoming " + name;
    return {};
}

}  // namespace pekemaru::classroom
