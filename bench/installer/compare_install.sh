#!/usr/bin/env bash
# The setup's installation path beside makeself's extraction of the same
# 200 files of 1 MB, in one run: makeself packed with --nocomp --nomd5 --nocrc
# (our payload has no checksum either), both sides extracting into a folder
# removed before each run and outside the timing.  Prints medians and ratios.
#   bash bench/installer/compare_install.sh [runs]      (default 5 runs each)
# Needs build/bench/install_bench (cmake --build build --target install_bench).
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
bench=build/bench/install_bench
[ -x "$bench" ] || { echo "build $bench first"; exit 1; }
command -v makeself >/dev/null || { echo "makeself is missing (scripts/setup.sh)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fardel-install-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
for i in $(seq 0 199); do head -c 1048576 /dev/urandom > "$work/files/file$i.bin"; done
makeself --nocomp --nomd5 --nocrc --nox11 --quiet "$work/files" "$work/pkg.run" "bench" true >/dev/null
cat "$work"/files/* "$work/pkg.run" > /dev/null  # into the page cache, as for every contender

# The median in ms of $runs extractions, each into a freshly removed folder.
times=()
for _ in $(seq "$runs"); do
  rm -rf "$work/out"
  t0=$(date +%s%N)
  "$work/pkg.run" --noexec --nox11 --quiet --target "$work/out" > /dev/null 2>&1
  t1=$(date +%s%N)
  times+=($(( (t1 - t0) / 1000000 )))
done
ms_makeself=$(printf '%s\n' "${times[@]}" | sort -n |
  awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}')
[ "$(ls "$work/out" | wc -l)" -eq 200 ] || { echo "makeself extracted $(ls "$work/out" | wc -l) files"; exit 1; }
rm -rf "$work/out"

FARDEL_BENCH_FILES="$work/files" "$bench" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json > "$work/ours.json"

python3 - "$work/ours.json" "$ms_makeself" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
makeself = float(sys.argv[2])
med = {b["run_name"].split("/")[0]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
b = med["BM_InstallSetup"]
ours = b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
peak = med["BM_InstallPeakMemory"]
print("medians (noisy: the machine is shared):")
print(f"  install 200 x 1 MB   makeself extraction {makeself:7.0f} ms   Fardel {ours:7.1f} ms"
      f"   ratio Fardel/makeself {ours/makeself:.3f} (target <= 0.5)")
print(f"  peak resident memory of one installation: {peak['peak_rss_MiB']:.0f} MiB for a"
      f" {peak['payload_MiB']:.0f} MiB payload ({peak['peak_over_payload']:.2f} x the payload)")
PY
