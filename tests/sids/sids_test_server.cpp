/*
 * Runs a loopback HTTP server on its own thread for tests. The constructor binds a port the kernel
 * picks and starts serve, which accepts one connection at a time and hands it to answer. answer
 * reads one request up to its Content-Length, records it, and replies with the next scripted
 * Answer, or keeps the socket open when that answer's status is 0. The script, the recorded
 * requests, the stalled sockets and the stop flag are shared with the test thread under m_mutex.
 * The destructor stops the loop and joins the thread before closing whatever sockets remain.
 */
#include "sids_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvessa {

namespace {

// Returns the value of one header line, or an empty string when it is absent. The leading "\r\n"
// keeps the request line from matching, so head must end with "\r\n" for the last header to be
// found.
std::string header(const std::string &head, const std::string &name)
{
    // Header names are matched as written by libcurl; enough for these tests.
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    // Skips "\r\n", the name and ": ", which is 4 extra bytes. For "\r\nContent-Length: 12\r\n"
    // found at 0, start is 0 + 14 + 4 = 18, where "12" begins.
    const auto start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
}

} // namespace

SidsTestServer::SidsTestServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0 after value-initialisation, so bind takes any free port and getsockname
    // reads back which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("the test server cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // The thread starts last, once m_listener and m_port are set, because serve uses the listener
    // straight away.
    m_thread = std::thread([this] { serve(); });
}

SidsTestServer::~SidsTestServer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // The thread is joined before the stalled sockets and the listener are closed, so serve and
    // answer are no longer using them.
    m_thread.join();
    for (const int client : m_stalled)
        ::close(client);
    ::close(m_listener);
}

std::string SidsTestServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/api/telemetry/";
}

void SidsTestServer::script(std::vector<Answer> answers)
{
    const std::lock_guard lock(m_mutex);
    // Replaces any answers left over from an earlier script rather than adding to them.
    m_script.assign(answers.begin(), answers.end());
}

std::vector<SidsTestServer::Request> SidsTestServer::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

void SidsTestServer::serve()
{
    while (true) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        pollfd waiting{m_listener, POLLIN, 0};
        // The 20 ms timeout bounds how long the destructor waits for the stop flag to be seen; a
        // timeout or a poll error just loops back to check the flag.
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // Each connection is read and answered on this thread before the next accept, so requests
        // are handled strictly in arrival order.
        if (client >= 0)
            answer(client);
    }
}

// The loop ends once the head and Content-Length bytes of body have arrived, after 2 s without
// data, or on end of stream or a read error.
void SidsTestServer::answer(int client)
{
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    char buffer[4096];
    while (true) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                // The head passed on keeps its last "\r\n", so header can find the end of the
                // final header line.
                const auto value = header(data.substr(0, headEnd + 2), "Content-Length");
                // A missing Content-Length means no body is read.
                length = value.empty() ? 0 : std::stoul(value);
            }
        }
        // Reading stops as soon as the declared body is in; waiting for end of stream would block,
        // since the client keeps the connection open for the reply.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length)
            break;
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0)
            break;
        const auto got = ::read(client, buffer, sizeof buffer);
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    // A connection that never completed its head is dropped without being recorded or answered.
    if (headEnd == std::string::npos) {
        ::close(client);
        return;
    }
    const std::string head = data.substr(0, headEnd + 2);
    Request request;
    // For "POST /api/telemetry/ HTTP/1.1", the method is the text before the first space and the
    // path is the text between the first and second spaces.
    request.method = head.substr(0, head.find(' '));
    const auto pathStart = head.find(' ') + 1;
    request.path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    request.contentType = header(head, "Content-Type");
    request.body = data.substr(headEnd + 4, length);

    Answer reply;
    {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        // An empty script leaves reply default-constructed, which gives a 201 with an empty body.
        if (!m_script.empty()) {
            reply = m_script.front();
            m_script.pop_front();
        }
        // A status of 0 stalls: the request is still recorded, but the socket stays open until the
        // destructor closes it.
        if (reply.status == 0) {
            m_stalled.push_back(client);
            return;
        }
    }
    // Connection: close together with the close below ends each exchange, so every request arrives
    // on a new connection.
    const std::string response = "HTTP/1.1 " + std::to_string(reply.status) +
                                 " Scripted\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(reply.text.size()) +
                                 "\r\nConnection: close\r\n\r\n" + reply.text;
    std::size_t sent = 0;
    // write may send only part of the response, so the loop keeps sending until everything is out
    // or a write fails.
    while (sent < response.size()) {
        const auto wrote = ::write(client, response.data() + sent, response.size() - sent);
        if (wrote <= 0)
            break;
        sent += static_cast<std::size_t>(wrote);
    }
    ::close(client);
}

} // namespace corvessa
