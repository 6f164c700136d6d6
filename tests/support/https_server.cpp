/*
 * Serves a test's handler over TLS on the loopback address, using a self-signed certificate
 * created in a temporary folder. The constructor makes the certificate, binds a free port and
 * starts a listening thread; if a step fails it returns early, so callers must check ok() before
 * using the port. Requests are answered off the test's thread, so a handler must guard any state
 * it shares with the test.
 */
#include "tests/support/https_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testing_support {

// The flag and the counter are atomic because the test's thread and the server's both touch them.
// The folder is declared first and so destroyed last, after the server that was given its files.
struct HttpsServer::Impl {
  TempDir dir;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<int> answered{0};
  int port = -1;
};

HttpsServer::HttpsServer(Handler handler, const std::string& subjectAltNames) : impl_(std::make_unique<Impl>()) {
  const auto cert = (impl_->dir.path() / "cert.pem").string(), key = (impl_->dir.path() / "key.pem").string();
  // The names are the test's own constants, never outside input.
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=roarstrike-test -keyout '" + key +
                          "' -out '" + cert + "' -addext 'subjectAltName=" + subjectAltNames + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return;
  impl_->server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!impl_->server->is_valid()) return;
  Impl* impl = impl_.get();
  impl_->server->Get(".*", [impl, handler](const httplib::Request& req, httplib::Response& res) {
    Query q(req.params.begin(), req.params.end());
    const Reply r = handler(req.path, q);
    // In small steps, so the server can stop while a slow reply waits.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(r.delaySeconds);
         std::chrono::steady_clock::now() < end && !impl->stopping.load();)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    res.status = r.status;
    res.set_content(r.body, "application/json");
    ++impl->answered;
  });
  // Binding before the thread starts means the port is already known when the constructor returns.
  impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) return;
  impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
}

HttpsServer::~HttpsServer() {
  // The order matters: the flag releases delayed replies, stop() ends the listening loop, and the
  // join waits for the thread, which uses Impl through a raw pointer.
  impl_->stopping = true;
  if (impl_->server) impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

// Only the constructor's last step starts the thread, so a joinable thread means that everything
// before it succeeded.
bool HttpsServer::ok() const { return impl_->thread.joinable(); }
int HttpsServer::port() const { return impl_->port; }
std::string HttpsServer::url(const std::string& pathAndQuery) const {
  return "https://localhost:" + std::to_string(impl_->port) + pathAndQuery;
}
std::string HttpsServer::caFile() const { return (impl_->dir.path() / "cert.pem").string(); }
int HttpsServer::requests() const { return impl_->answered.load(); }

}  // namespace testing_support
