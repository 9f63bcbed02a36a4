// A display of the test's own that forwards every connection to a real one,
// each client's requests a fixed time late: a client on a slow link (a
// remote display, a loaded machine), whose every round trip takes that long.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

class TSlowDisplay {
public:
  TSlowDisplay(const std::string& display, std::chrono::milliseconds late) : Late(late) {
    Target = display.substr(display.find(':') + 1);
    Target = Target.substr(0, Target.find('.'));
    // A number no server has: the socket in the abstract namespace, where
    // Xlib looks first, is refused when another one has it.
    for (int number = 900; number < 1000 && Listener < 0; ++number) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un addr = Address(std::to_string(number));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), Length(addr)) == 0 && ::listen(fd, 8) == 0) {
        Listener = fd;
        Display = ":" + std::to_string(number);
      } else {
        ::close(fd);
      }
    }
    if (Listener >= 0) Forwarder = std::thread([this] { Forward(); });
  }
  ~TSlowDisplay() {
    Ending = true;
    if (Forwarder.joinable()) Forwarder.join();
    if (Listener >= 0) ::close(Listener);
  }
  TSlowDisplay(const TSlowDisplay&) = delete;
  TSlowDisplay& operator=(const TSlowDisplay&) = delete;

  std::string Display;  // empty when no display could be made

private:
  using TClock = std::chrono::steady_clock;
  struct TChunk {
    TClock::time_point Due;
    std::string Bytes;
  };
  struct TLink {
    int Client = -1, Server = -1;
    std::deque<TChunk> Requests;  // read from the client, not yet sent on
  };

  static sockaddr_un Address(const std::string& number) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + number;
    std::memcpy(addr.sun_path + 1, path.data(), path.size());  // abstract: a leading zero
    return addr;
  }
  static socklen_t Length(const sockaddr_un& addr) {
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(addr.sun_path + 1));
  }
  int ConnectToTarget() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = Address(Target);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), Length(addr)) == 0) return fd;
    sockaddr_un path{};
    path.sun_family = AF_UNIX;
    std::snprintf(path.sun_path, sizeof path.sun_path, "/tmp/.X11-unix/X%s", Target.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&path), sizeof path) == 0) return fd;
    ::close(fd);
    return -1;
  }

  void Forward() {
    std::vector<TLink> links;
    while (!Ending) {
      std::vector<pollfd> fds{{Listener, POLLIN, 0}};
      for (const TLink& link : links) {
        fds.push_back({link.Client, POLLIN, 0});
        fds.push_back({link.Server, POLLIN, 0});
      }
      // Wakes for the next request that is due, and at least every 10 ms
      // to see whether the display is ending.
      TClock::time_point wake = TClock::now() + std::chrono::milliseconds(10);
      for (const TLink& link : links)
        if (!link.Requests.empty()) wake = std::min(wake, link.Requests.front().Due);
      const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(wake - TClock::now()).count();
      ::poll(fds.data(), fds.size(), static_cast<int>(std::max<int64_t>(timeout, 0)));
      // A link accepted now is polled from the next round on.
      const size_t polled = links.size();
      if (fds[0].revents & POLLIN) {
        const int client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = client >= 0 ? ConnectToTarget() : -1;
        if (server >= 0)
          links.push_back({client, server, {}});
        else if (client >= 0)
          ::close(client);
      }
      char buffer[65536];
      for (size_t i = 0; i < polled; ++i) {
        TLink& link = links[i];
        const pollfd& fromClient = fds[1 + 2 * i];
        const pollfd& fromServer = fds[2 + 2 * i];
        bool closed = false;
        if (fromClient.revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t n = ::read(link.Client, buffer, sizeof buffer);
          if (n > 0)
            link.Requests.push_back({TClock::now() + Late, std::string(buffer, static_cast<size_t>(n))});
          else
            closed = true;
        }
        if (fromServer.revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t n = ::read(link.Server, buffer, sizeof buffer);
          closed = closed || n <= 0 || !WriteAll(link.Client, buffer, static_cast<size_t>(n));
        }
        while (!closed && !link.Requests.empty() && link.Requests.front().Due <= TClock::now()) {
          closed = !WriteAll(link.Server, link.Requests.front().Bytes.data(), link.Requests.front().Bytes.size());
          link.Requests.pop_front();
        }
        if (closed) {
          ::close(link.Client);
          ::close(link.Server);
          link.Client = -1;
        }
      }
      std::erase_if(links, [](const TLink& link) { return link.Client < 0; });
    }
    for (const TLink& link : links) {
      ::close(link.Client);
      ::close(link.Server);
    }
  }

  static bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  const std::chrono::milliseconds Late;
  std::string Target;  // the real display's number
  int Listener = -1;
  std::atomic<bool> Ending = false;
  std::thread Forwarder;
};
