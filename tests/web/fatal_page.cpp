// A program for the page's test: the layer on the web host ended by a fatal error (a text
// row off the screen), so that the test sees the report on the page.
#include "hosts/web/web_host.h"
#include "platform/layer.h"

int main() {
  return ringhunt::runOnPage([](ringhunt::Layer& layer) {
    ringhunt::openScreen(layer);
    ringhunt::setCursor(layer, 0, 1);
  });
}
