// murgolax-netplay-peer: one side of an online game on the headless
// platform, for the tests and the figures. Each side types its own key
// script (one token per key read of that side); the guest's keys go to the
// host. Prints "port=N" and "key=FINGERPRINT" once listening (host),
// "at-read=N" at the read --say-at-read names, "linger-hash=HEX" with the
// screen's hash when the script is used up, and at the end "screen=NAME
// reads=N ended=0|1" (ended: the program ended itself, or as a spectator
// saw the host's do so), and when the link was lost, the first
// lost notice with the wall-clock time it came up and the key reads made
// while it showed. Exit status: 0 done, 2 bad options,
// 3 the other side left, 4 out of step, 5 refused or unreachable.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/fingerprint.h"
#include "backends/headless/headless.h"
#include "display/display.h"
#include "flow/program.h"
#include "net/enet_link.h"
#include "net/joint_link.h"
#include "net/key_exchange.h"
#include "net/key_fingerprint.h"
#include "net/net_play.h"
#include "net/net_port_map.h"
#include "net/rtc/direct_host.h"
#include "net/rtc/member_link.h"
#include "net/rtc/rtc_link.h"
#include "net/secure_link.h"
#include "output/png_writer.h"
#include "replay/replay.h"
#include "replay/script_player.h"
#include "tests/support/read_file.h"

namespace {

using contract::KeyString;
using contract::Moment;
using contract::Nanos;
using contract::ScreenView;
using namespace std::chrono_literals;

struct Options {
  std::optional<std::uint16_t> host;
  std::string bind;
  std::string join;  // HOST:PORT
  std::string keys;
  std::string png;
  std::string sequence;        // host: the read results as a key script
  long pace_us = 0;            // real time slept at every key read
  long linger_ms = 0;          // host: reads find nothing this long after the script,
  long end_after_keys = 0;     // and after the read that took this many keys in all
  long say_at_read = 0;        // host: prints "at-read=N" at this read
  long until_read = 0;         // host: the script (repeated or not) ends at this read
  bool hold_for_drop = false;  // host: reads find nothing until a spectator came and was dropped
  bool repeat = false;         // the script starts over until the program ends
  long probe_ms = 0;           // guest: types '.' this often and reports the latency
  long corrupt_at = -1;        // draws a stray pixel before this read
  long pause_at = -1;  // guest: the pause key after this read, and a key once the host stopped
  std::string version = "test";
  long resume_ms = -1;          // how long a lost link may take to come back
  long attack_ms = 0;           // guest: a key and the pause key this often
  long lease_s = -1;            // host: asks the router to forward its port for this long
  long type_ms = 0;             // host: a key this often, whatever the program does,
  long type_count = 0;          // this many times,
  std::string type_keys = ",";  // the keys typed in turn, one character each,
  bool type_paused = false;     // only while the guest's pause holds the game;
  std::string typed_file;       // and this file made once all are typed
  std::string unpause_file;     // guest: ends its pause once this file exists
  long pause_most_ms = -1;      // how long a pause lasts before the other side may end it
  bool spectate = false;        // joins as a spectator,
  std::string pictures_log;     // noting "MS HASH" for each new picture, ms since its start
  std::string replay;           // plays this key script on one machine instead
  std::string lobby;            // plays by code through this lobby (http://HOST:PORT/)
  std::string code;             // the room a guest or spectator joins there
};

bool number(const std::string& text, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const std::string value = argv[i + 1];
    long n = 0;
    if (arg == "--host" && number(value, n) && n <= 65535) {
      o.host = static_cast<std::uint16_t>(n);
    } else if (arg == "--bind") {
      o.bind = value;
    } else if (arg == "--join") {
      o.join = value;
    } else if (arg == "--keys") {
      o.keys = value;
    } else if (arg == "--keys-file") {
      if (!std::ifstream(value)) return false;
      o.keys = test_support::read_file(value);
    } else if (arg == "--png") {
      o.png = value;
    } else if (arg == "--sequence") {
      o.sequence = value;
    } else if (arg == "--replay") {
      o.replay = value;
    } else if (arg == "--version") {
      o.version = value;
    } else if (arg == "--pace-us" && number(value, n)) {
      o.pace_us = n;
    } else if (arg == "--hold-for-drop" && (value == "0" || value == "1")) {
      o.hold_for_drop = value == "1";
    } else if (arg == "--linger-ms" && number(value, n)) {
      o.linger_ms = n;
    } else if (arg == "--end-after-keys" && number(value, n)) {
      o.end_after_keys = n;
    } else if (arg == "--say-at-read" && number(value, n)) {
      o.say_at_read = n;
    } else if (arg == "--until-read" && number(value, n)) {
      o.until_read = n;
    } else if (arg == "--repeat" && (value == "0" || value == "1")) {
      o.repeat = value == "1";
    } else if (arg == "--probe-ms" && number(value, n)) {
      o.probe_ms = n;
    } else if (arg == "--corrupt-at" && number(value, n)) {
      o.corrupt_at = n;
    } else if (arg == "--pause-at" && number(value, n)) {
      o.pause_at = n;
    } else if (arg == "--map-port" && number(value, n)) {
      o.lease_s = n;
    } else if (arg == "--type-every-ms" && number(value, n)) {
      o.type_ms = n;
    } else if (arg == "--type-count" && number(value, n)) {
      o.type_count = n;
    } else if (arg == "--type-keys" && !value.empty()) {
      o.type_keys = value;
    } else if (arg == "--type-while-paused" && (value == "0" || value == "1")) {
      o.type_paused = value == "1";
    } else if (arg == "--typed-file") {
      o.typed_file = value;
    } else if (arg == "--unpause-on-file") {
      o.unpause_file = value;
    } else if (arg == "--pause-most-ms" && number(value, n)) {
      o.pause_most_ms = n;
    } else if (arg == "--pause-attack-ms" && number(value, n)) {
      o.attack_ms = n;
    } else if (arg == "--resume-ms" && number(value, n)) {
      o.resume_ms = n;
    } else if (arg == "--pictures-log") {
      o.pictures_log = value;
    } else if (arg == "--spectate") {
      o.join = value;
      o.spectate = true;
    } else if (arg == "--lobby") {
      o.lobby = value;
    } else if (arg == "--code" || arg == "--spectate-code") {
      o.code = o.join = value;
      o.spectate = arg == "--spectate-code";
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && (o.host.has_value() != !o.join.empty() || !o.replay.empty());
}

// Between the online platform and the headless one: notes every read.
class Recorder final : public contract::Platform {
 public:
  Recorder(contract::Platform& inner, std::function<void()> on_read)
      : inner_(inner), on_read_(std::move(on_read)) {}
  void poll(Moment m, contract::InputSink& sink, ScreenView screen) override {
    inner_.poll(m, sink, screen);
  }
  void wait_until(Nanos deadline, Moment m, contract::InputSink& sink, ScreenView screen) override {
    inner_.wait_until(deadline, m, sink, screen);
  }
  void key_read(const KeyString& key) override {
    ++count;
    if (keep) reads.push_back(key);
    if (!key.empty()) ++keys;
    // A probe, as player 2's key.
    if (probing && key == "6") key_times.push_back(net::Clock::now());
    on_read_();
  }
  Nanos now() override { return inner_.now(); }
  void close() override { inner_.close(); }

  bool keep = false;     // keeps `reads`
  bool probing = false;  // keeps `key_times`
  long count = 0;        // reads made
  std::vector<KeyString> reads;
  std::vector<net::Clock::time_point> key_times;
  long keys = 0;  // reads that took a key

 private:
  contract::Platform& inner_;
  std::function<void()> on_read_;
};

struct ScriptDone {};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::cerr << "usage: murgolax-netplay-peer (--host PORT [--bind ADDR] | --join HOST:PORT[#KEY])"
                 " [--keys TOKENS | --keys-file PATH] [--png PATH] [--sequence PATH]"
                 " [--pace-us N] [--linger-ms N] [--hold-for-drop 0|1] [--repeat 0|1] [--probe-ms "
                 "N] [--corrupt-at N]"
                 " [--version TEXT] [--resume-ms N] [--spectate HOST:PORT[#KEY]]"
                 " [--lobby URL [--code CODE | --spectate-code CODE]]\n";
    return 2;
  }
  if (!o.replay.empty()) {
    const replay::Outcome outcome = replay::run(test_support::read_file(o.replay));
    if (!o.png.empty()) output::write_png(o.png, {outcome.pixels.data(), &outcome.palette});
    std::cout << "screen=" << flow::screen_name(outcome.screen)
              << " ended=" << outcome.program_ended << std::endl;
    return 0;
  }
  auto player = std::make_unique<replay::ScriptPlayer>(o.keys);
  const bool hosting = o.host.has_value();
  const net::Hello hello{net::kProtocolVersion, app::game_fingerprint(), o.version};

  // The link as the game makes it: ENet, sealed; or by code through a
  // lobby, where the host also listens for ENet and offers it, and a member
  // takes whichever way stands first.
  std::unique_ptr<net::EnetLink> transport;
  net::KeyPair key;
  std::unique_ptr<net::Link> link;
  net::rtc::RtcLink* rtc = nullptr;        // a host's by code
  net::rtc::MemberLink* member = nullptr;  // a member's by code
  try {
    if (!o.lobby.empty()) {
      auto url = net::rtc::parse_lobby_url(o.lobby);
      if (!std::holds_alternative<net::rtc::LobbyUrl>(url)) return 2;
      const auto& lobby = std::get<net::rtc::LobbyUrl>(url);
      if (hosting) {
        transport = net::EnetLink::listen(o.bind, *o.host);
        auto secure = net::SecureLink::host(*transport, key);
        auto made = net::rtc::RtcLink::host(lobby);
        rtc = made.get();
        rtc->set_direct(net::rtc::direct_offer(o.bind, transport->port(),
                                               net::key_fingerprint(key.public_key()), "",
                                               net::rtc::local_addresses()));
        link = std::make_unique<net::JointLink>(std::move(secure), std::move(made));
      } else {
        auto made = std::make_unique<net::rtc::MemberLink>(
            net::rtc::RtcLink::member(lobby, o.code, o.spectate, std::nullopt), true, "");
        member = made.get();
        link = std::move(made);
      }
    } else if (hosting) {
      transport = net::EnetLink::listen(o.bind, *o.host);
      link = net::SecureLink::host(*transport, key);
    } else {
      // HOST:PORT[#FINGERPRINT]
      const std::size_t hash = o.join.find('#');
      std::optional<std::string> fingerprint;
      if (hash != std::string::npos) {
        fingerprint = net::read_key_fingerprint(o.join.substr(hash + 1));
        if (!fingerprint) return 2;
        o.join.resize(hash);
      }
      const std::size_t colon = o.join.rfind(':');
      long port = 0;
      if (colon == std::string::npos || !number(o.join.substr(colon + 1), port)) return 2;
      transport = net::EnetLink::connect(o.join.substr(0, colon), static_cast<std::uint16_t>(port));
      link = net::SecureLink::guest(*transport, fingerprint);
    }
  } catch (const net::NetError& e) {
    std::cerr << "murgolax-netplay-peer: " << e.what() << '\n';
    return 5;
  }
  if (transport) {
    std::cout << (hosting ? "port=" : "local-port=") << transport->port() << std::endl;
    if (hosting) std::cout << "key=" << net::key_fingerprint(key.public_key()) << std::endl;
  }
  // Prints "mapping=ADDRESS:PORT", "mapping=refused" or "mapping=none" once
  // the router has answered or not, and the router's line.
  std::optional<net::PortMapping> mapping;
  if (hosting && transport && o.lease_s >= 0 && o.lobby.empty()) {
    mapping.emplace(transport->port(), std::chrono::seconds(o.lease_s));
  }
  bool mapping_told = false;
  const auto tell_mapping = [&] {
    if (!mapping || mapping_told || mapping->state() == net::PortMapping::State::Asking) return;
    mapping_told = true;
    const std::string at = mapping->public_address();
    const bool refused = mapping->state() == net::PortMapping::State::Refused;
    std::cout << "mapping=" << (!at.empty() ? at : refused ? "refused" : "none") << std::endl;
    std::cerr << mapping->line() << std::endl;
  };

  display::Display* shown = nullptr;
  long reads = 0;
  std::optional<net::Clock::time_point> linger_end;
  std::vector<net::Clock::time_point> probes;
  net::Clock::time_point last_probe = net::Clock::now();
  net::Clock::time_point last_read = net::Clock::now();
  net::Session* session = nullptr;
  long lost_reads = 0;
  const auto link_lost = [&] {
    return session != nullptr && session->notice().starts_with("connection lost");
  };
  const auto at_read = [&] {
    if (o.corrupt_at >= 0 && reads >= o.corrupt_at && shown != nullptr) {
      shown->plot(639, 0, shown->pixel(639, 0) == 15 ? 14 : 15);  // a stray pixel that stays
    }
    ++reads;
    if (reads == o.say_at_read) std::cout << "at-read=" << reads << std::endl;
    if (link_lost()) ++lost_reads;
    last_read = net::Clock::now();
    if (o.pace_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(o.pace_us));
  };
  // The guest ends its pause once the host's reads have stopped coming for
  // 300 ms (so the host really is paused, however slowly either side runs),
  // or after 10 s, when the host never paused and the test fails on its count.
  std::optional<net::Clock::time_point> paused_at;
  Recorder* recorder_ptr = nullptr;
  std::optional<net::NetHost> host;
  std::optional<net::NetGuest> guest;
  bool saw_lost = false;
  std::string lost_notice;
  long long lost_at_ms = 0;  // since the epoch: the two sides' clocks are one
  std::size_t most_spectators = 0;
  net::rtc::Path path = net::rtc::Path::Unknown;
  std::vector<net::rtc::Path> paths;  // each path in turn, as it changed
  std::optional<std::chrono::milliseconds> round_trip;
  net::Clock::time_point last_attack = net::Clock::now();
  // --hold-for-drop: the script waits until the host has had a spectator and
  // dropped it (said on standard output), or 60 s, so that a test sees the
  // drop happen while the match is still to be played, however slowly
  // either side runs.
  bool spectator_came = false;
  bool spectator_dropped = false;
  const auto hold_until = net::Clock::now() + 60s;
  const auto holding_for_drop = [&] {
    if (!o.hold_for_drop || spectator_dropped || !host) return false;
    if (host->spectators() > 0) spectator_came = true;
    if (spectator_came && host->spectators() == 0) {
      spectator_dropped = true;
      std::cout << "spectator-dropped" << std::endl;
      return false;
    }
    return net::Clock::now() < hold_until;
  };
  const auto unpause_due = [&] {
    if (!o.unpause_file.empty()) return static_cast<bool>(std::ifstream(o.unpause_file));
    const auto now = net::Clock::now();
    return now - std::max(*paused_at, last_read) >= 300ms || now - *paused_at >= 10s;
  };
  // The host's notices, each once, its numbers as N.
  std::vector<std::string> notices;
  const auto note_notice = [&] {
    if (session == nullptr || session->notice().empty()) return;
    std::string text = session->notice();
    for (char& c : text) c = std::isdigit(static_cast<unsigned char>(c)) ? 'N' : c;
    text.erase(
        std::unique(text.begin(), text.end(), [](char a, char b) { return a == 'N' && b == 'N'; }),
        text.end());
    if (std::find(notices.begin(), notices.end(), text) == notices.end()) notices.push_back(text);
  };
  // A spectator's pictures: when each new one came.
  std::optional<std::ofstream> pictures_log;
  if (!o.pictures_log.empty()) pictures_log.emplace(o.pictures_log);
  std::uint64_t last_picture = 0;
  const auto start = net::Clock::now();
  const auto note_picture = [&](backends::headless::HeadlessPlatform& h) {
    if (!pictures_log || h.last_screen() == nullptr) return;
    const std::uint64_t hash = contract::screen_hash(*h.last_screen());
    if (hash == last_picture) return;
    last_picture = hash;
    char line[64];
    std::snprintf(line, sizeof line, "%lld %016llx\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             net::Clock::now() - start)
                                             .count()),
                  static_cast<unsigned long long>(hash));
    *pictures_log << line << std::flush;
  };
  std::size_t typed = 0;
  const auto held_by_guest = [&] {
    return session != nullptr && session->notice().starts_with("paused");
  };
  backends::headless::HeadlessPlatform headless([&](Moment moment,
                                                    backends::headless::HeadlessPlatform& h) {
    // The guest counts its reads where they take the host's results, below.
    if (moment == Moment::KeyRead && hosting) at_read();
    if (link_lost() && !saw_lost) {
      saw_lost = true;
      lost_notice = session->notice();
      lost_at_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    }
    tell_mapping();
    note_notice();
    if (o.spectate) note_picture(h);
    if (host) most_spectators = std::max(most_spectators, host->spectators());
    // The path as last known: the connection is gone once the match ends.
    std::optional<net::rtc::PathReport> report;
    if (member) report = member->report();
    if (rtc && rtc->player()) report = net::rtc::report_of(*rtc, *rtc->player());
    if (report && report->path != net::rtc::Path::Unknown) path = report->path;
    if (path != net::rtc::Path::Unknown && (paths.empty() || paths.back() != path)) {
      paths.push_back(path);
    }
    if (report && report->round_trip) round_trip = report->round_trip;
    if (o.probe_ms > 0 && net::Clock::now() - last_probe >= std::chrono::milliseconds(o.probe_ms)) {
      last_probe = net::Clock::now();
      probes.push_back(last_probe);
      h.push_key(".");
    }
    if (paused_at && unpause_due()) {
      h.push_key("z");
      paused_at.reset();
    }
    if (!hosting && o.attack_ms > 0 &&
        net::Clock::now() - last_attack >= std::chrono::milliseconds(o.attack_ms)) {
      // A key that ends the last pause, and a new pause behind it.
      last_attack = net::Clock::now();
      h.push_key(".");
      h.push({contract::KeyEvent::Kind::Pause, ""});
    }
    if (hosting && typed < static_cast<std::size_t>(o.type_count) &&
        (!o.type_paused || held_by_guest()) &&
        net::Clock::now() - last_attack >= std::chrono::milliseconds(o.type_ms)) {
      last_attack = net::Clock::now();
      h.push_key(std::string(1, o.type_keys[typed % o.type_keys.size()]));
      if (++typed == static_cast<std::size_t>(o.type_count) && !o.typed_file.empty()) {
        std::ofstream(o.typed_file) << typed << '\n';
      }
    }
    if (!hosting) return;  // the guest types at its own reads, below
    if (holding_for_drop()) return;
    if (moment != Moment::KeyRead && o.until_read > 0 && reads >= o.until_read) return;
    if (o.until_read == 0 || reads < o.until_read) {
      if (player->feed(moment, h) || moment != Moment::KeyRead) return;
      if (o.repeat) {
        // This read found nothing; the next one starts the script again.
        player = std::make_unique<replay::ScriptPlayer>(o.keys);
        return;
      }
    }
    // The lingering starts at the script's end, or with --end-after-keys
    // at the read that took the last of those keys.
    if (recorder_ptr->keys < o.end_after_keys) return;
    if (!linger_end) {
      linger_end = net::Clock::now() + std::chrono::milliseconds(o.linger_ms);
      char hash[17];
      std::snprintf(hash, sizeof hash, "%016llx",
                    static_cast<unsigned long long>(contract::screen_hash(shown->view())));
      std::cout << "linger-hash=" << hash << std::endl;
    }
    if (net::Clock::now() >= *linger_end) throw ScriptDone{};
  });
  // The guest's platform never sees a key read (its reads take the host's
  // results), so its script is typed after each of them.
  Recorder recorder(headless, [&] {
    if (hosting) return;
    at_read();
    if (reads == o.pause_at) {
      headless.push({contract::KeyEvent::Kind::Pause, ""});
      paused_at = net::Clock::now();
    }
    // Nothing is typed behind the pause key until the key that ends it: a
    // key arriving with it in one batch would end the pause at once.
    if (paused_at) return;
    if (!player->feed(Moment::KeyRead, headless) && o.repeat) {
      player = std::make_unique<replay::ScriptPlayer>(o.keys);
    }
  });
  recorder_ptr = &recorder;
  recorder.keep = !o.sequence.empty();
  recorder.probing = o.probe_ms > 0;
  net::Timing timing;
  if (o.resume_ms >= 0) timing.resume_within = std::chrono::milliseconds(o.resume_ms);
  if (o.pause_most_ms >= 0) timing.pause_most = std::chrono::milliseconds(o.pause_most_ms);
  if (hosting) {
    host.emplace(recorder, *link, hello, timing);
  } else {
    guest.emplace(recorder, *link, hello, o.spectate ? net::Role::Spectator : net::Role::Player,
                  timing);
  }
  contract::Platform& online = hosting ? static_cast<contract::Platform&>(*host) : *guest;
  session = hosting ? static_cast<net::Session*>(&*host) : &*guest;

  int status = 0;
  bool ended = false;
  display::Display display(online);
  shown = &display;
  try {
    const auto join_start = net::Clock::now();
    const auto give_up = net::Clock::now() + (o.lease_s >= 0 ? 60s : 20s);
    bool told_code = false;
    while (!(hosting ? host->accept(50ms) : guest->join(50ms))) {
      tell_mapping();
      if (rtc && hosting && rtc->room() && !told_code) {
        told_code = true;
        std::cout << "code=" << rtc->room()->code << std::endl;
      }
      if (net::Clock::now() > give_up)
        throw net::SessionEnded{net::SessionEnded::Why::Refused, "nobody came"};
    }
    std::cout << "joined" << std::endl;
    std::cout << "join-ms="
              << std::chrono::duration<double, std::milli>(net::Clock::now() - join_start).count()
              << std::endl;
    try {
      flow::run_program(display);
    } catch (const ScriptDone&) {
      online.close();
    } catch (const display::ProgramEnd&) {
      ended = true;
    }
  } catch (const net::SessionEnded& e) {
    // A spectator's match ends with the host's program, as the guest's
    // program ends by itself.
    ended = e.why == net::SessionEnded::Why::Finished;
    if (!ended) std::cerr << "murgolax-netplay-peer: " << e.message << '\n';
    status = ended                                        ? 0
             : e.why == net::SessionEnded::Why::PeerLeft  ? 3
             : e.why == net::SessionEnded::Why::OutOfStep ? 4
                                                          : 5;
  }

  // A spectator's window shows the host's pictures, not its program's.
  const ScreenView last =
      o.spectate && headless.last_screen() != nullptr ? *headless.last_screen() : display.view();
  if (!o.png.empty()) output::write_png(o.png, last);
  if (!o.sequence.empty()) {
    std::ofstream out(o.sequence);
    for (const KeyString& key : recorder.reads) out << input::token_for(key) << '\n';
  }
  if (!probes.empty()) {
    // Each probe key comes back as the guest's next key read.
    std::vector<double> ms;
    for (std::size_t i = 0; i < probes.size() && i < recorder.key_times.size(); ++i) {
      ms.push_back(
          std::chrono::duration<double, std::milli>(recorder.key_times[i] - probes[i]).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
      // The benchmarks' median: of an even count, the mean of the middle two.
      const std::size_t n = ms.size();
      const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
      std::cout << "latency_ms count=" << n << " median=" << median << " max=" << ms.back()
                << std::endl;
    }
  }
  if (rtc || member) {
    const auto name = [](net::rtc::Path p) {
      return p == net::rtc::Path::Direct    ? "direct"
             : p == net::rtc::Path::Relayed ? "relayed"
             : p == net::rtc::Path::Enet    ? "enet"
                                            : "unknown";
    };
    std::cout << "path=" << name(path) << "\npaths=";
    for (std::size_t i = 0; i < paths.size(); ++i) std::cout << (i ? " " : "") << name(paths[i]);
    std::cout << '\n';
    if (round_trip) std::cout << "round-trip-ms=" << round_trip->count() << '\n';
    if (member) std::cout << "rtc-connections=" << member->rtc().connections_joined() << '\n';
  }
  std::cout << "paused=" << headless.polls(Moment::Paused) << " lost=" << saw_lost
            << " spectators=" << most_spectators << '\n';
  for (const std::string& notice : notices) std::cout << "notice=" << notice << '\n';
  if (saw_lost) {
    std::cout << "lost-at-ms=" << lost_at_ms << " lost-reads=" << lost_reads << '\n'
              << "lost-notice=" << lost_notice << '\n';
  }
  std::cout << "screen-reads=" << recorder.count << " dropped=" << session->dropped()
            << " ended=" << (ended ? 1 : 0) << std::endl;
  return status;
}
