#pragma once

#include <chrono>
#include <span>
#include <string>

namespace pekemaru::classroom {

// What the server's command line asks for.
struct ClassroomOptions {
    enum class Action { Serve, Help, Version, Mistake };
    Action action = Action::Serve;
    std::string mistake;

    std::string listenHost = "::";  // "::" takes IPv4 too where the system allows
    unsigned short listenPort = 8080;
    int maxGames = 60;
    int perAddress = 0;             // 0: no limit of its own (--max-games still holds)
    int connectionsPerAddress = 0;  // 0: four for every game of --max-games
    std::string teacherToken;
    std::string publicUrl;  // "https://quiz.example/": where students open it (a proxy)
    std::string user;
    bool allowRoot = false;
    std::string gameProgram;  // empty: the pekemaru beside the server's executable
    std::chrono::seconds hold{120};
    std::chrono::seconds idleTimeout{300};
    std::string folder;
};

ClassroomOptions readClassroomOptions(std::span<const std::string> arguments);

std::string classroomUsage();

}  // namespace pekemaru::classroom
