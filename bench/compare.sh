#!/bin/sh
# Times both programs as whole processes with hyperfine: a regular dump
# beside cp copying the same file, then every crafted dump beside the
# regular one; optionally a second build of the programs beside this one.
# On a machine shared with other work the speed drifts within a run, so
# the commands of a set take turns: ROUNDS rounds, each timing every
# command of the set RUNS times in turn; a command's figure is the median
# of its rounds' medians. The programs end with status -1 by design,
# hence -i.
#   cmake --workflow --preset default && cmake --preset bench && cmake --build --preset bench
#   sh bench/compare.sh     (ROUNDS=n, RUNS=n; BASELINE=folder of an older
#                            build/default/programs to time beside this one)
# Everything is written into a temporary folder, removed at the end; the
# JSON results go there too unless OUT names a folder to keep them in.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
programs="$root/build/default/programs"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out=$(cd "${OUT:-$dir}" && pwd)
"$root/build/bench/bench/make_bench_dumps" "$dir"
cd "$dir"
rounds=${ROUNDS:-8}
runs=${RUNS:-40}

# time_set NAME COMMAND...: the set's rounds, then its medians against its first command.
time_set() {
    name=$1
    shift
    round=1
    while [ "$round" -le "$rounds" ]; do
        i=0
        for command in "$@"; do
            hyperfine -N -i -w 3 -r "$runs" --export-json "$out/$name.$i.$round.json" "$command" > /dev/null 2>&1
            i=$((i + 1))
        done
        round=$((round + 1))
    done
    python3 - "$out" "$name" "$rounds" "$#" "$programs/" "${BASELINE:+$BASELINE/}" <<'PY'
import json, statistics, sys
out, name, rounds, n = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
this, baseline = sys.argv[5], sys.argv[6]
figures = []
for i in range(n):
    results = [json.load(open(f"{out}/{name}.{i}.{r}.json"))["results"][0] for r in range(1, rounds + 1)]
    figures.append((results[0]["command"], statistics.median(r["median"] for r in results)))
base = figures[0][1]
for command, median in figures:
    shown = command.replace(this, "")
    if baseline:
        shown = shown.replace(baseline, "baseline: ")
    print("%-60s %7.2f ms  x%.2f" % (shown, median * 1000, median / base))
print()
PY
}

baseline_g64= baseline_d64=
if [ -n "$BASELINE" ]; then
    baseline_g64="$BASELINE/makeg64/makeg64 regular.raw out.g64"
    baseline_d64="$BASELINE/maked64/maked64 regular.raw out.d64"
fi
time_set regular_vs_cp "cp regular.raw copy.raw" "$programs/makeg64/makeg64 regular.raw out.g64" \
    "$programs/maked64/maked64 regular.raw out.d64" ${baseline_g64:+"$baseline_g64"} ${baseline_d64:+"$baseline_d64"}
for program in makeg64 maked64; do
    set --
    for build in "$programs" ${BASELINE:+"$BASELINE"}; do
        for dump in regular dense_agreeing dense_last_byte dense_triple dense_cycle all_ff no_syncs; do
            set -- "$@" "$build/$program/$program $dump.raw out.img"
        done
    done
    time_set "$program" "$@"
done
