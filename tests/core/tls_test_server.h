// "openssl s_server" on a loopback port with a self-signed certificate for
// the name "localhost" only, made in the given folder. Answers "GET /" with
// a status page; stopped and reaped on destruction.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "http_test_server.h"

extern char** environ;

class TTLSTestServer {
public:
  explicit TTLSTestServer(const std::string& folder) : Cert(folder + "cert.pem") {
    const std::string key = folder + "key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
                             "subjectAltName=DNS:localhost -keyout " + key + " -out " + Cert + " 2>/dev/null";
    if (std::system(make.c_str()) != 0) return;
    Port = TTestHTTPServer::ClosedPort();
    const std::string accept = "127.0.0.1:" + std::to_string(Port);
    const char* argv[] = {"openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert", Cert.c_str(),
                          "-key", key.c_str(), nullptr};
    if (posix_spawnp(&FPid, "openssl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return;
    for (int i = 0; i < 200 && !Ready; ++i) {  // up once it accepts, within 10 s
      const int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(Port);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      Ready = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      close(s);
      if (!Ready) usleep(50000);
    }
  }
  ~TTLSTestServer() {
    if (FPid > 0) {
      kill(FPid, SIGTERM);
      waitpid(FPid, nullptr, 0);
    }
  }

  std::string Cert;
  int Port = 0;
  bool Ready = false;

private:
  pid_t FPid = 0;
};
