#!/usr/bin/env bash
# Frame throughput of the host's RDP sessions beside FreeRDP's own X11 client, in one run:
# a full-screen animation on a 1920x1080 Xvfb, shared by the shadow server; first our host
# (updated megapixels per second emitted as frame events, and its CPU), then xfreerdp on a
# second Xvfb for the same time (its CPU; the pixel rate it was offered is the animation's).
#
#   bench/rdp-frame-rate.sh [build-dir] [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/host-release}"
seconds="${2:-10}"
tool="$build/tests/rdp/rdp_frame_bench"
[ -x "$tool" ] || { echo "build $tool first (cmake --build $build)" >&2; exit 1; }

state="$(mktemp /tmp/vintral-rdp-bench.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  "$root/fixtures/rdp-shadow.sh" stop "$state" || true
  rm -f "$state"
}
trap cleanup EXIT

RDP_SHADOW_SIZE=1920x1080 "$root/fixtures/rdp-shadow.sh" start "$state" >/dev/null
# shellcheck disable=SC1090
. "$state"

# The animation: the whole root window changes colour as fast as the X server takes it.
(
  export DISPLAY
  i=0
  while :; do
    xsetroot -solid "#$(printf '%02x%02x%02x' $((i % 256)) $((i * 7 % 256)) $((i * 13 % 256)))"
    i=$((i + 1))
  done
) &
pids+=($!)
sleep 1


echo "== $seconds s each, desktop 1920x1080"
RDP_BENCH_PASSWORD="$PASSWORD" "$tool" "$HOST" "$NLA_PORT" "$USER" "$seconds"

# Reference: FreeRDP's X11 client, legacy bitmaps like ours, drawing into its own Xvfb.
ref_display=$(( (RANDOM % 800) + 100 ))
Xvfb ":$ref_display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$WORK_DIR/xf-home"
# The password goes in on standard input (password, then an empty domain), never on a command line.
printf '%s\n\n' "$PASSWORD" | HOME="$WORK_DIR/xf-home" DISPLAY=":$ref_display" xfreerdp /v:"$HOST:$NLA_PORT" \
  /u:"$USER" /from-stdin:force /cert:ignore /size:1920x1080 /bpp:32 -gfx -rfx -nsc /log-level:OFF >/dev/null 2>&1 &
xf=$!
pids+=($xf)
sleep 2
ticks=$(getconf CLK_TCK)
read -r u0 s0 < <(awk '{print $14, $15}' "/proc/$xf/stat")
start=$(date +%s.%N)
sleep "$seconds"
read -r u1 s1 < <(awk '{print $14, $15}' "/proc/$xf/stat")
end=$(date +%s.%N)
python3 - "$u0" "$s0" "$u1" "$s1" "$ticks" "$start" "$end" <<'PY'
import sys
u0, s0, u1, s1, ticks = map(int, sys.argv[1:6])
wall = float(sys.argv[7]) - float(sys.argv[6])
print(f"xfreerdp: CPU {100.0 * ((u1 + s1) - (u0 + s0)) / ticks / wall:.1f}% of one core")
PY
