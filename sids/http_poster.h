#pragma once

#include <string>
#include <string_view>

namespace corvessa {

/// What became of one HTTP POST.
struct PostResult
{
    enum class Outcome
    {
        Accepted, ///< 2xx: the server has the frame
        Refused,  ///< 3xx or 4xx: sending it again will not help
        Failed    ///< 5xx, time-out, no route: worth trying again later
    };
    Outcome outcome = Outcome::Failed;
    long status = 0;     ///< HTTP status, 0 when no answer came
    std::string message; ///< the server's text, or why no answer came; one line, printable
};

/// Sends form bodies to a server; one request at a time.
class HttpPoster
{
public:
    virtual ~HttpPoster() = default;
    /// POSTs `body` as application/x-www-form-urlencoded to `url` and waits for the answer.
    virtual PostResult post(const std::string &url, std::string_view body) = 0;
};

} // namespace corvessa
