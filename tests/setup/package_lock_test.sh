#!/usr/bin/env bash
# The set-up on a machine whose package manager is busy, on scratch copies of
# the package manager's locks and with a stand-in installer, so that nothing
# real is locked or installed: another process holds a lock while a package
# is missing, and the set-up waits, saying so, and then installs; held past
# the limit, it gives up naming the lock and its holder; two set-ups started
# together both install. Usage: package_lock_test.sh SCRIPTS_SETUP
set -uo pipefail
setup=${1:?the set-up script}
work=$(mktemp -d)
holders=()
cleanup() {
  local pid
  for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() { # NAME CONDITION-STATUS [DETAIL]
  if [[ $2 -eq 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1${3:+ ($3)}"
  fi
}

# The set-up alone in a folder of its own, with a package list naming one
# package that no machine has; without link-fonts beside it, it links none.
mkdir -p "$work/scripts" "$work/locks"
cp "$setup" "$work/scripts/setup"
echo "taskbar-setup-test-absent-package" >"$work/scripts/packages.txt"
locks=()
for name in lock-frontend lock lists-lock archives-lock; do
  : >"$work/locks/$name"
  locks+=("$work/locks/$name")
done

# The stand-in installer takes the front-end lock as apt does (an fcntl
# lock, not waiting for it) and fails as apt fails when it is held;
# otherwise it holds it for FAKE_HOLD seconds and records its words. Perl,
# which every Debian machine has, starts at once where Python takes seconds
# on a loaded machine.
lock_record='pack("s s x4 q q l x4", F_WRLCK, SEEK_SET, 0, 0, 0)' # struct flock, 64-bit Linux
cat >"$work/apt" <<EOF
#!/usr/bin/perl
use Fcntl;
my \$lock = \$ENV{FAKE_LOCK};
open(my \$f, ">>", \$lock) or die "\$lock: \$!";
unless (fcntl(\$f, F_SETLK, $lock_record)) {
    print STDERR "E: Could not get lock \$lock. It is held by another process\n";
    exit 100;
}
select(undef, undef, undef, \$ENV{FAKE_HOLD} // 0);
open(my \$r, ">>", \$ENV{FAKE_RECORD}) or die;
print \$r join(" ", @ARGV), "\n";
EOF
chmod +x "$work/apt"

# Holds an fcntl lock on the file for the seconds given, in the background;
# returns once it is held, its process id in holder_pid.
holder_pid=""
hold() { # FILE SECONDS
  local ready="$work/ready.$RANDOM"
  perl -MFcntl -e "
    open(my \$f, '>>', \$ARGV[0]) or die;
    fcntl(\$f, F_SETLKW, $lock_record) or die;
    open(my \$r, '>', \$ARGV[1]) or die;
    close \$r;
    select(undef, undef, undef, \$ARGV[2]);" "$1" "$ready" "$2" &
  holder_pid=$!
  holders+=("$holder_pid")
  while [[ ! -e $ready ]]; do sleep 0.05; done
}

run_setup() { # RECORD OUT ERR [VAR=VALUE...]
  local record=$1 out=$2 err=$3
  shift 3
  env SETUP_LOCKS="${locks[*]}" SETUP_APT="$work/apt" FAKE_LOCK="${locks[0]}" FAKE_RECORD="$record" "$@" \
    "$work/scripts/setup" >"$out" 2>"$err"
}

# Waits up to 20 s for a line matching the pattern in the file.
await_line() { # FILE PATTERN
  local i
  for ((i = 0; i < 400; ++i)); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# 1. The front end's lock held until the set-up has said twice that it
# waits (the report interval shortened to a second): one line says it waits
# and for what, the next how long so far; the missing package is installed
# once the holder lets go, and not before.
hold "${locks[0]}" 30
held_by=$holder_pid
rc=0
run_setup "$work/rec1" "$work/out1" "$work/err1" SETUP_LOCK_REPORT=1 &
setup_pid=$!
await_line "$work/out1" '^setup: still waiting'
check "a line says how long it has waited" $? "$(cat "$work/out1")"
[[ ! -e $work/rec1 ]]
check "nothing installed while the lock is held" $? "$(cat "$work/rec1" 2>/dev/null)"
kill "$held_by" 2>/dev/null
wait "$held_by" 2>/dev/null
wait "$setup_pid" || rc=$?
check "waits, then installs: exit status" "$rc" "rc=$rc: $(cat "$work/err1")"
waiting=$(grep -c '^setup: the package manager is busy' "$work/out1")
check "one waiting line" $((waiting != 1)) "$(cat "$work/out1")"
grep -qx "setup: the package manager is busy (${locks[0]} is held by process $held_by (perl)); waiting for it, at most 600 s" \
  "$work/out1"
check "the waiting line names the lock and its holder" $? "$(cat "$work/out1")"
grep -qE '^setup: still waiting for the package manager \([0-9]+ s so far\)$' "$work/out1"
check "the line says how long in seconds" $? "$(cat "$work/out1")"
grep -q 'install .*taskbar-setup-test-absent-package' "$work/rec1" 2>/dev/null
check "the missing package is installed" $? "$(cat "$work/rec1" 2>/dev/null)"
grep -q '^-o DPkg::Lock::Timeout=[0-9]* install' "$work/rec1" 2>/dev/null
check "apt-get waits for the lock itself too" $? "$(cat "$work/rec1" 2>/dev/null)"
grep -q '^setup: installing taskbar-setup-test-absent-package$' "$work/out1"
check "says what it installs" $? "$(cat "$work/out1")"

# 2. The lists' lock held past a limit of 1 s: one clear line names the
# lock and the process holding it, nothing is installed, the set-up fails.
hold "${locks[2]}" 30
held_by=$holder_pid
rc=0
SECONDS=0
run_setup "$work/rec2" "$work/out2" "$work/err2" SETUP_LOCK_WAIT=1 || rc=$?
took=$SECONDS
check "gives up: exit status 1" $((rc != 1)) "rc=$rc"
expected="setup: gave up after 1 s: ${locks[2]} is still held by process $held_by (perl)"
[[ "$(cat "$work/err2")" == "$expected" ]]
check "the give-up line names the lock and its holder" $? "$(cat "$work/err2")"
check "gives up at the limit" $((took > 10)) "took ${took} s"
[[ ! -e $work/rec2 ]]
check "installs nothing" $?
kill "$held_by" 2>/dev/null
wait "$held_by" 2>/dev/null

# 3. Two set-ups started together, each installer run holding the lock for
# a moment: both install.
rc_a=0 rc_b=0
run_setup "$work/rec3" "$work/out3a" "$work/err3a" FAKE_HOLD=0.3 &
a=$!
run_setup "$work/rec3" "$work/out3b" "$work/err3b" FAKE_HOLD=0.3 &
b=$!
wait "$a" || rc_a=$?
wait "$b" || rc_b=$?
check "two set-ups: the first succeeds" "$rc_a" "$(cat "$work/err3a")"
check "two set-ups: the second succeeds" "$rc_b" "$(cat "$work/err3b")"
installs=$(grep -c 'install .*taskbar-setup-test-absent-package' "$work/rec3")
check "two set-ups: both install" $((installs != 2)) "$(cat "$work/rec3")"

echo "$passed passed, $failed failed"
((failed == 0))
