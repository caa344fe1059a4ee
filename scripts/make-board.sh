#!/bin/bash
# make-board.sh BIN_DIR BOARD_DIR
# Builds a ready board directory from the sample board and the built
# programs. Existing data files of the board (users, logs, mail) are kept;
# programs and display files are refreshed.
set -euo pipefail
bin="$1"; board="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$board"
board="$(cd "$board" && pwd)"
# Sample files: copied only when missing, so a sysop's edits survive.
(cd "$here/sample" && find . -type d) | while read -r d; do mkdir -p "$board/$d"; done
(cd "$here/sample" && find . -type f) | while read -r f; do
  [ -e "$board/$f" ] || cp "$here/sample/$f" "$board/$f"
done
# Programs: always the freshly built ones.
for p in "$bin"/*; do
  [ -f "$p" ] && [ -x "$p" ] && cp -f "$p" "$board/"
done
# The sample configuration names its directories relative to the board.
if [ -f "$board/WAVECFG.DAT" ] && grep -q '@BOARD@' "$board/WAVECFG.DAT"; then
  sed -i "s#@BOARD@#$board#g" "$board/WAVECFG.DAT"
fi
exit 0
