/*
 * Runs each HTTPS GET on a thread of its own with a blocking curl transfer. The caller and the
 * worker share a WebRequest: the worker fills its reply, then sets done_, and the caller reads the
 * reply only after seeing that flag. cancel() sets another flag, which curl's progress callback
 * polls. Finished threads are joined in endFrame(), the rest in the destructor.
 */
#include "engine/web/web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace engine {

namespace {

bool isHttps(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  return true;
}

void initCurlOnce() {
  static std::once_flag once;
  // Not thread-safe in libcurl itself: the first client is made on the main thread.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Short reasons that name no address: the service's address is a setting.
std::string describe(CURLcode code, bool tooLarge, bool cancelled, std::size_t cap) {
  // These two come first because curl reports them only as an aborted callback or a write error,
  // which would hide the real reason.
  if (cancelled) return "cancelled";
  if (tooLarge) return "reply larger than " + std::to_string(cap / 1024) + " KiB";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return "timed out";
    case CURLE_COULDNT_RESOLVE_HOST: return "host not found";
    case CURLE_COULDNT_CONNECT: return "connection refused";
    case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate is not trusted or not for this host";
    case CURLE_SSL_CONNECT_ERROR: return "secure connection failed";
    case CURLE_FILESIZE_EXCEEDED: return "reply larger than " + std::to_string(cap / 1024) + " KiB";
    default: return curl_easy_strerror(code);
  }
}

}  // namespace

struct WebTransfer {
  WebRequest& request;
  std::size_t cap;
  bool tooLarge = false;

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<WebTransfer*>(self);
    const std::size_t n = size * count;
    // Checked before appending, so the body never exceeds the cap; with 64 KiB, a body of exactly
    // 65536 bytes still passes.
    if (t.request.reply_.body.size() + n > t.cap) {
      t.tooLarge = true;
      return 0;  // ends the transfer with a write error
    }
    t.request.reply_.body.append(data, n);
    return n;
  }
  // A non-zero return makes curl abort, which is how cancel() on one thread ends a transfer on
  // another.
  static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<WebTransfer*>(self)->request.cancel_.load() ? 1 : 0;
  }

  void run(const std::string& url, const WebOptions& o) {
    WebReply& r = request.reply_;
    CURL* curl = curl_easy_init();
    if (!curl) {
      r.error = "cannot start a request";
      return;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are not followed: a 301 ends up below as the error "status 301".
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Added to the system's store (its folder stays in use), not instead of it.
    if (!o.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, o.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, o.totalTimeoutMs);
    // Refuses a reply whose announced length is over the cap; write() counts the bytes that really
    // arrive, for replies that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBodyBytes));
    // Keeps curl from using signals for timeouts, which are unsafe with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WebTransfer::write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WebTransfer::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Progress reporting is off by default, and without this the callback, and so cancel(), would
    // never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    // Must be read before the cleanup frees the handle. It is read after failures too, so `status`
    // may be 200 while `ok` is false.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
      r.error = describe(code, tooLarge, request.cancel_.load(), cap);
      // A partial body is dropped, whereas a complete reply with a status outside 2xx keeps its
      // body beside the error.
      r.body.clear();
    } else if (r.status < 200 || r.status > 299) {
      r.error = "status " + std::to_string(r.status);
    } else {
      r.ok = true;
    }
  }
};

WebClient::WebClient() { initCurlOnce(); }

WebClient::~WebClient() {
  std::vector<Worker> all;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock, so that the joins below do not hold it.
    all.swap(workers_);
  }
  // All are cancelled before the first join, so they wind down together instead of one after
  // another.
  for (auto& w : all) w.request->cancel();
  for (auto& w : all)
    if (w.thread.joinable()) w.thread.join();
}

std::shared_ptr<WebRequest> WebClient::get(const std::string& url, const WebOptions& options) {
  auto request = std::make_shared<WebRequest>();
  if (!isHttps(url)) {
    request->reply_.error = "only https addresses are allowed";
    request->done_.store(true, std::memory_order_release);
    return request;
  }
  // Captures copies, since the caller's strings may be gone before the thread runs; the shared
  // pointer keeps the request alive even if the caller drops it.
  std::thread t([request, url, options] {
    WebTransfer transfer{*request, options.maxBodyBytes};
    transfer.run(url, options);
    // The release store pairs with the acquire load in done(), making the finished reply visible
    // to whoever sees true. Nothing may write to the reply after it.
    request->done_.store(true, std::memory_order_release);
  });
  std::lock_guard lock(mutex_);
  workers_.push_back({request, std::move(t)});
  return request;
}

void WebClient::endFrame() {
  std::lock_guard lock(mutex_);
  for (auto it = workers_.begin(); it != workers_.end();) {
    // Only finished requests are joined, so the frame waits at most for a thread's last few steps.
    if (it->request->done()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

// Leaves out finished requests whose threads still await endFrame().
std::size_t WebClient::running() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.request->done(); }));
}

std::string urlEncode(std::string_view value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes above 127 give valid arguments to isalnum() and indexes of 0 to 15:
  // '&' (0x26) becomes "%26", and a two-byte UTF-8 character becomes two escapes.
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace engine
