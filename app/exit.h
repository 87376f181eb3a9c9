#pragma once
// How a run of murgolax or murgolax-replay ended, and the exit status that
// says so. Both programs send every way a run ends through exit_of(), so the
// statuses their manuals list are decided here and nowhere else:
//   0  the program ended itself from its closing screen (a spectator's: the
//      host's did), the user quit (the window closed, a quit signal,
//      Escape), or the other online player left
//   1  the run failed: a display error, a pause that no key ends, a window
//      that cannot be opened or whose display connection broke, an output
//      file that cannot be written, a lost recording, online play out of
//      step or refused by the host
//   2  what the user gave is wrong: a script or a recording, a file that
//      cannot be read or created before the run, a network address or port
//      that cannot be used (command line errors are the option table's)

#include <exception>
#include <string>

namespace app {

struct Exit {
  // What is still to be closed of the platforms the program ran on.
  enum class Close {
    Whole,        // the whole stack (already closed when the program ended itself)
    BelowOnline,  // the layers under online play: the peer is gone or never came
  };

  int status = 0;
  std::string message;  // one line for standard error, "" for none
  Close close = Close::Whole;
  bool show = false;  // the message also stays in the window until a key
};

// The exit that `error`, thrown out of a run, stands for. Knows the
// exceptions of the display, the platforms, the key scripts, the GIF writer
// and online play; any other std::exception is a failure (1).
Exit exit_of(std::exception_ptr error);

// Writes the exit's message, if any, as "PROGRAM: message" on standard
// error and returns its status.
int report(const Exit& exit, const char* program);

}  // namespace app
