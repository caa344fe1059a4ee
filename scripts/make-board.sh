#!/bin/bash
# make-board.sh BIN_DIR BOARD_DIR
# Builds a ready board directory from the sample board and the built
# programs. The board's data (users, logs, mail, messages) and a sysop's
# edits of the sample files are kept; the programs are always the freshly
# built ones.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BIN_DIR BOARD_DIR" >&2
  exit 2
fi
bin="$1"; board="$2"
here="$(cd "$(dirname "$0")/.." && pwd)"
sample="$here/sample"
mkdir -p "$board"
board="$(cd "$board" && pwd)"

upper() { printf '%s' "$1" | tr '[:lower:]' '[:upper:]'; }

# The board finds its files without regard to case, so a program and a
# sample directory must not share a name.
for p in "$bin"/*; do
  [ -f "$p" ] && [ -x "$p" ] || continue
  name="$(basename "$p")"
  for d in "$sample"/*/; do
    [ -d "$d" ] || continue
    if [ "$(upper "$(basename "$d")")" = "$(upper "$name")" ]; then
      echo "make-board.sh: the program $name and the sample directory $(basename "$d") have one name;" \
           "rename the directory in sample/ and WAVECFG.DAT" >&2
      exit 1
    fi
  done
done

# Sample files: copied only when missing, so a sysop's edits survive.
(cd "$sample" && find . -type d) | while read -r d; do mkdir -p "$board/$d"; done
(cd "$sample" && find . -type f ! -name .keep) | while read -r f; do
  if [ ! -e "$board/$f" ]; then
    cp "$sample/$f" "$board/$f"
    # The sample configuration names its directories under the board.
    if [ "$(basename "$f")" = WAVECFG.DAT ]; then
      sed -i "s#@BOARD@#$board#g" "$board/$f"
    fi
  fi
done

# Programs: replaced by a rename, so a program that is running keeps its
# old file and the next start gets the new one.
for p in "$bin"/*; do
  [ -f "$p" ] && [ -x "$p" ] || continue
  name="$(basename "$p")"
  cp -f "$p" "$board/.$name.new"
  mv -f "$board/.$name.new" "$board/$name"
done
exit 0
