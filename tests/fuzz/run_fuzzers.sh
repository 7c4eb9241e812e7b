#!/usr/bin/env bash
# Builds the libFuzzer targets (configuring <build-dir> by the fuzz preset when
# it is not configured yet) and runs each for <seconds>, starting from the committed
# corpus. Prints the executions per target; exits non-zero on any finding,
# whose input is kept in <build-dir>/fuzz-findings/<target>/.
#
#   tests/fuzz/run_fuzzers.sh <build-dir> <seconds> [extra libFuzzer flags...]
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <seconds> [libFuzzer flags...]" >&2
  exit 2
fi
# Absolute: the conversion target changes its working directory while it runs.
mkdir -p "$1"
build_dir=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
targets=(fuzz_record_reader fuzz_conversion)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && cmake --preset fuzz -B "$build_dir")
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the committed one stays as it is.
  work_corpus="$build_dir/fuzz-corpus/$target"
  findings="$build_dir/fuzz-findings/$target"
  log="$build_dir/fuzz-$target.log"
  mkdir -p "$work_corpus" "$findings"
  started=$SECONDS
  set +e
  "$build_dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$@" \
    "$work_corpus" "$source_dir/tests/fuzz/corpus/$target" >"$log" 2>&1
  result=$?
  set -e
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$target: ${executions:-?} executions in $((SECONDS - started)) s, exit status $result"
  if [ "$result" != 0 ]; then
    status=1
    echo "$target found a fault; its input is in $findings, the report:" >&2
    grep -E -A40 'ERROR|runtime error|invariant broken|deadly signal|timeout' "$log" | head -n 80 >&2 || tail -n 40 "$log" >&2
  fi
done
exit "$status"
