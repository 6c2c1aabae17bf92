// The layer's start and end: opening the screen, the fatal report and the program's end.
#include "platform/layer.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace ringhunt {

Layer::Layer(Host& h) : host(h) { host.programStarting(*this); }

KeyFate Layer::keyDown(const KeyDown& key) {
  const KeyFate fate = keys.push(key);
  host.keyDownTaken(key, fate);
  return fate;
}

void openScreen(Layer& layer, std::source_location where) {
  clearPixels(layer.screen);
  layer.text = TextCursor{};
  if (auto reason = layer.host.openDisplay(layer.screen)) {
    std::fprintf(stderr, "ringhunt: %s\n", reason->c_str());
    fatalError(layer, "Illegal function call", where);
  }
  layer.displayOpen = true;
}

void clearScreen(Layer& layer) {
  clearPixels(layer.screen);
  layer.text.row = 1;
  layer.text.column = 1;
}

void endProgram(Layer& layer) {
  if (layer.displayOpen) layer.host.closeDisplay();
  layer.displayOpen = false;
  throw ProgramExit{0};
}

void fatalError(Layer& layer, std::string_view text, std::source_location where) {
  std::string file = where.file_name();
  if (const auto slash = file.find_last_of('/'); slash != std::string::npos) {
    file.erase(0, slash + 1);
  }
  std::string report = "\n";
  report += text;
  report += " in module ";
  report += kModuleName;
  report += " at address ";
  report += file + ":" + std::to_string(where.line()) + "\n";
  layer.host.reportFatal(report);
  if (layer.displayOpen) layer.host.closeDisplay();
  layer.displayOpen = false;
  throw ProgramExit{1};
}

void Host::reportFatal(std::string_view report) {
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  std::fputs("\nHit any key to return to system", stdout);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed ahead are discarded
    char key;
    [[maybe_unused]] const auto got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace ringhunt
