// The key queue and the case folding of the play-again prompt.
#include "platform/keys.h"

namespace ringhunt {

KeyString toLowerCase(KeyString key) {
  for (int i = 0; i < key.length; ++i) {
    auto& b = key.bytes[static_cast<std::size_t>(i)];
    if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b + ('a' - 'A'));
  }
  return key;
}

KeyFate KeyQueue::push(const KeyDown& key) {
  // Tested before the capacity, so a modifier arriving at a full queue comes back as kNotQueued,
  // not kLost.
  if (key.kind == KeyDown::Kind::kModifier) return KeyFate::kNotQueued;
  if (count_ == kCapacity) return KeyFate::kLost;
  // The first free place, wrapping round the array: head_ 13 with count_ 4 gives slot 2.
  slots_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = key;
  ++count_;
  return KeyFate::kQueued;
}

KeyString KeyQueue::popString() {
  while (count_ > 0) {
    const KeyDown key = slots_[static_cast<std::size_t>(head_)];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    // A dead key has already given up its place by now, so the loop just moves on.
    if (key.kind == KeyDown::Kind::kKey) return key.key;
  }
  return KeyString::none();
}

}  // namespace ringhunt
