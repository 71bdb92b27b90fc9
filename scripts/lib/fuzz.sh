# What scripts/fuzz and scripts/fuzz-long share (sourced, not run): the
# build of the libFuzzer targets (clang, every layer under ASan and UBSan)
# and the way one target runs: its corpus folders, input size and limits.
# Expects $top (the repository) to be set.

fuzz_out="$top/build-fuzz"

# Every target named by the tests/fuzz/*_fuzz.cpp sources, or only $1.
fuzz_targets() {
  local which=${1:-all} src t
  for src in "$top"/tests/fuzz/*_fuzz.cpp; do
    t=$(basename "$src" _fuzz.cpp)
    [[ "$which" == all || "$which" == "$t" ]] && echo "$t"
  done
}

# Builds the given targets with $1 jobs.
fuzz_build() {
  local jobs=$1
  shift
  # -O1 and line tables only: a fifth less build time than the usual
  # optimised build with full debug information, and stack traces keep lines.
  # A new tree is a Ninja tree, as scripts/build makes them.
  local gen=()
  if [[ ! -f $fuzz_out/CMakeCache.txt ]] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
  CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_out" "${gen[@]}" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DTASKBAR_TESTS=OFF -DTASKBAR_FUZZ=ON >/dev/null
  cmake --build "$fuzz_out" -j "$jobs" --target "${@/%/_fuzz}" >/dev/null
}

# Runs target $1 for $2 seconds, its output to file $3, any further
# arguments passed to libFuzzer. It starts from its committed corpus
# (tests/fuzz/corpus/<target>: seeds and every finding kept, all replayed
# first) and keeps new inputs in the build tree; a finding is written to
# build-fuzz/findings/<target>/ and ends the run with a failure.
fuzz_run() {
  local t=$1 secs=$2 log=$3 max_len=4096
  shift 3
  local dirs=("$fuzz_out/corpus/$t")
  mkdir -p "$fuzz_out/corpus/$t" "$fuzz_out/findings/$t" "$(dirname "$log")"
  [[ -d "$top/tests/fuzz/corpus/$t" ]] && dirs+=("$top/tests/fuzz/corpus/$t")
  case $t in
  ttf) max_len=65536 dirs+=("$top/tests/zel/text/fixtures/fonts") ;;
  theme | i18n) max_len=16384 ;;
  esac
  ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$fuzz_out/tests/fuzz/${t}_fuzz" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$fuzz_out/findings/$t/" "$@" "${dirs[@]}" \
    >"$log" 2>&1
}

# Figures of one finished run from its log: executed inputs, and the last
# status line's coverage ("cov: N ft: M corp: ...").
fuzz_runs_of() {
  { grep -E '^stat::number_of_executed_units' "$1" || true; } | tail -n 1 | awk '{print $2}'
}
fuzz_status_of() {
  { grep -E '^#[0-9]+[[:space:]].*cov: ' "$1" || true; } | tail -n 1 | sed -E 's/^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+//'
}
