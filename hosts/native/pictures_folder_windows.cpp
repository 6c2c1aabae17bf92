// The pictures folder on Windows: the Pictures known folder, as the shell names it.
#include <shlobj.h>
#include <windows.h>

#include "formats/windows_text.h"
#include "hosts/native/screenshot.h"

namespace ringhunt {

std::optional<std::string> systemPicturesFolder(const PicturesEnvironment&) {
  PWSTR folder = nullptr;
  std::optional<std::string> found;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &folder))) {
    found = narrow(std::wstring_view(folder));
  }
  CoTaskMemFree(folder);
  if (found && found->empty()) found.reset();
  return found;
}

}  // namespace ringhunt
