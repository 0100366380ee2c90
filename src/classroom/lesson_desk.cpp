/*
 * Runs the server's side of a lesson: students join by code and name, their games report progress,
 * and the teacher opens, starts and ends rounds. A join yields a ticket, sessionForTicket() and
 * bind() tie that ticket to a game session, and progress() feeds what the game tells into the
 * lesson. The round's start goes out through sendRoundStart(), from the start command or later
 * from progress(). Ending a round builds the CSV, holds it in memory for download and tries to
 * write it out. Session number 0 stands for no game.
 */
#include "classroom/lesson_desk.h"

#include <ctime>

#include "classroom/carrier.h"
#include "classroom/game_session.h"
#include "classroom/name_rules.h"
#include "classroom/progress.h"
#include "classroom/round_results.h"
#include "classroom/secrets.h"
#include "classroom/web_texts.h"

namespace pekemaru::classroom {

namespace {

// A hundred tries have 99 pauses of 100 ms between them, so a busy folder is given up after about
// ten seconds.
constexpr auto keepPause = std::chrono::milliseconds(100);
constexpr int keepAttempts = 100;

// The local time as "%Y-%m-%d %H:%M:%S".
std::string localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    // The format gives 19 characters and the closing zero, so 32 bytes hold it. command() cuts the
    // clock out by position, so the layout must keep its widths.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which percentDecoded()
// uses to tell an escape from a plain percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query value as the join page's encodeURIComponent wrote it.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // An escape needs both digits inside the text: "%41" gives 4 * 16 + 1 = 65, the letter A,
        // while "100%" or "%4" keeps its percent sign as it stands.
        if (text[k] == '%' && k + 2 < text.size() && hexValue(text[k + 1]) >= 0 &&
            hexValue(text[k + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[k + 1]) * 16 + hexValue(text[k + 2]));
            k += 2;
        } else {
            // encodeURIComponent writes a space as %20 and a plus as %2B, so a bare plus can only
            // be the form style of writing a space.
            out += text[k] == '+' ? ' ' : text[k];
        }
    }
    return out;
}

// The no-store set here is a default that a caller can overwrite, as /texts.json does.
Response jsonResponse(const Request& request, http::status status, std::string json) {
    Response response{status, request.version()};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.body() = std::move(json);
    response.keep_alive(request.keep_alive());
    return response;
}

// Without the header the answer is Japanese, the same default languageOf() has when it finds
// neither language.
Language languageOfRequest(const Request& request) {
    const auto found = request.find(http::field::accept_language);
    if (found == request.end()) return Language::Japanese;
    return languageOf(std::string_view(found->value().data(), found->value().size()));
}

const char* phaseName(Lesson::Phase phase) {
    switch (phase) {
        case Lesson::Phase::Free:
            return "free";
        case Lesson::Phase::Lobby:
            return "lobby";
        case Lesson::Phase::Running:
            return "running";
        case Lesson::Phase::Ended:
            return "ended";
    }
    // The switch has no default case, so a compiler can warn when a phase is added; this return
    // covers a value outside the enum.
    return "free";
}

}  // namespace

// Both hooks must be set, because they are called without a test and an empty std::function
// throws. The io_context serves keepRetry_ and must outlive the desk.
LessonDesk::LessonDesk(asio::io_context& io, Hooks hooks)
    : hooks_(std::move(hooks)), keepRetry_(io) {}

std::optional<Response> LessonDesk::answer(const std::string& path, const std::string& query,
                                           const Request& request, const std::string& address,
                                           bool controller) {
    const Language language = languageOfRequest(request);
    // Refusals go out with status 200, so the page tells them by ok being false. The field names
    // the input at fault, and the reason is already in the request's language.
    const auto refusal = [&](const char* field, const std::string& reason) {
        return jsonResponse(request, http::status::ok,
                            "{\"ok\":false,\"field\":" + jsonString(field) +
                                ",\"reason\":" + jsonString(reason) + "}");
    };
    // Empty when the name passes. The argument is handed over for every kind of problem;
    // lessonText() drops it when the text has no {0}.
    const auto nameRefusal = [&](const std::string& name) -> std::optional<Response> {
        if (const auto problem = checkName(name)) {
            return refusal("name", lessonText(problem->key, language, {problem->argument}));
        }
        return std::nullopt;
    };
    if (path == "/texts.json") {
        Response response = jsonResponse(request, http::status::ok, lessonCatalogueJson());
        // Replaces the no-store from jsonResponse(): with no-cache a browser may keep the
        // catalogue but has to ask again before it uses it.
        response.set(http::field::cache_control, "no-cache");
        return response;
    }
    if (path == "/join/check") {
        const std::string name = percentDecoded(queryValue(query, "name"));
        // Only the name's own rules are tried here. A taken name or a full lesson is refused at
        // /join/enter, so an ok here is no promise of a place.
        if (auto refused = nameRefusal(name)) return refused;
        return jsonResponse(request, http::status::ok, "{\"ok\":true}");
    }
    if (path == "/join/enter") {
        const std::string code = percentDecoded(queryValue(query, "code"));
        const std::string name = percentDecoded(queryValue(query, "name"));
        // The code is judged before the name, so a request with a wrong code is told nothing about
        // the names or places in the lesson.
        switch (gate_.tryCode(address, code, JoinGate::Clock::now())) {
            case JoinGate::Verdict::TooManyTries:
                return refusal("code", lessonText("join.blocked", language));
            case JoinGate::Verdict::Wrong:
                return refusal("code", lessonText("join.wrongCode", language));
            case JoinGate::Verdict::Right:
                break;
        }
        if (auto refused = nameRefusal(name)) return refused;
        // Asked apart from addStudent(), whose refusal is reported as a taken name.
        if (lesson_.full()) return refusal("name", lessonText("join.full", language));
        // The ticket is stored with the student and returned to the page, which is how
        // sessionForTicket() and bind() find the student later.
        const std::string ticket = randomToken();
        if (!lesson_.addStudent(name, ticket)) {
            return refusal("name", lessonText("name.taken", language));
        }
        hooks_.changed();
        return jsonResponse(request, http::status::ok,
                            "{\"ok\":true,\"ticket\":" + jsonString(ticket) + "}");
    }
    if (path == "/teacher/results.csv") {
        if (!controller) {
            return jsonResponse(
                request, http::status::forbidden,
                "{\"reason\":" + jsonString(lessonText("teacher.controlsLocked", language)) + "}");
        }
        // resultsBytes_ doubles as the sign that there are results: endRound() fills it and the
        // next "round" command empties it. Going back to free play leaves it, so the last round
        // can still be downloaded.
        if (resultsBytes_.empty()) {
            return jsonResponse(request, http::status::not_found, "{\"reason\":\"no round\"}");
        }
        Response response{http::status::ok, request.version()};
        response.set(http::field::content_type, "text/csv; charset=utf-8");
        response.set(http::field::content_disposition,
                     "attachment; filename=\"" + resultsName_ + "\"");
        response.set(http::field::cache_control, "no-store");
        response.body() = resultsBytes_;
        response.keep_alive(request.keep_alive());
        return response;
    }
    return std::nullopt;
}

int LessonDesk::sessionForTicket(const std::string& ticket) {
    Student* student = lesson_.studentWithTicket(ticket);
    if (!student) return -1;
    // A stored number can outlive its game, so it counts only while the hook still finds the
    // session and that session has not ended. Otherwise the student stays joined and 0 asks for a
    // new game.
    if (student->session != 0) {
        const auto session = hooks_.session(student->session);
        if (session && session->state() != GameSession::State::Ended) return student->session;
    }
    return 0;
}

// A ticket that no longer belongs to a student is passed over, for instance when the teacher
// removed the student after sessionForTicket() had answered.
void LessonDesk::bind(const std::string& ticket, int session) {
    if (Student* student = lesson_.studentWithTicket(ticket)) {
        lesson_.bindGame(student->id, session);
        hooks_.changed();
    }
}

void LessonDesk::progress(GameSession& session, std::string_view message) {
    // Empty messages, those of another kind and those readProgress() cannot read are dropped
    // before any state changes.
    if (message.empty() || static_cast<std::uint8_t>(message[0]) != carrier::progress) return;
    const std::optional<Progress> told = readProgress(message);
    if (!told) return;
    // Recorded for a game without a student too, since withholds() asks for the screen either way.
    screens_[session.number()] = told->screen;
    const Lesson::Effect effect = lesson_.progress(session.number(), *told, localNow());
    // A game may belong to no student; then nothing is sent back and the view is not refreshed.
    Student* student = lesson_.studentOfSession(session.number());
    if (student && effect.sendRoundStart) sendRoundStart(*student);
    if (student && effect.offerName)
        session.toPage(std::string(1, static_cast<char>(carrier::nameOffer)) + student->name);
    if (student) hooks_.changed();
}

// Gathers the facts and leaves the decision to the lesson. A game that has told no screen yet
// counts as GameScreen::None, and one that belongs to no student is judged with a null student.
bool LessonDesk::withholds(int session) const {
    const auto screen = screens_.find(session);
    const GameScreen at = screen == screens_.end() ? GameScreen::None : screen->second;
    for (const auto& [id, student] : lesson_.students()) {
        if (student.session == session) return lesson_.withholds(&student, at);
    }
    return lesson_.withholds(nullptr, at);
}

void LessonDesk::inputHeld(GameSession& session) {
    // insert() reports whether the number is new, so a player who keeps pressing keys gets one
    // notice. Once clearWaitNotice() has taken the number out, a held key can bring a new one.
    if (!toldToWait_.insert(session.number()).second) return;
    session.toPage(std::string(1, static_cast<char>(carrier::roundWaits)) +
                   lessonText("notice.waiting", session.language()));
}

void LessonDesk::clearWaitNotice(int session) {
    // A page that was not told to wait gets nothing. For the others, the same kind of message
    // without a text takes the notice down.
    if (toldToWait_.erase(session) == 0) return;
    if (const auto told = hooks_.session(session))
        told->toPage(std::string(1, static_cast<char>(carrier::roundWaits)));
}

void LessonDesk::sessionEnded(int session) {
    screens_.erase(session);
    toldToWait_.erase(session);
    // The student stays in the lesson with name and answers; only the link to the game is cut, so
    // the ticket can get a new game.
    if (Student* student = lesson_.studentOfSession(session)) student->session = 0;
}

// The lesson notes the start only after the message has been handed to the game. A student without
// a running game is therefore not marked, and can be sent the start later.
void LessonDesk::sendRoundStart(Student& student) {
    const auto session = student.session ? hooks_.session(student.session) : nullptr;
    if (!session || session->state() == GameSession::State::Ended) return;
    // The message is the kind byte, four bytes of generatorState_ with the lowest first, then the
    // clock text. For 204 the four bytes are 0xCC, 0, 0, 0. Each game of a round gets the same
    // state and the same clock.
    std::string message(1, static_cast<char>(carrier::roundStart));
    for (int k = 0; k < 4; ++k)
        message += static_cast<char>((generatorState_ >> (8 * k)) & 0xFF);
    message += roundClock_;
    session->toGame(std::move(message));
    lesson_.roundStartSent(student.id, localNow());
    clearWaitNotice(student.session);
}

// The text is a verb, or a verb, one space and a decimal number: "remove 12" gives remove and 12.
// False means that the command changed nothing.
bool LessonDesk::command(std::string_view text, bool controller, Language language) {
    if (!controller) return false;
    const std::size_t space = text.find(' ');
    const std::string_view verb = text.substr(0, space);
    int id = 0;
    if (space != std::string_view::npos) {
        const std::string_view number = text.substr(space + 1);
        // Nine digits reach 999999999 at most, which is below the 2147483647 of a 32-bit int, so
        // stoi cannot overflow. A sign or a second space fails the digit test.
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string_view::npos) {
            return false;
        }
        id = std::stoi(std::string(number));
    }
    if (verb == "round") {
        const Lesson::Phase phase = lesson_.phase();
        // A round opens only from free play or after an ended round, so one that is running cannot
        // be lost by opening another.
        if (phase != Lesson::Phase::Free && phase != Lesson::Phase::Ended) return false;
        lesson_.openRound();
        resultsBytes_.clear();
        resultsName_.clear();
        resultsProblem_.clear();
        resultsKept_ = false;
    } else if (verb == "start") {
        if (lesson_.phase() != Lesson::Phase::Lobby) return false;
        const std::string now = localNow();
        lesson_.startRound(now);
        // Ten characters of date and a space come first, so the clock is at positions 11 to 18. It
        // is taken once, and a game that gets the start late still receives the round's own time.
        roundClock_ = now.substr(11, 8);
        for (auto& [studentId, student] : lesson_.students()) {
            // Only games at the title screen get the start at once. For one on another screen it
            // can go out later, when the lesson asks for it in progress().
            const auto screen = screens_.find(student.session);
            if (screen != screens_.end() && screen->second == GameScreen::Title) {
                sendRoundStart(*lesson_.student(studentId));
            }
        }
    } else if (verb == "end") {
        if (lesson_.phase() != Lesson::Phase::Running) return false;
        endRound(language);
    } else if (verb == "free") {
        // The round has to end before backToFree(), while the lesson is still in it, so that its
        // results are built.
        if (lesson_.phase() == Lesson::Phase::Running) endRound(language);
        lesson_.backToFree();
        // Runs over a copy, because clearWaitNotice() erases from toldToWait_ and would invalidate
        // the iterator in use.
        for (const int session : std::set<int>(toldToWait_))
            clearWaitNotice(session);
    } else if (verb == "remove" || verb == "hide" || verb == "show") {
        Student* student = lesson_.student(id);
        if (!student) return false;
        if (verb == "remove") {
            // The session is fetched first, because student must not be used once removeStudent()
            // has run.
            const auto session = student->session ? hooks_.session(student->session) : nullptr;
            lesson_.removeStudent(id);
            if (session) session->giveUp(lessonText("notice.removed", language));
        } else {
            student->hidden = verb == "hide";
        }
    } else {
        return false;
    }
    hooks_.changed();
    return true;
}

void LessonDesk::endRound(Language language) {
    // The lesson closes the round before the CSV is made from it, and the old outcome is reset
    // before the first attempt to keep the file.
    lesson_.endRound();
    resultsBytes_ = roundResultsCsv(lesson_, language);
    resultsName_ = roundResultsName(lesson_.roundStartTime());
    resultsKept_ = false;
    resultsProblem_.clear();
    keepResults(keepAttempts);
}

void LessonDesk::keepResults(int attemptsLeft) {
    std::string problem;
    switch (keepRoundResults(resultsName_, resultsBytes_, problem)) {
        case KeepOutcome::Kept:
            resultsKept_ = true;
            hooks_.changed();
            return;
        // A failure is final, unlike Busy. The bytes stay in memory, so the download still works.
        case KeepOutcome::Failed:
            resultsProblem_ = problem;
            std::fprintf(stderr, "pekemaru-classroom: %s: %s\n", resultsName_.c_str(),
                         problem.c_str());
            hooks_.changed();
            return;
        case KeepOutcome::Busy:
            break;
    }
    // The count includes the attempt just made, so 1 means that the last one found the folder
    // busy.
    if (attemptsLeft <= 1) {
        resultsProblem_ = "the play folder stayed locked";
        hooks_.changed();
        return;
    }
    // A game holds the folder's lock while it rewrites the ranking: a moment later.
    keepRetry_.expires_after(keepPause);
    // Waiting on the timer leaves the io_context free for other work. A new expires_after() or the
    // timer's destruction cancels a pending wait; the handler then gets an error and leaves the
    // desk alone.
    keepRetry_.async_wait([this, attemptsLeft](beast::error_code error) {
        if (!error) keepResults(attemptsLeft - 1);
    });
}

std::string LessonDesk::json(bool controller) const {
    std::string json = "{\"code\":" + jsonString(gate_.code()) +
                       ",\"phase\":" + jsonString(phaseName(lesson_.phase())) +
                       ",\"controller\":" + (controller ? "true" : "false") +
                       ",\"roundStart\":" + jsonString(lesson_.roundStartTime()) +
                       ",\"students\":[";
    bool first = true;
    for (const Student* s : lesson_.standings()) {
        const auto session = s->session ? hooks_.session(s->session) : nullptr;
        // A student whose game is not found is shown as gone but keeps the place in the standings.
        const char* state = !session                                       ? "gone"
                            : session->state() == GameSession::State::Held ? "held"
                                                                           : "playing";
        json += first ? "{" : ",{";
        first = false;
        // Without the token a hidden name goes out as null; the teacher still gets the name, with
        // hidden set to true.
        json +=
            "\"id\":" + std::to_string(s->id) +
            ",\"name\":" + (s->hidden && !controller ? std::string("null") : jsonString(s->name)) +
            ",\"hidden\":" + (s->hidden ? "true" : "false") + ",\"state\":" + jsonString(state) +
            ",\"screen\":" + std::to_string(static_cast<int>(s->screen)) +
            ",\"started\":" + (s->started ? "true" : "false") +
            ",\"finished\":" + (s->finished ? "true" : "false") +
            ",\"question\":" + std::to_string(s->question) +
            ",\"correct\":" + std::to_string(s->correct) +
            ",\"score\":" + std::to_string(s->score) +
            ",\"streakBonus\":" + std::to_string(s->streakBonus) +
            ",\"multiplier\":" + std::to_string(s->multiplier) +
            ",\"finalScore\":" + std::to_string(s->finalScore);
        if (controller) {
            json += ",\"answers\":[";
            // Questions count from 1, so entry 0 is passed over and answers needs 16 entries. Each
            // pair is [given, outcome].
            for (std::size_t q = 1; q <= 15; ++q) {
                json += (q > 1 ? "," : "") + std::string("[") +
                        std::to_string(s->answers[q].given) + "," +
                        std::to_string(s->answers[q].outcome) + "]";
            }
            json += "]";
        }
        json += "}";
    }
    json += "]";
    if (controller) {
        // Per question: what the class was asked, how many answered it right and which
        // choice each picked. Only the teacher sees it: it holds the right answers.
        json += ",\"questions\":[";
        bool firstQuestion = true;
        for (const auto& [number, asked] : lesson_.questions()) {
            // Counted afresh from the students now in the lesson, so the answers of a removed
            // student drop out.
            int answered = 0;
            int right = 0;
            std::array<int, 5> picks{};
            for (const auto& [id, s] : lesson_.students()) {
                const GivenAnswer& a = s.answers[static_cast<std::size_t>(number)];
                if (a.outcome == 0) continue;
                ++answered;
                if (a.outcome == 1) ++right;
                // A given outside 1 to 5 counts as answered but as no pick. Choices 2, 2 and 0, of
                // which the first two are right, give answered 3, rightCount 2 and picks
                // 0,2,0,0,0.
                if (a.given >= 1 && a.given <= 5) ++picks[static_cast<std::size_t>(a.given - 1)];
            }
            json += (firstQuestion ? "{" : ",{") + std::string("\"number\":") +
                    std::to_string(number) + ",\"text\":" + jsonString(asked.texts[0]) +
                    ",\"choices\":[";
            firstQuestion = false;
            for (std::size_t c = 1; c <= 5; ++c)
                json += (c > 1 ? "," : "") + jsonString(asked.texts[c]);
            json += "],\"right\":" + std::to_string(asked.right) +
                    ",\"answered\":" + std::to_string(answered) +
                    ",\"rightCount\":" + std::to_string(right) + ",\"picks\":[";
            for (std::size_t c = 0; c < 5; ++c)
                json += (c ? "," : "") + std::to_string(picks[c]);
            json += "]}";
        }
        // A download is ready as soon as the bytes exist, while kept waits for the file. Ready
        // without kept and with an empty problem means that attempts are still going on.
        json += "],\"results\":{\"name\":" + jsonString(resultsName_) +
                ",\"ready\":" + (resultsBytes_.empty() ? "false" : "true") +
                ",\"kept\":" + (resultsKept_ ? "true" : "false") +
                ",\"problem\":" + jsonString(resultsProblem_) + "}";
    }
    return json + "}";
}

}  // namespace pekemaru::classroom
