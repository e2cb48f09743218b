/*
 * Builds the rows and warnings of the JPK file for one year. Each year table (book and tax) is
 * read once into a map keyed by the trimmed raw index. st is then walked in physical order, and
 * each asset in use during the year gets its book track, its tax track (separate or copied from
 * book) and the side-table data. Missing data is replaced by defaults with a warning. An
 * out-of-range rate aborts the whole collection. Rows are finally sorted by date of taking into
 * use, then record number, and totals sums one track over all rows.
 */
#include "jpk/rows.h"

#include <algorithm>
#include <unordered_map>

#include "base/text.h"
#include "engine/depreciation.h"
#include "store/table.h"
#include "text/codepage.h"

namespace st::jpk {

namespace {

// The values of one year record the file needs.
struct YearValues {
    // Fields absent from the table read as zero through the num lambda.
    Decimal amo, wiZw, wiZw2, wiZm, umBo, umZw, umZm, umRo;
};

using YearMap = std::unordered_map<std::string, YearValues>;

// Every record of `year` in a year table, by trimmed index (one pass).
Status readYear(Table& t, int year, YearMap* out) {
    // ROK is compared as raw field text against the year's decimal digits.
    const std::string rok = std::to_string(year);
    const int fIdx = t.fieldIndex("INDEKS"), fRok = t.fieldIndex("ROK");
    if (fIdx < 0 || fRok < 0) return Status::Corrupt(t.path() + ": brak pola INDEKS lub ROK");
    const int fAmo = t.fieldIndex("AMO"), fZw = t.fieldIndex("WI_ZW"), fZw2 = t.fieldIndex("WI_ZW2"),
              fZm = t.fieldIndex("WI_ZM"), fUmBo = t.fieldIndex("UM_BO"), fUmZw = t.fieldIndex("UM_ZW"),
              fUmZm = t.fieldIndex("UM_ZM"), fUmRo = t.fieldIndex("UM_RO");
    auto num = [&](int f) { return f < 0 ? Decimal() : t.numAt(f); };
    // Order 0 is the physical order, so every record is visited once.
    if (Status s = t.setOrder(0); !s.ok()) return s;
    if (Status s = t.goTop(); !s.ok()) return s;
    while (!t.eof()) {
        if (t.raw(fRok) == rok) {
            YearValues v{num(fAmo), num(fZw), num(fZw2), num(fZm), num(fUmBo), num(fUmZw), num(fUmZm), num(fUmRo)};
            // A second record of one asset and year would be a damaged
            // register; the first one counts, as a seek would find it.
            out->emplace(rtrim(t.raw(fIdx)), v);
        }
        if (Status s = t.skip(1); !s.ok()) return s;
    }
    return Status::Ok();
}

// A rate of zero or below gives 'X', a rate of 100 or above gives 'J' (one-off), and otherwise
// trimmed METODA "D" gives 'D', anything else 'L'.
char methodOf(std::string_view metoda, Decimal rate) {
    if (rate <= Decimal()) return 'X';
    if (rate >= Decimal::fromInt(100)) return 'J';
    return rtrim(metoda) == "D" ? 'D' : 'L';
}

struct AssetTrackInput {
    std::string_view metoda;
    Decimal rate, base, price;
};

Track makeTrack(const AssetTrackInput& a, const YearValues* y, bool acquisitionYear, bool liquidatedInYear) {
    Track t;
    // A non-zero AMO in the year record overrides the asset's own rate.
    t.rate = y && y->amo != Decimal() ? y->amo : a.rate;
    t.method = methodOf(a.metoda, t.rate);
    t.initial = a.base > Decimal() ? a.base : a.price;
    // For an initial value of 12000 at 20%, annual is 2400.00. For 'J' it is the whole initial
    // value, and for 'X' it is zero.
    t.annual = t.method == 'X' ? Decimal() : t.method == 'J' ? t.initial : ROUND(t.initial * t.rate / Decimal::fromInt(100), 2);
    if (y) {
        // In the year of acquisition the first increase is the initial value
        // itself; in the year of liquidation the decreases are the write-off
        // by the liquidation, reported as the disposal.
        t.change = (acquisitionYear ? Decimal() : y->wiZw) + y->wiZw2 - (liquidatedInYear ? Decimal() : y->wiZm);
        t.depreciation = y->umRo;
        t.accumulated = y->umBo + y->umZw + y->umRo - (liquidatedInYear ? Decimal() : y->umZm);
    }
    return t;
}

std::string utf8Collapsed(const CodePage& cp, std::string_view bytes) {
    // Trims trailing blanks and converts to UTF-8. Control bytes become spaces, runs of spaces
    // shrink to one, and leading and trailing spaces go: "A\t\tB  " gives "A B".
    std::string s = cp.toUtf8(rtrim(bytes));
    std::string r;
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 32) c = ' ';
        if (c == ' ' && (r.empty() || r.back() == ' ')) continue;
        r += c;
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

}  // namespace

Status collectRows(const Sources& src, int year, Variant variant, RowSet* out) {
    RowSet set;
    set.year = year;
    YearMap book, tax;
    if (Status s = readYear(src.rok, year, &book); !s.ok()) return s;
    if (Status s = readYear(src.rokP, year, &tax); !s.ok()) return s;

    Table& st = src.st;
    const Date first = Date::of(year, 1, 1), last = Date::of(year, 12, 31);
    struct Ordered {
        Date inUse;
        uint32_t recno;
        Row row;
    };
    std::vector<Ordered> rows;
    auto warn = [&](const std::string& idx, std::string text) { set.warnings.push_back({idx, std::move(text)}); };

    if (Status s = st.setOrder(0); !s.ok()) return s;
    if (Status s = st.goTop(); !s.ok()) return s;
    for (; !st.eof(); ) {
        const Date data = st.date("DATA");
        const Date lt = st.date("DATA_LT");
        const std::string idxBytes = rtrim(st.str("INDEKS"));
        // For 2023, DATA 2022-05-10 with DATA_LT 2023-03-01 is in the year, while DATA_LT
        // 2022-12-31 is not.
        const bool inYear = !data.empty() && data <= last && (lt.empty() || lt >= first);
        // A card without a date is warned about and skipped whatever its year. A card with neither
        // date nor index is skipped silently.
        if (data.empty() && !idxBytes.empty()) {
            warn(utf8Collapsed(src.codePage, idxBytes), "brak daty przyjęcia: pominięty");
        } else if (inYear && idxBytes.empty()) {
            warn("#" + std::to_string(st.recno()), "kartoteka bez indeksu pominięta");
        } else if (inYear) {
            Row r;
            r.indeks = utf8Collapsed(src.codePage, idxBytes);
            r.name = utf8Collapsed(src.codePage, st.str("NAZWA"));
            if (r.name.empty()) {
                r.name = r.indeks;
                warn(r.indeks, "brak nazwy: podano indeks");
            }
            r.inUse = data;
            const Date pz = st.date("DATA_PZ");
            r.acquired = pz.empty() ? data : pz;
            // The acquisition year follows DATA (taking into use), not DATA_PZ.
            const bool acquisitionYear = data.y == year;
            const bool liquidatedInYear = !lt.empty() && lt <= last;
            if (liquidatedInYear) r.disposed = lt;

            const YearValues* by = nullptr;
            // The maps are keyed by the code-page bytes, so the lookup uses idxBytes, not the
            // UTF-8 index.
            if (auto it = book.find(idxBytes); it != book.end()) by = &it->second;
            else warn(r.indeks, "brak zapisu roku " + std::to_string(year) + " w st_ROK: kwoty rachunkowe 0");
            r.book = makeTrack({st.str("METODA"), st.num("AMO"), st.num("PODSTAWA"), st.num("CENA")}, by,
                               acquisitionYear, liquidatedInYear);
            // Without a separate schedule, the tax track is a copy of the book track and
            // fromTaxTable stays false.
            if (hasSeparateTaxSchedule(st, src.markerExists)) {
                const YearValues* ty = nullptr;
                if (auto it = tax.find(idxBytes); it != tax.end()) ty = &it->second;
                else warn(r.indeks, "brak zapisu roku " + std::to_string(year) + " w st_ROK_p: kwoty podatkowe 0");
                r.tax = makeTrack({st.str("METODA_P"), st.num("AMO_P"), st.num("PODSTAWA_P"), st.num("CENA")}, ty,
                                  acquisitionYear, liquidatedInYear);
                r.tax.fromTaxTable = true;
            } else {
                r.tax = r.book;
            }

            // What the register does not hold: the side table, else defaults.
            JpkData side;
            if (auto it = src.side.find(idxBytes); it != src.side.end()) side = it->second;
            r.intangible = side.wnip;
            r.kst = utf8Collapsed(src.codePage, side.kst);
            // The row is still added with an empty kst. Intangible assets raise no warning.
            if (r.kst.empty() && !r.intangible) warn(r.indeks, "brak symbolu KŚT: pominięty");
            if (side.nabycie.size() == 1 && kJpkAcquisitionCodes.find(side.nabycie[0]) != std::string_view::npos) {
                r.acquisition = side.nabycie[0];
            } else {
                // The default is 'F' when RD_NRD is non-blank, otherwise 'I'.
                r.acquisition = rtrim(st.str("RD_NRD")).empty() ? 'I' : 'F';
                warn(r.indeks, std::string("brak sposobu nabycia: przyjęto ") + r.acquisition);
            }
            r.acceptanceDoc = utf8Collapsed(src.codePage, side.dokPrz);
            if (r.acceptanceDoc.empty()) {
                // Only the KR variant gets a made-up "OT/<indeks>". The other variants keep the
                // document empty.
                if (variant == Variant::Kr) {
                    r.acceptanceDoc = "OT/" + r.indeks;
                    warn(r.indeks, "brak numeru dokumentu OT: przyjęto " + r.acceptanceDoc);
                } else {
                    warn(r.indeks, "brak numeru dokumentu przyjęcia: pominięty");
                }
            }
            if (liquidatedInYear) {
                // Non-KR variants accept only the first six codes, i.e. not 'A'.
                const std::string_view codes = variant == Variant::Kr ? kJpkDisposalCodes : kJpkDisposalCodes.substr(0, 6);
                if (side.wykresl.size() == 1 && codes.find(side.wykresl[0]) != std::string_view::npos) {
                    r.disposalReason = side.wykresl[0];
                } else {
                    r.disposalReason = 'I';
                    warn(r.indeks, "brak przyczyny wykreślenia: przyjęto I");
                }
                r.disposalDoc = utf8Collapsed(src.codePage, side.dokWyk);
                if (r.disposalDoc.empty()) {
                    r.disposalDoc = "LT/" + r.indeks;
                    warn(r.indeks, "brak numeru dokumentu wykreślenia: przyjęto " + r.disposalDoc);
                }
            }
            // The file takes percentages from 0 to 100 only: a rate outside
            // them (written by another program) is refused, not altered.
            for (const Track* t : {&r.tax, &r.book}) {
                // The first rate below 0 or above 100, e.g. 120, fails the whole collection with
                // Invalid.
                if (t->rate < Decimal() || t->rate > Decimal::fromInt(100))
                    return Status::Invalid("Stawka " + t->rate.str(2) + " spoza 0-100 w kartotece " + r.indeks +
                                           (t == &r.tax ? " (podatkowa)" : " (księgowa)"));
            }
            rows.push_back({data, st.recno(), std::move(r)});
        }
        if (Status s = st.skip(1); !s.ok()) return s;
    }
    // The register's first order: date of taking into use, then record.
    std::sort(rows.begin(), rows.end(), [](const Ordered& a, const Ordered& b) {
        // std::sort is not stable, so the record number breaks ties between equal dates and keeps
        // the order fixed.
        return a.inUse != b.inUse ? a.inUse < b.inUse : a.recno < b.recno;
    });
    set.rows.reserve(rows.size());
    for (Ordered& o : rows) set.rows.push_back(std::move(o.row));
    *out = std::move(set);
    return Status::Ok();
}

// Sums over every row given. For the tax track of a non-KR file, this equals the book values
// copied in when there is no separate schedule.
TrackTotals totals(const std::vector<Row>& rows, bool tax) {
    TrackTotals t;
    for (const Row& r : rows) {
        const Track& k = tax ? r.tax : r.book;
        t.initial += k.initial;
        t.change += k.change;
        t.depreciation += k.depreciation;
        t.accumulated += k.accumulated;
    }
    return t;
}

}  // namespace st::jpk
