# The two commands of the README:
#   make run    set up, build and start the game
#   make test   set up, build and run the whole test suite
# Both install missing Debian packages first (apt-get, as root or via sudo).

BUILD      ?= build
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages needed to build, test and run.
PACKAGES := cmake make g++ pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev \
            libbenchmark-dev xvfb xauth xdotool x11-utils

.PHONY: run test build deps configure clean

run: build
	./$(BUILD)/app/murgolax

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_ARGS)

deps:
	@bash tools/install-deps $(PACKAGES)

clean:
	rm -rf $(BUILD)
