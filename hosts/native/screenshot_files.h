// The system as the screenshots meet it, one source a system: the folder the desktop keeps
// pictures in, configuration read without ever waiting on a pipe or a device, and a
// picture's file claimed under a name no file has yet.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/native/screenshot.h"

namespace ringhunt {

// The pictures folder: on POSIX namedPicturesFolder's, on Windows the Pictures known folder.
std::optional<std::string> systemPicturesFolder(const PicturesEnvironment& environment);

// Gives `consume` the bytes of the regular file at `path` (a link to one is followed), piece
// by piece. False, with nothing given or what was given to be thrown away, when there is no
// such file or reading it failed; a pipe, a device or a folder there is not read at all.
bool readRegularFile(const std::string& path,
                     const std::function<void(std::string_view bytes)>& consume);

// `name` inside `folder`, with one slash between them however `folder` ends.
std::string insideFolder(const std::string& folder, std::string_view name);

// A new file at `path` open for binary writing, created exclusively so that an existing file,
// or a link planted under the name, is never written through; nullptr with errno set (EEXIST
// when the name is taken) otherwise, and nothing left behind.
std::FILE* createNewFile(const std::string& path);
void removeFile(const std::string& path);

}  // namespace ringhunt
