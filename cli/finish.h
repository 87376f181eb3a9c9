#pragma once
// How a program ends its command line's work on the standard streams: what
// it printed must have arrived. A full disk, a closed pipe or a closed
// standard output is a failure (status 1, "PROGRAM: cannot write to
// standard output: REASON"), never a silent success.

#include "cli/command_line.h"

namespace cli {

// Writes how a command line ended (--help and --version on standard output,
// an error on standard error) and returns its status, or 1 when standard
// output did not take the text.
int finish(const Finish& finish, const char* program);

// Flushes standard output: `status` when all that was written arrived, else
// 1 with one line on standard error, its reason the errno of the first
// write that failed (so a caller sets errno to 0 before what it prints).
int flush_standard_output(int status, const char* program);

}  // namespace cli
