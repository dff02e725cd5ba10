#pragma once

#include "sids/http_poster.h"

#include <atomic>
#include <chrono>

namespace corvessa {

/// HttpPoster with libcurl: TLS certificates and host names verified against the system's
/// certificate store, no redirects followed, a time-out on every request.
class CurlPoster : public HttpPoster
{
public:
    /// `timeout` bounds a whole request, connecting included.
    explicit CurlPoster(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~CurlPoster() override;
    CurlPoster(const CurlPoster &) = delete;
    CurlPoster &operator=(const CurlPoster &) = delete;
    CurlPoster(CurlPoster &&) = delete;
    CurlPoster &operator=(CurlPoster &&) = delete;

    PostResult post(const std::string &url, std::string_view body) override;

    /// Makes a request under way, and every later one, end at once as failed (any thread).
    void cancel() { m_cancelled = true; }

private:
    std::chrono::milliseconds m_timeout;
    std::atomic<bool> m_cancelled = false;
};

} // namespace corvessa
