# The two commands: `make run` starts the board on the sample board
# directory, `make test` builds everything and runs every test. Both first
# install the Debian packages the board needs (scripts/setup-deps.sh).
BUILD := build
BOARD := board

.PHONY: run test build configure programs deps board bench clean

deps:
	@bash scripts/setup-deps.sh

# A build directory made by an older checkout with another generator is
# made again rather than refused.
configure: deps
	@if [ -f $(BUILD)/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$$' $(BUILD)/CMakeCache.txt; then \
	  rm -rf $(BUILD); \
	fi
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default

test: build
	@bash scripts/run-tests.sh

# Only the programs and stand-ins that go into the board directory.
programs: configure
	@cmake --build --preset default --target board_programs

board: programs
	@bash scripts/make-board.sh $(BUILD)/bin $(BOARD)

run: board
	@if [ ! -x $(BOARD)/TARNWAVE ]; then \
	  echo "make run: $(BOARD)/TARNWAVE is missing; see the build's messages above."; \
	  exit 1; \
	fi
	@cd $(BOARD) && exec ./TARNWAVE

bench: build
	@bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
