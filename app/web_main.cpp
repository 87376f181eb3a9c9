// murgolax in a web page: the game on the browser backend. The page
// (web/index.html) provides the canvas; the program ends in the backend's
// close(), which hands the last screen to the page and never returns.
#include "backends/web/web_platform.h"
#include "display/display.h"
#include "flow/program.h"

int main() {
  platform::WebPlatform page;
  display::Display display(page);
  flow::run_program(display);
}
