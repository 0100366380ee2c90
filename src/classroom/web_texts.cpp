#include "classroom/web_texts.h"

#include <cstdio>
#include <cstdlib>

namespace pekemaru::classroom {

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '<') {
            out += "\\u003c";  // never "</script>" in a page
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

namespace {
std::string valueIn(std::string_view list, std::string_view name, char separator) {
    while (!list.empty()) {
        const std::size_t end = list.find(separator);
        std::string_view item = list.substr(0, end);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        const std::size_t equals = item.find('=');
        if (equals != std::string_view::npos && item.substr(0, equals) == name) {
            return std::string(item.substr(equals + 1));
        }
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return {};
}
}  // namespace

std::string queryValue(std::string_view query, std::string_view name) {
    return valueIn(query, name, '&');
}

std::string cookieValue(std::string_view header, std::string_view name) {
    return valueIn(header, name, ';');
}

// ---- What a student's page is told by the server ----

Language languageOf(std::string_view acceptLanguage) {
    double japanese = 0, english = 0;
    int japaneseAt = 0, englishAt = 0, at = 0;
    while (!acceptLanguage.empty()) {
        ++at;
        const std::size_t comma = acceptLanguage.find(',');
        std::string_view item = acceptLanguage.substr(0, comma);
        acceptLanguage.remove_prefix(comma == std::string_view::npos ? acceptLanguage.size()
                                                                     : comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        double weight = 1;
        if (const std::size_t q = item.find(";q="); q != std::string_view::npos) {
            const std::string value(item.substr(q + 3, 5));
            char* end = nullptr;
            weight = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || weight < 0 || weight > 1) weight = 0;
        }
        item = item.substr(0, item.find_first_of("; "));
        const auto is = [&](std::string_view tag) {
            return item.size() >= 2 && (item[0] | 0x20) == tag[0] && (item[1] | 0x20) == tag[1] &&
                   (item.size() == 2 || item[2] == '-');
        };
        if (is("ja") && weight > japanese) {
            japanese = weight;
            japaneseAt = at;
        }
        if (is("en") && weight > english) {
            english = weight;
            englishAt = at;
        }
    }
    // Of equal weights the first named is the one preferred.
    const bool englishFirst =
        english > japanese || (english == japanese && english > 0 && englishAt < japaneseAt);
    return englishFirst ? Language::English : Language::Japanese;
}

std::string studentNotice(StudentNotice notice, Language language, long number) {
    const std::string n = std::to_string(number);
    const bool ja = language == Language::Japanese;
    switch (notice) {
        case StudentNotice::ClassroomFull:
            return ja ? "教室がいっぱいです（同時に遊べるのは " + n +
                            " ゲームまで）。どれかのゲームが終わるまで待ってください。"
                      : "The classroom is full: " + n +
                            " games are being played. Try again when one has ended.";
        case StudentNotice::AddressFull:
            return ja ? "この端末のネットワークから遊べるゲームは " + n + " までです。"
                      : "Too many games from one address: " + n + " are being played from there.";
        case StudentNotice::GameNotStarted:
            return ja ? "ゲームを始められませんでした。" : "The game could not be started.";
        case StudentNotice::OpenedElsewhere:
            return ja ? "このゲームは別のページで開かれました。"
                      : "This game was opened in another page.";
        case StudentNotice::MessageTooLarge:
            return ja ? "ページから大きすぎるメッセージ（" + n + " バイト超）が届きました。"
                      : "The page sent a message larger than " + n + " bytes.";
        case StudentNotice::MessagesRefused:
            return ja ? "ゲームが受け取れないメッセージが多すぎました。"
                      : "The page sent too many messages the game does not take.";
        case StudentNotice::KeysTooFast:
            return ja ? "キーが速すぎました（人が打てる速さを超えています）。"
                      : "The page sent keys faster than anyone types.";
        case StudentNotice::MoreThanGameTakes:
            return ja ? "ゲームが受け取れる以上のキーが送られました。"
                      : "The page sent more than the game could take.";
        case StudentNotice::ClassroomEnded:
            return ja ? "教室が終わりました。" : "The classroom has ended.";
    }
    return {};
}

}  // namespace pekemaru::classroom
