// A small HTTP server of the tests' own on 127.0.0.1 and a free port, one thread, one
// connection at a time. Each path is a scripted response: headers, then body pieces, with
// pauses and gates the test opens, or a connection dropped part way.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class KvLoopbackHttpServer {
public:
    // Writes the response to the connection; `send` answers false once the client is gone.
    using Handler = std::function<void(int requestNumber, const std::function<bool(const std::string&)>& send)>;

    KvLoopbackHttpServer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one; getsockname below reads back which it was, for
        // Url to use.
        address.sin_port = 0;
        bind(m_listener, (sockaddr*)&address, sizeof address);
        listen(m_listener, 8);
        socklen_t length = sizeof address;
        getsockname(m_listener, (sockaddr*)&address, &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the socket is already listening. Clients that connect before the
        // first poll wait in the backlog.
        m_thread = std::thread([this] { Serve(); });
    }
    ~KvLoopbackHttpServer()
    {
        // The order matters: set the flag, free a handler waiting at the gate, join the thread,
        // and close the listener once nobody polls it.
        m_stop = true;
        OpenGate();
        m_thread.join();
        close(m_listener);
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // The map has no lock of its own, so add a route before the first request that could look it
    // up.
    void Route(const std::string& path, Handler handler) { m_routes[path] = std::move(handler); }
    int Requests(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A path that was never requested gives 0.
        return m_counts[path];
    }
    // Handlers wait here (bounded by the server's shutdown) until the test opens the gate.
    void WaitGate()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // Also returns when the 20 seconds run out. Once opened, the gate stays open for later
        // handlers.
        m_gateCv.wait_for(guard, std::chrono::seconds(20), [this] { return m_gate || m_stop; });
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_gate = true;
        m_gateCv.notify_all();
    }
    bool Stopping() const { return m_stop; }

    static std::string Header(size_t length, int status = 200)
    {
        // The length is what the answer announces, not what is sent. A handler that sends less
        // makes the client see a broken connection.
        return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
               "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd wait = {m_listener, POLLIN, 0};
            // The timeout of 100 ms brings the loop back to m_stop, so an idle server ends soon
            // after it is set.
            if (poll(&wait, 1, 100) <= 0)
                continue;
            int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request;
            char buffer[2048];
            // Reads up to the blank line that ends the headers. A client silent for 2 seconds,
            // gone or failing ends the reading early.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd in = {client, POLLIN, 0};
                if (poll(&in, 1, 2000) <= 0)
                    break;
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, (size_t)n);
            }
            // In "GET /full HTTP/1.1" the spaces are at 3 and 9, which gives the 5 characters from
            // 4 on, "/full". A request without a space gives an empty path and so a 404.
            size_t start = request.find(' '), end = request.find(' ', start + 1);
            std::string path = start == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
            int number;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Counted before the answer goes out, so a client that has its answer is already
                // in the count.
                number = ++m_counts[path];
            }
            auto send = [client](const std::string& bytes) {
                // MSG_NOSIGNAL turns a client that is gone into a false result; otherwise SIGPIPE
                // could end the test process.
                return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
            };
            // Runs without m_lock, because a handler may call WaitGate, which takes that same
            // lock.
            auto route = m_routes.find(path);
            if (route != m_routes.end())
                route->second(number, send);
            else
                send(Header(9, 404) + "not found");
            close(client);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    // Atomic because Serve reads it without m_lock.
    std::atomic<bool> m_stop{false};
    std::map<std::string, Handler> m_routes;
    // Guards m_counts and m_gate, which the test's thread and the server's thread share.
    std::mutex m_lock;
    std::map<std::string, int> m_counts;
    std::condition_variable m_gateCv;
    bool m_gate = false;
};
