#!/bin/bash
# Runs every test on all the machine's cores. In a terminal the progress
# stays on one line, cut to the terminal's width; a failure, its output and
# the summary are printed whole. Elsewhere (a log) each result is a line of
# its own without ctest's dot padding.
set -o pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
if [ -t 1 ]; then
  cols=$(tput cols 2>/dev/null || echo 80)
  ctest --preset default -j "$jobs" 2>&1 | awk -v cols="$cols" '
    /^ +Start +[0-9]+: / { next }
    /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: .* Passed / {
      line = $0
      sub(/^ +/, "", line)
      sub(/ \.+ +/, " ", line)
      printf "\r%s\033[K", substr(line, 1, cols - 1)
      fflush()
      next
    }
    { printf "\r\033[K%s\n", $0; fflush() }'
else
  ctest --preset default -j "$jobs" 2>&1 | sed -u -e '/^ \+Start \+[0-9]\+: /d' -e 's/ \.\{2,\} \+/ /' -e 's/\(Passed\|Failed\) \+/\1 /'
fi
