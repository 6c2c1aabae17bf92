// The PC keyboard's answers for keys held with a modifier.
#include "hosts/keyboard/pc_keys.h"

#include "hosts/keyboard/scan_codes.h"

namespace ringhunt {

// F1..F10 are contiguous in each group; F11 and F12 came later and sit elsewhere.
std::uint8_t functionKeyScanCode(int n, bool shift, bool ctrl, bool alt) {
  struct Group {
    std::uint8_t f1, f11;
  };
  Group group{scan_code::kF1, scan_code::kF11};
  if (shift) group = {scan_code::kShiftF1, scan_code::kShiftF11};
  if (ctrl) group = {scan_code::kCtrlF1, scan_code::kCtrlF11};
  if (alt) group = {scan_code::kAltF1, scan_code::kAltF11};
  return static_cast<std::uint8_t>(n <= 10 ? group.f1 + n - 1 : group.f11 + n - 11);
}

KeyDown heldMainKey(char plain, std::uint8_t pcScanCode, char layoutLetter, bool ctrl, bool alt) {
  if (ctrl) {
    if (alt || layoutLetter == 0) return KeyDown::modifier();
    return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(layoutLetter - 'a' + 1)));
  }
  // Scan codes name the key's place on the keyboard, whatever the layout prints on it.
  if (layoutLetter != 0) return KeyDown::of(KeyString::extended(pcScanCode));
  if (plain >= '1' && plain <= '9') {
    return KeyDown::of(
        KeyString::extended(static_cast<std::uint8_t>(scan_code::kAlt1 + plain - '1')));
  }
  if (plain == '0') return KeyDown::of(KeyString::extended(scan_code::kAlt0));
  return KeyDown::modifier();
}

}  // namespace ringhunt
