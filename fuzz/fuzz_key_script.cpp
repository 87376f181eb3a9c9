// Any bytes as a key script or recording: the parser either reads it or
// refuses it with one line that says where, and what it reads is what the
// recorder would write back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/key_script_reader.h"

namespace {

// "line L, column C: ..." on one line, L and C from 1.
bool well_formed(const std::string& message) {
  if (message.find('\n') != std::string::npos || !message.starts_with("line ")) return false;
  const std::size_t comma = message.find(", column ");
  return comma != std::string::npos && comma > 5 && message.find(": ", comma) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    input::ScriptReader reader(text);
    input::Step step;
    std::int64_t reads = 0;
    std::int64_t last_ms = -1;
    while (reader.next(step)) {
      using Kind = input::Step::Kind;
      if (step.kind == Kind::Shot) {
        // A recording never chooses files to write.
        if (step.path.empty() || reader.is_recording()) std::abort();
        continue;
      }
      if (step.reads < 1 || (step.kind != Kind::Idle && step.reads != 1)) std::abort();
      reads += step.reads;
      if (step.at_ms >= 0) {
        if (step.at_ms < last_ms) std::abort();
        last_ms = step.at_ms;
      }
      if (step.kind == Kind::Key || step.kind == Kind::Pause) {
        const input::Script again = input::parse_script(input::token_for(step.key));
        if (again.size() != 1 || again[0].key != step.key) std::abort();
      }
    }
    if (reads != reader.reads() || reads > input::kMaxReads) std::abort();
    if (reader.trailer() && reader.trailer()->reads != reads) std::abort();
    // Only a recording's last line can be cut off, and then it has no trailer.
    if (reader.cut_line() && (!reader.is_recording() || reader.trailer())) std::abort();
  } catch (const input::ScriptError& e) {
    if (!well_formed(e.what())) std::abort();
  }
  return 0;
}
