// The loopback responder of http_test_server.h behind TLS: a self-signed
// certificate for "localhost" is made in the given folder ("openssl req"),
// and clients trust it through CAFile = Cert. URLs name "localhost", the
// name the certificate is for.
#pragma once

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "http_test_server.h"

class TTestHTTPSServer {
public:
  TTestHTTPSServer(const std::string& folder, TTestHTTPServer::THandler handler) : Cert(folder + "https_cert.pem") {
    const std::string key = folder + "https_key.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
                             "subjectAltName=DNS:localhost -keyout " + key + " -out " + Cert + " 2>/dev/null";
    if (std::system(make.c_str()) != 0) return;
    FContext = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(FContext, Cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(FContext, key.c_str(), SSL_FILETYPE_PEM) != 1)
      return;
    SSL_CTX* context = FContext;
    FServer = std::make_unique<TTestHTTPServer>(std::move(handler), [context](int fd) {
      return std::unique_ptr<TTestConnection>(new TTLSConnection(context, fd));
    });
    Ready = true;
  }
  ~TTestHTTPSServer() {
    FServer.reset();  // joins the serving thread before the context goes
    if (FContext) SSL_CTX_free(FContext);
  }

  std::string URL(const std::string& path) const {
    return "https://localhost:" + std::to_string(FServer->Port()) + path;
  }

  std::string Cert;
  bool Ready = false;

private:
  class TTLSConnection final : public TTestConnection {
  public:
    TTLSConnection(SSL_CTX* context, int fd) : TTestConnection(fd), FSSL(SSL_new(context)) { SSL_set_fd(FSSL, fd); }
    ~TTLSConnection() override {
      if (FOpen) SSL_shutdown(FSSL);
      SSL_free(FSSL);
    }
    bool Open() override {
      FOpen = SSL_accept(FSSL) == 1;
      if (!FOpen) ERR_clear_error();  // a client that refused the certificate
      return FOpen;
    }
    ssize_t Read(char* buf, size_t n) override { return SSL_read(FSSL, buf, static_cast<int>(n)); }
    ssize_t Write(const char* buf, size_t n) override { return SSL_write(FSSL, buf, static_cast<int>(n)); }

  private:
    SSL* FSSL;
    bool FOpen = false;
  };

  SSL_CTX* FContext = nullptr;
  std::unique_ptr<TTestHTTPServer> FServer;
};
