// The layer's start and end: opening the screen, the fatal report and the program's end.
#include "platform/layer.h"

#include <cstdio>
#include <string>

namespace ringhunt {

// The body runs after the members are built, so the host can already queue key-downs through
// keyDown during this call.
Layer::Layer(Host& h) : host(h) { host.programStarting(*this); }

KeyFate Layer::keyDown(const KeyDown& key) { return keys.push(key); }

void openScreen(Layer& layer, CallSite where) {
  clearPixels(layer.screen);
  layer.text = TextCursor{};
  // displayOpen is still false on this path, so fatalError reports without calling closeDisplay.
  if (Status opened = layer.host.openDisplay(layer.screen); !opened.ok()) {
    report(stderr, "ringhunt", opened);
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
  // When run under runToEnd, this is caught there and becomes the returned ProgramEnd.
  throw ProgramExit{0, EndedBy::kProgram};
}

void fatalError(Layer& layer, std::string_view text, CallSite where) {
  std::string file = where.file;
  // Keeps what follows the last slash: "platform/layer.cpp" becomes "layer.cpp", and a name
  // without a slash stays whole.
  if (const auto slash = file.find_last_of('/'); slash != std::string::npos) {
    file.erase(0, slash + 1);
  }
  std::string report = "\n";
  report += text;
  report += " in module ";
  report += kModuleName;
  report += " at address ";
  report += file + ":" + std::to_string(where.line) + "\n";
  layer.host.reportFatal(report);
  if (layer.displayOpen) layer.host.closeDisplay();
  layer.displayOpen = false;
  throw ProgramExit{1, EndedBy::kProgram};
}

}  // namespace ringhunt
