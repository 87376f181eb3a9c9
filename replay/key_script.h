#pragma once
// Key scripts and recordings: the token language and its reader live in
// input/key_script_reader.h, shared with the browser page's test mode; the
// replay tools use them by these names.

#include "input/key_script_reader.h"

namespace replay {

using input::check_script;
using input::count_reads;
using input::cut_warning;
using input::kMaxMillis;
using input::kMaxReads;
using input::kRecordingMagic;
using input::kTokenLanguage;
using input::parse_script;
using input::Script;
using input::ScriptCheck;
using input::ScriptError;
using input::ScriptReader;
using input::Step;
using input::token_for;
using input::Trailer;

}  // namespace replay
