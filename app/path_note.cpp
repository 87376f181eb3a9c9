#include "app/path_note.h"

namespace app {

std::string path_line(const net::rtc::PathReport& report) {
  std::string line;
  const auto add = [&line](const std::string& part) {
    if (part.empty()) return;
    line += (line.empty() ? "" : ", ") + part;
  };
  switch (report.path) {
    case net::rtc::Path::Direct: add("direct"); break;
    case net::rtc::Path::Relayed: add("relayed"); break;
    case net::rtc::Path::Enet: add("ENet"); break;
    case net::rtc::Path::Unknown: break;
  }
  if (report.round_trip) add(std::to_string(report.round_trip->count()) + " ms");
  if (!report.check.empty()) add("check " + report.check);
  return line;
}

void PathNote::refresh() {
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + std::chrono::seconds(1);
  const auto report = report_();
  path_note_ = report ? path_line(*report) : "";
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
