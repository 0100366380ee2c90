#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "classroom/asio.h"
#include "classroom/http_connection.h"

namespace pekemaru::classroom {

// The largest body a request may have: a table upload's, the set tool's table limit.
inline constexpr std::uint64_t tableUploadLimit = 4 * 1024 * 1024;

// The set tool the server runs: the pekemaru-set beside the server's program (as in a
// build), else the installed one.
std::string setToolProgram();

// Whether a request to `target` (path and query) is a table upload, the one kind of
// request whose body may reach tableUploadLimit.
bool isTableUpload(std::string_view target);

// The teacher's sets, under /teacher/set/ (the teacher's token already checked):
//   POST /teacher/set/check?file=F     the table in the body checked: every fault found
//   POST /teacher/set/import?file=F&name=N[&replace=1]
//                                      made set N of the folder and the room's set
//                                      (FILENAME.DAT), or every fault and nothing written
//   GET  /teacher/set/list             {"sets": [{"set", "questions", "loads", "errors",
//                                      "warnings", "current"}]}
//   GET  /teacher/set/download?name=N  set N as a CSV table (UTF-8 with a byte-order mark)
// An upload is answered {"written": bool, "findings": [the set tool's JSON objects]} in
// the browser's language (Japanese unless it asks for English first). The set tool does
// the work in a child process, one at a time.
class SetRoutes {
  public:
    SetRoutes(asio::io_context& io, std::string toolProgram);

    void handle(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                const std::string& path, const std::string& query);

  private:
    void readFolder(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                    const std::string& path, const std::string& query);

    asio::io_context& io_;
    std::string program_;
    std::shared_ptr<bool> busy_;
};

}  // namespace pekemaru::classroom
