// Text as a JSON string, for every program that writes JSON lines of its own.
#pragma once
#include <string>
#include <string_view>

namespace ringhunt {

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);

}  // namespace ringhunt
