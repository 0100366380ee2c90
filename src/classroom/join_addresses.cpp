/*
 * Turns the address the server listens on into the URLs to show. A fixed address gives a single
 * URL; for a wildcard, joinAddresses collects the addresses of the interfaces that are up, sorts
 * them, filters out link-local ones and formats the rest with addressUrl. The result is never
 * empty, since a lookup that finds nothing falls back to loopback.
 */
#include "classroom/join_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace pekemaru::classroom {

namespace {

struct Found {
    std::string host;
    bool loopback = false;
    bool linkLocal = false;
    bool v6 = false;
};

std::vector<Found> interfaceAddresses(bool wantV4, bool wantV6) {
    std::vector<Found> found;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return found;
    // Frees the list on each way out; the collected addresses are copies and do not point into it.
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test must come before
        // sa_family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        Found address;
        address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        if (entry->ifa_addr->sa_family == AF_INET && wantV4) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        } else if (entry->ifa_addr->sa_family == AF_INET6 && wantV6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            address.v6 = true;
            // Set for IPv6 only; an IPv4 link-local address is treated like an ordinary one.
            address.linkLocal = IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
        } else {
            continue;
        }
        address.host = text;
        // The text carries no interface name, so an address found on two interfaces would give the
        // same URL twice.
        if (std::none_of(found.begin(), found.end(),
                         [&](const Found& f) { return f.host == address.host; })) {
            found.push_back(address);
        }
    }
    return found;
}

}  // namespace

std::string addressUrl(const std::string& host, unsigned short port) {
    // A colon marks an IPv6 address, whose brackets keep its own colons apart from the one before
    // the port: ::1 becomes [::1].
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

std::vector<std::string> joinAddresses(const std::string& listenHost, unsigned short port) {
    const bool anyV4 = listenHost == "0.0.0.0";
    const bool anyV6 = listenHost == "::";
    if (!anyV4 && !anyV6) return {addressUrl(listenHost, port)};
    // A dual-stack socket on "::" takes IPv4 as well.
    std::vector<Found> found = interfaceAddresses(true, anyV6);
    // false sorts before true, so an ordinary IPv6 address (0,0,1) comes before a link-local one
    // (0,1,1), and IPv4 loopback (1,0,0) after both. Equal ones keep the order of the interfaces.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Others' reach first, IPv4 before IPv6 (easier to type), loopback last.
        return std::make_tuple(a.loopback, a.linkLocal, a.v6) <
               std::make_tuple(b.loopback, b.linkLocal, b.v6);
    });
    // Loopback does not count as something better: with only loopback and link-local addresses
    // found, the link-local ones stay in.
    const bool onlyLinkLocal = std::all_of(
        found.begin(), found.end(), [](const Found& f) { return f.linkLocal || f.loopback; });
    std::vector<std::string> urls;
    for (const Found& address : found) {
        if (address.linkLocal && !onlyLinkLocal) continue;
        urls.push_back(addressUrl(address.host, port));
    }
    if (urls.empty()) urls.push_back(addressUrl(anyV6 ? "::1" : "127.0.0.1", port));
    return urls;
}

}  // namespace pekemaru::classroom
