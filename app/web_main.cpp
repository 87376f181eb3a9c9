// murgolax in a web page: the game on the browser backend. The page
// (web/index.html) provides the canvas and is told when the program is over.
#include <cstdio>

#include "display/display.h"
#include "display/errors.h"
#include "flow/program.h"
#include "platform/web_platform.h"

int main() {
  platform::WebPlatform page;
  display::Display display(page);
  int status = 0;
  try {
    flow::run_program(display);
  } catch (const display::ProgramEnd& end) {
    status = end.status;
  } catch (const platform::QuitRequested&) {
    // The page's test mode stopped the game; the screen is as it was.
  } catch (const display::Error& error) {
    std::fprintf(stderr, "murgolax: %s\n", error.what());
    status = 1;
  }
  page.finish(display.view(), status);
  return status;
}
