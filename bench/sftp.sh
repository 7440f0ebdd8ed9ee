#!/usr/bin/env bash
# SFTP benchmark on loopback: sftp_download and sftp_upload of one large file against OpenSSH's
# sftp client, side by side in one run; prints MB/s for each and the ratio per direction.
# Usage: bench/sftp.sh [build dir] [size in MiB, default 256]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/host-release}"
size_mib="${2:-256}"
driver="$build/tests/ssh/ssh_bench"
[ -x "$driver" ] || { echo "build the host first ($driver missing)" >&2; exit 1; }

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
bytes=$(stat -c %s "$remote")
sftp_opts=(-i "$SSH_KEY_ED25519" -P "$SSH_PORT" -o UserKnownHostsFile="$SSH_KNOWN_HOSTS" -o BatchMode=yes)

rate() { python3 -c "print(round($bytes / max($1, 1e-6) / 1e6, 1))"; }
timed_batch() {  # seconds one sftp batch takes, connection set-up included
  local start end
  echo "$1" >"$work/batch"
  start=$(date +%s.%N)
  sftp -q -b "$work/batch" "${sftp_opts[@]}" "$SSH_USER@$SSH_HOST" >/dev/null
  end=$(date +%s.%N)
  python3 -c "print($end - $start)"
}
# The host figures exclude connecting, so the client's connection set-up (a batch that only asks
# for the working folder) is taken off its transfer times.
setup=$(timed_batch "pwd")
openssh() { rate "$(python3 -c "print($(timed_batch "$1") - $setup)")"; }

echo "SFTP transfers of $size_mib MiB on loopback:"
openssh_down=$(openssh "get $remote $local_copy")
ours_down=$("$driver" "$env_file" sftp-download "$remote" "$local_copy")
cmp -s "$remote" "$local_copy" || { echo "download differs" >&2; exit 1; }
openssh_up=$(openssh "put $local_copy $SSH_WORKDIR/up-openssh.bin")
ours_up=$("$driver" "$env_file" sftp-upload "$local_copy" "$SSH_WORKDIR/up-host.bin")
cmp -s "$local_copy" "$SSH_WORKDIR/up-host.bin" || { echo "upload differs" >&2; exit 1; }
echo "  download: OpenSSH sftp $openssh_down MB/s, host sftp_download $ours_down MB/s, ratio $(python3 -c "print(round($ours_down / $openssh_down, 2))")"
echo "  upload:   OpenSSH sftp $openssh_up MB/s, host sftp_upload $ours_up MB/s, ratio $(python3 -c "print(round($ours_up / $openssh_up, 2))")"
