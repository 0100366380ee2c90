/*
 * Decides whether a request's Host and Origin name this classroom. servedNamesOf fills a
 * ServedNames once from the listening address, the loopback names and the public URL; the checks
 * then parse what the browser sent with the same splitAuthority and compare it with that list.
 * Because both sides go through one parser, case and left-out ports are treated alike. A port of 0
 * has two meanings: "not given" in a parsed authority and "any" in a stored name.
 */
#include "classroom/served_names.h"

#include <charconv>

#include "classroom/join_addresses.h"

namespace pekemaru::classroom {

namespace {

// Changes ASCII letters alone, whatever the locale.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

unsigned short defaultPort(std::string_view scheme) {
    return scheme == "https" ? 443 : 80;
}

// "host", "host:port", "[v6]" or "[v6]:port": the host in lower case and the port (0 when
// not given); nullopt when malformed.
std::optional<std::pair<std::string, unsigned short>> splitAuthority(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The brackets stay part of the host, so "[::1]:8080" gives "[::1]" and 8080, in the form
        // the loopback names are stored.
        host = text.substr(0, close + 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
    } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        // An IPv6 address without brackets fails by this cut at the first colon: "fe80::1" leaves
        // ":1" as its port, which is no number.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    for (const char c : host) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '[' ||
                           c == ']';
        if (!plain) return std::nullopt;
    }
    unsigned short number = 0;
    if (!port.empty()) {
        // The whole text must be a number from 1 to 65535: "80x" stops early, 70000 is out of
        // range, and 0 is refused because it would read as "not given".
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size() || number == 0) {
            return std::nullopt;
        }
    }
    return std::make_pair(lowered(host), number);
}

}  // namespace

std::optional<ServedName> servedNameOf(std::string_view url) {
    const std::size_t separator = url.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string scheme = lowered(url.substr(0, separator));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view rest = url.substr(separator + 3);
    // One closing slash is dropped; a second one, or a path, is caught by the next test.
    if (rest.ends_with('/')) rest.remove_suffix(1);
    if (rest.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
    const auto authority = splitAuthority(rest);
    if (!authority) return std::nullopt;
    const unsigned short port = authority->second ? authority->second : defaultPort(scheme);
    return ServedName{scheme, authority->first, port};
}

bool ServedNames::hostAllowed(std::string_view host) const {
    const auto authority = splitAuthority(host);
    if (!authority) return false;
    for (const ServedName& name : names_) {
        // A browser leaves out the scheme's usual port, so a Host of "room" matches an http name
        // at port 80 and an https name at port 443.
        const unsigned short port =
            authority->second ? authority->second : defaultPort(name.scheme);
        if (name.host == authority->first && (name.port == 0 || name.port == port)) return true;
    }
    return false;
}

bool ServedNames::originAllowed(std::string_view origin, std::string_view host) const {
    const auto given = servedNameOf(origin);
    if (!given || origin.ends_with('/')) return false;  // an Origin has no path at all
    const auto asked = splitAuthority(host);
    for (const ServedName& name : names_) {
        if (name.scheme != given->scheme || name.host != given->host) continue;
        // given->port is never 0, as servedNameOf puts in the default, so a stored "any" port
        // cannot match here and goes on to the test below.
        if (name.port == given->port) return true;
        // A loopback name at any port: the page must be the one of the address asked.
        if (name.port == 0 && asked && asked->first == given->host &&
            (asked->second ? asked->second : defaultPort(given->scheme)) == given->port) {
            return true;
        }
    }
    return false;
}

bool ServedNames::plainBesidePublicTls(std::string_view host) const {
    if (!public_ || public_->scheme != "https") return false;
    const auto authority = splitAuthority(host);
    // A Host that cannot be parsed counts as not having come by the public address.
    if (!authority) return true;
    // The public scheme is https here, so a Host without a port means 443.
    const unsigned short port = authority->second ? authority->second : 443;
    return authority->first != public_->host || port != public_->port;
}

ServedNames servedNamesOf(const std::string& listenHost, unsigned short port,
                          const std::string& publicUrl) {
    ServedNames names;
    for (const std::string& url : joinAddresses(listenHost, port))
        if (const auto name = servedNameOf(url)) names.add(*name);
    // This machine's loopback names, at any port (a local forward, an SSH tunnel): no
    // other site can have a browser ask for them.
    for (const char* loopback : {"localhost", "127.0.0.1", "[::1]"})
        names.add({"http", loopback, 0});
    // A text that is no http or https address adds nothing, and plainBesidePublicTls then answers
    // false.
    if (const auto name = servedNameOf(publicUrl)) {
        names.add(*name);
        names.setPublic(*name);
    }
    return names;
}

}  // namespace pekemaru::classroom
