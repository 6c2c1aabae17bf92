// The windowed game's messages on Windows. Standard streams that were given to it (a shell's
// redirection, a pipe) are kept. Missing ones are the console of the program that started
// it, when there is one; else a temporary file, whose text is shown in a message box at the
// end, so a player who started the game from Explorer still reads why it did not start.
#include "app/message_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "formats/wide_text_windows.h"

namespace ringhunt {
namespace {

bool given(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

MessageStreams::MessageStreams() {
  const bool haveOut = given(STD_OUTPUT_HANDLE);
  const bool haveErr = given(STD_ERROR_HANDLE);
  if (haveOut && haveErr) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
    SetConsoleOutputCP(CP_UTF8);
    if (!haveOut) std::freopen("CONOUT$", "w", stdout);
    if (!haveErr) std::freopen("CONOUT$", "w", stderr);
    return;
  }
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"rgh", 0, name) == 0) {
    return;
  }
  // Appending, both streams' lines stay in the order written.
  if (!haveOut) _wfreopen(name, L"ab", stdout);
  if (!haveErr) _wfreopen(name, L"ab", stderr);
  pending_ = narrow(std::wstring_view(name));
}

MessageStreams::~MessageStreams() {
  if (pending_.empty()) return;
  // The file let go of first, so that it can be read whole and removed.
  std::fflush(stdout);
  std::fflush(stderr);
  _wfreopen(L"NUL", L"wb", stdout);
  _wfreopen(L"NUL", L"wb", stderr);
  std::string text;
  if (std::FILE* file = _wfopen(wide(pending_).c_str(), L"rb")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      text.append(buffer, got);
    }
    std::fclose(file);
  }
  _wunlink(wide(pending_).c_str());
  if (text.empty()) return;
  MessageBoxW(nullptr, wide(text).c_str(), L"ringhunt", MB_OK | MB_ICONINFORMATION);
}

}  // namespace ringhunt
