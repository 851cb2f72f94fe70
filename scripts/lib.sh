# The shell programs' shared helpers; sourced, never run:
#
#   . "$(dirname "$0")/lib.sh"        (from scripts/; elsewhere the path to it)
#
# It sets `zelto_root`, the top of the tree. `lib_name` (set before sourcing,
# or the program's own file name) begins every line the program says.

zelto_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lib_name=${lib_name:-$(basename "$0")}

# How a program says what it does, and how it fails: a line on standard
# error beginning "NAME: FAILED:", and exit status 1.
say() { echo "$lib_name: $*"; }
fail() {
  echo "$lib_name: FAILED: $*" >&2
  exit 1
}

# quietly LOG COMMAND...: the command's output appended to LOG, and only
# when it fails the end of LOG shown, before the program fails.
quietly() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "$* (the whole log: $log)"
  fi
}

# How many builds and tests at a time: JOBS, or every core.
job_count() { echo "${JOBS:-$(nproc)}"; }

# build_folder PRESET: where that preset builds (CMakePresets.json's
# binaryDir), relative to the top of the tree.
build_folder() {
  case $1 in
    default) echo build ;;
    sanitize) echo build-asan ;;
    *) echo "build-$1" ;;
  esac
}

# ---- The table of targets (scripts/targets) ----

# The rows, without comments: "preset system arch triple tested release runner...".
target_rows() { grep -v -e '^#' -e '^[[:space:]]*$' "$zelto_root/scripts/targets"; }

# target_field PRESET COLUMN: one column of a target's row (system, arch,
# triple, tested, release, or runner: the rest of the row, empty for -).
# Fails for a preset the table does not hold.
target_field() {
  local preset=$1 column=$2 row
  row=$(target_rows | awk -v p="$preset" '$1 == p') || true
  [ -n "$row" ] || fail "no target $preset in scripts/targets"
  local -a f
  read -r -a f <<<"$row"
  case $column in
    system) echo "${f[1]}" ;;
    arch) echo "${f[2]}" ;;
    triple) echo "${f[3]}" ;;
    tested) echo "${f[4]}" ;;
    release) echo "${f[5]}" ;;
    runner) [ "${f[6]}" = - ] || echo "${f[*]:6}" ;;
    *) fail "no column $column in scripts/targets" ;;
  esac
}

# targets_where COLUMN VALUE...: the presets whose COLUMN is one of the
# values, in the table's order; `targets_where release zip tarball deb`.
targets_where() {
  local column=$1 index
  shift
  case $column in
    system) index=2 ;; arch) index=3 ;; triple) index=4 ;; tested) index=5 ;; release) index=6 ;;
    *) fail "no column $column to choose by in scripts/targets" ;;
  esac
  target_rows | awk -v i="$index" -v values=" $* " 'index(values, " " $i " ") { print $1 }'
}

# ---- Windows programs under wine ----

# The environment every wine run has: no debugging chatter, and neither
# .NET nor a browser engine installed into a new prefix.
wine_environment() { export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="; }

# wine_start FOLDER: a wine prefix of its own in FOLDER/wine (making one
# takes a while: one for a whole script) and one wine server kept for every
# run in it. Left to itself a server ends a few seconds after its last
# program, and a program that starts as it ends gets "wine client error:
# recvmsg: Connection reset by peer" instead of a run. wine_stop ends it.
wine_start() {
  wine_environment
  export WINEPREFIX=$1/wine
  mkdir -p "$WINEPREFIX"
  wineserver -p
}
wine_stop() { wineserver -k 2>/dev/null || true; }
