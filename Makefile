# The two commands: `make run` starts the board on the sample board
# directory, `make test` builds everything and runs every test.
BUILD := build
BOARD := board

.PHONY: run test build deps board bench clean

deps:
	@scripts/setup-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

test: build
	@ctest --preset default

board: build
	@scripts/make-board.sh $(BUILD)/bin $(BOARD)

run: board
	@cd $(BOARD) && exec ./TARNWAVE

bench: build
	@bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
