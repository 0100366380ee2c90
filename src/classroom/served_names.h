#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pekemaru::classroom {

// One address a browser may name the classroom by: scheme, host (lower case, an IPv6
// address in brackets) and port (0: any).
struct ServedName {
    std::string scheme;
    std::string host;
    unsigned short port = 0;
    bool operator==(const ServedName&) const = default;
};

// "http://HOST[:PORT][/]" or "https://..." as a ServedName; nullopt for anything else (a
// path, a query, user information or another scheme).
std::optional<ServedName> servedNameOf(std::string_view url);

// The names the classroom answers to: the addresses it printed, the loopback names at any
// port and the public address given to it. A request whose Host is none of them was sent
// to a name that merely resolves to this machine (DNS rebinding) and is refused, as is a
// WebSocket whose Origin is not one of them.
class ServedNames {
  public:
    void add(ServedName name) { names_.push_back(std::move(name)); }
    // The public address (a TLS proxy's, when https): requests that name it came through
    // the proxy.
    void setPublic(ServedName name) { public_ = std::move(name); }
    // Whether a public address is https and `host` is not it: the request did not come
    // over TLS, and a secret must not travel on it.
    bool plainBesidePublicTls(std::string_view host) const;
    bool hostAllowed(std::string_view host) const;
    // `host`: the request's Host, which a loopback name's Origin must match.
    bool originAllowed(std::string_view origin, std::string_view host) const;

  private:
    std::vector<ServedName> names_;
    std::optional<ServedName> public_;
};

// The names of a server listening on `listenHost` at `port`: the addresses it prints
// (joinAddresses), localhost and the loopback addresses, and `publicUrl` when given.
ServedNames servedNamesOf(const std::string& listenHost, unsigned short port,
                          const std::string& publicUrl);

}  // namespace pekemaru::classroom
