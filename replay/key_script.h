#pragma once
// Key scripts and recordings: the token language and its reader live in
// input/key_script_reader.h, shared with the browser page's test mode; the
// replay tools use them by these names.

#include "input/key_script_reader.h"

namespace replay {

using platform::check_script;
using platform::count_reads;
using platform::cut_warning;
using platform::Ending;
using platform::kMaxMillis;
using platform::kMaxReads;
using platform::kRecordingMagic;
using platform::kTokenLanguage;
using platform::parse_script;
using platform::Script;
using platform::ScriptCheck;
using platform::ScriptError;
using platform::ScriptReader;
using platform::Step;
using platform::token_for;

}  // namespace replay
