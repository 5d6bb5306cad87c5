#!/usr/bin/env bash
# Packing and extracting 200 files of 1 MB: makeself and cat beside our
# payload benchmark (build/bench/payload_bench), the builder's whole compile
# (build/bench/compile_bench) and the setup's whole installation
# (build/bench/install_bench) on the same files; prints medians and ratios.
#   bash bench/installer/compare_makeself.sh [rounds]      (default 5)
# Needs the three benchmark programs (a default build makes them).
#
# Like for like: our payload carries no checksum and no compression, so the
# makeself row that counts is "--nocomp --nocrc --nomd5" (its archive then
# checks nothing on extraction either).  Makeself with its default checksums
# (CRC and MD5 computed when packing, checked when extracting; still --nocomp)
# is printed beside it for information.  Every contender writes a fresh output
# and extracts into a missing folder: removing the previous output and a sync
# are done before the clock starts, on every side.  Every contender reads its
# input from the page cache.  Each round measures every contender once, in
# turn, so all see about the same load; the medians are over the rounds.  The
# machine may be shared: figures are noisy; run it a few times.
#
# What the figures leave out: ours are measured inside one process (no program
# start, no window updates), makeself's include starting its shell scripts,
# tar and (in the default row) cksum and md5sum; ours include reading the
# program image and, when extracting, the setup's own file.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
for program in payload_bench compile_bench install_bench; do
  [ -x "build/bench/$program" ] || { echo "build build/bench/$program first"; exit 1; }
done
command -v makeself >/dev/null || { echo "makeself is missing (scripts/setup.sh)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fardel-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
for i in $(seq 0 199); do head -c 1048576 /dev/urandom > "$work/files/file$i.bin"; done
cat "$work"/files/* > /dev/null  # into the page cache, as for every contender

# time_ms <prepare> <command...>: runs `prepare` and a sync untimed (every
# contender starts with no unwritten data pending), then prints how long the
# command took, in ms.
time_ms() {
  local prepare=$1; shift
  local t0 t1
  $prepare
  sync
  t0=$(date +%s%N); "$@" > /dev/null 2>&1; t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

# ours_ms <program> <benchmark>: one timed iteration of our benchmark, in ms
# (its preparation, such as writing the setup to extract from, is not timed).
ours_ms() {
  FARDEL_BENCH_FILES="$work/files" "build/bench/$1" --benchmark_filter="^$2/" --benchmark_min_time=0.001 \
    --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"]*{"ms":1,"us":1e-3,"ns":1e-6,"s":1e3}[b["time_unit"]])'
}

fresh_pkg() { rm -f "$work/pkg.run"; }
fresh_out() { rm -rf "$work/out"; }
fresh_cat() { rm -f "$work/cat.out"; }
fresh_none() { :; }
pack_plain() { makeself --nocomp --nocrc --nomd5 --nox11 --quiet "$work/files" "$work/pkg.run" "bench" true; }
pack_checked() { makeself --nocomp --nox11 --quiet "$work/files" "$work/pkg.run" "bench" true; }
unpack() { "$work/pkg.run" --noexec --nox11 --quiet --noprogress --target "$work/out"; }
concat() { cat "$work"/files/* > "$work/cat.out"; }

rounds="$work/rounds.txt"
for _ in $(seq "$runs"); do
  p=$(time_ms fresh_pkg pack_plain)
  u=$(time_ms fresh_out unpack)
  # The plain archive really carries no checksum to compute or check.
  grep -aq '^MD5="0*"$' "$work/pkg.run" && grep -aq '^CRCsum="0*"$' "$work/pkg.run" ||
    { echo "makeself wrote checksums into the plain archive"; exit 1; }
  pc=$(time_ms fresh_pkg pack_checked)
  uc=$(time_ms fresh_out unpack)
  c=$(time_ms fresh_cat concat)
  fresh_cat; fresh_pkg; fresh_out
  oc=$(ours_ms payload_bench BM_CompileAppendAndWrite)
  oe=$(ours_ms payload_bench BM_ExtractAllToFolder)
  ob=$(ours_ms compile_bench BM_CompileSetup)
  oi=$(ours_ms install_bench BM_InstallSetup)
  echo "$p $u $pc $uc $c $oc $oe $ob $oi" >> "$rounds"
done

# Peak resident memory of one compile and one installation, against the payload.
FARDEL_BENCH_FILES="$work/files" build/bench/compile_bench --benchmark_filter='^BM_CompileSetup/' \
  --benchmark_min_time=0.001 --benchmark_format=json 2>/dev/null > "$work/compile.json"
FARDEL_BENCH_FILES="$work/files" build/bench/install_bench --benchmark_filter='^BM_InstallPeakMemory/' \
  --benchmark_format=json 2>/dev/null > "$work/install.json"

python3 - "$rounds" "$work/compile.json" "$work/install.json" <<'PY'
import json, statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
pack, unpack, pack_ck, unpack_ck, cat, comp, extr, build, inst = (statistics.median(col) for col in zip(*rows))
compile_peak = json.load(open(sys.argv[2]))["benchmarks"][0]
install_peak = json.load(open(sys.argv[3]))["benchmarks"][0]
print(f"medians of {len(rows)} rounds, 200 files x 1 MB, fresh outputs (noisy: shared machine)")
print(f"  pack     Fardel {comp:7.1f} ms | like for like: makeself --nocomp --nocrc --nomd5 {pack:6.0f} ms"
      f"  ratio {comp/pack:.3f} (target <= 0.5) | cat {cat:5.0f} ms  ratio {comp/cat:.2f}")
print(f"  extract  Fardel {extr:7.1f} ms | like for like: makeself archive without checksums {unpack:6.0f} ms"
      f"  ratio {extr/unpack:.3f} (target <= 0.5)")
print(f"  for information, makeself --nocomp with its default CRC and MD5:"
      f" pack {pack_ck:.0f} ms (ratio {comp/pack_ck:.3f}), extract {unpack_ck:.0f} ms (ratio {extr/unpack_ck:.3f})")
print(f"  builder Compile {build:7.1f} ms | like for like: makeself --nocomp --nocrc --nomd5 {pack:6.0f} ms"
      f"  ratio {build/pack:.3f} (target <= 0.5)")
print(f"  setup install  {inst:7.1f} ms | like for like: makeself archive without checksums {unpack:6.0f} ms"
      f"  ratio {inst/unpack:.3f} (target <= 0.5)")
print("  per-round ratios Fardel/makeself like for like, pack: " +
      " ".join(f"{r[5]/r[0]:.2f}" for r in rows) + "; extract: " + " ".join(f"{r[6]/r[1]:.2f}" for r in rows) +
      "; compile: " + " ".join(f"{r[7]/r[0]:.2f}" for r in rows) + "; install: " + " ".join(f"{r[8]/r[1]:.2f}" for r in rows))
print(f"  peak resident memory: compile {compile_peak['peak_RSS_MiB']:.0f} MiB,"
      f" installation {install_peak['peak_rss_MiB']:.0f} MiB, for a {install_peak['payload_MiB']:.0f} MiB payload")
PY
