#!/usr/bin/env bash
# The builder's Compile and the setup's installation beside makeself and tar,
# on 200 files of 1 MB; prints the medians over the rounds and the ratios.
#   bash bench/installer/compare_makeself.sh [rounds]      (default 5)
# Needs build/bin/Fardel, build/bench/fardel_compile and build/bench/install_bench
# (a default build makes them) and makeself (scripts/setup.sh installs it).
#
# Every contender is timed the same way: as a whole process, started by this
# script, from its start to its end.  Before each timed run every output of
# every contender is removed, the disk is synced and the input files are read
# once more, so each run starts with nothing pending, the inputs in the page
# cache and the same memory free.  Each round runs every contender once, in
# the same order; the figures are the medians over the rounds.
#
# Packing:
#   Fardel      build/bench/fardel_compile: what the running builder does from
#               its start to the end of one Compile (reads its own program,
#               loads the project script, packs the files, rewrites the script
#               and its copy, writes the setup with the project's icon).  It
#               leaves out the window: Qt's start, the fields and the message.
#   makeself    --nocomp --nocrc --nomd5: like for like, since our payload is
#               neither compressed nor checksummed.  With its default CRC and
#               MD5 (still --nocomp) for information.
#   tar cf      the same files into one archive: the floor (read every byte
#               once, write it once).
# Installing (extracting the same files into a missing folder):
#   Fardel      build/bench/install_bench --install-once: what Next on the Ready
#               page does, without the window (reads the setup, extracts the
#               files, writes the uninstaller, registers the entry, the
#               shortcuts and the file type into a scratch HOME).
#   makeself    the archive above, --noexec --target.
#   tar xf      the floor.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
root=$PWD
for program in build/bin/Fardel build/bench/fardel_compile build/bench/install_bench; do
  [ -x "$program" ] || { echo "build $program first (bash scripts/build.sh)"; exit 1; }
done
command -v makeself >/dev/null || { echo "makeself is missing (scripts/setup.sh)"; exit 1; }
icon=$(find build/installer -name '*.ico' -print -quit)

work=$(mktemp -d "${TMPDIR:-/tmp}/fardel-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/builder" "$work/out" "$work/home"
for i in $(seq -w 0 199); do head -c 1048576 /dev/urandom > "$work/files/file$i.bin"; done

# The project: every input file, the builder's icon, a GUID.
{
  printf 'Project=Bench\r\nFolder=%s\r\nProduct=Bench\r\nVersion=1.0\r\nManuf=Bench\r\n' "$work/out"
  printf 'CountFiles=200\r\n'
  for f in "$work"/files/*; do printf '%s\r\n' "$f"; done
  printf 'ShortCut=%s\r\nstart=1\r\ndesktop=1\r\nstartup=0\r\nIcon=%s\r\n' "$work/files/file000.bin" "$root/$icon"
  printf 'ImageSetup=\r\nImageSmall=\r\nLicense=\r\nDestination=/opt/Bench/\r\nSize=\r\n'
  printf 'GUID={00000000-0000-4000-8000-000000000BEC}\r\nFormat=*.*\r\n'
} > "$work/builder/Bench.txt"

# Every output of every contender goes before each timed run.
clean() {
  rm -rf "$work/out/Bench.exe" "$work/pkg.run" "$work/plain.run" "$work/files.tar" \
    "$work/installed" "$work/unpacked" "$work/untarred" "$work/home"
  mkdir "$work/home"
  sync
  cat "$work"/files/* "$work"/*.kept > /dev/null 2>&1 || true
}

# time_ms <command...>: the clean-up untimed, then the command's wall time in ms.
time_ms() {
  local t0 t1
  clean
  t0=$(date +%s%N)
  "$@" > /dev/null 2> "$work/err" || { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}

ours_pack() { build/bench/fardel_compile build/bin/Fardel "$work/builder/Bench.txt"; }
plain_pack() { makeself --nocomp --nocrc --nomd5 --nox11 --quiet "$work/files" "$work/plain.run" bench true; }
checked_pack() { makeself --nocomp --nox11 --quiet "$work/files" "$work/pkg.run" bench true; }
tar_pack() { tar cf "$work/files.tar" -C "$work" files; }
ours_install() { HOME="$work/home" build/bench/install_bench --install-once "$work/Bench.kept" "$work/installed/"; }
plain_unpack() { "$work/plain.kept" --noexec --nox11 --quiet --noprogress --target "$work/unpacked"; }
tar_unpack() { mkdir "$work/untarred" && tar xf "$work/files.kept" -C "$work/untarred"; }

# The archives the installers read, made once and kept apart from the outputs.
clean
ours_pack > /dev/null && cp "$work/out/Bench.exe" "$work/Bench.kept"
plain_pack > /dev/null && cp "$work/plain.run" "$work/plain.kept"
tar_pack && cp "$work/files.tar" "$work/files.kept"
# The plain archive really carries no checksum to compute or check.
grep -aq '^MD5="0*"$' "$work/plain.kept" && grep -aq '^CRCsum="0*"$' "$work/plain.kept" ||
  { echo "makeself wrote checksums into the plain archive"; exit 1; }

rounds="$work/rounds.txt"
for _ in $(seq "$runs"); do
  echo "$(time_ms ours_pack) $(time_ms plain_pack) $(time_ms checked_pack) $(time_ms tar_pack)" \
    "$(time_ms ours_install) $(time_ms plain_unpack) $(time_ms tar_unpack)" >> "$rounds"
done

# Peak resident memory of one compile and one installation, whole processes.
peak_mib() {
  clean
  python3 -c 'import os, sys
pid = os.fork()
if pid == 0:
    os.execvp(sys.argv[1], sys.argv[1:])
_, status, usage = os.wait4(pid, 0)
sys.exit(f"failed: {sys.argv[1:]}") if status else print(round(usage.ru_maxrss / 1024))' "$@" 2> "$work/err"
}
peaks="$(peak_mib build/bench/fardel_compile build/bin/Fardel "$work/builder/Bench.txt")"
peaks="$peaks $(HOME="$work/home" peak_mib build/bench/install_bench --install-once "$work/Bench.kept" "$work/installed/")"

python3 - "$rounds" $peaks <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
compile_peak, install_peak = sys.argv[2], sys.argv[3]
ours, plain, checked, tar, inst, unpack, untar = (statistics.median(c) for c in zip(*rows))
print(f"medians of {len(rows)} rounds, 200 files x 1 MB, whole processes, same clean-up before each")
print(f"  pack     Fardel Compile {ours:6.0f} ms | makeself --nocomp --nocrc --nomd5 {plain:6.0f} ms"
      f"  ratio {ours/plain:.2f} (target <= 0.6) | tar cf (floor) {tar:6.0f} ms  Fardel/tar {ours/tar:.2f}")
print(f"           makeself --nocomp with its CRC and MD5 (for information) {checked:6.0f} ms  ratio {ours/checked:.2f}")
print(f"  install  Fardel setup   {inst:6.0f} ms | makeself archive without checksums {unpack:6.0f} ms"
      f"  ratio {inst/unpack:.2f} | tar xf (floor) {untar:6.0f} ms  Fardel/tar {inst/untar:.2f}")
print("  per round, pack Fardel/makeself: " + " ".join(f"{r[0]/r[1]:.2f}" for r in rows) +
      "; install Fardel/makeself: " + " ".join(f"{r[4]/r[5]:.2f}" for r in rows))
print("  ms per round (Fardel, makeself plain, makeself checked, tar cf | Fardel, makeself, tar xf): " +
      "; ".join(" ".join(f"{v:.0f}" for v in r[:4]) + " | " + " ".join(f"{v:.0f}" for v in r[4:]) for r in rows))
print(f"  peak resident memory: Compile {compile_peak} MiB, installation {install_peak} MiB, for 200 MiB of files")
PY
