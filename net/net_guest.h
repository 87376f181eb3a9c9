#pragma once
// The guest of online play (net_play.h), a player or a spectator. A
// player's program reads exactly the host's results, waiting for each that
// has not arrived; its own keystrokes go to the host only. A spectator's
// program never gets as far as its first poll: there the window shows the
// host's pictures (net_picture.h) until the match ends, and the program
// unwinds with SessionEnded (Finished when the host's program ended
// itself).

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "net/net_picture.h"
#include "net/net_session.h"

namespace net {

class NetGuest final : public Session {
 public:
  // Starts connecting to the host through `link`.
  NetGuest(contract::Platform& inner, Link& link, Hello ours, Role role = Role::Player,
           Timing timing = {});

  // Serves the handshake for up to `wait`; true once the host has welcomed
  // this guest. Throws SessionEnded (Refused) when the host refuses or
  // cannot be reached.
  bool join(std::chrono::milliseconds wait);

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  // Checks that the read took the host's result.
  void key_read(const contract::KeyString& key) override;
  void close() override;
  std::size_t spectators() const { return status_.spectators; }

 private:
  struct Item {
    enum class Kind { Run, Check, End };
    Kind kind = Kind::Run;
    ReadRun run;
    Check check;
  };
  class Forward;

  // The window's turn with the local keys going to the host.
  void poll_window_to_host(contract::Moment moment, contract::ScreenView screen);
  void wait_window_to_host(contract::Moment moment, contract::ScreenView screen,
                           contract::Nanos deadline);
  void pump(std::chrono::milliseconds wait);
  void handle(const Incoming& incoming);
  void from_host(const Message& message);
  void on_joined(Link::PeerId peer);
  void greet();
  void on_left(Link::PeerId peer, const std::string& why);
  void on_reads(const Reads& reads);
  void on_stop(const Stop& stop);
  void lose_host();
  void queue_end(EndReason reason);
  // Delivers the host's next read result, waiting for it.
  void next_read(contract::InputSink& sink, contract::ScreenView screen);
  // Ends the session once what came before its end has been played.
  void end_if_due();
  // A spectator's window, showing the host's pictures to the end.
  [[noreturn]] void watch();
  [[noreturn]] void out_of_step(const std::string& why);
  void show_status();

  const Role role_;
  std::unique_ptr<PictureSink> pictures_;  // a spectator's
  const std::uint64_t secret_;
  Link::PeerId host_ = 0;
  std::deque<Item> items_;
  EndReason end_ = EndReason::PeerLeft;  // for an End item
  Status status_{};
  Clock::time_point paused_since_{};  // when the host's status last said who paused
  std::uint32_t reads_ = 0;           // key reads made
  std::uint32_t received_ = 0;        // read results received
  contract::KeyString expected_;      // what the current read must take
  bool took_key_ = false;             // the last read took a key
};

}  // namespace net
