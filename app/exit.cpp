#include "app/exit.h"

#include <iostream>

#include "backends/headless/headless.h"
#include "display/errors.h"
#include "input/key_script_reader.h"
#include "net/net_errors.h"
#include "output/gif_writer.h"

namespace app {

Exit exit_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const display::ProgramEnd& end) {
    return {end.status, ""};
  } catch (const contract::QuitRequested&) {
    return {0, ""};
  } catch (const net::SessionEnded& ended) {
    using Why = net::SessionEnded::Why;
    if (ended.why == Why::Finished) return {0, "", Exit::Close::BelowOnline};
    return {ended.why == Why::PeerLeft ? 0 : 1, ended.message, Exit::Close::BelowOnline, true};
  } catch (const net::NetError& e) {
    return {2, e.what(), Exit::Close::BelowOnline};
  } catch (const input::ScriptError& e) {
    return {2, e.what()};
  } catch (const backends::headless::Stalled&) {
    return {1, "the game waits in a pause that no key ends"};
  } catch (const output::GifError& e) {
    return {1, std::string("cannot write GIF ") + e.what()};
  } catch (const std::exception& e) {
    // display::Error among them: its text is the error's name.
    return {1, e.what()};
  } catch (...) {
    return {1, "unknown failure"};
  }
}

int report(const Exit& exit, const char* program) {
  if (!exit.message.empty()) std::cerr << program << ": " << exit.message << '\n';
  return exit.status;
}

}  // namespace app
