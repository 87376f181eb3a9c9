# The two commands of the README:
#   make run    set up and build the game alone, and start it
#   make test   set up and build everything (the suite, the benchmarks), and run the suite
# Both install missing Debian packages first (apt-get, as root or via sudo).

BUILD      ?= build
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the game needs to build and run: the toolchain and the
# libraries CMake looks for (PNG, GIF, SDL2, X11; ENet, libsodium, Nettle,
# miniupnpc and libnatpmp for online play; for play by code Boost.Beast and
# nlohmann's JSON for the lobby's WebSocket, GStreamer's webrtcbin with
# libnice and its plug-ins, libqrencode for the link's QR code).
GAME_PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev libgif-dev libx11-dev \
                 libenet-dev libsodium-dev nettle-dev libminiupnpc-dev libnatpmp-dev \
                 libboost1.81-dev nlohmann-json3-dev libgstreamer1.0-dev \
                 libgstreamer-plugins-bad1.0-dev libnice-dev gstreamer1.0-plugins-bad \
                 gstreamer1.0-nice libqrencode-dev
# And what the suite and the benchmarks need besides: GoogleTest, Google
# Benchmark, XTEST for the key flood, the virtual X server and the tools the
# window tests drive it with, the routers and links of the network tests, the
# package checks, the browser the page's online tests play in.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev xvfb xauth xdotool \
                 x11-utils x11-xserver-utils imagemagick nftables miniupnpd-nftables vde2 dpkg-dev \
                 chromium-headless-shell python3
# The lobby (murgolax-lobby): Boost.Beast, nlohmann's JSON (both in the game's
# list too), hiredis; and the Redis and TURN servers its tests start.
LOBBY_PACKAGES := libboost1.81-dev nlohmann-json3-dev libhiredis-dev redis-server coturn
PACKAGES := $(GAME_PACKAGES) $(TEST_PACKAGES) $(LOBBY_PACKAGES)

.PHONY: run test build deps configure build-game deps-game configure-game clean check-sanitize check-clang fuzz fuzz-build fuzz-campaign \
        format format-check web check-web measure-web

# CI's further checks: the whole suite under ASan+UBSan (clang),
# bounded fuzzing runs, and the formatting.
FUZZ_SECONDS ?= 60
FUZZERS := fuzz_macro fuzz_fill_ellipse fuzz_print fuzz_game fuzz_key_script fuzz_net_message \
           fuzz_web_keymap fuzz_trace_pixel fuzz_lobby_message fuzz_lobby_redis_reply \
           fuzz_key_bindings fuzz_room_key

run: build-game
	./$(BUILD)/app/murgolax

test: build web
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# Everything: the programs, the suite and the benchmarks.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	cmake -S . -B $(BUILD) -DMURGOLAX_TESTS=ON -DMURGOLAX_BENCH=ON -DMURGOLAX_LOBBY=ON \
	  -DMURGOLAX_WEB_PAGE=$(CURDIR)/$(WEB_BUILD)/index.html $(CMAKE_ARGS)

deps:
	@bash tools/install-deps $(PACKAGES)

# The game alone: the murgolax target and what it links. A first configure
# leaves the suite and the benchmarks out, so that their packages need not be
# there; a build directory that `make test` set up keeps them.
build-game: configure-game
	cmake --build $(BUILD) -j $(JOBS) --target murgolax

configure-game: deps-game
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DMURGOLAX_TESTS=OFF -DMURGOLAX_BENCH=OFF -DMURGOLAX_LOBBY=OFF) \
	  $(CMAKE_ARGS)

deps-game:
	@bash tools/install-deps $(GAME_PACKAGES)

clean:
	rm -rf $(BUILD) build-sanitize build-clang build-fuzz $(WEB_BUILD)

check-sanitize: deps
	@bash tools/install-deps clang libclang-rt-14-dev
	CXX=clang++ cmake -S . -B build-sanitize -DMURGOLAX_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

check-clang: deps
	@bash tools/install-deps clang
	CXX=clang++ cmake -S . -B build-clang
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

fuzz-build: deps
	@bash tools/install-deps clang libclang-rt-14-dev
	CXX=clang++ cmake -S . -B build-fuzz -DMURGOLAX_FUZZ=ON -DMURGOLAX_TESTS=OFF \
	  -DMURGOLAX_BENCH=OFF -DMURGOLAX_WINDOW=OFF
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZERS)

fuzz: fuzz-build
	@for f in $(FUZZERS); do \
	  mkdir -p build-fuzz/corpus/$$f && \
	  echo "fuzzing $$f for $(FUZZ_SECONDS) s" && \
	  build-fuzz/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    build-fuzz/corpus/$$f fuzz/corpus/$$f 2>build-fuzz/$$f.log || \
	    { tail -50 build-fuzz/$$f.log; exit 1; }; \
	  grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" build-fuzz/$$f.log; \
	done

# A long campaign of the display and game targets (docs/figures.md, Fuzzing).
CAMPAIGN_SECONDS ?= 600
CAMPAIGN_WORKERS ?= 2
fuzz-campaign: fuzz-build
	bash bench/fuzz_campaign.sh $(CAMPAIGN_SECONDS) $(CAMPAIGN_WORKERS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	@bash tools/install-deps clang-format
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

# The replay tool's pictures in docs/: the README's animated clip, from the
# key script beside it (a title menu cycle with its explosion, a miss, a hit),
# and the computer's demo match (docs/computer.md); and a GIF of a whole
# five-round match in $(BUILD)/docs.
.PHONY: docs
docs: build
	./$(BUILD)/app/murgolax-replay --keys-file docs/battle-clip.keys --gif docs/battle.gif --gif-loop
	./$(BUILD)/app/murgolax-replay --demo=hard,normal --seed 1 --gif docs/demo.gif
	mkdir -p $(BUILD)/docs
	./$(BUILD)/app/murgolax-replay --keys-file docs/match.keys --gif $(BUILD)/docs/match.gif

# The Debian package of the game, built from the same tree:
# $(BUILD)/murgolax_<version>_<arch>.deb.
.PHONY: package
package: build
	cmake --build $(BUILD) --target package

# The game for web browsers in $(WEB_BUILD)/: index.html, page.js and
# murgolax.js (the WebAssembly inside it). Debian's emscripten finds its
# JavaScript tools through NODE_PATH.
WEB_BUILD ?= build-web
WEB_ENV := NODE_PATH=/usr/share/nodejs

web:
	@bash tools/install-deps emscripten python3 node-qrcode-generator libjs-cryptojs
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# The browser build in headless Chromium against the replay tool; the whole
# browser (chromium, headless too) for its icon, manifest and offline checks.
check-web: web build
	@bash tools/install-deps chromium-headless-shell chromium python3
	python3 web/test/check_web.py --page $(WEB_BUILD)/index.html \
	  --replay $(BUILD)/app/murgolax-replay

# The page's online figures (web/test/measure_online.py): from a link to the
# match, a guest's key to its picture, CPU in an online battle.
.PHONY: measure-web-online
measure-web-online: web build
	@bash tools/install-deps chromium-headless-shell python3
	python3 web/test/measure_online.py --page $(WEB_BUILD)/index.html \
	  --lobby $(BUILD)/lobby/murgolax-lobby

# The browser build's figures (download size, load time, title cycle, CPU).
measure-web: web
	@bash tools/install-deps chromium-headless-shell python3
	python3 web/test/measure_web.py --page $(WEB_BUILD)/index.html
