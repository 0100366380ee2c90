/*
 * Keeps a lesson's students and round in memory and turns each game's report into changes of the
 * record and an Effect for the caller to carry out. While a round runs, progress() asks for a
 * round start when a student's game shows the title; the caller sends it and calls
 * roundStartSent(), and only then are that game's numbers recorded. In the Free phase a game's own
 * first question begins its record instead. Student pointers handed out point into the map and
 * hold until that student is removed.
 */
#include "classroom/lesson.h"

#include <algorithm>

namespace pekemaru::classroom {

namespace {

// A record for a game about to begin.
void beginGame(Student& s, const std::string& now) {
    s.question = 0;
    s.correct = 0;
    s.multiplier = 0;
    s.score = 0;
    s.streakBonus = 0;
    s.finalScore = 0;
    s.answers = {};
    s.started = true;
    s.finished = false;
    s.startTime = now;
    s.endTime.clear();
}

bool beforeTheGame(GameScreen screen) {
    return screen == GameScreen::None || screen == GameScreen::Opening ||
           screen == GameScreen::Title;
}

}  // namespace

std::optional<int> Lesson::addStudent(std::string name, std::string ticket) {
    if (full()) return std::nullopt;
    for (const auto& [id, s] : students_) {
        if (s.name == name) return std::nullopt;
    }
    Student s;
    s.id = nextId_++;
    s.name = std::move(name);
    s.ticket = std::move(ticket);
    students_.emplace(s.id, std::move(s));
    // s has been moved from, so the id comes from the counter: once student 7 is added, nextId_ is
    // 8.
    return nextId_ - 1;
}

Student* Lesson::studentWithTicket(std::string_view ticket) {
    for (auto& [id, s] : students_) {
        if (!ticket.empty() && s.ticket == ticket) return &s;
    }
    return nullptr;
}

Student* Lesson::studentOfSession(int session) {
    for (auto& [id, s] : students_) {
        // 0 means no game; without this test it would match the first student who has none.
        if (session != 0 && s.session == session) return &s;
    }
    return nullptr;
}

Student* Lesson::student(int id) {
    const auto found = students_.find(id);
    return found == students_.end() ? nullptr : &found->second;
}

void Lesson::removeStudent(int id) {
    students_.erase(id);
}

void Lesson::bindGame(int id, int session) {
    Student* s = student(id);
    if (!s) return;
    s->session = session;
    s->screen = GameScreen::None;
    // The new game has not been given the round's draw, so progress() must ask for it again; a
    // finished student keeps the flag and the result.
    if (phase_ == Phase::Running && s->roundStartSent && !s->finished) s->roundStartSent = false;
}

void Lesson::openRound() {
    phase_ = Phase::Lobby;
    questions_.clear();
    roundStart_.clear();
    for (auto& [id, s] : students_) {
        beginGame(s, {});
        s.started = false;
        s.roundStartSent = false;
    }
}

void Lesson::startRound(const std::string& now) {
    if (phase_ != Phase::Lobby) return;
    phase_ = Phase::Running;
    roundStart_ = now;
}

void Lesson::endRound() {
    if (phase_ == Phase::Running) phase_ = Phase::Ended;
}

void Lesson::backToFree() {
    phase_ = Phase::Free;
}

bool Lesson::withholds(const Student* student, GameScreen screen) const {
    if (!beforeTheGame(screen)) return false;
    if (phase_ == Phase::Lobby) return true;
    // A game nobody joined with gets its keys back once the round runs, since progress() asks for
    // no round start without a student.
    return phase_ == Phase::Running && student && !student->roundStartSent;
}

void Lesson::roundStartSent(int id, const std::string& now) {
    Student* s = student(id);
    if (!s) return;
    s->roundStartSent = true;
    beginGame(*s, now);
}

Lesson::Effect Lesson::progress(int session, const Progress& p, const std::string& now) {
    Student* s = studentOfSession(session);
    if (!s) return {};
    Effect effect;
    const bool newScreen = s->screen != p.screen;
    s->screen = p.screen;
    if (p.screen == GameScreen::NamePrompt && newScreen) effect.offerName = true;
    if (phase_ == Phase::Running && p.screen == GameScreen::Title && !s->roundStartSent) {
        effect.sendRoundStart = true;
    }
    bool counting = false;
    if (phase_ == Phase::Free) {
        // Outside a round every game of the student counts from its first question.
        if (p.screen == GameScreen::Question && p.question == 1 && (!s->started || s->finished)) {
            beginGame(*s, now);
        }
        counting = s->started && !s->finished;
    } else {
        // Lobby and Ended record nothing, so a report that arrives after endRound() leaves the
        // standings as they were.
        counting = phase_ == Phase::Running && s->roundStartSent && !s->finished;
    }
    if (!counting) return effect;
    s->question = p.question;
    s->correct = p.correct;
    s->score = p.score;
    s->streakBonus = p.streakBonus;
    s->multiplier = p.multiplier;
    s->finalScore = p.finalScore;
    // answers has 16 places indexed by question number, so a question 16 would write past its end.
    const bool numbered = p.question >= 1 && p.question <= 15;
    if (p.screen == GameScreen::Feedback && numbered && p.outcome != 0) {
        s->answers[static_cast<std::size_t>(p.question)] = {p.given, p.outcome};
    }
    if (p.screen == GameScreen::Question && numbered && phase_ == Phase::Running) {
        questions_.try_emplace(p.question, AskedQuestion{p.texts, p.right});
    }
    // The results report is the last one counted: its finalScore was copied above, and finished
    // stops the counting until a new game begins.
    if (p.screen == GameScreen::Results) {
        s->finished = true;
        s->endTime = now;
    }
    return effect;
}

std::vector<const Student*> Lesson::standings() const {
    std::vector<const Student*> order;
    for (const auto& [id, s] : students_)
        order.push_back(&s);
    const auto points = [](const Student* s) { return s->finished ? s->finalScore : s->score; };
    // students_ runs by id, which is the order of joining, and the stable sort keeps that order
    // for full ties.
    std::stable_sort(order.begin(), order.end(), [&](const Student* a, const Student* b) {
        if (points(a) != points(b)) return points(a) > points(b);
        return a->correct > b->correct;
    });
    return order;
}

}  // namespace pekemaru::classroom
