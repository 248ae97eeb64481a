#!/bin/sh
# Times both programs as whole processes with hyperfine: a regular dump
# beside cp copying the same file, then every crafted dump beside the
# regular one, each set in one run. Medians of repeated runs; the programs
# end with status -1 by design, hence -i.
#   cmake --workflow --preset default && cmake --preset bench && cmake --build --preset bench
#   sh bench/compare.sh            (RUNS=n for the number of runs)
# Everything is written into a temporary folder, removed at the end; the
# JSON results go there too unless OUT names a folder to keep them in.
# Their medians are printed at the end.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
makeg64="$root/build/default/programs/makeg64/makeg64"
maked64="$root/build/default/programs/maked64/maked64"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out=$(cd "${OUT:-$dir}" && pwd)
"$root/build/bench/bench/make_bench_dumps" "$dir"
cd "$dir"
runs=${RUNS:-200}
hyperfine -N -i -w 20 -r "$runs" --export-json "$out/regular_vs_cp.json" \
    "cp regular.raw copy.raw" "$makeg64 regular.raw out.g64" "$maked64 regular.raw out.d64"
for program in makeg64 maked64; do
    eval exe=\$$program
    set --
    for dump in regular dense_agreeing dense_last_byte dense_triple dense_cycle all_ff no_syncs; do
        set -- "$@" "$exe $dump.raw out.img"
    done
    hyperfine -N -i -w 10 -r "$runs" --export-json "$out/$program.json" "$@"
done
if command -v python3 >/dev/null; then
    for f in regular_vs_cp makeg64 maked64; do
        python3 - "$out/$f.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    print("%-60s median %6.2f ms  x%.2f" % (r["command"].split("/")[-1], r["median"] * 1000, r["median"] / base))
print()
PY
    done
fi
