#include "app/path_note.h"

namespace app {

std::string path_line(net::rtc::Path path, std::optional<std::chrono::milliseconds> round_trip,
                      const std::string& check) {
  std::string line;
  const auto add = [&line](const std::string& part) {
    if (part.empty()) return;
    line += (line.empty() ? "" : ", ") + part;
  };
  add(path == net::rtc::Path::Direct ? "direct" : path == net::rtc::Path::Relayed ? "relayed" : "");
  if (round_trip) add(std::to_string(round_trip->count()) + " ms");
  if (!check.empty()) add("check " + check);
  return line;
}

void PathNote::refresh() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + std::chrono::seconds(1);
  const auto peer = link_.player();
  path_note_ =
      peer ? path_line(link_.path(*peer), link_.round_trip(*peer), link_.check(*peer)) : "";
  show();
}

void PathNote::show() {
  std::string note = path_note_;
  if (!session_note_.empty()) note += (note.empty() ? "" : ", ") + session_note_;
  if (note == shown_) return;
  shown_ = note;
  PlatformLayer::set_title_note(note);
}

}  // namespace app
