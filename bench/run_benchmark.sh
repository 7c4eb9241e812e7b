#!/usr/bin/env bash
# Whole-run benchmark of zotrema2kalemot against the I/O floor.
#
#   bench/run_benchmark.sh [build-directory]      (default: build/release)
#
# Generates a listing of 200 traces x 8192 samples (about 125 MB) once,
# converts it five times with a baseline count of 100, each time into a fresh
# talvek/ and then once more over the files that run wrote, and prints the
# median wall time, user and system CPU time and peak resident memory of the
# converter for both. Beside them it prints the I/O floor measured in the same
# run: reading the listing once (cat to /dev/null) plus copying the converter's
# own output tree (cp -r of talvek/ and the .par files) into a fresh directory,
# and again over that copy, median of five, and the ratios converter/floor.
# Each round also converts once with --sac sac (fresh talvek/ and sac/), the
# run that writes every component as a SAC file too, reported beside the run
# without it, with the ratio of their wall times, and once with --section
# section.svg (fresh talvek/), the run that also draws its record section,
# reported the same way.
# Then it converts a listing of about 1 MiB five times (fresh and rewritten)
# for its median times and peak resident memory.
#
# Everything happens in one temporary directory (under $TMPDIR, default /tmp),
# so the listing, the output and its copies share one file system; it is
# removed at the end. Needs bash, coreutils and GNU time (/usr/bin/time, the
# Debian package "time"). A missing build directory is configured (the release
# preset for the default one); the converter and the generator are brought up
# to date before measuring.
set -euo pipefail
export LC_ALL=C

readonly kRepetitions=5
readonly kBigTraces=200 kBigSamples=8192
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

# One conversion in $1 with --sac sac, into fresh talvek/ and sac/.
convert_with_sac_in() {
  rm -rf -- "$1/talvek" "$1/sac" "$1"/kalemot?.par
  mkdir "$1/talvek"
  rewrite_in "$1" --sac sac
}

# One conversion in $1 with --section section.svg, into a fresh talvek/.
convert_with_section_in() {
  rm -rf -- "$1/talvek" "$1/section.svg" "$1"/kalemot?.par
  mkdir "$1/talvek"
  rewrite_in "$1" --section section.svg
}

# Appends the last measurement to the arrays named by the prefix $1.
record() {
  local -n wall_runs=${1}_wall user_runs=${1}_user system_runs=${1}_system rss_runs=${1}_rss
  wall_runs+=("$last_wall_us") user_runs+=("$last_user_us")
  system_runs+=("$last_system_us") rss_runs+=("$last_rss_kib")
}

# --- The 125 MB listing: converter and I/O floor ----------------------------

big=$work_dir/big
copy=$work_dir/copy
generate_listing "$big" "$kBigTraces" "$kBigSamples"
listing_bytes=$(stat -c %s "$big/zotrema.sig")

fresh_wall=() fresh_user=() fresh_system=() fresh_rss=()
rewritten_wall=() rewritten_user=() rewritten_system=() rewritten_rss=()
sac_wall=() sac_user=() sac_system=() sac_rss=()
section_wall=() section_user=() section_system=() section_rss=()
read_wall=() copy_wall=() recopy_wall=() floor_wall=() refloor_wall=()
for ((run = 1; run <= kRepetitions; ++run)); do
  echo "converting ${kBigTraces} x ${kBigSamples}: run $run of $kRepetitions" >&2
  convert_in "$big"
  record fresh
  rewrite_in "$big"
  record rewritten

  measured cat "$big/zotrema.sig"
  read_wall+=("$last_wall_us")
  rm -rf -- "$copy"
  mkdir "$copy"
  outputs=("$big/talvek" "$big/kalemote.par" "$big/kalemotn.par" "$big/kalemotz.par")
  measured cp -r "${outputs[@]}" "$copy/"
  copy_wall+=("$last_wall_us")
  measured cp -r "${outputs[@]}" "$copy/"
  recopy_wall+=("$last_wall_us")
  floor_wall+=($((read_wall[-1] + copy_wall[-1])))
  refloor_wall+=($((read_wall[-1] + recopy_wall[-1])))
  rm -rf -- "$copy"

  convert_with_sac_in "$big"
  record sac
  convert_with_section_in "$big"
  record section
done

# --- The record section's options on the 125 MB listing ----------------------
# Every option of the picture at once, with windows that keep every sample and
# trace, and the same with the SAC export of all five components: each into
# fresh talvek/ (and sac/), against the run without options.
readonly kSectionOptions=(--section section.svg --section-components zrt --section-reduce 6
  --section-scale distance:1 --section-fill --section-time=-1e9:1e9 --section-distance=-1e9:1e9)
section_options_wall=() section_options_user=() section_options_system=() section_options_rss=()
section_sac_wall=() section_sac_user=() section_sac_system=() section_sac_rss=()
for ((run = 1; run <= kRepetitions; ++run)); do
  echo "converting ${kBigTraces} x ${kBigSamples} with every section option: run $run of $kRepetitions" >&2
  rm -rf -- "$big/talvek" "$big/sac" "$big/section.svg" "$big"/kalemot?.par
  mkdir "$big/talvek"
  rewrite_in "$big" "${kSectionOptions[@]}"
  record section_options
  rm -rf -- "$big/talvek" "$big/sac" "$big/section.svg" "$big"/kalemot?.par
  mkdir "$big/talvek"
  rewrite_in "$big" "${kSectionOptions[@]}" --sac sac --sac-components enzrt
  record section_sac
done
# --- (end of the record section's options) ----------------------------------
section_bytes=$(stat -c %s "$big/section.svg")
sac_files=("$big"/sac/*.sac)
sac_bytes=$(du -cb "$big/sac" | tail -n 1)
sac_bytes=${sac_bytes%%[[:space:]]*}
trace_files=("$big"/talvek/*)
output_bytes=$(du -cb "$big/talvek" "$big"/kalemot?.par | tail -n 1)
output_bytes=${output_bytes%%[[:space:]]*}
rm -rf -- "$big"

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

ratio_of() { echo $(($2 > 0 ? ($1 * 100 + $2 / 2) / $2 : 0)); }
floor=$(median "${floor_wall[@]}")
refloor=$(median "${refloor_wall[@]}")
big_rss=$(median "${fresh_rss[@]}")
small_rss=$(median "${small_rss[@]}")

row() { printf '%-34s %8s %8s %8s %8s %13s\n' "$@"; }
# A converter row: label, the arrays' prefix, and the floor to divide by (or "").
converter_row() {
  local -n wall_runs=${2}_wall user_runs=${2}_user system_runs=${2}_system rss_runs=${2}_rss
  local wall ratio=''
  wall=$(median "${wall_runs[@]}")
  [[ -n $3 ]] && ratio=$(as_hundredths "$(ratio_of "$wall" "$3")")
  row "$1" "$(as_seconds "$wall")" "$(as_seconds "$(median "${user_runs[@]}")")" \
    "$(as_seconds "$(median "${system_runs[@]}")")" "$ratio" "$(as_mib "$(median "${rss_runs[@]}")")"
}
echo
echo "zotrema2kalemot $kBaselineCount, median of $kRepetitions runs"
echo "listing ${kBigTraces} x ${kBigSamples} samples, $(as_mb "$listing_bytes") MB;" \
  "output ${#trace_files[@]} trace files and 3 .par files, $(as_mb "$output_bytes") MB"
row "" "wall s" "user s" "system s" "/ floor" "peak RSS MiB"
converter_row "converter, fresh talvek/" fresh "$floor"
converter_row "converter, over the last run's" rewritten "$refloor"
converter_row "converter --sac, fresh (+ sac/)" sac "$floor"
converter_row "converter --section, fresh talvek/" section "$floor"
row "I/O floor, fresh (read + copy)" "$(as_seconds "$floor")" "" "" "" ""
row "I/O floor, over the last copy" "$(as_seconds "$refloor")" "" "" "" ""
row "  read listing (cat)" "$(as_seconds "$(median "${read_wall[@]}")")" "" "" "" ""
row "  copy output (cp -r), fresh" "$(as_seconds "$(median "${copy_wall[@]}")")" "" "" "" ""
row "  copy output (cp -r), over it" "$(as_seconds "$(median "${recopy_wall[@]}")")" "" "" "" ""
converter_row "converter, $(as_mb "$small_bytes") MB listing, fresh" small ""
converter_row "converter, $(as_mb "$small_bytes") MB listing, over" resmall ""
row "peak RSS, larger minus smaller" "" "" "" "" "$(as_mib $((big_rss - small_rss)))"
echo "with --sac: ${#sac_files[@]} SAC files, $(as_mb "$sac_bytes") MB; wall time" \
  "$(as_hundredths "$(ratio_of "$(median "${sac_wall[@]}")" "$(median "${fresh_wall[@]}")")") x the run without"
echo "with --section: a picture of $(as_mb "$section_bytes") MB; wall time" \
  "$(as_hundredths "$(ratio_of "$(median "${section_wall[@]}")" "$(median "${fresh_wall[@]}")")") x the run without"
# The record section's options (measured in their own block above).
converter_row "every --section-... option, fresh" section_options "$floor"
converter_row "  and --sac --sac-components enzrt" section_sac "$floor"
echo "with every --section-... option: wall time" \
  "$(as_hundredths "$(ratio_of "$(median "${section_options_wall[@]}")" "$(median "${fresh_wall[@]}")")") x the run without;" \
  "with --sac --sac-components enzrt too:" \
  "$(as_hundredths "$(ratio_of "$(median "${section_sac_wall[@]}")" "$(median "${fresh_wall[@]}")")") x"

# --- Every SAC component: east, north, vertical, radial, transverse ---------
# The 125 MB listing once more, converted fresh with every SAC component
# (five SAC files a trace, radial and transverse prepared beside the trace
# files' three), each round right after a fresh run without options, so that
# both see the same machine; the ratio of their median wall times.
readonly kEveryComponentOptions=(--sac sac --sac-components enzrt)
generate_listing "$big" "$kBigTraces" "$kBigSamples"
plain_wall=() plain_user=() plain_system=() plain_rss=()
components_wall=() components_user=() components_system=() components_rss=()
for ((run = 1; run <= kRepetitions; ++run)); do
  echo "converting ${kBigTraces} x ${kBigSamples} with ${kEveryComponentOptions[*]}: run $run of $kRepetitions" >&2
  convert_in "$big"
  record plain
  rm -rf -- "$big/talvek" "$big/sac" "$big"/kalemot?.par
  mkdir "$big/talvek"
  rewrite_in "$big" "${kEveryComponentOptions[@]}"
  record components
done
components_files=("$big"/sac/*.sac)
rm -rf -- "$big"
echo
converter_row "converter, fresh talvek/" plain "$floor"
converter_row "converter --sac, every component" components "$floor"
echo "with ${kEveryComponentOptions[*]}: ${#components_files[@]} SAC files; wall time" \
  "$(as_hundredths "$(ratio_of "$(median "${components_wall[@]}")" "$(median "${plain_wall[@]}")")") x the run without"
