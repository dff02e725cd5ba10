/*
 * Posts one form body per call through a fresh libcurl easy handle and turns the outcome into a
 * PostResult. Two callbacks share a Transfer on post's stack: keepAnswer keeps the start of the
 * reply, and checkCancelled polls the poster's flag so that cancel() from another thread aborts
 * the request. The constructor runs libcurl's process set-up before any handle exists.
 */
#include "sids/curl_poster.h"

#include "corvessa_config.h"

#include <curl/curl.h>
#include <memory>

namespace corvessa {

namespace {

// The server's text is kept for the person to read: a few lines of an error page at most.
constexpr std::size_t LongestAnswer = 300;

// State for one request, shared by both callbacks; cancelled points at the poster's flag, which
// outlives the request.
struct Transfer
{
    std::string answer;
    const std::atomic<bool> *cancelled;
};

// Returns the full byte count even when it keeps only part, since any other return makes libcurl
// fail the transfer as a write error. Example: with 250 bytes kept, a chunk of 100 appends 50 and
// returns 100.
std::size_t keepAnswer(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &answer = static_cast<Transfer *>(user)->answer;
    const std::size_t bytes = size * count;
    if (answer.size() < LongestAnswer)
        answer.append(data, std::min(bytes, LongestAnswer - answer.size()));
    return bytes;
}

int checkCancelled(void *user, curl_off_t /*downloadTotal*/, curl_off_t /*downloaded*/,
                   curl_off_t /*uploadTotal*/, curl_off_t /*uploaded*/)
{
    // A non-zero return makes libcurl abort, so a cancelled request ends as a failed perform.
    return static_cast<Transfer *>(user)->cancelled->load() ? 1 : 0;
}

// The server's text on one line of printable characters, so it can go to a status line or a
// terminal without acting on it.
std::string printable(std::string_view text)
{
    std::string out;
    bool blank = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A run of control characters becomes one space, and only between printable text, so
        // leading and trailing runs vanish: "\r\nBad\r\n\r\nGateway\n" gives "Bad Gateway".
        if (byte < ' ' || byte == 0x7F) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// libcurl's own set-up, once per process before any thread uses it.
void initialiseCurl()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

} // namespace

CurlPoster::CurlPoster(std::chrono::milliseconds timeout) : m_timeout(timeout)
{
    initialiseCurl();
}

CurlPoster::~CurlPoster() = default;

PostResult CurlPoster::post(const std::string &url, std::string_view body)
{
    PostResult result;
    if (m_cancelled) {
        result.message = "stopped";
        return result;
    }
    const std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        result.message = "the HTTP client could not start";
        return result;
    }
    Transfer transfer{{}, &m_cancelled};
    char error[CURL_ERROR_SIZE] = {};
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Only the web's own protocols, whatever the address says.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "corvessa/" CORVESSA_VERSION);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    // Keeps libcurl from using signals for its time-outs, which does not suit requests made from
    // worker threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keepAnswer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls the transfer-info callback only with progress switched on; this is what keeps
    // checkCancelled running.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        // The error buffer holds the more specific message when libcurl wrote one.
        result.message = printable(error[0] != '\0' ? error : curl_easy_strerror(code));
        return result;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    result.message = printable(transfer.answer);
    // 5xx and any other status keep the default Failed.
    if (result.status >= 200 && result.status < 300)
        result.outcome = PostResult::Outcome::Accepted;
    else if (result.status >= 300 && result.status < 500)
        result.outcome = PostResult::Outcome::Refused;
    return result;
}

} // namespace corvessa
