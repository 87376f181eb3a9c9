#pragma once
// The page's test mode (index.html#test=TOKENS): a key script, read by the
// same reader as the replay tool's, typed into the page one step per key
// read of the game, as the replay tool plays it. Times (@MS) are read and
// ignored, as a headless replay ignores them; shots are refused, since the
// page writes no files.
//
// Pure: the backend asks it what to type at each key read and while paused.

#include <cstdint>
#include <optional>
#include <string_view>

#include "contract/key_event.h"
#include "input/key_script_reader.h"

namespace backends::web {

class WebScript {
 public:
  // Checks the whole script first: throws ScriptError.
  explicit WebScript(std::string_view text);

  struct Typed {
    enum class Kind {
      Nothing,  // the read finds no key
      Key,      // `key` is typed
      Pause,    // the pause key is typed; `key` ends the pause
      UsedUp,   // no step is left: the test is over
    };
    Kind kind = Kind::Nothing;
    contract::KeyString key;
  };
  // What to type for the next key read.
  Typed at_key_read();
  // While paused: the key that ends the pause the last step started, once.
  std::optional<contract::KeyString> while_paused();

  // Key reads seen so far, the one that found the script used up included.
  long key_reads() const { return key_reads_; }

 private:
  input::Script steps_;
  std::size_t next_ = 0;
  std::int64_t idle_left_ = 0;
  long key_reads_ = 0;
  std::optional<contract::KeyString> pause_end_;
};

}  // namespace backends::web
