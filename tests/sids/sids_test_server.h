#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvessa {

/// A SiDS telemetry server of the tests' own on 127.0.0.1: records each request and answers
/// as told, one scripted answer per request, then 201 once the script is used up.
class SidsTestServer
{
public:
    struct Request
    {
        std::string method;
        std::string path;
        std::string contentType;
        std::string body;
    };
    struct Answer
    {
        int status = 201; ///< 0: stall, keeping the connection open without answering
        std::string text; ///< the answer's body
    };

    SidsTestServer();
    ~SidsTestServer();
    SidsTestServer(const SidsTestServer &) = delete;
    SidsTestServer &operator=(const SidsTestServer &) = delete;
    SidsTestServer(SidsTestServer &&) = delete;
    SidsTestServer &operator=(SidsTestServer &&) = delete;

    /// "http://127.0.0.1:<port>/api/telemetry/".
    std::string url() const;
    /// The answers for the next requests, in order.
    void script(std::vector<Answer> answers);
    /// The requests received so far.
    std::vector<Request> requests() const;

private:
    void serve();
    void answer(int client);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::deque<Answer> m_script;
    std::vector<Request> m_requests;
    std::vector<int> m_stalled;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace corvessa
