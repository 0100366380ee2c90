#pragma once

#include <string>
#include <vector>

namespace pekemaru::classroom {

// The addresses students can open when the server listens on `listenHost` (an address;
// "0.0.0.0" or "::" for all of them) at `port`: "http://HOST:PORT/" for each address of
// the machine's interfaces that are up, those of other machines can reach first and
// loopback last. IPv6 link-local addresses need a zone a browser does not take, so they
// are left out unless nothing else is there.
std::vector<std::string> joinAddresses(const std::string& listenHost, unsigned short port);

// "http://HOST:PORT/" for one address (IPv6 in brackets).
std::string addressUrl(const std::string& host, unsigned short port);

}  // namespace pekemaru::classroom
