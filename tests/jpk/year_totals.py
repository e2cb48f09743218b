#!/usr/bin/env python3
"""Totals of the JPK tracks of a year, read from the register's tables with
dbfread (independent of the program's own table code).

usage: year_totals.py DATADIR YEAR
prints: "podatkowa INITIAL CHANGE DEPRECIATION ACCUMULATED" and the same for
"rachunkowa", amounts with 2 decimals.

Rows: assets taken into use on or before 31 December of YEAR and not
liquidated before 1 January.  Tax track from st_rok_p when the asset has a
separate tax schedule (tax base 0 or more, tax rate above 0 or the WRZOS.TXT
marker, and tax base or rate differing from the book ones or account fields
present), else from st_rok.  Initial value: the base, else the price.  Change:
increases less decreases of the year, without the first increase in the year
of acquisition and the decrease of the liquidation in its year.  Accumulated:
UM_BO + UM_ZW + UM_RO less UM_ZM (not in the year of liquidation).
"""
import datetime
import os
import sys
from decimal import Decimal

from dbfread import DBF


def table(d, name):
    for f in os.listdir(d):
        if f.lower() == name:
            return DBF(os.path.join(d, f), encoding="cp852", char_decode_errors="replace")
    raise SystemExit("missing " + name)


def num(v):
    return Decimal(str(v)) if v not in (None, "") else Decimal(0)


def main():
    d, year = sys.argv[1], int(sys.argv[2])
    first, last = datetime.date(year, 1, 1), datetime.date(year, 12, 31)
    wrzos = any(f.lower() == "wrzos.txt" for f in os.listdir(d))
    years = {}
    for name in ("st_rok.dbf", "st_rok_p.dbf"):
        recs = {}
        for r in table(d, name):
            if (r["ROK"] or "").strip() == str(year):
                recs.setdefault((r["INDEKS"] or "").rstrip(), r)
        years[name] = recs
    st = table(d, "st.dbf")
    accounts = "WN_000" in st.field_names
    totals = {"podatkowa": [Decimal(0)] * 4, "rachunkowa": [Decimal(0)] * 4}
    for a in st:
        data, lt = a["DATA"], a["DATA_LT"]
        idx = (a["INDEKS"] or "").rstrip()
        if not data or data > last or (lt and lt < first) or not idx:
            continue
        liq = bool(lt) and lt <= last
        acq_year = data.year == year
        sep = (num(a["PODSTAWA_P"]) >= 0 and (num(a["AMO_P"]) > 0 or wrzos) and
               (num(a["PODSTAWA_P"]) != num(a["PODSTAWA"]) or num(a["AMO_P"]) != num(a["AMO"]) or accounts))
        for track, table_name, base in (("rachunkowa", "st_rok.dbf", "PODSTAWA"),
                                         ("podatkowa", "st_rok_p.dbf" if sep else "st_rok.dbf",
                                          "PODSTAWA_P" if sep else "PODSTAWA")):
            init = num(a[base]) if num(a[base]) > 0 else num(a["CENA"])
            y = years[table_name].get(idx)
            change = dep = acc = Decimal(0)
            if y is not None:
                change = (0 if acq_year else num(y["WI_ZW"])) + num(y.get("WI_ZW2")) - (0 if liq else num(y["WI_ZM"]))
                dep = num(y["UM_RO"])
                acc = num(y["UM_BO"]) + num(y["UM_ZW"]) + dep - (0 if liq else num(y["UM_ZM"]))
            t = totals[track]
            totals[track] = [t[0] + init, t[1] + change, t[2] + dep, t[3] + acc]
    for track in ("podatkowa", "rachunkowa"):
        print(track, " ".join("%.2f" % v for v in totals[track]))


main()
