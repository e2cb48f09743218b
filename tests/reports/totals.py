# Grand totals of the depreciation table (statement 1) and of the asset value
# statement (1) (statement 5), book view, computed straight from the tables by
# python3-dbfread: an independent check of the statements' totals.
#
#   totals.py DIR YEAR MONTH  ->  "table a b c ..." and "value a b c ..." lines
import calendar
import datetime
import sys
from decimal import Decimal

from dbfread import DBF

directory, year, month = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
assets = list(DBF(directory + "/st.dbf", char_decode_errors="replace"))
years = {}
for r in DBF(directory + "/st_rok.dbf", char_decode_errors="replace"):
    years.setdefault((r["INDEKS"].rstrip(), r["ROK"]), r)

def num(v):
    return Decimal(str(v)) if v is not None else Decimal(0)

def selected(a, cutoff):
    if a["DATA"] and a["DATA"] > cutoff:
        return False
    if a["DATA_LT"] and a["DATA_LT"] < datetime.date(year, 1, 1):
        return False
    return (a["INDEKS"].rstrip(), str(year)) in years

def counted(r, amount, date, cutoff):
    if num(r[amount]) == 0:
        return Decimal(0)
    if r[date] and r[date] > cutoff:
        return Decimal(0)
    return num(r[amount])

year_end = datetime.date(year, 12, 31)
table = [Decimal(0)] * 9
for a in assets:
    if not selected(a, year_end):
        continue
    r = years[(a["INDEKS"].rstrip(), str(year))]
    v = [num(r["WI_BO"]), num(r["WI_ZW"]) + num(r.get("WI_ZW2")), num(r["WI_ZM"]), num(r["WI_BZ"]),
         num(r["UM_BO"]), num(r["UM_ZW"]), num(r["UM_ZM"]), num(r["UM_RO"]), num(r["UM_BZ"])]
    if a["DATA_LT"] and a["DATA_LT"] <= year_end:
        v[2] += v[3]; v[3] = Decimal(0); v[6] += v[8]; v[8] = Decimal(0)
    table = [t + x for t, x in zip(table, v)]

month_end = datetime.date(year, month, calendar.monthrange(year, month)[1])
value = [Decimal(0)] * 9
for a in assets:
    if not selected(a, month_end):
        continue
    r = years[(a["INDEKS"].rstrip(), str(year))]
    inc = counted(r, "WI_ZW", "WI_ZW_DATA", month_end)
    if "WI_ZW2" in r:
        inc += counted(r, "WI_ZW2", "WI_ZW2_DAT", month_end)
    dec = counted(r, "WI_ZM", "WI_ZM_DATA", month_end)
    gross = num(r["WI_BO"]) + inc - dec
    ainc = counted(r, "UM_ZW", "UM_ZW_DATA", month_end)
    adec = counted(r, "UM_ZM", "UM_ZM_DATA", month_end)
    of_year = sum(num(r["UM_%02d" % m]) for m in range(1, month + 1))
    acc = num(r["UM_BO"]) + ainc - adec + of_year
    if a["DATA_LT"] and a["DATA_LT"] <= month_end:
        dec += gross; gross = Decimal(0); adec += acc; acc = Decimal(0)
    v = [num(r["WI_BO"]), inc, dec, gross, num(r["UM_BO"]), ainc, adec, of_year, acc]
    value = [t + x for t, x in zip(value, v)]

print("table " + " ".join("%.2f" % t for t in table))
print("value " + " ".join("%.2f" % t for t in value))
