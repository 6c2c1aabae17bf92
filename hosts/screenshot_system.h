// The system's part of a screenshot: the folder the desktop keeps pictures in, whether a
// folder takes new files, and a new file claimed by its name alone (never an existing one).
#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "hosts/screenshot.h"

namespace ringhunt {

// The pictures folder: on POSIX namedPicturesFolder's, on Windows the Pictures known folder.
std::optional<std::string> systemPicturesFolder(const PicturesEnvironment& environment);

bool writableFolder(const std::string& path);

// A new file at `path` open for binary writing, created exclusively (permissions 0666 less
// the umask where there is one); nullptr with errno set when it exists or cannot be made.
std::FILE* createNewFile(const std::string& path);

void removeFile(const std::string& path);

}  // namespace ringhunt
