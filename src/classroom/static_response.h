#pragma once

#include <string_view>

#include "classroom/asio.h"
#include "classroom/http_connection.h"
#include "classroom/static_files.h"

namespace pekemaru::classroom {

// How long a browser may keep a file before it asks again.
enum class Freshness {
    Revalidate,  // asks every time; the answer is 304 while the file is the same
    Forever,     // the address names this content (its hash), so it never changes
};

// The answer to a GET or HEAD of a file read at start: 304 when If-None-Match names its
// validator, its gzip form when the request accepts gzip and it has one, else its bytes.
Response staticResponse(const Request& request, const StaticFile& file, Freshness freshness);

// Whether an If-None-Match value ("*", or a list of entity tags, weak or strong) names `etag`.
bool namesEntityTag(std::string_view ifNoneMatch, std::string_view etag);

// Whether an Accept-Encoding value accepts gzip (named, or "*", without q=0).
bool acceptsGzip(std::string_view acceptEncoding);

}  // namespace pekemaru::classroom
