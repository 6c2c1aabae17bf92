// The server over Boost.Beast on Asio: an acceptor, one session a connection on its own
// strand, a few threads for the sockets and a pool of workers for what takes time (the
// replay, the database). A slow client costs a timer and a buffer, never a thread.
#include "board/server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
// clang-format off
#include <utility>
// clang-format on
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace ringhunt::board {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Wall-clock time rather than a steady clock, so the number still means the same to another
// process or after a restart; it can step back when the system's clock is set.
std::int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The match is exact and case-sensitive: ".html" is a page, ".HTML" falls through to octet-stream.
// The type has to be right because send() adds nosniff, which stops a browser from guessing a
// better one. siteResponse passes the resolved path, so a link gets the type of the file it points
// at.
std::string_view contentTypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".wasm") return "application/wasm";
  if (extension == ".json") return "application/json";
  if (extension == ".webmanifest") return "application/manifest+json";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".png") return "image/png";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".ico") return "image/x-icon";
  if (extension == ".txt" || extension == ".script") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// What the server shares among its sessions.
struct ServerState {
  // Workers call handle() on this one object, several at a time when the pool has more than one
  // thread.
  Api& api;
  const ServerSettings& settings;
  // Canonical once serve() has set it, as siteFile requires; empty means that every site request
  // is answered 404.
  std::optional<std::filesystem::path> siteRoot;
  asio::thread_pool& workers;
  // Live Session objects: the constructor adds one and the destructor takes it away. Atomic,
  // because sessions may end on either socket thread or on a worker.
  std::atomic<std::size_t> connections{0};
  // API calls posted to the workers and not yet answered, so the ones being handled count as well
  // as the ones in the queue.
  std::atomic<std::size_t> waiting{0};
};

// The message goes into the JSON unescaped, so it must hold no quote, backslash or control
// character; the callers pass fixed literals.
Response jsonError(http::status status, unsigned version, std::string_view message) {
  Response response{status, version};
  response.set(http::field::content_type, "application/json");
  response.body() = "{\"error\":\"" + std::string(message) + "\"}";
  return response;
}

// One client connection, kept alive by the shared pointer that each pending handler holds; when no
// handler is left, it is destroyed. It does one thing at a time: read, answer, write, then read
// again. The handlers run on the socket's strand, so the members need no lock although two threads
// run the io_context.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, ServerState& state) : stream_(std::move(socket)), state_(state) {
    ++state_.connections;
  }
  ~Session() { --state_.connections; }

  void start() { readRequest(); }

 private:
  void readRequest() {
    // A parser reads a single message, so each request gets a new one. buffer_ is kept instead: it
    // may already hold the start of the next request from a client that sends several without
    // waiting.
    parser_.emplace();
    // 16 * 1024 is 16384 bytes for the request line and headers together; a longer head ends in
    // onRead as a malformed request.
    parser_->header_limit(16 * 1024);
    parser_->body_limit(kLargestBody);
    // One deadline covers both the wait for a request and its arrival, so sending a byte now and
    // then does not extend it.
    stream_.expires_after(state_.settings.requestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::onRead, shared_from_this()));
  }

  void onRead(beast::error_code error, std::size_t) {
    // Tested before the general case below, since this error belongs to the same category and
    // would otherwise be answered 400. The version is given as 11 (HTTP/1.1) because no finished
    // request is there to take it from. The text repeats kLargestBody and has to change with it.
    if (error == http::error::body_limit) {
      Response response =
          jsonError(http::status::payload_too_large, 11, "the request is larger than 2 MiB");
      response.keep_alive(false);
      return send(std::move(response));
    }
    // The parser's errors share one category, so comparing with that of bad_target, or of any
    // other of them, asks whether the parser raised this one. A client that hung up between
    // requests (end_of_stream) or in the middle of one (partial_message) has nobody left to
    // answer, and goes to close() like a timeout or a socket error.
    const bool unreadable =
        error && error.category() == http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message;
    if (unreadable) {
      // Answered once, then the connection closes: what follows a request the parser cannot
      // read cannot be trusted to start another.
      Response response = jsonError(http::status::bad_request, 11, "malformed request");
      response.keep_alive(false);
      return send(std::move(response));
    }
    if (error) return close();
    Request request = parser_->release();
    if (isApiTarget(request.target())) return dispatchApi(std::move(request));
    send(siteResponse(request));
  }

  // The address handed to the API as the client's. If the socket can no longer name its peer the
  // result is empty. The proxy is recognised by comparing text, so the setting must be spelled as
  // Asio prints the address.
  std::string clientAddress(const Request& request) const {
    beast::error_code error;
    const auto peer = stream_.socket().remote_endpoint(error);
    std::string address = error ? std::string() : peer.address().to_string();
    if (state_.settings.trustedProxy && address == *state_.settings.trustedProxy) {
      // The proxy appends the address it saw; what comes before it is the client's own claim.
      const auto forwarded = request["X-Forwarded-For"];
      if (!forwarded.empty()) {
        std::string_view last(forwarded.data(), forwarded.size());
        // Takes what follows the last comma: "a, b" gives " b", then "b" once the spaces are
        // trimmed. A header without a comma is taken whole, and an empty last item leaves the
        // proxy's own address in place.
        last = last.substr(last.rfind(',') == std::string_view::npos ? 0 : last.rfind(',') + 1);
        while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
        while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
        if (!last.empty()) address = std::string(last);
      }
    }
    return address;
  }

  // Hands the request to a worker and returns the socket thread at once. No read or write is
  // pending meanwhile; the captured shared pointer alone keeps the session alive until the answer
  // is sent.
  void dispatchApi(Request request) {
    // With a limit of 512, a request that finds 512 calls queued or running is refused here, and
    // the connection stays usable for another try.
    if (state_.waiting.load() >= state_.settings.maxWaiting) {
      Response response = jsonError(http::status::service_unavailable, request.version(),
                                    "the board is busy; try again in a moment");
      response.keep_alive(request.keep_alive());
      return send(std::move(response));
    }
    ++state_.waiting;
    // The body is moved out and the rest copied, since the request ends with this function while
    // the call lives on in the worker.
    ApiRequest call{std::string(request.method_string()), std::string(request.target()),
                    std::move(request.body()), clientAddress(request), nowMillis()};
    const unsigned version = request.version();
    const bool keepAlive = request.keep_alive();
    // The connection's timer would cut the replay short: it waits for the worker instead.
    stream_.expires_never();
    asio::post(state_.workers,
               [self = shared_from_this(), call = std::move(call), version, keepAlive]() mutable {
                 ApiResponse answer = self->state_.api.handle(call);
                 // Given back as soon as the API is done, so a client slow to take its answer does
                 // not hold a place in the queue.
                 --self->state_.waiting;
                 Response response{static_cast<http::status>(answer.status), version};
                 response.set(http::field::content_type, answer.contentType);
                 response.set(http::field::cache_control, "no-store");
                 response.body() = std::move(answer.body);
                 response.keep_alive(keepAlive);
                 // Back to the strand before touching the stream: the worker's thread must not use
                 // the socket or response_ itself. send() also sets the timer again, which was
                 // turned off above.
                 asio::dispatch(self->stream_.get_executor(),
                                [self, response = std::move(response)]() mutable {
                                  self->send(std::move(response));
                                });
               });
  }

  // Runs on a socket thread and reads the whole file into memory before answering.
  Response siteResponse(const Request& request) const {
    const unsigned version = request.version();
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      return jsonError(http::status::method_not_allowed, version, "the site takes GET");
    }
    std::optional<std::filesystem::path> file;
    if (state_.siteRoot) file = siteFile(*state_.siteRoot, request.target());
    std::string body;
    if (file) {
      std::ifstream in(*file, std::ios::binary);
      body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // A file that could not be opened has failbit without eofbit, and is answered like one that
      // does not exist.
      if (!in && !in.eof()) file.reset();
    }
    if (!file) {
      Response missing{http::status::not_found, version};
      missing.set(http::field::content_type, "text/plain; charset=utf-8");
      missing.body() = "not found\n";
      missing.keep_alive(request.keep_alive());
      return missing;
    }
    Response response{http::status::ok, version};
    response.set(http::field::content_type, contentTypeOf(*file));
    response.set(http::field::cache_control, "no-cache");
    response.body() = std::move(body);
    response.keep_alive(request.keep_alive());
    // HEAD gets the headers of the matching GET: for a 10-byte file the length is set to 10 while
    // the body is there, then the body is dropped. send() must leave that length alone.
    if (request.method() == http::verb::head) {
      response.prepare_payload();
      response.body().clear();
      return response;
    }
    return response;
  }

  void send(Response response) {
    response.set(http::field::server, "ringhunt-board");
    response.set("X-Content-Type-Options", "nosniff");
    // Skipped only for an empty body that already has a Content-Length, the HEAD answer; computing
    // it again would turn the length into 0.
    if (response.body().size() > 0 ||
        response.find(http::field::content_length) == response.end()) {
      response.prepare_payload();
    }
    // The write refers to the message until it completes, so it lives in a member and not on the
    // stack.
    response_ = std::make_shared<Response>(std::move(response));
    stream_.expires_after(state_.settings.requestTimeout);
    http::async_write(stream_, *response_,
                      beast::bind_front_handler(&Session::onWrite, shared_from_this()));
  }

  void onWrite(beast::error_code error, std::size_t) {
    if (error) return close();
    // Read before the reset, which frees the response.
    const bool keepAlive = response_->keep_alive();
    response_.reset();
    if (!keepAlive) return close();
    readRequest();
  }

  // No new read or write is started after this, so the session goes once its last handler returns,
  // and its place in the connection count with it.
  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  ServerState& state_;
};

// Accepts one connection at a time, each completion starting the next accept. Its pending handler
// owns it, so it needs no other holder.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& io, tcp::acceptor& acceptor, ServerState& state)
      : io_(io), acceptor_(acceptor), state_(state) {}
  void accept() {
    // Each accepted socket gets a strand of its own; that is what keeps one session's handlers
    // from running on both threads at once.
    acceptor_.async_accept(asio::make_strand(io_),
                           beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
  }

 private:
  void onAccept(beast::error_code error, tcp::socket socket) {
    // The acceptor was closed for shutdown: not accepting again ends the chain.
    if (error == asio::error::operation_aborted) return;
    if (!error) {
      // Over the limit, the newest connection is closed at once rather than the others
      // starved; the count is bounded by the system's descriptors anyway.
      if (state_.connections.load() < state_.settings.maxConnections) {
        std::make_shared<Session>(std::move(socket), state_)->start();
      }
    } else if (error == asio::error::no_descriptors) {
      // Out of descriptors: wait for some to close rather than spin.
      timer_.emplace(io_);
      timer_->expires_after(std::chrono::milliseconds(50));
      timer_->async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
      return;
    }
    accept();
  }

  asio::io_context& io_;
  tcp::acceptor& acceptor_;
  ServerState& state_;
  std::optional<asio::steady_timer> timer_;
};

// Refusing a leading dot rules out "." and ".." as well as hidden files. '%' is not plain either,
// so an escaped name is refused rather than decoded.
bool plainName(std::string_view segment) {
  if (segment.empty() || segment.front() == '.') return false;
  for (char c : segment) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> siteFile(const std::filesystem::path& root,
                                              std::string_view target) {
  // The query and fragment are cut off first: "/a/b.js?v=2" is looked up as "/a/b.js".
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (!path.starts_with('/')) return std::nullopt;
  path.remove_prefix(1);
  std::filesystem::path file = root;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (slash == std::string_view::npos) {
      if (!plainName(segment)) return std::nullopt;
      file /= std::string(segment);
      break;
    }
    // An empty segment is refused here, so "/a//b" names nothing.
    if (!plainName(segment)) return std::nullopt;
    file /= std::string(segment);
    rest.remove_prefix(slash + 1);
    // The target ended in a slash: "/docs/" becomes docs/index.html.
    if (rest.empty()) file /= "index.html";
  }
  if (path.empty()) file /= "index.html";
  std::error_code error;
  // Resolves links and fails when the file does not exist, so a missing file ends here.
  std::filesystem::path real = std::filesystem::canonical(file, error);
  if (error) return std::nullopt;
  // A folder named without its slash gets its index too, resolved again because index.html may
  // itself be a link.
  if (std::filesystem::is_directory(real, error)) {
    real = std::filesystem::canonical(real / "index.html", error);
    if (error) return std::nullopt;
  }
  // Links are followed, and must stay inside the site.
  const auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  // The comparison goes by path component: with the root /srv/site, /srv/site2/x differs at the
  // second name, where a text prefix would have matched. Only regular files pass, since reading a
  // pipe or device could block a socket thread.
  if (rootEnd != root.end() || !std::filesystem::is_regular_file(real, error)) return std::nullopt;
  return real;
}

int serve(Api& api, const ServerSettings& settings,
          const std::function<void(const std::string&)>& ready) {
  asio::io_context io;
  // A setting of 0 still gives one worker; without any, posted calls would never be answered.
  asio::thread_pool workers(std::max(1u, settings.workers));
  ServerState state{api, settings, std::nullopt, workers};
  if (settings.site) {
    std::error_code error;
    state.siteRoot = std::filesystem::canonical(*settings.site, error);
    if (error || !std::filesystem::is_directory(*state.siteRoot)) {
      std::fprintf(stderr, "ringhunt-board: the site folder %s is not a folder\n",
                   settings.site->c_str());
      return 1;
    }
  }
  tcp::acceptor acceptor(io);
  beast::error_code error;
  const auto address = asio::ip::make_address(settings.address, error);
  if (error) {
    std::fprintf(stderr, "ringhunt-board: %s is not an IP address\n", settings.address.c_str());
    return 2;
  }
  const tcp::endpoint endpoint(address, settings.port);
  acceptor.open(endpoint.protocol(), error);
  // Lets a restarted server bind while old connections to the port linger. Each step runs only if
  // the one before succeeded, so the message below names the first failure.
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    std::fprintf(stderr, "ringhunt-board: cannot listen on %s:%u: %s\n", settings.address.c_str(),
                 settings.port, error.message().c_str());
    return 1;
  }
  // Asked of the socket rather than taken from the settings: with port 0 the system picks one, and
  // this is where it is learned.
  const tcp::endpoint bound = acceptor.local_endpoint();
  std::make_shared<Listener>(io, acceptor, state)->accept();

  asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](beast::error_code, int) {
    // Runs on a socket thread. stop() makes both run() calls return without waiting for open
    // connections.
    acceptor.close();
    io.stop();
  });
  // An IPv6 address has colons of its own, so brackets set it apart from the port.
  const std::string where =
      bound.address().is_v6()
          ? "[" + bound.address().to_string() + "]:" + std::to_string(bound.port())
          : bound.address().to_string() + ":" + std::to_string(bound.port());
  // Called once the socket listens but before any handler runs: clients can already connect, and
  // are served after this returns.
  ready(where);

  // Two threads for the sockets: the work that takes time is the workers'.
  std::thread second([&io] { io.run(); });
  io.run();
  // Both socket threads must be done before the pool stops, so that nothing posts to it any more.
  // stop() then drops the calls still queued, and join() waits for those running, whose answers
  // are no longer sent.
  second.join();
  workers.stop();
  workers.join();
  return 0;
}

}  // namespace ringhunt::board
