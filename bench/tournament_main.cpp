// The computer's strength and manner: matches on the virtual clock between
// its levels, and between each level and the people of bench/people.h, each
// from program start to its final result, seed after seed, the sides
// swapped for every other match. See --help.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/computer_match.h"
#include "bench/people.h"
#include "bench/percentile.h"
#include "bench/referee.h"
#include "cli/command_line.h"
#include "cli/finish.h"
#include "computer/level.h"
#include "replay/recorder.h"

namespace {

using computer::Level;
using contract::Nanos;

constexpr Nanos kMatchLimit = std::chrono::minutes(30);
constexpr Nanos kShareTime = std::chrono::seconds(20);

struct Options {
  long matches = 800;
  long jobs = 4;
  long long seed_base = 1;
  long field_limit = 180;  // seconds
  std::vector<std::string> levels{"easy", "normal", "hard"};
  std::vector<std::string> against;  // empty: every person and every other level
  bool share = false;
  std::optional<std::string> record;  // plays one match and records it there
  bool a_top = true;                  // A's tank in that match
};

std::vector<std::string> split(const char* value) {
  std::vector<std::string> words;
  std::stringstream in(value);
  std::string word;
  while (std::getline(in, word, ',')) {
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

template <long Options::*field>
cli::Problem set_count(Options& o, const char* value) {
  const auto n = cli::parse_whole(value, 1, 1'000'000);
  if (!n) return "takes a whole number from 1, not '" + std::string(value) + "'";
  o.*field = static_cast<long>(*n);
  return {};
}

cli::Problem set_seed_base(Options& o, const char* value) {
  const auto n = cli::parse_whole(value, 0, 1'000'000'000'000'000LL);
  if (!n) return "takes a whole number, not '" + std::string(value) + "'";
  o.seed_base = *n;
  return {};
}

cli::Problem set_levels(Options& o, const char* value) {
  o.levels = split(value);
  for (const std::string& name : o.levels) {
    if (!computer::parse_level(name)) return "takes easy, normal or hard, not '" + name + "'";
  }
  return o.levels.empty() ? "takes at least one level" : "";
}

cli::Problem set_against(Options& o, const char* value) {
  o.against = split(value);
  for (const std::string& name : o.against) {
    if (!computer::parse_level(name) && !bench::is_plan(name)) {
      return "takes levels and people (see --help), not '" + name + "'";
    }
  }
  return o.against.empty() ? "takes at least one player" : "";
}

cli::Problem set_record(Options& o, const char* value) {
  if (*value == '\0') return "takes a file name";
  o.record = value;
  return {};
}

cli::Problem set_a_side(Options& o, const char* value) {
  const std::string side = value;
  if (side != "top" && side != "bottom") return "takes top or bottom, not '" + side + "'";
  o.a_top = side == "top";
  return {};
}

constexpr const char* kBefore =
    R"(Usage: murgolax-tournament [OPTION]...

Plays the computer's levels (easy, normal, hard) against each other and
against people played by a program, on the virtual clock (a key read lasts
1/60 s, a put 2.5 ms), each match from program start to its final result,
match i with seed BASE+i, the sides swapped for every other match. Prints for
each pairing the share of the ended matches that A won with its 95 % (Wilson)
interval, the matches that cannot end (a field lasted the field limit while
a tank stayed under a barrier's cover, where its shots are stopped and only
a shot from just beside the cover's edge reaches it), those stalled for another reason (a fault), the median and longest
match, and the goal of the pairing; then, for each level, how it played:
its shots that hit, its runs of more than 3 shots from a column that cannot
reach, the spread of the gaps between its steps (standard deviation over
mean), and how soon it answered a new field and a tank coming into its
reach (median and 10th to 90th percentile).

The people (name: plan):
  campN      walks to the nearest open column and fires N times a second
             there (camp6, camp9, camp12)
  corner     fires 8 times a second from the nearer end of the field
  edge       fires 8 times a second from beside a barrier's cover
  walkN@R    blind script: N steps left, N shots, N right, N shots, R keys a
             second (walk3@25, walk10@10, walk30@10, walk30@5)
  leftN@R    the same, always walking left (left30@10, left10@25)
  reactive   sees 200-266 ms late, at most 10 keys a second
  random     random battle keys, 30 a second
  walker     walks to the other tank and fires, barriers or not
  idle, hold1, hold2   no key; one fire key held; both fire keys held

With --share it measures instead how many of its keys each level gets read
in the first 20 s of a battle with the person idle, holding one fire key,
and holding two, --matches times from each side, and how many of the keys
it pressed there the game read (the rest were still on their way when the
20 s ended). As the bottom tank, on the first field, where the person's
tank stands under a barrier, neither tank can hit the other and the field
lasts; as the top one, the held key fires real shots and the fields differ.

With --record it plays one match of the first pairing instead, with seed
BASE, A's tank on the side --a-side says, and writes every key the game read
to FILE as a recording, which murgolax-replay --keys-file FILE plays back
(with --gif, to watch it).
)";

constexpr cli::OptionRow<Options> kRows[] = {
    {"matches", cli::Value::Required, "N", "matches per pairing (default 800)",
     set_count<&Options::matches>},
    {"jobs", cli::Value::Required, "J", "matches played at once (default 4)",
     set_count<&Options::jobs>},
    {"seed-base", cli::Value::Required, "BASE", "the first match's seed (default 1)",
     set_seed_base},
    {"field-limit", cli::Value::Required, "SECONDS",
     "how long a field with a tank under cover may last\n(default 180)",
     set_count<&Options::field_limit>},
    {"levels", cli::Value::Required, "LIST", "the levels that play, comma-separated (default all)",
     set_levels},
    {"against", cli::Value::Required, "LIST",
     "their opponents, levels and people (default every\nperson and every other level)",
     set_against},
    {"share", cli::Value::None, "", "measures the share of the key queue instead",
     cli::set_flag<Options, &Options::share>},
    {"record", cli::Value::Required, "FILE", "plays one match and records it in FILE", set_record},
    {"a-side", cli::Value::Required, "SIDE",
     "A's tank in the recorded match: top (the default)\nor bottom", set_a_side},
};

const cli::CommandLine<Options> kCommandLine{
    {"murgolax-tournament", "1", kBefore, ""}, kRows, nullptr};

struct Player {
  std::string name;
  std::optional<Level> level;  // else a person with the plan of that name
};

Player player_named(const std::string& name) {
  return {name, computer::parse_level(name)};
}

struct Result {
  enum class Kind { AWon, BWon, CannotEnd, Stalled } kind = Kind::Stalled;
  double seconds = 0;
  bench::PlayFigures a;
  bench::PlayFigures b;
  long a_reads = 0;
  long pressed = 0;  // keys the computer pressed, menu keys included
};

// One match of A against B; A plays the top tank when `a_top`. With a
// `share_time`, it stops that long after the battle began.
Result play(const Player& a, const Player& b, bool a_top, std::uint64_t seed, Nanos field_limit,
            std::optional<Nanos> share_time = std::nullopt,
            const std::optional<std::string>& record = std::nullopt) {
  const std::array<const Player*, 2> seats{a_top ? &a : &b, a_top ? &b : &a};
  app::ComputerRun run;
  run.players.top = seats[0]->level;
  run.players.bottom = seats[1]->level;
  run.players.seed = seed;
  run.stop_at_final_result = true;
  run.time_limit = kMatchLimit;
  std::optional<bench::Person> person;
  std::optional<bench::Referee> referee;
  for (int t = 0; t < 2; ++t) {
    if (seats[static_cast<std::size_t>(t)]->level) continue;
    const contract::Player side = t == 0 ? contract::Player::One : contract::Player::Two;
    const std::string name = seats[static_cast<std::size_t>(t)]->name;
    run.below = [&person, side, name,
                 seed](backends::headless::HeadlessPlatform& h) -> contract::Platform& {
      return person.emplace(h, side, bench::make_plan(name, side, seed * 0x9e3779b97f4a7c15ULL));
    };
  }
  std::optional<replay::Recorder> recorder;
  run.above = [&](contract::Platform& computer) -> contract::Platform& {
    referee.emplace(computer, std::array{seats[0]->level, seats[1]->level}, field_limit);
    if (!record) return *referee;
    return recorder.emplace(replay::RecordingFile(*record), *referee);
  };
  run.on_battle_pass = [&](const battle::BattleState& state, const battle::MatchRecord&) {
    referee->battle_pass(state);
  };
  if (share_time) {
    run.on_read = [&](const display::Display&, flow::ScreenId) {
      const auto began = referee->first_battle();
      if (began && referee->cannot_end() == false && referee->now() >= *began + *share_time) {
        throw contract::QuitRequested{};
      }
    };
  }
  const app::ComputerOutcome outcome = app::play_computer("idle*10000000", run);
  if (recorder) recorder->close();
  Result result;
  const int a_tank = a_top ? 0 : 1;
  result.a = referee->figures(a_tank);
  result.b = referee->figures(1 - a_tank);
  result.a_reads = referee->reads(a_tank);
  result.pressed = outcome.computer_keys;
  if (!outcome.matches.empty()) {
    const app::MatchResult& match = outcome.matches.front();
    const bool top_won = match.winner() == 1;
    result.kind = top_won == a_top ? Result::Kind::AWon : Result::Kind::BWon;
    result.seconds = std::chrono::duration<double>(match.length).count();
  } else if (referee->cannot_end()) {
    result.kind = Result::Kind::CannotEnd;
  }
  return result;
}

// Runs `count` matches on `jobs` threads; `one(i)` plays match i.
template <typename One>
std::vector<Result> play_all(long count, long jobs, One one) {
  std::vector<Result> results(static_cast<std::size_t>(count));
  std::atomic<long> next{0};
  std::vector<std::thread> workers;
  for (long j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (long i = next++; i < count; i = next++) results[static_cast<std::size_t>(i)] = one(i);
    });
  }
  for (std::thread& worker : workers) worker.join();
  return results;
}

// The 95 % Wilson score interval of `wins` in `n`.
std::pair<double, double> wilson(long wins, long n) {
  if (n == 0) return {0, 1};
  constexpr double z = 1.959963984540054;
  const double p = static_cast<double>(wins) / static_cast<double>(n);
  const double nn = static_cast<double>(n);
  const double centre = p + z * z / (2 * nn);
  const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn));
  const double scale = 1 + z * z / nn;
  return {std::max(0.0, (centre - half) / scale), std::min(1.0, (centre + half) / scale)};
}

// The goal of A against B, as the issue of the computer's levels sets it:
// the least and the most share of A's wins, or none.
struct Goal {
  double least = -1;
  double most = 2;
  bool any() const { return least >= 0 || most <= 1; }
};

Goal goal_of(const Player& a, const Player& b) {
  if (!a.level) return {};
  if (!b.level) {
    if (*a.level == Level::Hard) return {0.85, 2};
    if (*a.level == Level::Normal) return {0.65, 2};
    if (b.name == "reactive") return {0.30, 0.65};  // the person wins 35-70 %
    return {};
  }
  if (*a.level == Level::Hard && *b.level == Level::Normal) return {0.70, 2};
  if (*a.level == Level::Hard && *b.level == Level::Easy) return {0.90, 2};
  return {};
}

std::string goal_text(const Goal& goal, double share) {
  if (!goal.any()) return "";
  char text[64];
  if (goal.most <= 1) {
    std::snprintf(text, sizeof text, "%.0f-%.0f %% %s", goal.least * 100, goal.most * 100,
                  share >= goal.least && share <= goal.most ? "met" : "MISSED");
  } else {
    std::snprintf(text, sizeof text, ">= %.0f %% %s", goal.least * 100,
                  share >= goal.least ? "met" : "MISSED");
  }
  return text;
}

void print_figures(const std::string& who, const bench::PlayFigures& f) {
  const double mean = f.steps > 0 ? f.step_sum / static_cast<double>(f.steps) : 0;
  const double variance =
      f.steps > 0 ? f.step_squares / static_cast<double>(f.steps) - mean * mean : 0;
  const double cv = mean > 0 ? std::sqrt(std::max(0.0, variance)) / mean : 0;
  std::printf("%-22s %7ld %6.1f%% %8ld %6d %7.2f %6.0f ms %5.0f-%-5.0f %6.0f ms %5.0f-%-5.0f\n",
              who.c_str(), f.shots,
              f.shots > 0 ? 100.0 * static_cast<double>(f.hits) / static_cast<double>(f.shots) : 0,
              f.blind_volleys, f.longest_blind, cv,
              1000 * bench::percentile(f.field_reactions, 0.5),
              1000 * bench::percentile(f.field_reactions, 0.1),
              1000 * bench::percentile(f.field_reactions, 0.9),
              1000 * bench::percentile(f.target_reactions, 0.5),
              1000 * bench::percentile(f.target_reactions, 0.1),
              1000 * bench::percentile(f.target_reactions, 0.9));
}

void print_figures_heading() {
  std::printf("%-22s %7s %7s %8s %6s %7s %21s %21s\n", "level (pairing)", "shots", "hit", "volleys",
              "most", "step", "field reaction", "target reaction");
  std::printf("%-22s %7s %7s %8s %6s %7s %21s %21s\n", "", "", "", "blind>3", "blind", "CV",
              "median  p10-p90", "median  p10-p90");
}

int tournament(const Options& options) {
  std::vector<std::pair<Player, Player>> pairings;
  std::vector<std::string> against = options.against;
  if (against.empty()) {
    against = {"hard", "normal", "easy"};
    for (const std::string& name : bench::plan_names()) against.push_back(name);
  }
  for (const std::string& a : options.levels) {
    for (const std::string& b : against) {
      if (a == b) continue;
      const Player pa = player_named(a);
      const Player pb = player_named(b);
      // Two levels meet once, the stronger named first.
      if (pb.level && options.against.empty() && *pb.level > *pa.level) continue;
      pairings.emplace_back(pa, pb);
    }
  }
  std::printf("%-18s %7s %15s %6s %6s %7s %8s %8s  %s\n", "pairing A-B", "A won", "95% interval",
              "ended", "cannot", "stalled", "median s", "longest", "goal");
  std::vector<std::pair<std::string, bench::PlayFigures>> figures;
  for (const auto& pairing : pairings) {
    // Named apart: clang 14 cannot capture a structured binding in a lambda.
    const Player& a = pairing.first;
    const Player& b = pairing.second;
    const std::vector<Result> results = play_all(options.matches, options.jobs, [&](long i) {
      return play(a, b, i % 2 == 0, static_cast<std::uint64_t>(options.seed_base + i),
                  std::chrono::seconds(options.field_limit));
    });
    long a_wins = 0, ended = 0, cannot = 0, stalled = 0;
    std::vector<double> seconds;
    bench::PlayFigures fa, fb;
    for (const Result& r : results) {
      fa.add(r.a);
      fb.add(r.b);
      switch (r.kind) {
        case Result::Kind::AWon: ++a_wins; [[fallthrough]];
        case Result::Kind::BWon:
          ++ended;
          seconds.push_back(r.seconds);
          break;
        case Result::Kind::CannotEnd: ++cannot; break;
        case Result::Kind::Stalled: ++stalled; break;
      }
    }
    const double share = ended > 0 ? static_cast<double>(a_wins) / static_cast<double>(ended) : 0;
    const auto [low, high] = wilson(a_wins, ended);
    const std::string name = a.name + "-" + b.name;
    char interval[32];
    std::snprintf(interval, sizeof interval, "[%.1f-%.1f]", 100 * low, 100 * high);
    std::printf("%-18s %6.1f%% %15s %6ld %6ld %7ld %8.1f %8.1f  %s\n", name.c_str(), 100 * share,
                interval, ended, cannot, stalled, bench::percentile(seconds, 0.5),
                seconds.empty() ? 0.0 : *std::max_element(seconds.begin(), seconds.end()),
                goal_text(goal_of(a, b), share).c_str());
    std::fflush(stdout);
    figures.emplace_back(a.name + " (" + name + ")", fa);
    if (b.level) figures.emplace_back(b.name + " (" + name + ")", fb);
  }
  std::printf("\n");
  print_figures_heading();
  for (const auto& [who, f] : figures) print_figures(who, f);
  std::printf("\n");
  for (const std::string level : {"easy", "normal", "hard"}) {
    bench::PlayFigures all;
    bool any = false;
    for (const auto& [who, f] : figures) {
      if (who.rfind(level + " (", 0) == 0) {
        all.add(f);
        any = true;
      }
    }
    if (any) print_figures(level + " (all)", all);
  }
  return 0;
}

int record(const Options& options) {
  const Player a = player_named(options.levels.front());
  const Player b = player_named(options.against.empty() ? "hard" : options.against.front());
  const Result r = play(a, b, options.a_top, static_cast<std::uint64_t>(options.seed_base),
                        std::chrono::seconds(options.field_limit), std::nullopt, options.record);
  const char* how = r.kind == Result::Kind::AWon        ? "A won"
                    : r.kind == Result::Kind::BWon      ? "B won"
                    : r.kind == Result::Kind::CannotEnd ? "cannot end"
                                                        : "stalled";
  std::printf("%s-%s, A %s: %s, %.1f s\n", a.name.c_str(), b.name.c_str(),
              options.a_top ? "top" : "bottom", how, r.seconds);
  return 0;
}

int share(const Options& options) {
  std::printf("%-8s %-6s %8s %8s %8s %10s %10s %10s\n", "level", "side", "idle", "hold1", "hold2",
              "hold1/idle", "hold2/idle", "read/press");
  for (const std::string& level : options.levels) {
    for (const bool computer_top : {false, true}) {
      std::array<double, 3> mean{};
      long reads_all = 0;
      long pressed_all = 0;
      const char* plans[] = {"idle", "hold1", "hold2"};
      for (std::size_t p = 0; p < 3; ++p) {
        const std::vector<Result> results = play_all(options.matches, options.jobs, [&](long i) {
          return play(player_named(level), player_named(plans[p]), computer_top,
                      static_cast<std::uint64_t>(options.seed_base + i),
                      std::chrono::seconds(options.field_limit), kShareTime);
        });
        long reads = 0;
        for (const Result& r : results) {
          reads += r.a_reads;
          pressed_all += r.pressed;
        }
        reads_all += reads;
        mean[p] = static_cast<double>(reads) / static_cast<double>(results.size());
      }
      std::printf("%-8s %-6s %8.1f %8.1f %8.1f %9.0f%% %9.0f%% %9.1f%%\n", level.c_str(),
                  computer_top ? "top" : "bottom", mean[0], mean[1], mean[2],
                  mean[0] > 0 ? 100 * mean[1] / mean[0] : 0,
                  mean[0] > 0 ? 100 * mean[2] / mean[0] : 0,
                  pressed_all > 0
                      ? 100.0 * static_cast<double>(reads_all) / static_cast<double>(pressed_all)
                      : 0);
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = kCommandLine.parse(argc, argv);
  if (const auto* finish = std::get_if<cli::Finish>(&parsed)) {
    return cli::finish(*finish, kCommandLine.text.program);
  }
  const Options& options = std::get<Options>(parsed);
  if (options.record) {
    try {
      return record(options);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "murgolax-tournament: %s\n", error.what());
      return 1;
    }
  }
  return options.share ? share(options) : tournament(options);
}
