#!/bin/bash
# wavesort.bench.sh BUILD_DIR: WAVESORT on a user file of 100,000 records
# against GNU sort of the same 100,000 key lines, in one run. Goals: under
# a second, within 2x GNU sort, peak memory growing linearly with the
# records. Exits non-zero when a goal is missed.
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
wavesort="$build/bin/WAVESORT"
[ -x "$wavesort" ] || { echo "no $wavesort (build it first)"; exit 1; }
work="$(mktemp -d /tmp/wavesort-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"
ln -s /bin/true TARNWAVE   # the restart at the end costs next to nothing

now() { date +%s%N; }
best_of_3() {  # the best wall time in ms of three runs, after one to warm up
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  local best=0 t0 t1 ms
  for _ in 1 2 3; do
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ "$best" -eq 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
run_wavesort() { : > SORTUF.FLG; "$wavesort" </dev/null; }
peak_kb() {  # peak resident memory of one WAVESORT run
  : > SORTUF.FLG
  /usr/bin/time -f %M "$wavesort" </dev/null 2>&1 >/dev/null | tail -1
}

status=0
declare -A peak
for n in 50000 100000; do
  rm -f USERFILE.DAT keylines.txt
  awk -v n=$n -v users=USERFILE.DAT -v keys=keylines.txt -f "$here/make_userfile.awk"
  if [ -x /usr/bin/time ]; then peak[$n]=$(peak_kb); fi
done

wave_ms=$(best_of_3 run_wavesort)
sort_ms=$(best_of_3 env LC_ALL=C sort -o sorted.txt keylines.txt)

# The key file holds the names in GNU sort's byte order.
LC_ALL=C sort keylines.txt | cut -f1 > expected.txt
LC_ALL=C awk 'BEGIN { RS = "\r\n" }
  NR % 2 == 1 { name = (NR == 1) ? $0 : substr($0, 30 - length(prev) - length(num) - 4 + 1) }
  NR % 2 == 0 { num = $0; prev = name; print name }' USERFILE.KEY > got.txt
if ! cmp -s expected.txt got.txt; then echo "FAIL: key file order differs from GNU sort"; status=1; fi

echo "WAVESORT 100000 records: ${wave_ms} ms; GNU sort of the key lines: ${sort_ms} ms"
if [ "$wave_ms" -ge 1000 ]; then echo "FAIL: not under a second"; status=1; fi
if [ "$wave_ms" -gt $(( 2 * sort_ms )) ]; then echo "FAIL: more than 2x GNU sort"; status=1; fi
if [ -n "${peak[100000]:-}" ]; then
  per_record=$(( (peak[100000] - peak[50000]) * 1024 / 50000 ))
  echo "peak memory: ${peak[50000]} KiB at 50000, ${peak[100000]} KiB at 100000 (${per_record} bytes per record)"
  if [ "$per_record" -gt 256 ]; then echo "FAIL: memory per record above 256 bytes"; status=1; fi
fi
exit $status
