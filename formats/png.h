// Writes the screen buffer as an indexed PNG whose palette is the 16 colours in index order,
// so each pixel's stored value is its colour index.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

namespace ringhunt {

struct Screen;

// Writes to `file` (which stays open). Returns the system's or the encoder's reason when the
// picture cannot be written; the encoder itself prints nothing.
std::optional<std::string> writeScreenPng(const Screen& screen, std::FILE* file);

}  // namespace ringhunt
