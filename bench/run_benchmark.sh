#!/usr/bin/env bash
# Whole-run benchmark of zotrema2kalemot against the I/O floor.
#
#   bench/run_benchmark.sh [build-directory]      (default: build/release)
#
# Generates a listing of 200 traces x 8192 samples (about 125 MB) and converts
# it nine times with a baseline count of 100: each round converts into a fresh
# talvek/, then reads the listing (cat to /dev/null) and copies the output
# tree (cp -r of talvek/ and the .par files) into a fresh directory, the I/O
# floor of that round; then converts again over the files it wrote and copies
# again over the copy. It prints the medians of the converter's wall time,
# user and system CPU time and peak resident memory, fresh and over the
# earlier files, beside the floor, with two kinds of ratio: median over
# median (each run to its own floor: fresh to the fresh copy, the second run
# to the second copy) and pair by pair (each round's converter run to that
# round's fresh floor, the median of the nine ratios).
# Each round also converts, each into a fresh talvek/ (and sac/), once with
# --sac sac, once with --section section.svg, once with every --section-...
# option at once (windows that keep everything), once with those and a
# band-pass filter and moveout lines, once with those and --sac
# sac --sac-components enzrt, and once with --sac sac --sac-components enzrt
# alone, each just after a conversion without options into a fresh talvek/;
# each is reported with the median of its wall time over that conversion's.
# Each round also converts once more into a fresh talvek/ for each kernel set
# the converter and this processor offer, forced by ZK_VECTOR_PATH (avx512,
# avx2, portable; the sets it refuses are named and left out), each followed
# at once by a floor of its own, its pair ratio's. (On a busy machine a run
# late in a round has read up to a fifth slower than the round's first, with
# the same binary and kernels: a ratio of two runs far apart in the round
# measures that as well.)
# Then it does the same, without --sac and --section, on the format's largest
# listing, 999 traces x 16500 samples (about 1.25 GB, 2997 trace files): it
# prints how much free space that needs in the temporary directory (the
# listing, the output and its copy) and skips it, saying so, when there is not
# that much. Last, it converts a listing of about 1 MiB nine times (fresh and
# rewritten) for its median times and peak resident memory.
#
# Everything happens in one temporary directory (under $TMPDIR, default /tmp),
# so the listing, the output and its copies share one file system; each
# listing is removed once measured, the directory at the end. Needs bash,
# coreutils and GNU time (/usr/bin/time, the Debian package "time"). A missing
# build directory is configured (the release preset for the default one); the
# converter and the generator are brought up to date before measuring.
set -euo pipefail
export LC_ALL=C

readonly kRepetitions=9
readonly kBigTraces=200 kBigSamples=8192
readonly kLargestTraces=999 kLargestSamples=16500
readonly kSmallTraces=2 kSmallSamples=6900 # 1,048,800 bytes of sample lines: about 1 MiB
readonly kBaselineCount=100
readonly kSeed=1
readonly kGnuTime=/usr/bin/time

fail() {
  echo "run_benchmark.sh: $*" >&2
  exit 1
}

source_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)
preset_build_dir=$source_dir/build/release
build_dir=$(realpath -m -- "${1:-$preset_build_dir}")

[[ -x $kGnuTime ]] || fail "$kGnuTime not found (Debian: apt-get install time)"

if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  if [[ $build_dir == "$preset_build_dir" ]]; then
    (cd "$source_dir" && cmake --preset release) >&2
  else
    cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  fi
fi
cmake --build "$build_dir" --target zotrema2kalemot zk_generate_listing >&2
converter=$build_dir/zotrema2kalemot
generator=$build_dir/zk_generate_listing
[[ -x $converter && -x $generator ]] || fail "no zotrema2kalemot or zk_generate_listing in $build_dir"

work_dir=$(mktemp -d "${TMPDIR:-/tmp}/zk-benchmark.XXXXXX")
trap 'rm -rf -- "$work_dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The kernel sets the converter runs here: it refuses any other one with a
# line naming ZK_VECTOR_PATH before it looks for the listing. A converter that
# takes no kernel set from it (it would not refuse a name of none) gets no
# rows of its own for the sets.
refuses_set() {
  local console
  console=$(cd "$work_dir/probe" && ZK_VECTOR_PATH=$1 "$converter" 0) || true
  [[ $console == *ZK_VECTOR_PATH* ]]
}
kernel_sets=()
mkdir "$work_dir/probe"
if ! refuses_set no-such-set; then
  echo "this converter takes no kernel set from ZK_VECTOR_PATH: no rows per set" >&2
else
  for set in avx512 avx2 portable; do
    if refuses_set "$set"; then
      echo "kernel set $set: this processor or build lacks it, left out" >&2
    else
      kernel_sets+=("$set")
    fi
  done
fi
rmdir "$work_dir/probe"

# --- Measuring --------------------------------------------------------------

# Microseconds since the epoch, from bash's own clock.
now_us() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((10#$t))
}

# "12.34" (seconds) -> microseconds.
seconds_to_us() {
  local whole=${1%%.*} fraction=
  [[ $1 == *.* ]] && fraction=${1#*.}
  fraction=${fraction}000000
  echo $((10#$whole * 1000000 + 10#${fraction:0:6}))
}

# Runs "$@" under GNU time; sets last_wall_us (bash clock), last_user_us,
# last_system_us and last_rss_kib (from time -v). The command's standard
# output is discarded.
measured() {
  local report=$work_dir/time-report start end line
  start=$(now_us)
  if ! "$kGnuTime" -v -o "$report" "$@" >/dev/null; then
    fail "failed (see above): $*"
  fi
  end=$(now_us)
  last_wall_us=$((end - start))
  last_user_us='' last_system_us='' last_rss_kib=''
  while IFS= read -r line; do
    case $line in
    *"User time (seconds): "*) last_user_us=$(seconds_to_us "${line##*: }") ;;
    *"System time (seconds): "*) last_system_us=$(seconds_to_us "${line##*: }") ;;
    *"Maximum resident set size (kbytes): "*) last_rss_kib=${line##*: } ;;
    esac
  done <"$report"
  [[ -n $last_user_us && -n $last_system_us && -n $last_rss_kib ]] || fail "cannot read the report of $kGnuTime -v"
}

median() {
  local sorted
  mapfile -t sorted < <(printf '%s\n' "$@" | sort -n)
  echo "${sorted[$((${#sorted[@]} / 2))]}"
}

# Fixed-point output: microseconds as seconds with 3 decimals, KiB as MiB with
# 2, hundredths with 2.
as_seconds() { printf '%d.%03d' $(($1 / 1000000)) $(($1 % 1000000 / 1000)); }
as_mib() {
  local kib=$1 sign=
  ((kib >= 0)) || sign=- kib=$((-kib))
  printf '%s%d.%02d' "$sign" $((kib / 1024)) $((kib % 1024 * 100 / 1024))
}
as_hundredths() { printf '%d.%02d' $(($1 / 100)) $(($1 % 100)); }
as_mb() { printf '%d.%d' $(($1 / 1000000)) $(($1 % 1000000 / 100000)); }

# A listing of $2 traces x $3 samples as $1/zotrema.sig.
generate_listing() {
  mkdir -p "$1"
  "$generator" "$2" "$3" "$kSeed" "$1/zotrema.sig" || fail "generating the listing in $1 failed"
}

# One conversion in $1, into a fresh talvek/.
convert_in() {
  rm -rf -- "$1/talvek" "$1"/kalemot?.par
  mkdir "$1/talvek"
  rewrite_in "$1"
}

# One conversion in $1 over whatever talvek/ and the .par files hold; further
# arguments go before the baseline count.
rewrite_in() {
  cd "$1"
  measured "$converter" "${@:2}" "$kBaselineCount"
  cd "$work_dir"
}

# One conversion in $1 with the options that follow, into fresh talvek/ and
# sac/ and without the picture of an earlier run.
convert_with_options_in() {
  rm -rf -- "$1/talvek" "$1/sac" "$1/section.svg" "$1"/kalemot?.par
  mkdir "$1/talvek"
  rewrite_in "$1" "${@:2}"
}

# Every option of the record section, with windows that keep every sample and trace.
readonly kSectionOptions=(--section section.svg --section-components zrt --section-reduce 6
  --section-scale distance:1 --section-fill --section-time=-1e9:1e9 --section-distance=-1e9:1e9)
# Those, and the picture read as the field reads it: band-passed, against moveout lines.
readonly kReadingOptions=("${kSectionOptions[@]}" --section-order distance
  --section-filter bandpass:0.5:5 --section-lines 6.1,3.5)
readonly kEverySacComponent=(--sac sac --sac-components enzrt)
# The runs with options, by the suffix of their arrays.
readonly kOptionRuns=(sac section options reading options_sac enzrt)

# Appends the last measurement to the arrays named by the prefix $1.
record() {
  local -n wall_runs=${1}_wall user_runs=${1}_user system_runs=${1}_system rss_runs=${1}_rss
  wall_runs+=("$last_wall_us") user_runs+=("$last_user_us")
  system_runs+=("$last_system_us") rss_runs+=("$last_rss_kib")
}

# --- A large listing: converter and I/O floor --------------------------------

ratio_of() { echo $(($2 > 0 ? ($1 * 100 + $2 / 2) / $2 : 0)); }

# Bytes the listing of $1 traces x $2 samples, its output and the copy of
# that take, with a page of slack a file: about 76 bytes a sample line, 10.2 a
# sample of each component.
space_needed() {
  local listing=$(($1 * ($2 * 76 + 80)))
  local output=$(($1 * 3 * ($2 * 10 + ($2 + 4) / 5 + 4096)))
  echo $((listing + 2 * output))
}

free_bytes() {
  local line
  line=$(df -Pk -- "$1" | tail -n 1)
  local available
  read -r _ _ _ available _ <<<"$line"
  echo $((available * 1024))
}

# The I/O floor of the output in $1 now, in microseconds: the listing read
# (cat to /dev/null) and the output tree copied into a fresh directory $2.
# Sets floor_read_us and floor_copy_us.
floor_of() {
  local dir=$1 copy=$2
  measured cat "$dir/zotrema.sig"
  floor_read_us=$last_wall_us
  rm -rf -- "$copy"
  mkdir "$copy"
  measured cp -r "$dir/talvek" "$dir"/kalemot?.par "$copy/"
  floor_copy_us=$last_wall_us
}

# Converts the listing $1 with the options that follow, after a conversion
# without options just before it, its partner: records it as the run with
# options $2 with its ratio to the partner's wall time.
measure_option_run() {
  local name=$1 kind=$2
  local -n pair_runs=${name}_${kind}_pair
  convert_in "$work_dir/$name"
  local partner=$last_wall_us
  convert_with_options_in "$work_dir/$name" "${@:3}"
  record "${name}_$kind"
  pair_runs+=("$(ratio_of "$last_wall_us" "$partner")")
}

# Measures the listing of $2 traces x $3 samples in $work_dir/$1 with the
# arrays named by the prefix $1; a fourth argument "extras" adds the runs
# with --sac and --section. Sets ${1}_listing_bytes, ${1}_output_bytes,
# ${1}_trace_files.
measure_listing() {
  local name=$1 traces=$2 samples=$3 extras=${4:-}
  local dir=$work_dir/$name copy=$work_dir/copy run fresh_floor
  local kind
  local set
  for kind in fresh rewritten "${kOptionRuns[@]}" ${kernel_sets[@]+"${kernel_sets[@]/#/set_}"}; do
    declare -ga "${name}_${kind}_wall=()" "${name}_${kind}_user=()" \
      "${name}_${kind}_system=()" "${name}_${kind}_rss=()" "${name}_${kind}_pair=()"
  done
  declare -ga "${name}_read=()" "${name}_copy=()" "${name}_recopy=()" "${name}_floor=()" \
    "${name}_refloor=()" "${name}_fresh_pair=()" "${name}_rewritten_pair=()"
  local -n read_runs=${name}_read copy_runs=${name}_copy recopy_runs=${name}_recopy
  local -n floor_runs=${name}_floor refloor_runs=${name}_refloor
  local -n fresh_pairs=${name}_fresh_pair rewritten_pairs=${name}_rewritten_pair
  local -n fresh_runs=${name}_fresh_wall rewritten_runs=${name}_rewritten_wall
  generate_listing "$dir" "$traces" "$samples"
  declare -g "${name}_listing_bytes=$(stat -c %s "$dir/zotrema.sig")"
  local outputs=("$dir/talvek" "$dir/kalemote.par" "$dir/kalemotn.par" "$dir/kalemotz.par")
  for ((run = 1; run <= kRepetitions; ++run)); do
    echo "converting ${traces} x ${samples}: run $run of $kRepetitions" >&2
    convert_in "$dir"
    record "${name}_fresh"
    floor_of "$dir" "$copy"
    read_runs+=("$floor_read_us")
    copy_runs+=("$floor_copy_us")
    fresh_floor=$((read_runs[-1] + copy_runs[-1]))
    floor_runs+=("$fresh_floor")
    fresh_pairs+=("$(ratio_of "${fresh_runs[-1]}" "$fresh_floor")")

    rewrite_in "$dir"
    record "${name}_rewritten"
    rewritten_pairs+=("$(ratio_of "${rewritten_runs[-1]}" "$fresh_floor")")
    measured cp -r "${outputs[@]}" "$copy/"
    recopy_runs+=("$last_wall_us")
    refloor_runs+=($((read_runs[-1] + recopy_runs[-1])))
    rm -rf -- "$copy"

    # Each set's run with its own floor at once after it, as the fresh run's.
    for set in ${kernel_sets[@]+"${kernel_sets[@]}"}; do
      ZK_VECTOR_PATH=$set convert_in "$dir"
      record "${name}_set_$set"
      local set_wall=$last_wall_us
      floor_of "$dir" "$copy"
      local -n set_pairs=${name}_set_${set}_pair
      set_pairs+=("$(ratio_of "$set_wall" $((floor_read_us + floor_copy_us)))")
      unset -n set_pairs
    done
    rm -rf -- "$copy"

    if [[ $extras == extras ]]; then
      measure_option_run "$name" sac --sac sac
      local sac_files=("$dir"/sac/*.sac) sac_bytes
      sac_bytes=$(du -cb "$dir/sac" | tail -n 1)
      declare -g "${name}_sac_files=${#sac_files[@]}" "${name}_sac_bytes=${sac_bytes%%[[:space:]]*}"
      measure_option_run "$name" section --section section.svg
      declare -g "${name}_section_bytes=$(stat -c %s "$dir/section.svg")"
      measure_option_run "$name" options "${kSectionOptions[@]}"
      measure_option_run "$name" reading "${kReadingOptions[@]}"
      measure_option_run "$name" options_sac "${kSectionOptions[@]}" "${kEverySacComponent[@]}"
      measure_option_run "$name" enzrt "${kEverySacComponent[@]}"
    fi
  done
  local trace_files=("$dir"/talvek/*) output_bytes
  output_bytes=$(du -cb "$dir/talvek" "$dir"/kalemot?.par | tail -n 1)
  declare -g "${name}_trace_files=${#trace_files[@]}" "${name}_output_bytes=${output_bytes%%[[:space:]]*}"
  rm -rf -- "$dir"
}

measure_listing big "$kBigTraces" "$kBigSamples" extras

largest_needed=$(space_needed "$kLargestTraces" "$kLargestSamples")
largest_free=$(free_bytes "$work_dir")
echo "the largest listing, ${kLargestTraces} x ${kLargestSamples}, needs about" \
  "$(as_mb "$largest_needed") MB free in $work_dir; $(as_mb "$largest_free") MB are free" >&2
largest_measured=
if ((largest_free >= largest_needed)); then
  measure_listing largest "$kLargestTraces" "$kLargestSamples"
  largest_measured=yes
fi

# --- The 1 MiB listing: peak resident memory ---------------------------------

small=$work_dir/small
generate_listing "$small" "$kSmallTraces" "$kSmallSamples"
small_bytes=$(stat -c %s "$small/zotrema.sig")
small_wall=() small_user=() small_system=() small_rss=()
resmall_wall=() resmall_user=() resmall_system=() resmall_rss=()
for ((run = 1; run <= kRepetitions; ++run)); do
  convert_in "$small"
  record small
  rewrite_in "$small"
  record resmall
done

# --- Report ------------------------------------------------------------------

small_peak_rss=$(median "${small_rss[@]}")

row() { printf '%-36s %8s %8s %8s %8s %8s %13s\n' "$@"; }
# A converter row: label, the arrays' prefix, the floor to divide by (or "")
# and the pair ratios' array (or "").
converter_row() {
  local -n wall_runs=${2}_wall user_runs=${2}_user system_runs=${2}_system rss_runs=${2}_rss
  local wall ratio='' pairs=''
  wall=$(median "${wall_runs[@]}")
  [[ -n $3 ]] && ratio=$(as_hundredths "$(ratio_of "$wall" "$3")")
  if [[ -n $4 ]]; then
    local -n pair_runs=$4
    pairs=$(as_hundredths "$(median "${pair_runs[@]}")")
  fi
  row "$1" "$(as_seconds "$wall")" "$(as_seconds "$(median "${user_runs[@]}")")" \
    "$(as_seconds "$(median "${system_runs[@]}")")" "$ratio" "$pairs" \
    "$(as_mib "$(median "${rss_runs[@]}")")"
}

# The table of the listing measured with the prefix $1.
listing_table() {
  local name=$1
  local -n listing_bytes=${name}_listing_bytes output_bytes=${name}_output_bytes
  local -n trace_files=${name}_trace_files
  local -n read_runs=${name}_read copy_runs=${name}_copy recopy_runs=${name}_recopy
  local -n floor_runs=${name}_floor refloor_runs=${name}_refloor
  local floor refloor
  floor=$(median "${floor_runs[@]}")
  refloor=$(median "${refloor_runs[@]}")
  echo
  echo "listing $2 x $3 samples, $(as_mb "$listing_bytes") MB;" \
    "output $trace_files trace files and 3 .par files, $(as_mb "$output_bytes") MB"
  row "" "wall s" "user s" "system s" "/ floor" "pairs" "peak RSS MiB"
  converter_row "converter, fresh talvek/" "${name}_fresh" "$floor" "${name}_fresh_pair"
  converter_row "converter, over the last run's" "${name}_rewritten" "$refloor" \
    "${name}_rewritten_pair"
  local set
  for set in ${kernel_sets[@]+"${kernel_sets[@]}"}; do
    converter_row "  ZK_VECTOR_PATH=$set, fresh" "${name}_set_$set" "$floor" \
      "${name}_set_${set}_pair"
  done
  if [[ ${4:-} == extras ]]; then
    converter_row "converter --sac, fresh (+ sac/)" "${name}_sac" "$floor" ""
    converter_row "converter --section, fresh talvek/" "${name}_section" "$floor" ""
    converter_row "every --section-... option, fresh" "${name}_options" "$floor" ""
    converter_row "  and --sac --sac-components enzrt" "${name}_options_sac" "$floor" ""
    converter_row "every option, band-pass and lines" "${name}_reading" "$floor" ""
    converter_row "--sac --sac-components enzrt alone" "${name}_enzrt" "$floor" ""
  fi
  row "I/O floor, fresh (read + copy)" "$(as_seconds "$floor")" "" "" "" "" ""
  row "I/O floor, over the last copy" "$(as_seconds "$refloor")" "" "" "" "" ""
  row "  read listing (cat)" "$(as_seconds "$(median "${read_runs[@]}")")" "" "" "" "" ""
  row "  copy output (cp -r), fresh" "$(as_seconds "$(median "${copy_runs[@]}")")" "" "" "" "" ""
  row "  copy output (cp -r), over it" "$(as_seconds "$(median "${recopy_runs[@]}")")" "" "" "" "" ""
  local -n rss_runs=${name}_fresh_rss
  row "peak RSS, this minus the 1 MB's" "" "" "" "" "" \
    "$(as_mib $(($(median "${rss_runs[@]}") - small_peak_rss)))"
}

echo
echo "zotrema2kalemot $kBaselineCount, median of $kRepetitions runs; \"/ floor\": median over" \
  "the median floor (fresh to fresh copy, over to the copy over it); \"pairs\": median of" \
  "each round's run over that round's fresh floor (a kernel set's run over its own)"
listing_table big "$kBigTraces" "$kBigSamples" extras
# Median of the pair ratios of the run with options $1 on the 125 MB listing.
option_ratio() {
  local -n pair_runs=big_${1}_pair
  as_hundredths "$(median "${pair_runs[@]}")"
}
echo "wall time over a run without options just before it (median of the pairs):"
echo "  --sac: $(option_ratio sac) x ($big_sac_files SAC files, $(as_mb "$big_sac_bytes") MB)"
echo "  --section: $(option_ratio section) x (a picture of $(as_mb "$big_section_bytes") MB)"
echo "  every --section-... option: $(option_ratio options) x;" \
  "with a band-pass and moveout lines: $(option_ratio reading) x;" \
  "with --sac --sac-components enzrt too: $(option_ratio options_sac) x;" \
  "--sac --sac-components enzrt alone: $(option_ratio enzrt) x"
if [[ -n $largest_measured ]]; then
  listing_table largest "$kLargestTraces" "$kLargestSamples"
else
  echo
  echo "listing $kLargestTraces x $kLargestSamples samples: skipped, it needs about" \
    "$(as_mb "$largest_needed") MB free in $work_dir and $(as_mb "$largest_free") MB are"
fi
echo
row "" "wall s" "user s" "system s" "" "" "peak RSS MiB"
converter_row "converter, $(as_mb "$small_bytes") MB listing, fresh" small "" ""
converter_row "converter, $(as_mb "$small_bytes") MB listing, over" resmall "" ""
