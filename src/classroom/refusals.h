#pragma once

#include <string>

// Why the server will not start, in words a teacher can act on: which user, folder or
// port, the system's reason and what to do. English message ids looked up in the
// catalogue "pekemaru-classroom" (Japanese under a Japanese locale and one that names no
// language, as the game's notes).
namespace pekemaru::classroom {

// Chooses the messages' language from the environment; called once by main.
void chooseRefusalLanguage();

std::string noSuchUser(const std::string& user);
std::string userIsRoot(const std::string& user);
std::string cannotBecome(const std::string& user, int error);
std::string notAFolder(const std::string& path, int error);
std::string cannotEnter(const std::string& user, const std::string& path, int error);
std::string cannotWrite(const std::string& user, const std::string& path, int error);
std::string cannotListen(const std::string& host, unsigned short port, int error);

// The name of the user this process runs as (its number when it has none).
std::string runningUser();

}  // namespace pekemaru::classroom
