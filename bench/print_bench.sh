#!/usr/bin/env bash
# The print path: viewer moves on a 100 MB print file, raw printing next to
# cat, rendering into PDF (bench/print_bench.cpp), and `st print` on the same
# file into a file printer timed next to `cat`.
#
#   bench/print_bench.sh                 builds into build/ and runs
#   MB=200 PAGES=5000 bench/print_bench.sh
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
MB="${MB:-100}"
PAGES="${PAGES:-2000}"
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DST_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j2 --target bench_print_bench st >/dev/null
"$BUILD_DIR/bench_print_bench" "$MB" "$PAGES"

echo
echo "4. st print into a file printer, next to cat"
WORK="$(mktemp -d /tmp/st-print-sh-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
python3 - "$MB" <<'PY'
import sys
mb = int(sys.argv[1])
line = b"\r\n000001  Zestaw komputerowy  Dzial ksiegowosci        1234.56       789.01      123456.78 |"
with open("big.prn", "wb") as f:
    f.write(b"\x1b(s20H")
    n = 0
    while n < mb << 20:
        f.write(line * 1000)
        n += len(line) * 1000
    f.write(b"\r\n\x0c\r\n")
PY
printf '[System]\r\nPrinterName=%s/out.prn\r\nPrinterType=\r\n' "$WORK" > vat.ini
cat big.prn > /dev/null
# The best and the middle of five runs each, cat and st print taking turns.
python3 - "$BUILD_DIR/st" <<'PY'
import subprocess, sys, time
def run(cmd):
    t = time.perf_counter()
    subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
cat, st = [], []
for _ in range(5):
    cat.append(run("cat big.prn > cat.out"))
    st.append(run(sys.argv[1] + " print big.prn"))
cat.sort(); st.sort()
print(f"  cat: best {cat[0]:.3f} s, middle {cat[2]:.3f} s   st print: best {st[0]:.3f} s, middle {st[2]:.3f} s"
      f"   (st print at {100 * cat[0] / st[0]:.0f}% / {100 * cat[2] / st[2]:.0f}% of cat)")
PY
cmp -s <(printf '\r\n'; cat big.prn) out.prn && echo "  output: CR LF + the file, byte for byte"
