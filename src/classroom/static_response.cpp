/*
 * Turns a loaded file and a request into the HTTP answer: the plain or gzip form in full, or 304
 * without a body when the browser already has that form. The form is chosen first, because the
 * entity tag depends on it and the comparison with If-None-Match depends on the tag. The header
 * parsers work on views into the request and copy nothing.
 */
#include "classroom/static_response.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pekemaru::classroom {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool sameLetters(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Calls `each` with every comma-separated item of a header value, trimmed.
template <typename Each>
void forEachItem(std::string_view value, Each each) {
    // Empty items are passed on too: "a,,b" gives "a", "" and "b", and an empty value gives one
    // empty item.
    while (true) {
        const std::size_t comma = value.find(',');
        each(trimmed(value.substr(0, comma)));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}

// A missing header reads as an empty value. The view points into the request, which must outlive
// it.
std::string_view headerValue(const Request& request, http::field field) {
    const auto found = request.find(field);
    if (found == request.end()) return {};
    return {found->value().data(), found->value().size()};
}

}  // namespace

bool namesEntityTag(std::string_view ifNoneMatch, std::string_view etag) {
    bool named = false;
    forEachItem(ifNoneMatch, [&](std::string_view item) {
        if (item.starts_with("W/")) item.remove_prefix(2);  // If-None-Match compares weakly
        // The tag is compared with its quotes, so etag has to be passed quoted.
        named = named || item == "*" || item == etag;
    });
    return named;
}

bool acceptsGzip(std::string_view acceptEncoding) {
    bool accepted = false;
    forEachItem(acceptEncoding, [&](std::string_view item) {
        const std::size_t semicolon = item.find(';');
        const std::string_view coding = trimmed(item.substr(0, semicolon));
        // Codings other than gzip and the wildcard have no say in the result.
        if (!sameLetters(coding, "gzip") && coding != "*") return;
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = trimmed(item.substr(semicolon + 1));
            if (parameter.starts_with("q=") || parameter.starts_with("Q=")) {
                parameter.remove_prefix(2);
                // Only a weight of zero refuses: "0" and "0.000" consist of nothing but zeros and
                // dots, while "0.5" has a 5 and accepts. An empty weight accepts as well.
                refused = !parameter.empty() &&
                          parameter.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        accepted = accepted || !refused;
    });
    return accepted;
}

Response staticResponse(const Request& request, const StaticFile& file, Freshness freshness) {
    // An empty gzipped means no such form was made, so the plain bytes go out whatever the browser
    // accepts.
    const bool gzip =
        !file.gzipped.empty() && acceptsGzip(headerValue(request, http::field::accept_encoding));
    // Each form of the file is its own entity: the gzip one has a tag of its own.
    const std::string etag = "\"" + file.hash + (gzip ? "-gz" : "") + "\"";
    const bool unchanged = namesEntityTag(headerValue(request, http::field::if_none_match), etag);
    Response response{unchanged ? http::status::not_modified : http::status::ok, request.version()};
    response.set(http::field::etag, etag);
    // Forever lets a cache keep the file for 365 days without asking, so it suits only URLs that
    // change with the content. Otherwise "no-cache" makes it ask each time, which the tag can
    // answer with a 304.
    response.set(http::field::cache_control, freshness == Freshness::Forever
                                                 ? "public, max-age=31536000, immutable"
                                                 : "no-cache");
    // Set on the plain answer and the 304 too, so that a shared cache does not give the form
    // chosen for one browser to another that asked differently.
    if (!file.gzipped.empty()) response.set(http::field::vary, "Accept-Encoding");
    if (!unchanged) {
        response.set(http::field::content_type, file.contentType);
        if (gzip) response.set(http::field::content_encoding, "gzip");
        response.body() = gzip ? file.gzipped : file.bytes;
    }
    response.keep_alive(request.keep_alive());
    return response;
}

}  // namespace pekemaru::classroom
