#!/usr/bin/env bash
# SFTP benchmark on loopback: the host's sftp_download and sftp_upload of one large file against
# OpenSSH's sftp client in batch mode, side by side in one run. Each figure is a whole process
# (start, connect, log in, transfer, end): bench/ssh_bench for the host, `sftp -b` for OpenSSH.
# One warm-up round, then interleaved rounds (the order of the tools turns every round);
# prints the median and range of the seconds per direction, the ratio of the medians, and the
# load average before and after. With a second build folder, that build's driver is timed in the
# same rounds too ("before"), to compare a change against the code it started from.
# Usage: bench/sftp.sh [build dir] [size in MiB, default 1024] [rounds, default 5] [before build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/host-release}"
size_mib="${2:-1024}"
rounds="${3:-5}"
driver="$build/tests/ssh/ssh_bench"
[ -x "$driver" ] || { echo "build the host first ($driver missing)" >&2; exit 1; }
before_driver=""
if [ -n "${4:-}" ]; then
  before_driver="$4/tests/ssh/ssh_bench"
  [ -x "$before_driver" ] || { echo "$before_driver missing" >&2; exit 1; }
fi

work="$(mktemp -d)"
chmod 755 "$work"  # sshd reads the authorized keys as the login user
cleanup() {
  "$root/fixtures/sshd.sh" stop "$work/sshd" >/dev/null
  case "${SSH_WORKDIR:-}" in /tmp/vintral-sshd-work.*) rm -rf "$SSH_WORKDIR" ;; esac
  rm -rf "$work"
}
trap cleanup EXIT
env_file="$("$root/fixtures/sshd.sh" start "$work/sshd")"
# shellcheck disable=SC1090
. "$env_file"

remote="$SSH_WORKDIR/big.bin"
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$remote"
chown "$SSH_USER" "$remote"
local_copy="$work/local.bin"
cp "$remote" "$local_copy"
sftp_opts=(-i "$SSH_KEY_ED25519" -P "$SSH_PORT" -o UserKnownHostsFile="$SSH_KNOWN_HOSTS" -o BatchMode=yes)

now() { date +%s.%N; }
elapsed() { python3 -c "print(f'{$2 - $1:.3f}')"; }
openssh() {  # direction -> seconds
  local start end
  if [ "$1" = down ]; then echo "get $remote $work/down-openssh.bin" >"$work/batch"
  else echo "put $local_copy $SSH_WORKDIR/up-openssh.bin" >"$work/batch"; fi
  start=$(now)
  sftp -q -b "$work/batch" "${sftp_opts[@]}" "$SSH_USER@$SSH_HOST" >/dev/null
  end=$(now)
  elapsed "$start" "$end"
}
run_driver() {  # driver, direction -> seconds
  local start end
  start=$(now)
  if [ "$2" = down ]; then "$1" "$env_file" sftp-download "$remote" "$work/down-host.bin" >/dev/null
  else "$1" "$env_file" sftp-upload "$local_copy" "$SSH_WORKDIR/up-host.bin" >/dev/null; fi
  end=$(now)
  elapsed "$start" "$end"
}
host() { run_driver "$driver" "$1"; }
before() { run_driver "$before_driver" "$1"; }
check() {
  cmp -s "$remote" "$work/down-host.bin" || { echo "host download differs" >&2; exit 1; }
  cmp -s "$local_copy" "$SSH_WORKDIR/up-host.bin" || { echo "host upload differs" >&2; exit 1; }
}

tools=(openssh host)
[ -n "$before_driver" ] && tools+=(before)
declare -A times
load_before="$(cat /proc/loadavg)"
for direction in down up; do
  for tool in "${tools[@]}"; do "$tool" "$direction" >/dev/null; done  # warm-up
done
check
for round in $(seq 1 "$rounds"); do
  for direction in down up; do
    for i in "${!tools[@]}"; do
      tool="${tools[$(((i + round) % ${#tools[@]}))]}"
      times[$tool-$direction]+="$("$tool" "$direction") "
    done
  done
done
check
load_after="$(cat /proc/loadavg)"

summary() {  # label, OpenSSH seconds, host seconds
  python3 - "$@" <<'PY'
import statistics, sys
label, theirs, ours = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
mt, mo = statistics.median(theirs), statistics.median(ours)
print(f"  {label}: OpenSSH sftp {mt:.2f} s ({min(theirs):.2f}-{max(theirs):.2f}), "
      f"host {mo:.2f} s ({min(ours):.2f}-{max(ours):.2f}), host/OpenSSH {mo / mt:.2f}x")
PY
}
echo "SFTP transfers of $size_mib MiB on loopback, whole process, $rounds rounds after a warm-up (median, range):"
summary "download" "${times[openssh-down]}" "${times[host-down]}"
summary "upload  " "${times[openssh-up]}" "${times[host-up]}"
if [ -n "$before_driver" ]; then
  echo "  before the change ($before_driver):"
  summary "download" "${times[openssh-down]}" "${times[before-down]}"
  summary "upload  " "${times[openssh-up]}" "${times[before-up]}"
fi
echo "  load average before: $load_before"
echo "  load average after:  $load_after"
