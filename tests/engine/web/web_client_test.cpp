// The HTTPS client against a real server on loopback: replies, limits and trust.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/web/web_client.h"
#include "tests/support/https_server.h"

namespace {

using engine::WebClient;
using engine::WebOptions;
using engine::WebReply;
using testing_support::HttpsServer;

// Waits as a timed sequence would: one short frame at a time. Counts the frames.
WebReply await(WebClient& client, const std::shared_ptr<engine::WebRequest>& r, int* frames = nullptr) {
  int n = 0;
  // The loop has no limit of its own, so it relies on the request ending by reply, failure or
  // timeout.
  while (!r->done()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client.endFrame();
    ++n;
  }
  // One more frame after the request is done, so the client can let go of it before a caller
  // checks running().
  client.endFrame();
  if (frames) *frames = n;
  return r->reply();
}

// The test server's certificate is not accepted under default options, so its own CA file has to
// be named.
WebOptions trusting(const HttpsServer& s) {
  WebOptions o;
  o.caFile = s.caFile();
  return o;
}

TEST(WebClient, GetsTheBodyAndSendsTheQuery) {
  // Declared before the server because its handler writes to them by reference. Locals are
  // destroyed in reverse order, so they outlive it.
  std::string seenPackage, seenPath;
  HttpsServer server([&](const std::string& path, const HttpsServer::Query& q) {
    seenPath = path;
    if (auto it = q.find("package"); it != q.end()) seenPackage = it->second;
    return HttpsServer::Reply{200, R"({"AppVersion": 1.2})"};
  });
  ASSERT_TRUE(server.ok());
  WebClient client;
  // The value holds spaces and an "&". Unencoded, the "&" would end the parameter and the server
  // would see a shorter package name.
  const WebReply r = await(client, client.get(server.url("/?package=" + engine::urlEncode("com.example.game & co")),
                                              trusting(server)));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"AppVersion": 1.2})");
  EXPECT_EQ(seenPath, "/");
  EXPECT_EQ(seenPackage, "com.example.game & co");
  EXPECT_EQ(client.running(), 0u);
}

TEST(WebClient, FailuresEndTheRequestWithAReasonThatNamesNoAddress) {
  struct Case {
    const char* what;
    HttpsServer::Reply reply;
    std::string subjectAltNames;
    bool trust;
    long totalTimeoutMs;
    const char* error;
  };
  // Each case breaks one thing and keeps the rest valid. The slow reply takes 2 s against a limit
  // of 300 ms. The last case trusts the CA but has a certificate naming another host, and it ends
  // with the same message as an untrusted one.
  const Case cases[] = {
      {"error status", {500, "oops"}, "DNS:localhost", true, 10000, "status 500"},
      {"10 MB body", {200, std::string(10 * 1024 * 1024, 'x')}, "DNS:localhost", true, 10000, "reply larger than 64 KiB"},
      {"slower than the timeout", {200, "late", 2.0}, "DNS:localhost", true, 300, "timed out"},
      {"untrusted certificate", {200, "null"}, "DNS:localhost", false, 10000,
       "the server's certificate is not trusted or not for this host"},
      {"certificate for another host", {200, "null"}, "DNS:elsewhere.invalid", true, 10000,
       "the server's certificate is not trusted or not for this host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case, since the certificate's names are given when it is built.
    HttpsServer server([&](const std::string&, const HttpsServer::Query&) { return c.reply; }, c.subjectAltNames);
    ASSERT_TRUE(server.ok());
    WebClient client;
    WebOptions o = c.trust ? trusting(server) : WebOptions{};
    o.totalTimeoutMs = c.totalTimeoutMs;
    int frames = 0;
    const WebReply r = await(client, client.get(server.url(), o), &frames);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.error.find("localhost"), std::string::npos);
    // At about 5 ms a frame, 300 ms allows up to some 60 frames. Asking for more than 10 leaves
    // slack for a slow machine.
    if (c.totalTimeoutMs < 1000) EXPECT_GT(frames, 10) << "frames go on while the request waits";
  }
}

TEST(WebClient, RefusesAnythingButHttps) {
  WebClient client;
  for (const char* url : {"http://localhost/", "file:///etc/passwd", "ftp://x/", "httpsx://a", "", "https://"}) {
    auto r = client.get(url);
    ASSERT_TRUE(r->done()) << url;
    EXPECT_FALSE(r->reply().ok);
    EXPECT_EQ(r->reply().error, "only https addresses are allowed") << url;
  }
}

TEST(WebClient, ClosingCancelsARequestStillWaiting) {
  HttpsServer server([](const std::string&, const HttpsServer::Query&) { return HttpsServer::Reply{200, "x", 5.0}; });
  ASSERT_TRUE(server.ok());
  // Held outside the inner scope so the request outlives the client and its reply can still be
  // read.
  std::shared_ptr<engine::WebRequest> r;
  const auto start = std::chrono::steady_clock::now();
  {
    WebClient client;
    r = client.get(server.url(), trusting(server));
    // Gives the request time to get under way, so that closing interrupts a real wait. The
    // client's destructor runs at the end of this scope and must leave the request done.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(r->done());
  EXPECT_EQ(r->reply().error, "cancelled");
  // Not a timing target: only that closing did not sit out the 5 s reply.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

}  // namespace
