// The pictures folder on a POSIX system: the one the XDG variables and user-dirs.dirs name.
#include "hosts/native/screenshot.h"

namespace ringhunt {

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment& environment) {
  return namedPicturesFolder(environment);
}

}  // namespace ringhunt
