#pragma once
// HTTPS GET requests that run off the main thread: a component starts one and waits for
// it in a timed sequence (`co_await waitUntil([r] { return r->done(); })`) while frames
// keep coming. Only https URLs; the peer's certificate and host name are always checked.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/runtime/service.h"

namespace engine {

struct WebOptions {
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 10000;
  std::size_t maxBodyBytes = 64 * 1024;
  // Trusted besides the system's store (tests, private deployments); empty: only the store.
  std::string caFile;
};

struct WebReply {
  bool ok = false;     // a 2xx reply whose whole body arrived
  long status = 0;     // the HTTP status; 0 when no reply came
  std::string body;
  std::string error;   // what went wrong, without the address (addresses are settings)
};

class WebRequest {
 public:
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Valid once done() is true.
  const WebReply& reply() const { return reply_; }
  // Ends the transfer soon; the reply then says it was cancelled.
  void cancel() { cancel_.store(true); }

 private:
  friend class WebClient;
  friend struct WebTransfer;
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  WebReply reply_;
};

class WebClient : public Service {
 public:
  WebClient();
  ~WebClient() override;  // cancels what still runs and waits for it
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a GET. A URL that is not https fails at once (the request is done).
  std::shared_ptr<WebRequest> get(const std::string& url, const WebOptions& options = {});
  void endFrame() override;  // joins the workers of finished requests
  std::size_t running() const;

 private:
  struct Worker {
    std::shared_ptr<WebRequest> request;
    std::thread thread;
  };
  mutable std::mutex mutex_;
  std::vector<Worker> workers_;
};

// Percent-encodes a query value (RFC 3986 unreserved characters stay as they are).
std::string urlEncode(std::string_view value);

}  // namespace engine
