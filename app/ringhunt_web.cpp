// ringhunt in a browser page: the same program as in the window, on the web host, in the
// page's loop (web_page.h).
#include "app/web_page.h"

int main() { return ringhunt::playOnPage(); }
