#!/usr/bin/env bash
# monkey-soak's own verdicts, over a stand-in build whose "program" writes a trace and
# frame times for three seconds and then quits normally, crashes, or reports a
# sanitizer error: a normal quit is launched again and passes; a crash and a report fail
# with a message naming the launch.
set -uo pipefail
soak=$(cd "$(dirname "$0")" && pwd)/monkey-soak
fake=$(mktemp -d /tmp/monkey-soak-check-XXXXXX)
trap 'rm -rf "$fake"' EXIT
mkdir -p "$fake/game" "$fake/tools/pkgtool" "$fake/package"
touch "$fake/package/AR_win32.mdf" "$fake/package/AR_win32.mtc"
cat >"$fake/tools/pkgtool/pkgtool" <<'TOOL'
#!/bin/sh
case "$1" in
  extract) mkdir -p "$3" && echo "ROM x" >"$3/project.ini" ;;
  pack) cp "$2/project.ini" "$3.ini" && touch "$3.mdf" "$3.mtc" ;;
esac
TOOL
cat >"$fake/game/pellmora" <<'PROGRAM'
#!/bin/bash
trap 'exit 0' TERM
grep -q '^MONKEY_SCHEME Scheme_UI$' AR_win32.ini || exit 3
[ -d "$XDG_RUNTIME_DIR" ] && [ -d "$XDG_DATA_HOME" ] && [ -n "$PELLMORA_TEST_SEED" ] || exit 4
for i in 1 2 3; do
  echo "$i screen Screen$((RANDOM % 4))" >>"$PELLMORA_TRACE"
  echo "$i 0 0" >>"$PELLMORA_FRAME_TIMES"
  sleep 1
done
case "${FAKE_END:-}" in
  crash) kill -SEGV $$ ;;
  report) echo "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2 ;;
esac
exit 0
PROGRAM
chmod +x "$fake/game/pellmora" "$fake/tools/pkgtool/pkgtool"

failures=0
row() { # row NAME FAKE_END EXPECTED_RC WANTED_TEXT
  local out rc
  out=$(FAKE_END=$2 "$soak" 8 --build "$fake" 2>&1)
  rc=$?
  if [ "$rc" -ne "$3" ] || ! grep -q -- "$4" <<<"$out"; then
    echo "monkey_soak_check: $1: exit $rc (wanted $3), output:"
    echo "$out"
    failures=$((failures + 1))
  fi
}
row normal_quit "" 0 "PASS launches [2-9]"
row crash crash 1 "FAIL launches 1 .*launch 1 (seed [0-9]*) ended with 139"
row sanitizer_report report 1 "FAIL launches 1 .*sanitizer report in launch 1"
[ "$failures" -eq 0 ]
