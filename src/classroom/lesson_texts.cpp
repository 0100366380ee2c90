/*
 * Holds the lesson's words in Japanese and English in one constant table and hands them out in two
 * ways. lessonText() finds one text by its key and fills its numbered places, as for a notice or a
 * refusal from the server. lessonCatalogueJson() gives out the whole table with the places
 * unfilled, so that a page can pick its words by key. languageOf() turns an Accept-Language header
 * into one of the two languages. The table does not change while the program runs, so the calls
 * need no order.
 */
#include "classroom/lesson_texts.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "classroom/web_texts.h"

namespace pekemaru::classroom {

namespace {

// The views point at string literals, which live as long as the program. The array takes its size
// from its list, so a new text needs just one more Entry, with the type written out so that it can
// be deduced.
struct Entry {
    // Compared exactly, so a key renamed here must be renamed wherever it is asked for. Keys have
    // to be unique: lessonText() stops at the first match, while the JSON would carry both.
    std::string_view key;
    // A place such as {0} must mean the same in both languages but may stand elsewhere in the
    // sentence: notice.perAddress has {1} before {0} in Japanese and after it in English, and {0}
    // is the number of games in both.
    std::string_view japanese;
    std::string_view english;
};

// Every text of the lesson that a teacher or a student reads: the server's notices and
// the reasons it gives, and the words of the teacher's view and of the join page.
constexpr std::array catalogue{
    // The join page.
    Entry{"join.title", "ぺけまるに参加", "Join ぺけまる"},
    Entry{"join.name", "名前", "Name"},
    Entry{"join.code", "参加コード", "Join code"},
    Entry{"join.go", "参加する", "Join"},
    Entry{"join.hint", "名前はランキングにも使われます。", "The name also goes into the ranking."},
    Entry{"join.checking", "確かめています…", "Checking…"},
    Entry{"join.ok", "この名前で参加できます。", "This name can join."},
    Entry{"join.wrongCode", "参加コードが違います。プロジェクターの数字を入れてください。",
          "That join code is wrong. Type the digits shown on the projector."},
    Entry{"join.blocked", "間違いが多すぎます。しばらくしてから、もう一度ためしてください。",
          "Too many wrong tries. Wait a while, then try again."},
    Entry{"join.full", "これ以上は参加できません。", "No more students can join."},
    Entry{"join.needed", "参加コードを入れて参加してください。", "Join with the join code first."},
    Entry{"join.closed", "このゲームは先生が終わらせました。", "The teacher has ended this game."},
    Entry{"join.lost", "サーバーにつながりません。", "The server cannot be reached."},
    // Why a name is refused.
    Entry{"name.empty", "名前を入れてください。", "Type a name."},
    Entry{"name.long", "名前が長すぎます（全角32文字・半角64文字まで）。",
          "The name is too long (at most 64 bytes: 32 full-width or 64 half-width characters)."},
    Entry{"name.character", "「{0}」はこのゲームで使えない文字です。",
          "“{0}” is a character this game cannot show."},
    Entry{"name.separator", "名前に「,」「:」「\"」は使えません。",
          "A name cannot hold “,”, “:” or “\"”."},
    Entry{"name.control", "名前に使えない記号が入っています。",
          "The name holds a control character."},
    Entry{"name.spaces", "名前の最初と最後に空白は入れられません。",
          "A name cannot start or end with a space."},
    Entry{"name.taken", "その名前はもう使われています。ほかの名前にしてください。",
          "That name is already taken. Choose another one."},
    // Notices a student's page shows.
    Entry{"notice.removed", "先生がこのゲームを終わらせました。",
          "The teacher has ended this game."},
    Entry{"notice.waiting", "ラウンドはまだ始まっていません。先生のスタートを待ってください。",
          "The round has not started yet. Wait for the teacher to start it."},
    Entry{"notice.full",
          "教室はいっぱいです（{0}人がプレイ中）。ひとつ終わったら、もう一度ためしてください。",
          "The classroom is full: {0} games are being played. Try again when one has ended."},
    Entry{"notice.perAddress", "同じアドレスからのゲームが多すぎます（{1}から{0}個）。",
          "Too many games from one address: {0} are being played from {1}."},
    Entry{"notice.notStarted", "ゲームを始められませんでした。", "The game could not be started."},
    Entry{"notice.ended", "教室は終わりました。", "The classroom has ended."},
    Entry{"notice.elsewhere", "このゲームは別のページで開かれました。",
          "This game was opened in another page."},
    Entry{"notice.tooLarge", "ページから大きすぎるメッセージ（{0}バイトより大きい）が届きました。",
          "The page sent a message larger than {0} bytes."},
    Entry{"notice.strange", "ページから、ゲームが受け取らないメッセージが多すぎました。",
          "The page sent too many messages the game does not take."},
    Entry{"notice.tooFast", "キーが速すぎます。", "The page sent keys faster than anyone types."},
    Entry{"notice.tooMuch", "ページから、ゲームが受け取れないほど届きました。",
          "The page sent more than the game could take."},
    // The teacher's view.
    Entry{"teacher.title", "ぺけまる — 先生の画面", "ぺけまる — teacher's view"},
    Entry{"teacher.live", "接続中", "live"},
    Entry{"teacher.lost", "接続が切れました。つなぎ直しています…",
          "Connection lost; trying again…"},
    Entry{"teacher.joinHeading", "参加する", "Join"},
    Entry{"teacher.joinCode", "参加コード", "Join code"},
    Entry{"teacher.lobby", "参加した人", "Who has joined"},
    Entry{"teacher.nobody", "まだだれも参加していません。", "Nobody has joined yet."},
    Entry{"teacher.mode", "モード", "Mode"},
    Entry{"teacher.free", "自由に遊ぶ", "Free play"},
    Entry{"teacher.round", "みんなで1回", "A round together"},
    Entry{"teacher.phase.free", "自由に遊んでいます。", "Free play."},
    Entry{"teacher.phase.lobby", "スタートを待っています。", "Waiting for Start."},
    Entry{"teacher.phase.running", "ラウンド中", "The round is on."},
    Entry{"teacher.phase.ended", "ラウンドは終わりました。", "The round has ended."},
    Entry{"teacher.start", "スタート", "Start"},
    Entry{"teacher.end", "ラウンドを終わる", "End the round"},
    Entry{"teacher.newRound", "新しいラウンド", "New round"},
    Entry{"teacher.toFree", "自由に遊ぶにする", "Back to free play"},
    Entry{"teacher.remove", "外す", "Remove"},
    Entry{"teacher.hide", "名前を隠す", "Hide name"},
    Entry{"teacher.show", "名前を出す", "Show name"},
    Entry{"teacher.hidden", "（隠した名前）", "(name hidden)"},
    Entry{"teacher.download", "結果をダウンロード (CSV)", "Download the results (CSV)"},
    Entry{"teacher.saved", "フォルダーに保存しました: {0}", "Kept in the folder as {0}"},
    Entry{"teacher.standings", "順位", "Standings"},
    Entry{"teacher.name", "名前", "Name"},
    Entry{"teacher.question", "問題", "Question"},
    Entry{"teacher.correct", "正解数", "Right"},
    Entry{"teacher.score", "得点", "Score"},
    Entry{"teacher.final", "最終得点", "Final score"},
    Entry{"teacher.perQuestion", "問題ごと", "Per question"},
    Entry{"teacher.rightCount", "正解 {0} / {1}", "{0} of {1} right"},
    Entry{"teacher.hardest", "いちばん間違いが多い問題", "The question the class got wrong most"},
    Entry{"teacher.podium", "表彰台", "Podium"},
    Entry{"teacher.place", "{0}位", "No. {0}"},
    Entry{"teacher.done", "終了", "done"},
    Entry{"teacher.controlsLocked", "操作には先生のアドレス（トークン付き）で開いてください。",
          "To control the lesson, open the teacher's address with its token."},
    Entry{"teacher.games", "ゲーム", "Games"},
    Entry{"teacher.ranking", "ランキング", "Ranking"},
    // The results' columns.
    Entry{"csv.name", "名前", "Name"},
    Entry{"csv.choice", "問{0} 答え", "Q{0} answer"},
    Entry{"csv.judged", "問{0} 正誤", "Q{0} right/wrong"},
    Entry{"csv.right", "○", "right"},
    Entry{"csv.wrong", "×", "wrong"},
    Entry{"csv.score", "得点", "Score"},
    Entry{"csv.streak", "連続正解ボーナス", "Streak bonus"},
    Entry{"csv.multiplier", "倍率", "Multiplier"},
    Entry{"csv.final", "最終得点", "Final score"},
    Entry{"csv.start", "開始時刻", "Started"},
    Entry{"csv.end", "終了時刻", "Ended"},
};

}  // namespace

// Takes one comma-separated part at a time and compares its first two letters only, so en-GB
// counts as en. In "fr-CH, fr;q=0.9, en;q=0.8" two parts are passed over and the third gives
// English.
Language languageOf(std::string_view header) {
    // The first language named wins; weights are not weighed (browsers list the preferred
    // one first).
    while (!header.empty()) {
        // Takes off the space that usually follows a comma, and empty parts as in ",,en".
        while (!header.empty() && (header.front() == ' ' || header.front() == ','))
            header.remove_prefix(1);
        // Guards the two reads below; a lone "*" is too short to compare and leads to the default.
        if (header.size() >= 2) {
            // tolower() is undefined for a negative char, hence the cast for bytes above 127.
            const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(header[0])));
            const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(header[1])));
            if (a == 'e' && b == 'n') return Language::English;
            if (a == 'j' && b == 'a') return Language::Japanese;
        }
        // Each turn drops a part with its comma, so the header shrinks and the loop ends. Without
        // a comma this was the last part.
        const std::size_t comma = header.find(',');
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return Language::Japanese;
}

std::string lessonText(std::string_view key, Language language,
                       std::initializer_list<std::string_view> arguments) {
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    // A missing entry shows up as its key on the page instead of failing, and the arguments are
    // then left out.
    if (found == catalogue.end()) return std::string(key);
    // Works on a copy, because the table's views cannot be edited.
    std::string text(language == Language::English ? found->english : found->japanese);
    int number = 0;
    for (const std::string_view argument : arguments) {
        // Each argument looks for its own number, so the order in the sentence does not matter.
        // With 12 and 20 the English teacher.rightCount goes from "{0} of {1} right" to "12 of {1}
        // right" and then to "12 of 20 right".
        const std::string place = "{" + std::to_string(number++) + "}";
        const std::size_t at = text.find(place);
        // Only the first match is replaced, so a text should hold each place once. An argument
        // without a place is dropped, and a place without an argument stays in the text.
        if (at != std::string::npos) text.replace(at, place.size(), argument);
    }
    return text;
}

std::string lessonCatalogueJson() {
    std::string json = "{";
    for (const auto& [code, language] :
         {std::pair{"ja", Language::Japanese}, std::pair{"en", Language::English}}) {
        // Before the first language the string holds just the opening brace, so a size of 1 means
        // that no comma is due yet.
        if (json.size() > 1) json += ",";
        json += jsonString(code) + ":{";
        // Starts anew for each language, since each inner object has its own first entry without a
        // comma.
        bool first = true;
        for (const Entry& entry : catalogue) {
            // The texts pass through jsonString() because they can hold a quotation mark, as
            // name.separator does.
            json += (first ? "" : ",") + jsonString(entry.key) + ":" +
                    jsonString(language == Language::English ? entry.english : entry.japanese);
            first = false;
        }
        json += "}";
    }
    return json + "}";
}

}  // namespace pekemaru::classroom
