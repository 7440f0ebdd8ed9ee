#!/usr/bin/env bash
# SSH benchmark on loopback, the host's commands side by side with OpenSSH in one run:
#  - shell output throughput: our shell reader to the event sink vs `ssh -tt host cat bigfile`;
#  - command round trip: ssh_execute("true") vs `ssh host true` over a persistent OpenSSH connection.
# Usage: bench/ssh.sh [build dir]   (default build/host-release; the host must be built)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/host-release}"
driver="$build/tests/ssh/ssh_bench"
[ -x "$driver" ] || { echo "build the host first ($driver missing)" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"  # sshd reads the authorized keys as the login user
cleanup() {
  [ -n "${control:-}" ] && ssh -o ControlPath="$control" -O exit x 2>/dev/null || true
  "$root/fixtures/sshd.sh" stop "$work/sshd" >/dev/null
  case "${SSH_WORKDIR:-}" in /tmp/vintral-sshd-work.*) rm -rf "$SSH_WORKDIR" ;; esac
  rm -rf "$work"
}
trap cleanup EXIT
env_file="$("$root/fixtures/sshd.sh" start "$work/sshd")"
# shellcheck disable=SC1090
. "$env_file"

big="$SSH_WORKDIR/big.txt"
size_mb=256
head -c $((size_mb * 3 / 4 * 1024 * 1024)) /dev/urandom | base64 -w 120 >"$big"
chown "$SSH_USER" "$big"
bytes=$(stat -c %s "$big")

ssh_opts=(-i "$SSH_KEY_ED25519" -p "$SSH_PORT" -o UserKnownHostsFile="$SSH_KNOWN_HOSTS" -o BatchMode=yes
  -o StrictHostKeyChecking=yes)

echo "shell output throughput, $((bytes / 1024 / 1024)) MiB of text through a pseudo-terminal:"
timed_ssh() {  # seconds one ssh -tt run takes, connection set-up included
  local start end
  start=$(date +%s.%N)
  ssh -tt "${ssh_opts[@]}" "$SSH_USER@$SSH_HOST" "$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  python3 -c "print($end - $start)"
}
# The host figure excludes connecting, so the client's set-up (a run of `true`) is taken off.
setup=$(timed_ssh true)
openssh_mbs=$(python3 -c "print(round($bytes / max($(timed_ssh "cat $big") - $setup, 1e-6) / 1e6, 1))")
ours_mbs=$("$driver" "$env_file" shell-throughput "$big")
echo "  OpenSSH ssh -tt cat: $openssh_mbs MB/s"
echo "  host shell reader:   $ours_mbs MB/s"
echo "  ratio: $(python3 -c "print(round($ours_mbs / $openssh_mbs, 2))")"

count=200
control="$work/control"
ssh "${ssh_opts[@]}" -o ControlMaster=yes -o ControlPath="$control" -o ControlPersist=60 -fN "$SSH_USER@$SSH_HOST"
ssh "${ssh_opts[@]}" -o ControlPath="$control" "$SSH_USER@$SSH_HOST" true
start=$(date +%s.%N)
for _ in $(seq 1 $count); do ssh "${ssh_opts[@]}" -o ControlPath="$control" "$SSH_USER@$SSH_HOST" true; done
end=$(date +%s.%N)
openssh_ms=$(python3 -c "print(round(($end - $start) * 1000 / $count, 2))")
ours_ms=$("$driver" "$env_file" exec-latency "$count")
echo "command round trip (mean of $count):"
echo "  OpenSSH ssh host true (persistent connection): $openssh_ms ms"
echo "  host ssh_execute:                            $ours_ms ms"
