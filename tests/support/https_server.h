#pragma once
// A loopback HTTPS server for tests: its certificate is made with the openssl command for
// the host names given, and trusting it means passing caFile() to the client.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace testing_support {

class HttpsServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    double delaySeconds = 0;  // before answering
  };
  using Query = std::multimap<std::string, std::string>;
  using Handler = std::function<Reply(const std::string& path, const Query& query)>;

  // `subjectAltNames` in openssl's form, e.g. "DNS:localhost,IP:127.0.0.1".
  explicit HttpsServer(Handler handler, const std::string& subjectAltNames = "DNS:localhost,IP:127.0.0.1");
  ~HttpsServer();

  bool ok() const;  // the certificate was made and the server listens
  int port() const;
  std::string url(const std::string& pathAndQuery = "/") const;  // https://localhost:<port>…
  std::string caFile() const;
  int requests() const;  // answered so far

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace testing_support
