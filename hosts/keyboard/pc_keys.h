// What the PC keyboard gives for keys held with a modifier, the same whichever host reads
// the key: the function keys' four groups of scan codes and the main block's keys with Ctrl
// or Alt.
#pragma once
#include <cstdint>

#include "platform/keys.h"

namespace ringhunt {

// The scan code of F`n` (1..12) alone or with Shift, Ctrl or Alt; Alt outranks Ctrl, Ctrl
// outranks Shift.
std::uint8_t functionKeyScanCode(int n, bool shift, bool ctrl, bool alt);

// A main-block key held with Ctrl or Alt (at least one): `plain` its unshifted US character,
// `pcScanCode` its scan code, `layoutLetter` the letter the layout prints on it (0 for none).
// Ctrl with a letter gives its control byte, Alt with a letter its scan code, Alt with a digit
// its Alt-digit code; anything else is a key-down that queues nothing.
KeyDown heldMainKey(char plain, std::uint8_t pcScanCode, char layoutLetter, bool ctrl, bool alt);

}  // namespace ringhunt
