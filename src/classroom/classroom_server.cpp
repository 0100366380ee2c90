/*
 * Serves the classroom over HTTP and WebSocket from one io_context and ties browsers to game
 * processes. listen() must succeed before start(), because it fixes the address, the QR picture
 * and the accepted names. A connection then passes accept() and route(), which answers it or hands
 * its socket to openGame() or openTeacherFeed(). Sessions live in sessions_, and their end comes
 * back through sessionEnded(), which leaves the process to reaper_. Changes flow to the teachers'
 * feeds through pushTeacherState(). ending_ is set once by shutdown() and stops new work in the
 * handlers.
 */
#include "classroom/classroom_server.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>

#include "classroom/carrier.h"
#include "classroom/folder_entry.h"
#include "classroom/join_addresses.h"
#include "classroom/passed_socket.h"
#include "classroom/qr_code.h"
#include "classroom/refusals.h"
#include "classroom/room_space.h"
#include "classroom/secrets.h"
#include "classroom/static_response.h"
#include "classroom/web_texts.h"

namespace pekemaru::classroom {

namespace {

constexpr auto acceptPause = std::chrono::milliseconds(100);
constexpr auto teacherPushDelay = std::chrono::milliseconds(50);
// A game told to end gets this long before SIGTERM, and this long before SIGKILL.
constexpr auto endBound = std::chrono::milliseconds(2000);
// endSoon() counts this from the request to end, so SIGKILL comes 3000 ms after SIGTERM; endNow()
// sends SIGTERM at once and waits the full 5000 ms.
constexpr auto killBound = std::chrono::milliseconds(5000);
constexpr std::size_t soundLimit = 16 << 20;
constexpr const char* teacherCookie = "pekemaru-teacher";

// The sounds a game plays, served from the play folder by these names only.
constexpr std::array<std::string_view, 3> soundNames{"o.wav", "x.wav", "no.wav"};

std::string messageOf(std::uint8_t type, std::string_view text) {
    std::string message(1, static_cast<char>(type));
    message += text;
    return message;
}

// Sets no Content-Length: whoever sends the response must call prepare_payload() first, as route()
// does directly or through its `answer`.
Response plainResponse(const Request& request, http::status status, std::string text) {
    Response response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::move(text) + "\n";
    response.keep_alive(request.keep_alive());
    return response;
}

Response fileResponse(const Request& request, const std::string& type, std::string bytes) {
    Response response{http::status::ok, request.version()};
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-cache");
    response.body() = std::move(bytes);
    response.keep_alive(request.keep_alive());
    return response;
}

// The view points into the request, so it must not be used once the request is moved or gone. A
// missing header and an empty one look the same to the caller.
std::string_view headerOf(const Request& request, http::field field) {
    const auto found = request.find(field);
    if (found == request.end()) return {};
    return {found->value().data(), found->value().size()};
}

// The most descriptors this process may have, raised to the hard limit.
std::size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// The connections the server keeps in all: every game takes two descriptors at most (its
// socket and its connection); what is left goes to connections still being answered.
std::size_t connectionBudget(const ClassroomOptions& options) {
    const std::size_t descriptors = raiseDescriptorLimit();
    // With 60 games the reserve is 64 + 120 = 184, so 1024 descriptors leave 840 connections. With
    // 10000 games it is 20064, and the same 1024 fall back to the floor of 64; the comparison also
    // keeps the unsigned subtraction from wrapping.
    const std::size_t reserve = 64 + 2 * static_cast<std::size_t>(options.maxGames);
    return descriptors > reserve + 64 ? std::min<std::size_t>(descriptors - reserve, 4096) : 64;
}

std::size_t connectionsPerAddress(const ClassroomOptions& options) {
    // 0 means the option was not given. The default is then 240 for 60 games, and 64 for 10, where
    // four each would make only 40.
    if (options.connectionsPerAddress > 0) return options.connectionsPerAddress;
    // A browser opens several connections for the page's files beside its game's.
    return std::max<std::size_t>(64, 4 * static_cast<std::size_t>(options.maxGames));
}

}  // namespace

// The callbacks capture `this` and look things up in sessions_ when they are called, so they see
// the sessions of that moment. options_ has to be declared before connectionLimits_, whose limits
// are worked out from options_ and not from the moved-from parameter.
ClassroomServer::ClassroomServer(asio::io_context& io, ClassroomOptions options, GameLaunch launch,
                                 ServedFiles files)
    : io_(io),
      options_(std::move(options)),
      launch_(std::move(launch)),
      files_(std::move(files)),
      acceptor_(io),
      acceptRetry_(io),
      endSignals_(io, SIGINT, SIGTERM),
      childSignals_(io, SIGCHLD),
      teacherPush_(io),
      reaper_(io),
      ranking_(io, [this](const std::vector<RankingRow>&) { pushTeacherState(); }),
      stalls_(
          io,
          [this] {
              std::vector<WatchedGame> games;
              for (const auto& [number, session] : sessions_)
                  games.push_back({session->pid(), session->gameSocket()});
              return games;
          },
          [this](pid_t pid, const char* why) { endStalled(pid, why); }),
      sets_(io, setToolProgram()),
      connectionLimits_(connectionsPerAddress(options_), connectionBudget(options_)),
      desk_(io, {.session = [this](int number) -> std::shared_ptr<GameSession> {
                     const auto found = sessions_.find(number);
                     return found == sessions_.end() ? nullptr : found->second;
                 },
                 .changed = [this] { pushTeacherState(); }}) {
    limits_.hold = options_.hold;
    // Without a token given, one of its own: every control of the lesson needs it.
    if (options_.teacherToken.empty()) options_.teacherToken = randomToken();
}

// Returns an empty text on success and otherwise the reason in words. Both ways, a socket passed
// in or one opened here, end in listened(), since the QR code and the served names need the final
// address and port.
std::string ClassroomServer::listen() {
    beast::error_code error;
    if (const int passed = takePassedSocket(); passed >= 0) {
        // systemd listens for the server: the address and port are the socket unit's.
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        ::getsockname(passed, reinterpret_cast<sockaddr*>(&address), &size);
        acceptor_.assign(address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), passed, error);
        if (error) return "cannot take the socket systemd passed: " + error.message();
        const tcp::endpoint local = acceptor_.local_endpoint(error);
        const bool any = local.address().is_unspecified();
        // The option is overwritten with the real address, because joinAddresses() and
        // servedNamesOf() work from listenHost.
        options_.listenHost =
            any ? (local.address().is_v6() ? "::" : "0.0.0.0") : local.address().to_string();
        return listened();
    }
    const asio::ip::address address = asio::ip::make_address(options_.listenHost, error);
    if (error) return "'" + options_.listenHost + "' is not an address to listen on";
    tcp::endpoint endpoint(address, options_.listenPort);
    acceptor_.open(endpoint.protocol(), error);
    // Only "::" falls back to IPv4; a particular IPv6 address that cannot be opened is reported as
    // an error.
    if (error && options_.listenHost == "::") {
        // No IPv6 on this machine: every IPv4 address instead.
        options_.listenHost = "0.0.0.0";
        endpoint = tcp::endpoint(asio::ip::address_v4::any(), options_.listenPort);
        error = {};
        acceptor_.open(endpoint.protocol(), error);
    }
    if (error) return "cannot open a socket: " + error.message();
    acceptor_.set_option(asio::socket_base::reuse_address(true), error);
    // Must be set before bind: it lets the one IPv6 socket take IPv4 connections as well. An error
    // from either option is dropped, as bind() sets `error` anew.
    if (endpoint.protocol() == tcp::v6()) acceptor_.set_option(asio::ip::v6_only(false), error);
    acceptor_.bind(endpoint, error);
    if (error) return cannotListen(options_.listenHost, options_.listenPort, error.value());
    acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) return "cannot listen: " + error.message();
    return listened();
}

// Runs after the bind, since port 0 has its real number only then. The QR picture is drawn once
// from the first join address and the desk's join code, so both must stay as they are from here
// on. The address has to end in a slash for "join?code=" to follow it.
std::string ClassroomServer::listened() {
    const std::vector<std::string> urls = joinUrls();
    qrSvg_ = qrAsSvg(makeQrCode(urls.front() + "join?code=" + desk_.joinCode()));
    names_ = servedNamesOf(options_.listenHost, port(), options_.publicUrl);
    return {};
}

// Asks the socket and not the option, which may be 0 or, with a passed socket, have nothing to do
// with the real port.
unsigned short ClassroomServer::port() const {
    beast::error_code error;
    return acceptor_.local_endpoint(error).port();
}

std::vector<std::string> ClassroomServer::joinUrls() const {
    if (!options_.publicUrl.empty()) return {options_.publicUrl};
    return listenUrls();
}

std::vector<std::string> ClassroomServer::listenUrls() const {
    return joinAddresses(options_.listenHost, port());
}

void ClassroomServer::start() {
    endSignals_.async_wait([this](beast::error_code error, int) {
        if (!error) shutdown();
    });
    // A signal wait fires once, so the handler starts the next one. The lambda is handed to itself
    // and copied into the handler, because the local onChild is gone when start() returns.
    const auto onChild = [this](auto&& self) -> void {
        childSignals_.async_wait([this, self](beast::error_code error, int) {
            if (error) return;
            reaper_.reap();
            self(self);
        });
    };
    onChild(onChild);
    std::string problem;
    if (!ranking_.start(problem)) std::fprintf(stderr, "pekemaru-classroom: %s\n", problem.c_str());
    stalls_.start();
    accept();
}

void ClassroomServer::accept() {
    if (ending_) return;
    acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
        // Closing the acceptor in shutdown() makes the pending accept return with an error;
        // testing ending_ before the error keeps a retry from being queued then.
        if (ending_) return;
        if (error) {
            // Out of descriptors or memory: pause instead of spinning on the error.
            acceptRetry_.expires_after(acceptPause);
            acceptRetry_.async_wait([this](beast::error_code) { accept(); });
            return;
        }
        beast::error_code ignored;
        // The address is read before the socket is moved into the connection. The ticket goes
        // along with the connection, and openGame() and openTeacherFeed() pass it on to the page's
        // link, so a WebSocket keeps holding it after HTTP is done.
        auto ticket = connectionLimits_.admit(peerAddressText(socket));
        if (!ticket) {
            socket.close(ignored);  // more connections than the server keeps
        } else {
            // Each message is a key or a screen's change: sent at once, never held back
            // to be joined with the next.
            socket.set_option(tcp::no_delay(true), ignored);
            const auto connection = std::make_shared<HttpConnection>(
                std::move(socket),
                [this](const std::shared_ptr<HttpConnection>& c, Request&& r) {
                    route(c, std::move(r));
                },
                std::move(ticket));
            connection->allowUploads(
                [this](const Request& header) { return mayChangeSets(header); });
            connection->start();
        }
        accept();
    });
}

// The order of the checks matters. The teacher's sets come first because they take methods other
// than GET and HEAD; then come the method, the host name, the game's socket, the desk, the
// teacher's paths, the sounds and last the page's files. Each branch answers or hands the
// connection on and then returns, so a request gets one answer.
void ClassroomServer::route(const std::shared_ptr<HttpConnection>& connection, Request&& request) {
    if (ending_) return;
    const std::string target(request.target());
    const std::size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    if (path.starts_with("/teacher/set/")) {
        // The teacher's sets change the room's folder: a token of the teacher's and the
        // teacher's own page only.
        // A download is a link the page follows, without an Origin; it changes nothing.
        const bool reading = request.method() == http::verb::get;
        // A GET needs the teacher's token alone; any other method must also pass the host and
        // origin tests in mayChangeSets().
        if (reading ? options_.teacherToken.empty() ||
                          !teacherAllowed(request, queryValue(query, "token"))
                    : !mayChangeSets(request)) {
            Response response = plainResponse(request, http::status::forbidden,
                                              "The teacher's sets want the teacher's token");
            response.prepare_payload();
            return connection->respond(std::move(response));
        }
        return sets_.handle(connection, std::move(request), path, query);
    }
    const bool get = request.method() == http::verb::get;
    const bool head = request.method() == http::verb::head;
    if (!get && !head) {
        Response response = plainResponse(request, http::status::method_not_allowed,
                                          "Only GET and HEAD are served");
        response.set(http::field::allow, "GET, HEAD");
        response.prepare_payload();
        connection->respond(std::move(response));
        return;
    }
    if (!names_.hostAllowed(headerOf(request, http::field::host))) {
        // A name that only resolves to this machine: another site's page rebound to it.
        Response response = plainResponse(request, http::status::forbidden,
                                          "This classroom is not served under that name");
        response.keep_alive(false);
        response.prepare_payload();
        connection->respond(std::move(response));
        return;
    }
    const bool upgrade = websocket::is_upgrade(request);
    // Every response sent from here on goes through this, so the three headers are on all of them.
    // Like refuseSocket it holds locals by reference and may be used only while route() runs.
    const auto answer = [&](Response response) {
        response.set("X-Content-Type-Options", "nosniff");
        response.set("X-Frame-Options", "DENY");
        response.set("Referrer-Policy", "no-referrer");
        response.prepare_payload();
        // HEAD gets the headers of the matching GET: for a body of 1200 bytes it sends no body but
        // still says Content-Length: 1200. The size has to be taken before the body is cleared.
        if (head) {
            const auto length = response.body().size();
            response.body().clear();
            response.content_length(length);
        }
        connection->respond(std::move(response));
    };
    const auto refuseSocket = [&](http::status status, std::string why) {
        Response response = plainResponse(request, status, std::move(why));
        response.keep_alive(false);
        answer(std::move(response));
    };

    if (path == "/ws") {
        if (!upgrade) return refuseSocket(http::status::bad_request, "This is a WebSocket");
        // Browsers let a page of one site open a WebSocket to another, so the Origin header has to
        // be compared here.
        if (!names_.originAllowed(headerOf(request, http::field::origin),
                                  headerOf(request, http::field::host))) {
            return refuseSocket(http::status::forbidden, "Only the classroom's own page may play");
        }
        return openGame(connection, std::move(request), queryValue(query, "token"),
                        queryValue(query, "join"));
    }
    // The lesson's own requests: the join page's, the catalogue, the results.
    const std::string given = queryValue(query, "token");
    if (!given.empty() && names_.plainBesidePublicTls(headerOf(request, http::field::host))) {
        // The token would travel in the clear: only the proxy's https address takes it.
        return answer(plainResponse(
            request, http::status::forbidden,
            "The teacher's controls are served over TLS only: " + options_.publicUrl + "teacher"));
    }
    const bool controller = teacherAllowed(request, given);
    if (auto response =
            desk_.answer(path, query, request, connection->remoteAddress(), controller)) {
        return answer(std::move(*response));
    }
    // Watching (the join code, the lobby, the podium) is open to the projector; the
    // controls need the teacher's token.
    if (path == "/teacher" || path.starts_with("/teacher/")) {
        if (path == "/teacher/ws") {
            if (!upgrade) return refuseSocket(http::status::bad_request, "This is a WebSocket");
            if (!names_.originAllowed(headerOf(request, http::field::origin),
                                      headerOf(request, http::field::host))) {
                return refuseSocket(http::status::forbidden, "Only the teacher's page may watch");
            }
            return openTeacherFeed(connection, std::move(request), controller);
        }
        std::optional<Response> response;
        if (path == "/teacher") {
            const auto found = files_.teacher.find("/teacher/teacher.html");
            if (found != files_.teacher.end()) {
                response = fileResponse(request, found->second.contentType, found->second.bytes);
                response->set("Content-Security-Policy",
                              "default-src 'self'; img-src 'self'; connect-src 'self'");
            }
        } else if (path == "/teacher/qr.svg") {
            response = fileResponse(request, "image/svg+xml", qrSvg_);
        } else if (path == "/teacher/state") {
            response = fileResponse(request, "application/json", teacherState(controller));
        } else if (const auto found = files_.teacher.find(path); found != files_.teacher.end()) {
            response = staticResponse(request, found->second, Freshness::Revalidate);
        }
        if (!response) return answer(plainResponse(request, http::status::not_found, "Not found"));
        const bool tls = options_.publicUrl.starts_with("https:");
        // With a token in the address, teacherAllowed() has judged that token and not the cookie,
        // so `given` is known to match before it is stored. The browser returns the cookie only
        // for /teacher and below, and page scripts cannot read it.
        if (!given.empty() && controller) {
            // The page's own requests then need no token in their address.
            response->set(http::field::set_cookie, std::string(teacherCookie) + "=" + given +
                                                       "; Path=/teacher; HttpOnly; "
                                                       "SameSite=Strict" +
                                                       (tls ? "; Secure" : ""));
        }
        return answer(std::move(*response));
    }
    if (path.starts_with("/sound/")) {
        // "/sound/" is 7 characters long, so "/sound/o.wav" asks for "o.wav".
        const std::optional<StaticFile> sound = soundFile(path.substr(7));
        if (!sound) return answer(plainResponse(request, http::status::not_found, "Not found"));
        return answer(staticResponse(request, *sound, Freshness::Revalidate));
    }
    // The two short addresses stand for their HTML files; any other path must match a name in the
    // map exactly and is not used to open a file.
    const auto found = files_.page.find(path == "/"       ? "/index.html"
                                        : path == "/join" ? "/join.html"
                                                          : path);
    if (found != files_.page.end()) {
        // An address that names the file's hash names that content for good.
        const bool versioned = queryValue(query, "v") == found->second.hash;
        // An old or missing `v` still gets the current bytes, but to be checked again, so new
        // content is not kept for good under an old hash.
        return answer(staticResponse(request, found->second,
                                     versioned ? Freshness::Forever : Freshness::Revalidate));
    }
    answer(plainResponse(request, http::status::not_found, "Not found"));
}

std::optional<StaticFile> ClassroomServer::soundFile(const std::string& name) const {
    // The name comes from the request, so it must be one of the three before the folder is
    // touched; "../o.wav" gives nothing.
    if (std::find(soundNames.begin(), soundNames.end(), name) == soundNames.end()) {
        return std::nullopt;
    }
    const std::optional<std::string> found = entryNamed(name);
    if (!found) return std::nullopt;
    std::optional<std::string> bytes = readWholeFile(*found, soundLimit);
    if (!bytes) return std::nullopt;
    // Read at each request: the folder's sounds may change while the server runs.
    return staticFile("audio/wav", std::move(*bytes));
}

// Asked by route() and for uploads. The token, the host and the origin must all pass, because a
// browser sends the teacher's cookie by itself and the origin shows whose page made the request.
bool ClassroomServer::mayChangeSets(const Request& request) const {
    const std::string target(request.target());
    const std::size_t question = target.find('?');
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    return !options_.teacherToken.empty() && teacherAllowed(request, queryValue(query, "token")) &&
           names_.hostAllowed(headerOf(request, http::field::host)) &&
           names_.originAllowed(headerOf(request, http::field::origin),
                                headerOf(request, http::field::host));
}

// A token in the address decides alone: a wrong one is refused even when the cookie would be
// right. Without one the cookie must hold the token, and an empty cookie is refused before the
// comparison.
bool ClassroomServer::teacherAllowed(const Request& request, const std::string& queryToken) const {
    if (!queryToken.empty()) return sameSecret(queryToken, options_.teacherToken);
    const auto cookie = request.find(http::field::cookie);
    if (cookie == request.end()) return false;
    const auto header = cookie->value();
    const std::string given =
        cookieValue(std::string_view(header.data(), header.size()), teacherCookie);
    return !given.empty() && sameSecret(given, options_.teacherToken);
}

void ClassroomServer::openGame(const std::shared_ptr<HttpConnection>& connection, Request&& request,
                               const std::string& token, const std::string& joinTicket) {
    // The socket is taken out of the HTTP connection, which can send no answer after this; from
    // here on a refusal is a notice over the WebSocket.
    auto socket = std::make_shared<WebSocket>(connection->takeForWebSocket());
    // Ten seconds for the handshake, then the idle timeout; `true` turns on keep-alive pings, so a
    // silent page that still answers them is not cut.
    socket->set_option(
        websocket::stream_base::timeout{std::chrono::seconds(10), options_.idleTimeout, true});
    socket->read_message_max(carrier::maxMessage);
    auto shared = std::make_shared<Request>(std::move(request));
    const std::string address = connection->remoteAddress();
    const std::shared_ptr<ConnectionTicket> ticket = connection->ticket();
    const Language language = [&] {
        const auto found = shared->find(http::field::accept_language);
        return found == shared->end()
                   ? Language::Japanese
                   : languageOf(std::string_view(found->value().data(), found->value().size()));
    }();
    socket->async_accept(*shared, [this, socket, shared, address, token, ticket,
                                   joined = joinTicket, language](beast::error_code error) {
        if (error || ending_) return;
        auto page = std::make_shared<PageLink>(std::move(*socket), true);
        page->keep(ticket);
        // A page that lost its connection comes back with its token and gets its running game. A
        // token that fits no session is no error; the page goes on as a new one.
        if (!token.empty()) {
            if (const auto session = sessionWithToken(token)) {
                session->setLanguage(language);
                session->attach(page);
                return;
            }
        }
        // A student who joined by name: the student's game, or a new one for the student.
        const int number = joined.empty() ? -1 : desk_.sessionForTicket(joined);
        // Above 0 is the number of the student's running game, 0 a ticket without a game yet,
        // below 0 no usable ticket. at() throws for a number not in sessions_, which is why
        // sessionEnded() tells the desk as well.
        if (number > 0) {
            sessions_.at(number)->setLanguage(language);
            return sessions_.at(number)->attach(page);
        }
        if (number < 0 && desk_.joinRequired()) {
            page->start({});
            return page->finish(messageOf(carrier::notice, lessonText("join.needed", language)));
        }
        const auto session = startGameFor(page, address, language);
        if (session && number == 0) desk_.bind(joined, session->number());
    });
}

// Returns null when no game was started; the page has then had its notice from `refuse`, and the
// caller has nothing left to send.
std::shared_ptr<GameSession> ClassroomServer::startGameFor(const std::shared_ptr<PageLink>& page,
                                                           const std::string& address,
                                                           Language language) {
    const auto refuse = [&](const std::string& why) -> std::shared_ptr<GameSession> {
        page->start({});
        page->finish(messageOf(carrier::notice, why));
        return nullptr;
    };
    if (sessions_.size() >= static_cast<std::size_t>(options_.maxGames)) {
        if (const auto room = gameToMakeRoom(sessions_, std::chrono::steady_clock::now())) {
            room->giveUp("");  // ends it and takes it from sessions_
        }
    }
    // Counted again, because gameToMakeRoom() may have found no game to give up.
    if (sessions_.size() >= static_cast<std::size_t>(options_.maxGames)) {
        return refuse(lessonText("notice.full", language, {std::to_string(options_.maxGames)}));
    }
    if (options_.perAddress > 0) {
        const auto fromThere = std::count_if(sessions_.begin(), sessions_.end(), [&](auto& entry) {
            return entry.second->address() == address;
        });
        if (fromThere >= options_.perAddress) {
            return refuse(lessonText("notice.perAddress", language,
                                     {std::to_string(options_.perAddress), address}));
        }
    }
    const StartedGame game = startGame(launch_);
    if (!game.problem.empty()) {
        std::fprintf(stderr, "pekemaru-classroom: %s\n", game.problem.c_str());
        return refuse(lessonText("notice.notStarted", language));
    }
    // Must come before the session can end: endSoon() does nothing for a pid the reaper does not
    // know, and the process would then get no signal.
    reaper_.add(game.pid);
    // Numbers only go up, so a number the desk still holds cannot lead to another student's game.
    const int number = nextNumber_++;
    auto session = std::make_shared<GameSession>(io_, *this, limits_, number, game.pid, game.socket,
                                                 randomToken(), address);
    // Entered before start() and attach(), so that a call back into this server, which is handed
    // over as `*this`, already finds the session.
    sessions_[number] = session;
    session->setLanguage(language);
    session->start();
    session->attach(page);
    return session;
}

std::shared_ptr<GameSession> ClassroomServer::sessionWithToken(const std::string& token) const {
    // Every session's token is compared, so the time taken tells nothing about any.
    std::shared_ptr<GameSession> found;
    for (const auto& [number, session] : sessions_) {
        if (sameSecret(token, session->token())) found = session;
    }
    return found;
}

// The reaper and the desk are told first, as both need values from the session; erase() may drop
// the last reference to it, so nothing uses `session` afterwards.
void ClassroomServer::sessionEnded(GameSession& session) {
    reaper_.endSoon(session.pid(), endBound, killBound);
    desk_.sessionEnded(session.number());
    sessions_.erase(session.number());
    sessionChanged();
}

void ClassroomServer::endStalled(pid_t pid, const char* why) {
    const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                    [&](const auto& entry) { return entry.second->pid() == pid; });
    if (found == sessions_.end()) return;
    const std::shared_ptr<GameSession> session = found->second;
    std::fprintf(stderr, "pekemaru-classroom: game %d (process %d) %s: ended\n", session->number(),
                 static_cast<int>(pid), why);
    // endNow() has to come before giveUp(), which ends in sessionEnded() and endSoon(): that finds
    // the timer already set and leaves the 5000 ms bound alone. The local shared pointer keeps the
    // session alive while giveUp() takes it from the map.
    reaper_.endNow(pid, killBound);
    session->giveUp("This game stopped answering and was ended. Open the page again.");
}

void ClassroomServer::sessionChanged() {
    pushTeacherState();
}

void ClassroomServer::sessionProgress(GameSession& session, std::string_view message) {
    desk_.progress(session, message);
}

bool ClassroomServer::holdsInput(const GameSession& session) const {
    return desk_.withholds(session.number());
}

// Works as openGame() does up to the handshake. `controller` is settled once from the opening
// request and stays with the feed, deciding both which state it is sent and whether its commands
// count.
void ClassroomServer::openTeacherFeed(const std::shared_ptr<HttpConnection>& connection,
                                      Request&& request, bool controller) {
    auto socket = std::make_shared<WebSocket>(connection->takeForWebSocket());
    socket->set_option(
        websocket::stream_base::timeout{std::chrono::seconds(10), options_.idleTimeout, true});
    socket->read_message_max(carrier::maxPageMessage);
    auto shared = std::make_shared<Request>(std::move(request));
    const std::shared_ptr<ConnectionTicket> ticket = connection->ticket();
    const auto language = shared->find(http::field::accept_language);
    const Language spoken =
        language == shared->end()
            ? Language::Japanese
            : languageOf(std::string_view(language->value().data(), language->value().size()));
    socket->async_accept(
        *shared, [this, socket, shared, ticket, controller, spoken](beast::error_code error) {
            if (error || ending_) return;
            auto teacher = std::make_shared<PageLink>(std::move(*socket), false);
            teacher->keep(ticket);
            // The link is given this handler to keep, so a strong pointer in it could keep the
            // link alive for ever.
            std::weak_ptr<PageLink> weak = teacher;
            teachers_.push_back({teacher, controller, spoken});
            teacher->start({.message =
                                [this, controller, spoken](std::string_view text, bool) {
                                    // A control from a feed without the token changes nothing.
                                    desk_.command(text, controller, spoken);
                                },
                            .closed =
                                [this, weak](bool) {
                                    std::erase_if(teachers_, [&](const TeacherFeed& t) {
                                        return t.link == weak.lock() || !t.link->open();
                                    });
                                },
                            .drained = {}});
            teacher->sendLatest(teacherState(controller));
        });
}

// Builds the JSON by hand, so the texts put in here go through jsonString(). A watcher gets the
// counts, the ranking and an empty `games` list; with two games playing and one held that is
// running 3, playing 2, held 1.
std::string ClassroomServer::teacherState(bool controller) const {
    std::string json = "{\"join\":[";
    const std::vector<std::string> urls = joinUrls();
    for (std::size_t i = 0; i < urls.size(); ++i)
        json += (i ? "," : "") + jsonString(urls[i]);
    int playing = 0;
    int held = 0;
    std::string games = "[";
    for (const auto& [number, session] : sessions_) {
        const bool isHeld = session->state() == GameSession::State::Held;
        (isHeld ? held : playing) += 1;
        if (!controller) continue;  // the students' addresses are the teacher's to see
        if (games.size() > 1) games += ",";
        games += "{\"number\":" + std::to_string(number) +
                 ",\"state\":" + jsonString(isHeld ? "held" : "playing") +
                 ",\"address\":" + jsonString(session->address()) +
                 ",\"typing\":" + (session->typing() ? "true" : "false") +
                 ",\"keysDropped\":" + std::to_string(session->keysDropped()) + "}";
    }
    games += "]";
    json += "],\"maxGames\":" + std::to_string(options_.maxGames) +
            ",\"running\":" + std::to_string(sessions_.size()) +
            ",\"playing\":" + std::to_string(playing) + ",\"held\":" + std::to_string(held) +
            ",\"games\":" + games + ",\"ranking\":[";
    const std::vector<RankingRow>& rows = ranking_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        json += (i ? "," : "") + std::string("{\"name\":") + jsonString(rows[i].name) +
                ",\"score\":" + jsonString(rows[i].score) + "}";
    }
    return json + "],\"lesson\":" + desk_.json(controller) + "}";
}

void ClassroomServer::pushTeacherState() {
    // A push already waiting will read the state when it fires, so a further change needs none of
    // its own.
    if (pushPending_ || ending_ || teachers_.empty()) return;
    // Changes that come together (a room joining at once, a class answering) go out as one
    // update at most every teacherPushDelay; a change after a quiet spell goes at once.
    pushPending_ = true;
    const auto now = std::chrono::steady_clock::now();
    // After a push at 0 ms, a change at 20 ms waits until 50 ms, and one at 200 ms goes at once,
    // since now is then the later time.
    teacherPush_.expires_at(std::max(now, lastPush_ + teacherPushDelay));
    teacherPush_.async_wait([this](beast::error_code error) {
        // Cleared before the checks, or a failed wait would block each later push.
        pushPending_ = false;
        if (error || ending_) return;
        lastPush_ = std::chrono::steady_clock::now();
        const std::string watching = teacherState(false);
        const std::string controlling = teacherState(true);
        // A feed that is behind gets the latest state only; one cut meanwhile leaves the list.
        const std::vector<TeacherFeed> feeds = teachers_;
        for (const auto& teacher : feeds)
            teacher.link->sendLatest(teacher.controller ? controlling : watching);
    });
}

void ClassroomServer::shutdown() {
    if (ending_) return;
    // Set before all else: giving up the games leads back through sessionEnded() to
    // pushTeacherState(), which must queue nothing more, and the cancelled handlers test it.
    ending_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    teacherPush_.cancel();
    ranking_.stop();
    stalls_.stop();
    endSignals_.cancel();
    // Every game's socket closes, and the game ends as when its terminal hangs up, leaving
    // its files whole; one that does not is signalled after the bounds.
    std::vector<std::shared_ptr<GameSession>> all;
    // giveUp() takes each session out of sessions_, so the loop below runs over a copy and not
    // over the map being changed.
    for (const auto& [number, session] : sessions_)
        all.push_back(session);
    for (const auto& session : all)
        session->giveUp(lessonText("notice.ended", session->language()));
    for (const auto& teacher : teachers_)
        teacher.link->finish();
    teachers_.clear();
    // childSignals_ is still waiting, because the reaper needs SIGCHLD to see the games end;
    // finishShutdown() cancels it. With no child left the call comes at once.
    reaper_.whenAllGone([this] { finishShutdown(); });
}

void ClassroomServer::finishShutdown() {
    childSignals_.cancel();
    // The notices to the pages have a moment to go out.
    auto last = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(200));
    // The handler holds the timer, which would otherwise be destroyed and cancelled as this
    // function returns. stop() then ends the io_context's run.
    last->async_wait([this, last](beast::error_code) { io_.stop(); });
}

}  // namespace pekemaru::classroom
