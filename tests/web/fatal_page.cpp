// A program for the page's test: in the page's own loop, a game ended by a fatal error (a
// text row off the screen), so that the test sees the report on the page.
#include "app/web_page.h"
#include "platform/layer.h"

int main() {
  return ringhunt::playOnPage([](ringhunt::Layer& layer, ringhunt::GameObserver&) {
    ringhunt::openScreen(layer);
    ringhunt::setCursor(layer, 0, 1);
  });
}
