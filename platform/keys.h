// Key strings and key-downs: what a host reports when a key goes down, and the 15-key
// queue that keeps them, first in first out, until the game polls.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace ringhunt {

// A string of 0, 1 or 2 bytes as pollKey gives it; equal when length and bytes are equal.
struct KeyString {
  std::uint8_t length = 0;
  std::array<std::uint8_t, 2> bytes{};

  static constexpr KeyString none() { return {}; }
  static constexpr KeyString byte(std::uint8_t code) { return {1, {code, 0}}; }
  // A key without a character: the byte 0, then its PC scan code.
  static constexpr KeyString extended(std::uint8_t scanCode) { return {2, {0, scanCode}}; }

  constexpr bool empty() const { return length == 0; }
  constexpr bool is(std::uint8_t code) const { return length == 1 && bytes[0] == code; }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), length}; }
  friend constexpr bool operator==(const KeyString& a, const KeyString& b) {
    return a.length == b.length && (a.length < 1 || a.bytes[0] == b.bytes[0]) &&
           (a.length < 2 || a.bytes[1] == b.bytes[1]);
  }
};

// Letters A..Z become a..z in every position; every other byte is kept.
KeyString toLowerCase(KeyString key);

inline constexpr std::uint8_t kEscape = 27;

// A key-down of one of three kinds, as a host reports it.
struct KeyDown {
  enum class Kind : std::uint8_t {
    kKey,       // queued; pollKey gives `key`
    kDead,      // queued, takes a place, pollKey skips it (keypad 5 without Num Lock)
    kModifier,  // never queued (Shift, Ctrl, Alt, lock keys); still ends the pause
  };
  Kind kind = Kind::kKey;
  KeyString key;

  static constexpr KeyDown of(KeyString k) { return {Kind::kKey, k}; }
  static constexpr KeyDown dead() { return {Kind::kDead, {}}; }
  static constexpr KeyDown modifier() { return {Kind::kModifier, {}}; }
  friend constexpr bool operator==(const KeyDown&, const KeyDown&) = default;
};

// What became of a key-down the layer took.
enum class KeyFate : std::uint8_t { kQueued, kLost, kNotQueued };

// Where a host hands its key-downs; the layer implements it.
class KeySink {
 public:
  virtual KeyFate keyDown(const KeyDown& key) = 0;

 protected:
  ~KeySink() = default;
};

// The keyboard buffer: 15 places, a key-down arriving while 15 wait is lost.
class KeyQueue {
 public:
  static constexpr int kCapacity = 15;

  KeyFate push(const KeyDown& key);
  // The oldest key that yields a string, skipping (and consuming) dead keys in front of it;
  // the empty string when none is left.
  KeyString popString();
  int size() const { return count_; }

 private:
  std::array<KeyDown, kCapacity> slots_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace ringhunt
