/*
 * Serves the teacher's requests about question sets by running the set tool as a child process and
 * turning its output into an HTTP answer. A request is first checked, then a ToolRun is made that
 * owns everything the answer needs; the tool is started, readReport gathers its output without
 * blocking, and the run's finish function makes the response. One flag, shared by uploads and
 * folder reads, lets a single tool run at a time: it is raised when the tool has started and
 * lowered just before the answer.
 */
#include "classroom/set_routes.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/installation.h"
#include "classroom/set_tool_child.h"
#include "classroom/web_texts.h"
#include "files/descriptor.h"

namespace pekemaru::classroom {

namespace {

constexpr std::size_t reportLimit = 2 * 1024 * 1024;  // the tool's report, read at most

// Decodes a query value: "%41" gives "A" (4 * 16 + 1 = 65) and "+" a space. A percent sign without
// two hexadecimal digits after it is kept as it stands.
std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

// Looks at the start of the header alone: "en-GB,ja" means English, "ja,en" Japanese, and so does
// a request without the header.
bool english(const Request& request) {
    const auto found = request.find(http::field::accept_language);
    if (found == request.end()) return false;
    const std::string_view languages(found->value().data(), found->value().size());
    return languages.starts_with("en");
}

// A set's name from the browser, checked as the command line checks a name typed there
// and more: one name without a folder, no dot first (hidden files), none of the game's
// wildcards, no control character. The set tool checks that code page 932 holds it.
bool acceptableName(const std::string& name) {
    // The limit counts bytes: at three bytes a character, as Japanese text in UTF-8 has, 21
    // characters fit.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // refusing names in Japanese.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == '*' || c == '?' || c == ':' || c == ',' || byte < 0x20 ||
            byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// What is no table a spreadsheet saved as text: a workbook (ZIP, as .xlsx is, or the old
// .xls container).
bool workbook(std::string_view bytes) {
    return bytes.starts_with("PK\x03\x04") || bytes.starts_with("\xD0\xCF\x11\xE0");
}

// The table's name for the tool, which tells CSV from TSV by it.
std::string tableFileName(const std::string& given) {
    // Just the extension of the browser's name is used: "Week 3.TSV" becomes "table.tsv", and a
    // name with an unknown extension or none becomes "table.csv". The path built from it therefore
    // has a fixed form.
    const std::filesystem::path path(given);
    std::string extension = path.extension().string();
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (extension == ".tsv" || extension == ".tab" || extension == ".txt")
        return "table" + extension;
    return "table.csv";
}

// Builds the JSON answers of this code, refusals included. prepare_payload comes after the body is
// set, as it derives the length header from it.
Response jsonResponse(const Request& request, http::status status, std::string body) {
    Response response{status, request.version()};
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.body() = std::move(body);
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    return response;
}

// Has the "written" and "findings" members of uploadAnswer, so a page can read both in one way. No
// quotes are written around the text here; jsonString has to supply them.
Response refusal(const Request& request, http::status status, const std::string& japanese,
                 const std::string& inEnglish) {
    return jsonResponse(
        request, status,
        "{\"written\":false,\"refused\":" + jsonString(english(request) ? inEnglish : japanese) +
            ",\"findings\":[]}");
}

// A private folder for one run of the tool, removed with everything in it.
struct Scratch {
    // Empty when the folder could not be made; the destructor then removes nothing.
    std::string path;
    Scratch() {
        std::error_code error;
        std::string pattern =
            (std::filesystem::temp_directory_path(error) / "pekemaru-classroom-XXXXXX").string();
        // mkdtemp replaces the six X in place and makes the folder for this user alone, so the
        // pattern becomes the path.
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

// One run of the tool, from its start to the answer. It is held by shared_ptr, and the pending
// read keeps it alive; when the last reference goes, the output is closed and the scratch folder
// removed.
struct ToolRun {
    std::shared_ptr<HttpConnection> connection;
    // Kept because the answer still needs the version, the keep-alive wish and the language.
    Request request;
    std::unique_ptr<Scratch> scratch;  // the table, and a check's folder, until the end
    // False for a check as well as for a list or download; uploadAnswer says "written" only when
    // it is true.
    bool import = false;
    // The answer made of the tool's whole output.
    std::function<Response(const ToolRun&)> finish;
    // Owns the read end of the tool's output once it is assigned.
    asio::posix::stream_descriptor output;
    std::string report;
    // A member and not a local, since the read fills it after readReport has returned.
    std::array<char, 16384> buffer{};
    // The flag of SetRoutes, shared so that a run which outlives that object still has a valid one
    // to lower.
    std::shared_ptr<bool> busy;

    explicit ToolRun(asio::io_context& io) : output(io) {}
};

// Reads one piece and asks for the next from within the handler, so the server goes on with other
// work in between. The handler's copy of the pointer is what keeps the run alive.
void readReport(const std::shared_ptr<ToolRun>& run) {
    run->output.async_read_some(asio::buffer(run->buffer),
                                [run](beast::error_code error, std::size_t got) {
                                    // The end of the output arrives as an error too, so it ends
                                    // the chain like a failure does. A piece that would pass the
                                    // limit is dropped whole, and the answer is made of what came
                                    // before it.
                                    if (!error && run->report.size() + got <= reportLimit) {
                                        run->report.append(run->buffer.data(), got);
                                        readReport(run);
                                        return;
                                    }
                                    // The tool has ended (or said far too much).
                                    *run->busy = false;
                                    run->connection->respond(run->finish(*run));
                                });
}

// The answer to an upload: the tool's report, one object a line, as one JSON value.
Response uploadAnswer(const ToolRun& run) {
    std::string findings;
    std::string preview;
    // The lines are sorted by how they begin, not parsed, so this depends on the tool writing each
    // object on one line with these keys first and without spaces.
    bool errors = false;
    bool summary = false;
    std::size_t start = 0;
    while (start < run.report.size()) {
        std::size_t end = run.report.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string::npos) end = run.report.size();
        const std::string_view line(run.report.data() + start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // The summary is the sign that the tool got through its work: without one the answer is a
        // server error, whatever findings were read.
        if (line.starts_with("{\"summary\":")) {
            summary = true;
            continue;
        }
        // The wrapper {"preview": is 11 characters and its closing brace one more, so the value is
        // what remains: {"preview":["a"]} gives ["a"]. The size test passes over a value shorter
        // than two characters.
        if (line.starts_with("{\"preview\":") && line.size() > 13) {
            preview +=
                (preview.empty() ? "" : ",") + std::string(line.substr(11, line.size() - 12));
            continue;
        }
        // Such a line still goes into the findings below; it only keeps "written" false.
        errors = errors || line.starts_with("{\"severity\":\"error\"") ||
                 line.starts_with("{\"code\":\"not-listed\"");
        findings += (findings.empty() ? "" : ",") + std::string(line);
    }
    // The set counts as written when the tool finished, reported no error and was asked to import
    // rather than to check.
    const bool written = summary && !errors && run.import;
    return jsonResponse(run.request,
                        summary ? http::status::ok : http::status::internal_server_error,
                        std::string("{\"written\":") + (written ? "true" : "false") +
                            ",\"findings\":[" + findings + "],\"preview\":[" + preview + "]}");
}

// The sets of the folder: the tool's objects, one a line, as a JSON array.
Response listAnswer(const ToolRun& run) {
    std::string sets;
    std::size_t start = 0;
    while (start < run.report.size()) {
        std::size_t end = run.report.find('\n', start);
        if (end == std::string::npos) end = run.report.size();
        // Lines that do not begin an object are left out, so other words of the tool cannot spoil
        // the array.
        if (end > start && run.report[start] == '{') {
            sets += (sets.empty() ? "" : ",") + run.report.substr(start, end - start);
        }
        start = end + 1;
    }
    return jsonResponse(run.request, http::status::ok, "{\"sets\":[" + sets + "]}");
}

// A set as the CSV table export writes (UTF-8 with a byte-order mark), to be saved.
Response downloadAnswer(const ToolRun& run, const std::string& name) {
    // The byte-order mark shows that the export began; any other output, an empty one too, is
    // answered as not found.
    if (!run.report.starts_with("\xEF\xBB\xBF")) {
        return refusal(run.request, http::status::not_found,
                       "その問題集は読み込めないか、ありません",
                       "No such set, or it does not load");
    }
    Response response{http::status::ok, run.request.version()};
    response.set(http::field::content_type, "text/csv; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    std::string encoded;
    // The name goes into a header, so bytes outside the plain ones are percent-encoded: a space
    // becomes "%20", and each byte of a Japanese character its own group. The unsigned type keeps
    // the shift below within the 16 digits.
    for (const unsigned char c : name) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.';
        static const char digits[] = "0123456789ABCDEF";
        encoded += plain ? std::string(1, static_cast<char>(c))
                         : std::string{'%', digits[c >> 4], digits[c & 15]};
    }
    response.set(http::field::content_disposition,
                 "attachment; filename*=UTF-8''" + encoded + ".csv");
    response.body() = run.report;
    response.keep_alive(run.request.keep_alive());
    response.prepare_payload();
    return response;
}

}  // namespace

// Prefers a tool that lies beside the running program and can be executed, so a build that was not
// installed uses its own; otherwise the installed path is given without a test, and a missing tool
// shows when it is started.
std::string setToolProgram() {
    const std::filesystem::path beside = installation::programFile().parent_path() / "pekemaru-set";
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    return "/usr/bin/pekemaru-set";
}

// Takes a target with or without its query: when there is no question mark, find gives npos and
// the whole text is compared.
bool isTableUpload(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    return path == "/teacher/set/check" || path == "/teacher/set/import";
}

SetRoutes::SetRoutes(asio::io_context& io, std::string toolProgram)
    : io_(io), program_(std::move(toolProgram)), busy_(std::make_shared<bool>(false)) {}

// The cheap refusals come first, before a folder is made or a process started. Each way out
// answers the connection, either here or later through readReport.
void SetRoutes::handle(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                       const std::string& path, const std::string& query) {
    const bool get = request.method() == http::verb::get;
    if (get && (path == "/teacher/set/list" || path == "/teacher/set/download")) {
        return readFolder(connection, std::move(request), path, query);
    }
    if (request.method() != http::verb::post || !isTableUpload(path)) {
        return connection->respond(refusal(request, http::status::not_found,
                                           "そのような操作はありません", "No such thing"));
    }
    // A reference into the request, so the request may not be moved away until the table is
    // written.
    const std::string& bytes = request.body();
    if (workbook(bytes)) {
        return connection->respond(refusal(
            request, http::status::unsupported_media_type,
            "これは Excel などのブック（.xlsx）で、表ではありません。表計算ソフトで「CSV UTF-8」"
            "として保存してから選んでください",
            "This is a workbook (such as .xlsx), not a table: save it from the spreadsheet as "
            "\"CSV UTF-8\" and choose that file"));
    }
    const bool import = path == "/teacher/set/import";
    const std::string name = percentDecoded(queryValue(query, "name"));
    // A check needs no name: it imports under the fixed name CHECK.
    if (import && !acceptableName(name)) {
        return connection->respond(refusal(
            request, http::status::bad_request,
            "問題集の名前が使えません。フォルダーを含まず、先頭が「.」でなく、* ? : , "
            "を含まない名前にしてください",
            "The set's name cannot be used: give one name without a folder, not starting with "
            "a dot, without * ? : ,"));
    }
    // The flag is raised further down in this same call, with no return to the event loop in
    // between, so no second request handled by that loop can slip through.
    if (*busy_) {
        return connection->respond(refusal(request, http::status::service_unavailable,
                                           "ほかの表を確かめています。少し待ってからもう一度どうぞ",
                                           "Another table is being checked: try again shortly"));
    }
    // An early return below drops this run, and the scratch folder goes with it.
    auto run = std::make_shared<ToolRun>(io_);
    run->connection = connection;
    run->scratch = std::make_unique<Scratch>();
    const std::string tableName = tableFileName(percentDecoded(queryValue(query, "file")));
    const std::string table = run->scratch->path + "/" + tableName;
    {
        // O_EXCL refuses a name that is already there, and mode 0600 keeps the table to the
        // server's user. Without a scratch folder the descriptor is -1 and the refusal below is
        // given.
        const int descriptor =
            run->scratch->path.empty()
                ? -1
                : ::open(table.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool written = descriptor >= 0 && writeAll(descriptor, bytes);
        if (descriptor >= 0) ::close(descriptor);
        if (!written) {
            return connection->respond(refusal(request, http::status::internal_server_error,
                                               "表を一時ファイルに置けませんでした",
                                               "The table could not be put in a temporary file"));
        }
    }
    // A check imports into the run's own scratch folder, so nothing of the room's changes.
    std::vector<std::string> arguments = {"-C", import ? "." : run->scratch->path, "import",
                                          "--format=json", "--preview"};
    // An import works on the current folder, and --force is passed only when the page asked to
    // replace.
    if (import) {
        arguments.push_back("--current");
        if (queryValue(query, "replace") == "1") arguments.push_back("--force");
    }
    arguments.push_back(table);
    arguments.push_back(import ? name : std::string("CHECK"));
    // The tool gets a list made here, not the server's whole environment. LANG follows the same
    // test as the refusals, with C.UTF-8 standing for the Japanese side.
    std::vector<std::string> environment = {"PATH=/usr/local/bin:/usr/bin:/bin",
                                            english(request) ? "LANG=en_US.UTF-8" : "LANG=C.UTF-8",
                                            "TMPDIR=" + run->scratch->path};
    if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
    const StartedTool started = startSetTool(program_, arguments, environment);
    // The flag has not been raised yet, so a failed start does not leave the routes busy.
    if (started.pid < 0) {
        return connection->respond(refusal(request, http::status::internal_server_error,
                                           "表を確かめるプログラムを始められませんでした",
                                           started.problem));
    }
    run->import = import;
    run->finish = uploadAnswer;
    run->output.assign(started.output);
    run->busy = busy_;
    *busy_ = true;
    // Moved only now, because the refusals above and the table's bytes still needed it.
    run->request = std::move(request);
    readReport(run);
}

// Answers the two requests that only read the folder, in the same steps as an upload but without a
// table; the scratch folder serves as the tool's TMPDIR.
void SetRoutes::readFolder(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                           const std::string& path, const std::string& query) {
    const bool list = path == "/teacher/set/list";
    const std::string name = percentDecoded(queryValue(query, "name"));
    // A list takes no name, so the check concerns downloads alone.
    if (!list && !acceptableName(name)) {
        return connection->respond(refusal(request, http::status::bad_request,
                                           "問題集の名前が使えません",
                                           "The set's name cannot be used"));
    }
    if (*busy_) {
        return connection->respond(
            refusal(request, http::status::service_unavailable,
                    "ほかの問題集を扱っています。少し待ってからもう一度どうぞ",
                    "Busy with another set: try again shortly"));
    }
    auto run = std::make_shared<ToolRun>(io_);
    run->connection = connection;
    run->scratch = std::make_unique<Scratch>();
    const std::vector<std::string> arguments =
        list ? std::vector<std::string>{"-C", ".", "list", "--format=json"}
             : std::vector<std::string>{"-C", ".", "export", name, "-"};
    const std::vector<std::string> environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin", english(request) ? "LANG=en_US.UTF-8" : "LANG=C.UTF-8",
        "TMPDIR=" + run->scratch->path};
    const StartedTool started = startSetTool(program_, arguments, environment);
    if (started.pid < 0) {
        return connection->respond(refusal(request, http::status::internal_server_error,
                                           "問題集を読むプログラムを始められませんでした",
                                           started.problem));
    }
    if (list) {
        run->finish = listAnswer;
    } else {
        // The name is copied into the function, as the answer is made after this call has
        // returned.
        run->finish = [name](const ToolRun& done) { return downloadAnswer(done, name); };
    }
    run->output.assign(started.output);
    // Raised after the start succeeded, as for an upload; readReport lowers it.
    run->busy = busy_;
    *busy_ = true;
    run->request = std::move(request);
    readReport(run);
}

}  // namespace pekemaru::classroom
