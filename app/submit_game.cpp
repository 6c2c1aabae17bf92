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

#include "formats/quoted.h"
#include "formats/script.h"

namespace ringhunt {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

constexpr std::chrono::seconds kTimeLimit{30};
// The board's answers are small; anything larger is not one.
constexpr std::size_t kLargestAnswer = 64 * 1024;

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
  if (url.find_first_of("?#@ \t") != std::string_view::npos) return std::nullopt;
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  target.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (!target.path.ends_with('/')) target.path += '/';
  std::string_view port = target.secure ? "443" : "80";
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
    const std::size_t colon = authority.find(':');
    target.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  const auto number = parseDecimal(port, 65535);
  if (target.host.empty() || !number || *number == 0) return std::nullopt;
  target.port = std::to_string(*number);
  return target;
}

using Response = http::response<http::string_body>;

// The request and its answer on a connected stream. Beast's time limits hold for its
// asynchronous operations only, so the exchange is one coroutine on a context of its own.
template <class Stream>
asio::awaitable<Response> exchange(Stream& stream, http::request<http::string_body>& request) {
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(kLargestAnswer);
  co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
  co_return parser.release();
}

asio::awaitable<Response> plainExchange(tcp::resolver::results_type addresses,
                                        http::request<http::string_body>& request) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  stream.expires_after(kTimeLimit);
  co_await stream.async_connect(addresses, asio::use_awaitable);
  co_return co_await exchange(stream, request);
}

asio::awaitable<Response> secureExchange(tcp::resolver::results_type addresses,
                                         const std::string& host, ssl::context& context,
                                         http::request<http::string_body>& request) {
  beast::ssl_stream<beast::tcp_stream> stream(co_await asio::this_coro::executor, context);
  if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str())) {
    throw boost::system::system_error(asio::error::invalid_argument);
  }
  stream.set_verify_callback(ssl::host_name_verification(host));
  beast::get_lowest_layer(stream).expires_after(kTimeLimit);
  co_await beast::get_lowest_layer(stream).async_connect(addresses, asio::use_awaitable);
  co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
  co_return co_await exchange(stream, request);
}

SubmitOutcome outcomeOf(const Response& response) {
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
  std::string line = std::string(status == 201 ? "verified" : "already on the board") + ": " +
                     std::to_string(score) + (score == 1 ? " point in " : " points in ") +
                     std::to_string(body["ticks"].get<std::int64_t>()) + " ticks, rank " +
                     std::to_string(body["rank"].get<std::int64_t>());
  if (body.contains("day_rank") && body["day_rank"].is_number()) {
    line += " (" + printable(body["day"].get<std::string>()) + ": " +
            std::to_string(body["day_rank"].get<std::int64_t>()) + ")";
  }
  return {0, line + ", game " + printable(body["hash"].get<std::string>())};
}

}  // namespace

bool canSubmit() { return true; }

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
  request.prepare_payload();
  try {
    asio::io_context io;
    tcp::resolver resolver(io);
    const auto addresses = resolver.resolve(target->host, target->port);
    ssl::context context(ssl::context::tls_client);
    if (target->secure) {
      context.set_default_verify_paths();
      context.set_verify_mode(ssl::verify_peer);
    }
    std::optional<Response> response;
    std::exception_ptr failure;
    const auto done = [&](std::exception_ptr error, Response answer) {
      failure = error;
      if (!error) response = std::move(answer);
    };
    if (target->secure) {
      asio::co_spawn(io, secureExchange(addresses, target->host, context, request), done);
    } else {
      asio::co_spawn(io, plainExchange(addresses, request), done);
    }
    io.run();
    if (failure) std::rethrow_exception(failure);
    return outcomeOf(*response);
  } catch (const boost::system::system_error& error) {
    return {1, "cannot submit to " + quoted(url) + ": " + error.code().message()};
  }
}

}  // namespace ringhunt
