// The PC keyboard's scan codes (set 1) that keys without a character report as the second
// byte of their key string, named for the key that sends each. A key string of such a key is
// KeyString::extended(code).
#pragma once
#include <cstdint>

namespace ringhunt::scan_code {

inline constexpr std::uint8_t kShiftTab = 15;

// The cursor and editing keys, sent alike by their own block and by the keypad without
// Num Lock.
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;

// F1..F10 are consecutive codes from each group's F1; F11 and F12 came later and follow
// their own group's F11.
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kShiftF1 = 84;
inline constexpr std::uint8_t kCtrlF1 = 94;
inline constexpr std::uint8_t kAltF1 = 104;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kAltF11 = 139;

// Alt with a main-row digit: Alt+1..Alt+9 are consecutive, Alt+0 follows Alt+9.
inline constexpr std::uint8_t kAlt1 = 120;
inline constexpr std::uint8_t kAlt0 = 129;

}  // namespace ringhunt::scan_code
