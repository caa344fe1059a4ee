# The two commands: `make run` starts the board on the sample board
# directory, `make test` builds everything and runs every test. Both first
# install the Debian packages the board needs (scripts/setup-deps.sh).
BUILD := build
BOARD := board

.PHONY: run test build programs deps board bench clean

deps:
	@bash scripts/setup-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

test: build
	@ctest --preset default

# Only the programs and stand-ins that go into the board directory.
programs: deps
	@cmake --preset default >/dev/null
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
