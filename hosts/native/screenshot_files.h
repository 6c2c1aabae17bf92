// The system as the screenshots meet it, one source a system: the folder the desktop keeps
// pictures in, configuration read without ever waiting on a pipe or a device, and whether a
// folder may be written to. saveScreenshot, declared in screenshot.h, lives beside these.
#pragma once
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

// An existing folder this process may make files in.
bool writableFolder(const std::string& path);

// `name` inside `folder`, with one slash between them however `folder` ends.
std::string insideFolder(const std::string& folder, std::string_view name);

}  // namespace ringhunt
