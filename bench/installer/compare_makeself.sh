#!/usr/bin/env bash
# Times makeself (--nocomp) and cat on 200 files of 1 MB, then runs our
# payload benchmark on the same files, and prints medians and ratios.
#   bash bench/installer/compare_makeself.sh [runs]      (default 5 runs each)
# Needs build/bench/payload_bench (cmake --build build --target payload_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
bench=build/bench/payload_bench
[ -x "$bench" ] || { echo "build $bench first"; exit 1; }
command -v makeself >/dev/null || { echo "makeself is missing (scripts/setup.sh)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fardel-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
for i in $(seq 0 199); do head -c 1048576 /dev/urandom > "$work/files/file$i.bin"; done
cat "$work"/files/* > /dev/null  # into the page cache, as for every contender

# median_ms <command...>: runs the command $runs times, prints the median in ms.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N); "$@" > /dev/null 2>&1; t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'
}

pack() { rm -f "$work/pkg.run"; makeself --nocomp --nox11 --quiet "$work/files" "$work/pkg.run" "bench" true; }
unpack() { rm -rf "$work/out"; "$work/pkg.run" --noexec --nox11 --quiet --target "$work/out"; }
concat() { cat "$work"/files/* > "$work/cat.out"; }

ms_pack=$(median_ms pack)
pack
ms_unpack=$(median_ms unpack)
ms_cat=$(median_ms concat)
rm -f "$work/cat.out" "$work/pkg.run"; rm -rf "$work/out"

FARDEL_BENCH_FILES="$work/files" "$bench" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json > "$work/ours.json"

python3 - "$work/ours.json" "$ms_pack" "$ms_unpack" "$ms_cat" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
pack, unpack, cat = (float(x) for x in sys.argv[2:5])
med = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") == "median":
        med[b["run_name"].split("/")[0]] = b
def ms(name):
    b = med[name]
    scale = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale
compile_ms, extract_ms = ms("BM_CompileAppendAndWrite"), ms("BM_ExtractAllToFolder")
cold = med["BM_ReadBlockLastOf1GB"]["bytes_per_second"] / 1e9
warm = ms("BM_ReadBlockLastOf1GBIndexed") * 1000
print("medians:")
print(f"  pack 200 x 1 MB      makeself --nocomp {pack:8.0f} ms   cat {cat:6.0f} ms   Fardel {compile_ms:7.1f} ms"
      f"   ratio Fardel/makeself {compile_ms/pack:.3f} (target <= 0.5), Fardel/cat {compile_ms/cat:.2f}")
print(f"  extract 200 x 1 MB   makeself          {unpack:8.0f} ms                    Fardel {extract_ms:7.1f} ms"
      f"   ratio Fardel/makeself {extract_ms/unpack:.3f} (target <= 0.5)")
print(f"  ReadBlock last block of 1 GB: first lookup {cold:.2f} GB/s (target >= 2); later lookups (indexed) {warm:.0f} us")
PY
