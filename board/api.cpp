// The API's three requests and their refusals. Every answer is JSON but the recording's
// text; every refusal is one line under "error".
#include "board/api.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "formats/daily_game.h"
#include "formats/script.h"

namespace ringhunt::board {
namespace {

using nlohmann::json;

ApiResponse refusal(int status, const std::string& message) {
  return {status, "application/json", json{{"error", message}}.dump()};
}

ApiResponse answer(int status, const json& body) {
  // Names are the players' own text: kept as given, and \u-escaped where they are not ASCII
  // or are markup's own characters, so that nothing that shows the answer raw, or puts it
  // in a page, reads a name as markup. Outside strings JSON has none of these characters.
  const std::string dumped = body.dump(-1, ' ', true);
  std::string escaped;
  escaped.reserve(dumped.size());
  for (char c : dumped) {
    switch (c) {
      case '<':
        escaped += "\\u003c";
        break;
      case '>':
        escaped += "\\u003e";
        break;
      case '&':
        escaped += "\\u0026";
        break;
      default:
        escaped += c;
    }
  }
  return {status, "application/json", escaped};
}

// "2026-12-25T11:30:00.123Z"
std::string isoTime(std::int64_t millis) {
  using namespace std::chrono;
  const sys_time<milliseconds> when{milliseconds{millis}};
  // Rounding down, not towards zero, keeps the time of day from being negative: -1 ms becomes
  // 23:59:59.999 on 1969-12-31.
  const auto day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

// The fields that a submission's answer and a board row share; the callers add the ranks. A game
// that counts for no day gets a null "day", so the key is present either way.
json entryJson(const Entry& entry) {
  return {{"hash", entry.hash},
          {"name", entry.name},
          {"score", entry.score},
          {"ticks", entry.ticks},
          {"start_tick", entry.startTick},
          {"day", entry.day ? json(dayText(*entry.day)) : json(nullptr)},
          {"submitted", isoTime(entry.submittedMillis)}};
}

// Upper-case digits are refused because sha256Hex writes lower-case ones, and a stored hash is
// looked up as text.
bool isHash(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The value of `key` in a query "a=1&b=2"; the API's values never need percent-escapes, so a
// value that has one is simply not one of them.
std::optional<std::string_view> queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // The first pair with the key wins: "list=daily&list=all" gives "daily". A pair without '=' is
    // all key, so "list" alone gives an empty value, which is not the same as the nothing returned
    // for an absent key.
    if (pair.substr(0, eq) == key) {
      return eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// The next code point of valid UTF-8 (the JSON reader has checked it), moving `at` past it.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  // The lead byte tells how many continuation bytes follow, and the mask keeps its payload bits:
  // 0x1F for one, 0x0F for two, 0x07 for three. For "é", the bytes C3 A9, the lead leaves 3, and 3
  // << 6 | 0x29 is 0xE9.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t point = lead & (0x3F >> extra);
  for (int i = 0; i < extra && at < text.size(); ++i) {
    point = (point << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return point;
}

bool allowedInName(char32_t point) {
  if (point < 0x20 || (point >= 0x7F && point < 0xA0)) return false;
  // The marks that reorder or hide the text around them would let a name disguise itself.
  if ((point >= 0x200B && point <= 0x200F) || (point >= 0x202A && point <= 0x202E) ||
      (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF) {
    return false;
  }
  // The surrogates, 0xD800 to 0xDFFF, are not characters of their own, and Unicode ends at
  // 0x10FFFF.
  return point < 0xD800 || (point > 0xDFFF && point <= 0x10FFFF);
}

constexpr std::size_t kLongestName = 24;
constexpr std::uint32_t kDefaultBoardLimit = 20;
constexpr std::uint32_t kLargestBoardLimit = 100;

}  // namespace

bool isApiTarget(std::string_view target) {
  return target == "/api" || target.starts_with("/api/");
}

StorePool::StorePool(std::vector<std::unique_ptr<Store>> stores) : idle_(std::move(stores)) {}

StorePool::Lease StorePool::borrow() {
  std::unique_lock lock(mutex_);
  // With every store lent out the caller sleeps here until a lease ends. The predicate is checked
  // again under the lock, so a spurious wake-up, or another thread taking the store first, only
  // means more waiting.
  returned_.wait(lock, [this] { return !idle_.empty(); });
  std::unique_ptr<Store> store = std::move(idle_.back());
  idle_.pop_back();
  // The lease is built in place in the caller, as it can be neither copied nor moved. Its
  // destructor calls giveBack, so a store returns to the pool on an early return or an exception
  // too; the pool must outlive its leases.
  return Lease(*this, std::move(store));
}

void StorePool::giveBack(std::unique_ptr<Store> store) {
  {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(store));
  }
  // The lock is released first, so the woken thread does not run straight into a held mutex. One
  // store came back, so one waiter is enough.
  returned_.notify_one();
}

// A token bucket for each client: tokens come back in proportion to the time passed, up to the
// burst, and a submission takes one. No timer is needed, because a bucket is brought up to date
// when its client calls. The mutex covers the whole read and update, so two submissions cannot
// spend the same token.
bool RateLimit::allow(const std::string& client, std::int64_t nowMillis) {
  if (perMinute_ == 0) return true;
  const std::lock_guard lock(mutex_);
  // The table is bounded: at its size, the buckets that have refilled are forgotten (a full
  // bucket is what a new client gets anyway).
  constexpr std::size_t kMostClients = 100000;
  // At 30 a minute this is 0.0005 tokens a millisecond, one token every two seconds; an empty
  // bucket of 10 is full again after 20 seconds.
  const double refillPerMilli = perMinute_ / 60000.0;
  if (buckets_.size() >= kMostClients) {
    std::erase_if(buckets_, [&](const auto& item) {
      return item.second.tokens +
                 static_cast<double>(nowMillis - item.second.lastMillis) * refillPerMilli >=
             burst_;
    });
  }
  // A new client starts with a full bucket. For a known one try_emplace changes nothing, and the
  // tokens left from earlier calls stand.
  auto [it, isNew] = buckets_.try_emplace(client, Bucket{static_cast<double>(burst_), nowMillis});
  Bucket& bucket = it->second;
  // A time earlier than the bucket's last one counts as no time passed; a negative difference
  // would take tokens away.
  const auto elapsed =
      static_cast<double>(std::max<std::int64_t>(0, nowMillis - bucket.lastMillis));
  bucket.tokens = std::min<double>(burst_, bucket.tokens + elapsed * refillPerMilli);
  bucket.lastMillis = nowMillis;
  // The refill above is already stored, so a refused client keeps its fraction of a token, and the
  // refusal itself costs nothing. With 0.4 tokens left at 30 a minute, the next submission is
  // possible 1.2 seconds later.
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

std::optional<std::string> boardName(std::string_view given) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!given.empty() && blank(given.front())) given.remove_prefix(1);
  while (!given.empty() && blank(given.back())) given.remove_suffix(1);
  std::size_t count = 0;
  // The length is counted in code points, not bytes: nextCodePoint moves `at`, and the loop adds
  // one to the count for each. A name of 24 two-byte letters is 48 bytes and still fits.
  for (std::size_t at = 0; at < given.size(); ++count) {
    if (!allowedInName(nextCodePoint(given, at))) return std::nullopt;
  }
  // The blanks are gone by now, so a name of spaces alone counts as zero and is refused.
  if (count == 0 || count > kLongestName) return std::nullopt;
  return std::string(given);
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw StoreError("SHA-256 is not available");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // The high half of the byte comes first: 0xA5 becomes "a5". The 32 bytes of SHA-256 give the
    // 64 digits that isHash expects.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

Api::Api(StorePool& stores, const ApiSettings& settings)
    : stores_(stores),
      settings_(settings),
      rateLimit_(settings.submissionsPerMinute, settings.submissionBurst) {}

// Splits the target at its first '?' and picks the request by path, then checks the method, so a
// known path with the wrong method gets 405 and an unknown path 404. Exceptions from the three
// requests end here as answers.
ApiResponse Api::handle(const ApiRequest& request) {
  const std::string_view target = request.target;
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
  try {
    if (path == "/api/games") {
      if (request.method != "POST") return refusal(405, "/api/games takes POST");
      return submit(request);
    }
    if (path == "/api/board") {
      if (request.method != "GET") return refusal(405, "/api/board takes GET");
      return board(request, query);
    }
    // The final slash keeps this apart from "/api/games" above, which takes submissions; whatever
    // follows it is handed on as the hash.
    if (path.starts_with("/api/games/")) {
      if (request.method != "GET") return refusal(405, "/api/games/HASH takes GET");
      return recording(path.substr(std::string_view("/api/games/").size()));
    }
    // StoreError has its own handler ahead of the general one, so that a database failure is
    // answered with 503, which invites another try, and not with 500.
    return refusal(404, "no such request");
  } catch (const StoreError&) {
    return refusal(503, "the board's database is not available; try again later");
  } catch (const std::exception&) {
    // Whatever else went wrong stays with this request: the worker serves the next one.
    return refusal(500, "the board could not answer this request");
  }
}

ApiResponse Api::submit(const ApiRequest& request) {
  // The false turns parse exceptions off: malformed text yields a discarded value, answered with
  // 400 here. A thrown parse error would reach handle's last handler and come out as 500.
  const json body = json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    return refusal(400, "the body is not a JSON object");
  }
  const auto name = body.find("name");
  const auto recording = body.find("recording");
  if (name == body.end() || !name->is_string()) return refusal(400, "\"name\" must be a string");
  if (recording == body.end() || !recording->is_string()) {
    return refusal(400, "\"recording\" must be a string");
  }
  const std::optional<std::string> kept = boardName(name->get_ref<const std::string&>());
  if (!kept) {
    return refusal(422, "a name is 1 to 24 printable characters");
  }
  const std::string& text = recording->get_ref<const std::string&>();
  // The limit sits between the cheap checks and the replay. A malformed body or a bad name spends
  // no token, while a recording that the verifier then refuses does.
  if (!rateLimit_.allow(request.client, request.nowMillis)) {
    return refusal(429, "too many submissions from this address; wait a minute");
  }
  const Verdict verdict = verifyRecording(text, settings_.limits);
  if (const auto* refused = std::get_if<Refusal>(&verdict)) {
    return refusal(refused->status, refused->message);
  }
  const Verified& verified = std::get<Verified>(verdict);

  Entry entry;
  // The hash covers the recording's exact text and not the name, so the same recording sent under
  // another name has the same hash.
  entry.hash = sha256Hex(text);
  entry.name = *kept;
  entry.score = verified.score;
  entry.ticks = verified.ticks;
  entry.startTick = verified.startTick;
  entry.submittedMillis = request.nowMillis;
  // A game counts for the day whose opening it played: today's, or yesterday's for a game
  // begun before midnight.
  const DayNumber today = dayOfMillis(request.nowMillis);
  // Today is tried first. When neither day's opening matches, `day` stays empty: the reply's "day"
  // is null and it has no "day_rank".
  for (const DayNumber day : {today, today - 1}) {
    if (dailyStartTick(day) == verified.startTick) {
      entry.day = day;
      break;
    }
  }

  // Borrowed only after the replay, so that a long verification does not keep a store from other
  // requests. The lease lasts to the end of the method, since the ranks need it too.
  const StorePool::Lease store = stores_.borrow();
  const Store::Added added = store->add(entry, text);
  // The reply is built from the entry the store hands back, not from the local one, and the ranks
  // are asked for that same entry. The status tells the two outcomes apart: 201 when the store
  // created an entry, 200 when it did not.
  json reply = entryJson(added.entry);
  reply["rank"] = store->rank(added.entry, false);
  if (added.entry.day) reply["day_rank"] = store->rank(added.entry, true);
  return answer(added.created ? 201 : 200, reply);
}

ApiResponse Api::board(const ApiRequest& request, std::string_view query) {
  // An absent "list" means all, but "list=" gives an empty value and is refused.
  const std::string_view list = queryValue(query, "list").value_or("all");
  if (list != "all" && list != "daily") return refusal(400, "list is all or daily");
  std::uint32_t limit = kDefaultBoardLimit;
  if (const auto given = queryValue(query, "limit")) {
    const auto number = parseDecimal(*given, kLargestBoardLimit);
    // Zero needs its own test, since the bound passed to parseDecimal is only the upper one.
    if (!number || *number == 0) {
      return refusal(400, "limit is a number from 1 to " + std::to_string(kLargestBoardLimit));
    }
    limit = static_cast<std::uint32_t>(*number);
  }
  json reply{{"list", list}};
  std::optional<DayNumber> day;
  if (list == "daily") {
    day = dayOfMillis(request.nowMillis);
    // "day" is read for the daily list alone; with list=all it is ignored, even when malformed.
    // Without it the daily list is that of the request's own time.
    if (const auto given = queryValue(query, "day")) {
      day = parseDay(*given);
      if (!day) return refusal(400, "day is a date, YYYY-MM-DD");
    }
    reply["day"] = dayText(*day);
    reply["start_tick"] = dailyStartTick(*day);
  } else {
    reply["day"] = nullptr;
  }
  std::vector<RankedEntry> entries;
  {
    // The inner block ends the lease as soon as the rows are read, so the JSON is built without
    // holding a store that another worker may be waiting for.
    const StorePool::Lease store = stores_.borrow();
    entries = store->top(day, limit);
  }
  // Made an array explicitly, so that a board without games answers [] and not null.
  json rows = json::array();
  for (const RankedEntry& ranked : entries) {
    json row = entryJson(ranked.entry);
    row["rank"] = ranked.rank;
    rows.push_back(std::move(row));
  }
  reply["entries"] = std::move(rows);
  return answer(200, reply);
}

ApiResponse Api::recording(std::string_view hash) {
  // Checked before a store is borrowed, so a malformed hash costs no wait and no query.
  if (!isHash(hash))
    return refusal(404, "a game is named by its SHA-256, 64 lower-case hex digits");
  std::optional<std::string> text;
  {
    const StorePool::Lease store = stores_.borrow();
    text = store->recording(std::string(hash));
  }
  if (!text) return refusal(404, "no game has that hash");
  return {200, "text/plain; charset=utf-8", std::move(*text)};
}

}  // namespace ringhunt::board
