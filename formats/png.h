// Writes the screen buffer as an indexed PNG whose palette is the 16 colours in index order,
// so each pixel's stored value is its colour index.
#pragma once
#include <optional>
#include <string>

namespace ringhunt {

struct Screen;

// Returns the system's or the encoder's reason when the file cannot be written.
std::optional<std::string> writeScreenPng(const Screen& screen, const std::string& path);

}  // namespace ringhunt
