#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan into build-fuzz/ and
# runs each for the given number of seconds (default 60), seeded from
# fuzz/corpus/<target>/ when that folder exists.  Fails on the first crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja -DTAVRO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
shopt -s nullglob
targets=(build-fuzz/fuzz-bin/*)
[ ${#targets[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }
pids=(); names=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  seeds=(); [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "$work" "${seeds[@]}" \
    >"build-fuzz/$name.log" 2>&1 &
  pids+=($!); names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} ran ${seconds}s clean"
  else
    echo "fuzz: ${names[$i]} FAILED"; tail -40 "build-fuzz/${names[$i]}.log"; failed=1
  fi
done
exit $failed
