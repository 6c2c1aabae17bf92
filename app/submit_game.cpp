// The board's client over Boost.Beast: one POST, over TLS for https:// with the peer's
// certificate and name checked, bounded in time; redirects are not followed.
#include "app/submit_game.h"

// Boost 1.74's Asio uses std::exchange without including <utility> itself.
// clang-format off
#include <utility>
// clang-format on
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "formats/script.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Set once, before connecting, and not renewed: connection, TLS handshake, request and answer
// share these 30 seconds.
constexpr std::chrono::seconds kTimeLimit{30};
// The board's answers are small; anything larger is not one.
constexpr std::size_t kLargestAnswer = 64 * 1024;

// The parts of a board's URL as submitGame needs them: host and port for the connection, path for
// the request line. The final "/" lets "api/games" be appended directly.
struct Target {
  bool secure;
  std::string host;
  std::string port;
  std::string path;  // ends with "/"
};

// "http[s]://HOST[:PORT][/PATH]", HOST a name or an address ([...] for IPv6); no user, query
// or fragment.
std::optional<Target> parseTarget(std::string_view url) {
  Target target;
  if (url.starts_with("https://")) {
    target.secure = true;
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    target.secure = false;
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // A query or fragment would end up in front of the appended "api/games" and swallow it.
  if (url.find_first_of("?#@ \t") != std::string_view::npos) return std::nullopt;
  const std::size_t slash = url.find('/');
  // Without a slash, substr takes the whole rest as the authority, and the path becomes "/".
  std::string_view authority = url.substr(0, slash);
  target.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (!target.path.ends_with('/')) target.path += '/';
  std::string_view port = target.secure ? "443" : "80";
  // An IPv6 address has colons of its own, so the brackets decide where the host ends:
  // "[::1]:8080" gives host "::1" and port "8080". After the bracket there may be nothing or a
  // colon with the port.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    target.host = std::string(authority.substr(1, close - 1));
    authority.remove_prefix(close + 1);
    if (!authority.empty()) {
      if (!authority.starts_with(':')) return std::nullopt;
      port = authority.substr(1);
    }
  } else {
    // The first colon ends the host, so a bare "::1" has an empty host and is refused below.
    const std::size_t colon = authority.find(':');
    target.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  const auto number = parseDecimal(port, 65535);
  // Port 0 is within parseDecimal's limit but cannot be connected to.
  if (target.host.empty() || !number || *number == 0) return std::nullopt;
  target.port = std::to_string(*number);
  return target;
}

using Response = http::response<http::string_body>;

// The request and its answer, each step asynchronous: Beast's time limits hold for its
// asynchronous operations only. `Stream` is a tcp_stream, or an ssl_stream over one, whose
// handshake comes between the connection and the request.
template <class Stream>
class Exchange {
 public:
  // Keeps references only: the stream and the request must outlive the exchange. The limit goes on
  // the parser before reading starts, so a larger answer ends as a read error.
  Exchange(Stream& stream, http::request<http::string_body>& request)
      : stream_(stream), request_(request) {
    parser_.body_limit(kLargestAnswer);
  }

  // Runs on `io` to the answer or the first failure, which it throws.
  Response run(asio::io_context& io, const tcp::resolver::results_type& addresses) {
    // The timer belongs to the tcp_stream, which for TLS lies beneath the ssl_stream.
    beast::get_lowest_layer(stream_).expires_after(kTimeLimit);
    beast::get_lowest_layer(stream_).async_connect(
        addresses, [this](beast::error_code error, const tcp::endpoint&) {
          if (failed(error)) return;
          // Decided at compile time, because a tcp_stream has no async_handshake to call.
          if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            send();
          } else {
            stream_.async_handshake(ssl::stream_base::client, [this](beast::error_code shaken) {
              if (!failed(shaken)) send();
            });
          }
        });
    // Blocks until no step is outstanding. A failed step starts no other, so this returns after a
    // failure as well, and the handlers' `this` stays valid throughout.
    io.run();
    if (error_) throw boost::system::system_error(error_);
    return parser_.release();
  }

 private:
  // Every step reports here. Since the chain stops at the first error, error_ ends up holding that
  // error, or none after a complete answer.
  bool failed(beast::error_code error) {
    error_ = error;
    return static_cast<bool>(error);
  }
  void send() {
    http::async_write(stream_, request_, [this](beast::error_code error, std::size_t) {
      if (failed(error)) return;
      http::async_read(stream_, buffer_, parser_,
                       [this](beast::error_code read, std::size_t) { failed(read); });
    });
  }

  Stream& stream_;
  http::request<http::string_body>& request_;
  // Buffer and parser are members because the read goes on after send() has returned.
  beast::flat_buffer buffer_;
  http::response_parser<http::string_body> parser_;
  beast::error_code error_;
};

// Turns the answer into an exit status and one line. An "error" text is looked for first, whatever
// the HTTP status, so a board's own reason wins over the general message.
SubmitOutcome outcomeOf(const Response& response) {
  // With exceptions off, a body that is not JSON gives a discarded value, which is no object and
  // so falls through to "not as a board does".
  const auto body = nlohmann::json::parse(response.body(), nullptr, false);
  const int status = static_cast<int>(response.result_int());
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return {1, "the board refused the game: " + printable(body["error"].get<std::string>())};
  }
  if ((status != 200 && status != 201) || !body.is_object() || !body["score"].is_number() ||
      !body["rank"].is_number() || !body["hash"].is_string()) {
    return {1, "the address answered " + std::to_string(status) + ", not as a board does"};
  }
  const std::int64_t score = body["score"].get<std::int64_t>();
  // Status 201 with score 1, 500 ticks and rank 3 reads "verified: 1 point in 500 ticks, rank 3";
  // 200 means the board already had the game.
  std::string line = std::string(status == 201 ? "verified" : "already on the board") + ": " +
                     std::to_string(score) + (score == 1 ? " point in " : " points in ") +
                     std::to_string(body["ticks"].get<std::int64_t>()) + " ticks, rank " +
                     std::to_string(body["rank"].get<std::int64_t>());
  // The day's rank is optional and adds, in brackets, the day and the place on it.
  if (body.contains("day_rank") && body["day_rank"].is_number()) {
    line += " (" + printable(body["day"].get<std::string>()) + ": " +
            std::to_string(body["day_rank"].get<std::int64_t>()) + ")";
  }
  return {0, line + ", game " + printable(body["hash"].get<std::string>())};
}

}  // namespace

bool canSubmit() { return true; }

// A malformed URL is refused before any connection is tried. Network and TLS errors come back as
// an outcome with status 1 instead of leaving as exceptions.
SubmitOutcome submitGame(std::string_view url, const std::string& name, const std::string& text) {
  const auto target = parseTarget(url);
  if (!target) {
    return {1, "--submit takes http://HOST[:PORT][/PATH] or https://..., not " + quoted(url)};
  }
  http::request<http::string_body> request{http::verb::post, target->path + "api/games", 11};
  request.set(http::field::host, target->host);
  request.set(http::field::content_type, "application/json");
  request.set(http::field::user_agent, "ringhunt");
  request.body() = nlohmann::json{{"name", name}, {"recording", text}}.dump();
  // Must follow the body, as it sets Content-Length from it.
  request.prepare_payload();
  try {
    asio::io_context io;
    tcp::resolver resolver(io);
    const auto addresses = resolver.resolve(target->host, target->port);
    if (!target->secure) {
      beast::tcp_stream stream(io);
      return outcomeOf(Exchange(stream, request).run(io, addresses));
    }
    ssl::context context(ssl::context::tls_client);
    // The context is set up before the stream is made from it, since a stream takes over its
    // settings at creation.
    context.set_default_verify_paths();
    context.set_verify_mode(ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(io, context);
    // The server name has to be set before the handshake, whose first message carries it; a server
    // with several names picks its certificate by it.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), target->host.c_str())) {
      return {1, "cannot name " + quoted(std::string_view(target->host)) + " to its server"};
    }
    // A valid chain alone would let any host with a certificate pass; this also requires the
    // certificate to name the host asked for.
    stream.set_verify_callback(ssl::host_name_verification(target->host));
    return outcomeOf(Exchange(stream, request).run(io, addresses));
  } catch (const boost::system::system_error& error) {
    // Failures to resolve, connect, shake hands, send or read all arrive here.
    return {1, "cannot submit to " + quoted(url) + ": " + error.code().message()};
  }
}

}  // namespace ringhunt
