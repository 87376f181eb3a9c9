#include "app/computer_match.h"

#include <memory>
#include <optional>

#include "contract/screen.h"

namespace app {

std::string match_line(const MatchResult& result) {
  const std::string score = std::to_string(result.wins1) + "-" + std::to_string(result.wins2);
  if (result.winner() == 0) return "match: tied " + score;
  return "match: player " + std::to_string(result.winner()) + " won " + score;
}

ComputerOutcome play_computer(std::string_view script, const ComputerRun& run) {
  ComputerOutcome result;
  backends::headless::HeadlessPlatform* headless = nullptr;
  std::optional<computer::ComputerPlatform> computer;
  contract::Nanos seen{0};  // the virtual time, kept after the headless platform is gone
  const auto now = [&] {
    if (headless != nullptr) seen = headless->now();
    return seen;
  };

  MatchResult match;
  contract::Nanos match_start{0};
  flow::ScreenId last = flow::ScreenId::TitleMenu;
  bool match_over = false;
  flow::Observer observer;
  observer.on_battle_pass = run.on_battle_pass;
  observer.on_enter = [&](flow::ScreenId entered) {
    using flow::ScreenId;
    if (entered == ScreenId::Battle &&
        (last == ScreenId::TitleMenu || last == ScreenId::FinalResult)) {
      match = MatchResult{};
      match_start = now();
    }
    if (entered == ScreenId::RoundWonByPlayer1) ++match.wins1;
    if (entered == ScreenId::RoundWonByPlayer2) ++match.wins2;
    if (entered == ScreenId::FinalResult) {
      match.length = now() - match_start;
      result.matches.push_back(match);
      if (run.on_match) run.on_match(match);
      match_over = true;
    }
    last = entered;
  };
  const auto on_read = [&](const display::Display& d, flow::ScreenId screen) {
    now();
    if (run.on_read) run.on_read(d, screen);
    if (run.stop_at_final_result && match_over && screen == flow::ScreenId::FinalResult) {
      throw contract::QuitRequested{};
    }
    if (run.time_limit.count() > 0 && now() >= run.time_limit) throw contract::QuitRequested{};
  };
  replay::ClockOptions clock = run.clock;
  clock.put_time = contract::kPutTime;
  clock.read_time = kReadTime;
  result.outcome =
      replay::run(script, on_read, observer, clock,
                  [&](backends::headless::HeadlessPlatform& inner) -> contract::Platform& {
                    headless = &inner;
                    contract::Platform& keyboard = run.below ? run.below(inner) : inner;
                    contract::Platform& played = computer.emplace(keyboard, run.players);
                    return run.above ? run.above(played) : played;
                  });
  headless = nullptr;
  result.computer_keys = computer ? computer->keys() : 0;
  result.ended = seen;
  return result;
}

}  // namespace app
