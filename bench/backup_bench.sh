#!/usr/bin/env bash
# Backup benchmark: `st backup` on a data directory holding about 200 MB of
# tables and indexes, next to `zip -8` on the same files.  Prints MB/s and the
# maximum resident memory of each; the backup's memory is also measured on a
# small directory to show it does not grow with the size of the files.
#
#   bench/backup_bench.sh                 builds `st` in build/ and runs
#   BUILD_DIR=... bench/backup_bench.sh   another build directory
#   ST_BIN=/path/to/st bench/backup_bench.sh
#   SIZE_MB=500 bench/backup_bench.sh     another amount of data
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
SIZE_MB="${SIZE_MB:-200}"

need=()
[ -x /usr/bin/time ] || need+=(time)
command -v zip >/dev/null || need+=(zip)
command -v unzip >/dev/null || need+=(unzip)
command -v python3 >/dev/null || need+=(python3)
if ((${#need[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

if [ -z "${ST_BIN:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DST_BENCH=ON >/dev/null
  if cmake --build "$BUILD_DIR" -j2 --target st >/dev/null 2>&1; then
    ST_BIN="$BUILD_DIR/st"
  else
    # The whole program does not build at the moment: the backup command
    # alone (bench/backup_bench.cpp runs the same code).
    echo "(st does not build; measuring the backup command through bench_backup_bench)"
    cmake --build "$BUILD_DIR" -j2 --target bench_backup_bench >/dev/null
    ST_BIN="$BUILD_DIR/bench_backup_bench"
  fi
fi

WORK="$(mktemp -d /tmp/st_backup_bench.XXXXXX)"
trap 'rm -rf "$WORK"' EXIT

# Tables that look like the register's: fixed-width records of names, codes,
# dates and amounts (compressible the way real tables are), and index files
# of sorted keys with page pointers.
gen() {  # gen DIR MB
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import os, random, struct, sys
out, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(1234)
names = ["Komputer", "Samochod osobowy", "Biurko", "Drukarka laserowa", "Budynek biurowy",
         "Serwer", "Regal", "Wozek widlowy", "Klimatyzator", "Kserokopiarka"]
def table(path, size, reclen):
    fields = 12
    hdr = struct.pack("<BBBBIHH20x", 3, 124, 3, 15, 0, 32 + 32 * fields + 1, reclen)
    desc = b"".join(struct.pack("<11sc4xBB14x", ("F%d" % i).encode(), b"C", 10, 0) for i in range(fields))
    n = max(1, size // reclen)
    with open(path, "wb") as f:
        f.write(hdr[:4] + struct.pack("<I", n) + hdr[8:] + desc + b"\r")
        batch = []
        for i in range(n):
            name = rng.choice(names) + " " + str(rng.randrange(1, 500))
            amount = "%12.2f" % (rng.randrange(0, 10**8) / 100)
            rec = " %-8s%-40s%-10s%s%s%s%-6s%-6s" % (
                "ST%05d" % (i % 100000), name, "%03d-%02d" % (rng.randrange(1000), rng.randrange(100)),
                "2%03d%02d%02d" % (rng.randrange(10, 25), rng.randrange(1, 13), rng.randrange(1, 29)),
                amount, amount, "010", "071")
            rec = rec.ljust(reclen)[:reclen]
            batch.append(rec.encode("ascii"))
            if len(batch) == 20000:
                f.write(b"".join(batch)); batch = []
        f.write(b"".join(batch) + b"\x1a")
def index(path, size):
    keys = sorted("%-8s" % ("ST%05d" % rng.randrange(100000)) for _ in range(max(1, size // 1024 * 40)))
    with open(path, "wb") as f:
        page = 0
        while f.tell() < size:
            chunk = keys[(page * 40) % len(keys):(page * 40) % len(keys) + 40]
            body = b"".join(struct.pack("<II", rng.randrange(size // 1024 + 1) * 1024, rng.randrange(1, 10**6))
                            + k.encode() for k in chunk)
            f.write(struct.pack("<HH", len(chunk), 0) + body.ljust(1020, b"\0")[:1020])
            page += 1
total = mb * 1024 * 1024
plan = [("st.dbf", 0.20, "t"), ("st_rok.dbf", 0.30, "t"), ("st_rok_p.dbf", 0.20, "t"),
        ("st_grupy.dbf", 0.01, "t"), ("strony.dbf", 0.01, "t"), ("st_old.dbf", 0.08, "t"),
        ("st.ntx", 0.04, "i"), ("st1.ntx", 0.04, "i"), ("st2.ntx", 0.04, "i"),
        ("st_rok.ntx", 0.05, "i"), ("st_rok_p.ntx", 0.03, "i")]
for name, share, kind in plan:
    p = os.path.join(out, name)
    (table(p, int(total * share), 512) if kind == "t" else index(p, int(total * share)))
EOF
}

measure() {  # measure LABEL DIR CMD...: prints "wall_seconds cpu_seconds maxrss_kb"
  local label="$1" dir="$2"; shift 2
  cat "$dir"/st* >/dev/null  # same warm cache for every contender
  (cd "$dir" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time.$label" "$@" >/dev/null) || {
    cat "$WORK/time.$label" >&2; echo "$label failed" >&2; exit 1; }
  awk '{printf "%.2f %.2f %d\n", $1, $2 + $3, $4}' "$WORK/time.$label"
}

mbps() { python3 -c "import sys; print(f'{int(sys.argv[1])/1048576/max(float(sys.argv[2]),1e-3):.1f}')" "$1" "$2"; }

echo "Generating ${SIZE_MB} MB of tables and indexes (and a 2 MB directory)..."
mkdir -p "$WORK/big" "$WORK/small"
gen "$WORK/big" "$SIZE_MB"
gen "$WORK/small" 2
BYTES=$(cat "$WORK"/big/st* | wc -c)
SMALL_BYTES=$(cat "$WORK"/small/st* | wc -c)

export ST_TODAY=2020-03-15
read -r t_small c_small rss_small < <(measure small "$WORK/small" "$ST_BIN" backup)
read -r t_st c_st rss_st < <(measure st "$WORK/big" "$ST_BIN" backup)
# zip -8 on the same files, in the same order, without directory entries.
read -r t_zip c_zip rss_zip < <(measure zip "$WORK/big" sh -c "zip -8 -q -X '$WORK/zip8.zip' st*.dbf st*.ntx")

unzip -tq "$WORK/big/zip_st/20200315.zip" >/dev/null
ST_SIZE=$(stat -c %s "$WORK/big/zip_st/20200315.zip")
ZIP_SIZE=$(stat -c %s "$WORK/zip8.zip")

MB() { python3 -c "print(f'{$1/1048576:.1f}')"; }
printf '\n%-28s %9s %9s %9s %9s %9s %12s\n' "" "input MB" "wall s" "MB/s" "cpu s" "MB/cpu-s" "max RSS KiB"
row() {  # row LABEL BYTES WALL CPU RSS
  printf '%-28s %9s %9s %9s %9s %9s %12s\n' "$1" "$(MB "$2")" "$3" "$(mbps "$2" "$3")" "$4" "$(mbps "$2" "$4")" "$5"
}
row "st backup, small directory" "$SMALL_BYTES" "$t_small" "$c_small" "$rss_small"
row "st backup" "$BYTES" "$t_st" "$c_st" "$rss_st"
row "zip -8" "$BYTES" "$t_zip" "$c_zip" "$rss_zip"
echo "(wall-clock MB/s depends on what else the machine runs; MB per CPU second does not)"
printf '\narchive sizes: st backup %d bytes, zip -8 %d bytes (input %d bytes)\n' "$ST_SIZE" "$ZIP_SIZE" "$BYTES"
printf 'backup memory, %s MB of data against %s MB: %+d KiB\n' "$(MB "$BYTES")" "$(MB "$SMALL_BYTES")" "$((rss_st - rss_small))"
