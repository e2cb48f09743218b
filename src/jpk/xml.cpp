/*
 * Writes a JPK_ST or JPK_ST_KR document through libxml2's text writer and sends the bytes to a
 * sink supplied by the caller. writeJpk builds an output buffer whose write callback passes each
 * piece to the sink, and wraps the text writer in Writer. Writer records the first failed call and
 * lets the following calls go on, so the code checks once, at the end. The root element gets both
 * namespace declarations, then writeKr or writeSt writes the header, the taxpayer and the rows.
 * Both row loops stop early once a failure has been recorded.
 */
#include "jpk/xml.h"

#include <libxml/xmlwriter.h>

#include <cstdio>
#include <memory>

namespace st::jpk {

namespace {

constexpr const char* kNsSt = "http://jpk.mf.gov.pl/wzor/2024/11/26/11262/";
constexpr const char* kNsKr = "http://jpk.mf.gov.pl/wzor/2024/04/24/04242/";
constexpr const char* kNsEtd = "http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2022/01/05/eD/DefinicjeTypy/";

// libxml2 takes unsigned xmlChar strings; the cast keeps the bytes as they are, so UTF-8 text
// passes through unchanged.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// A thin layer over xmlTextWriter that remembers the first failure.
class Writer {
public:
    // Writer does not own the text writer; the guard in writeJpk frees it.
    explicit Writer(xmlTextWriterPtr w) : w_(w) {}
    void open(const char* name) { check(xmlTextWriterStartElement(w_, X(name))); }
    void close() { check(xmlTextWriterEndElement(w_)); }
    void attr(const char* name, const std::string& v) { check(xmlTextWriterWriteAttribute(w_, X(name), X(v.c_str()))); }
    void text(const std::string& name, const std::string& v) {
        check(xmlTextWriterWriteElement(w_, X(name.c_str()), X(v.c_str())));
    }
    // An empty value leaves the element out entirely rather than writing an empty one.
    void optional(const std::string& name, const std::string& v) {
        if (!v.empty()) text(name, v);
    }
    void date(const std::string& name, const Date& d) { text(name, isoDate(d)); }
    void money(const std::string& name, Decimal d) { text(name, amount(d)); }
    // The text writer returns a negative value on error and a byte count otherwise. Once ok_ is
    // false it stays false, but later calls are still made.
    void check(int rc) {
        if (rc < 0) ok_ = false;
    }
    bool ok() const { return ok_; }
    xmlTextWriterPtr raw() { return w_; }

private:
    xmlTextWriterPtr w_;
    bool ok_ = true;
};

// The date is followed by the time with no offset; hour 9, minute 5, second 30 appends
// "T09:05:30".
std::string dateTime(const clock::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d", t.hour, t.minute, t.second);
    return isoDate(t.date) + buf;
}

// The opening of both headers: the form's code with its system code and
// schema version, the variant, the purpose and the creation time.
void headerStart(Writer& w, const Header& h, const char* system, const char* version) {
    w.open("KodFormularza");
    w.attr("kodSystemowy", system);
    w.attr("wersjaSchemy", version);
    // The form code goes in as text after both attributes, because the text writer accepts
    // attributes only before an element's content.
    w.check(xmlTextWriterWriteString(w.raw(), X("JPK_ST")));
    w.close();
    w.text("WariantFormularza", "1");
    w.text("CelZlozenia", std::to_string(h.purpose));
    w.text("DataWytworzeniaJPK", dateTime(h.created));
}

void contact(Writer& w, const Taxpayer& tp) {
    w.optional("Email", tp.email);
    w.optional("Telefon", tp.telefon);
}

// JPK_ST: the header, the taxpayer, then the EWP or PKPIR rows.
void writeSt(Writer& w, const Header& h, const Taxpayer& tp, const std::vector<Row>& rows) {
    // The EWP variant changes the Podmiot1 marker, the row container's name, the item prefix and
    // which items are written.
    const bool ewp = h.variant == Variant::Ewp;
    w.open("Naglowek");
    headerStart(w, h, "JPK_ST (1)", "1-2");
    w.date("DataOd", Date::of(h.year, 1, 1));
    w.date("DataDo", Date::of(h.year, 12, 31));
    w.text("KodUrzedu", tp.kodUrzedu);
    w.close();

    w.open("Podmiot1");
    w.attr("rola", "Podatnik");
    // Either name field being set picks the natural-person element, whose items use the etd
    // prefix.
    if (tp.person()) {
        w.open("OsobaFizyczna");
        w.text("etd:NIP", tp.nip);
        w.text("etd:ImiePierwsze", tp.imiePierwsze);
        w.text("etd:Nazwisko", tp.nazwisko);
        w.text("etd:DataUrodzenia", tp.dataUrodzenia);
    } else {
        w.open("OsobaNiefizyczna");
        w.text("NIP", tp.nip);
        w.text("PelnaNazwa", tp.pelnaNazwa);
    }
    // Email and Telefon go inside the person element. The close that follows ends that element, so
    // ZnacznikST lands in Podmiot1 and the next close ends Podmiot1.
    contact(w, tp);
    w.close();
    // 1 marks EWP, 2 marks PKPIR.
    w.text("ZnacznikST", ewp ? "1" : "2");
    w.close();

    // PKPIR and EWP number the same items differently (G_ and F_).
    auto el = [ewp](int g, int f) { return ewp ? "F_" + std::to_string(f) : "G_" + std::to_string(g); };
    // Using the lambda above, el(10, 9) gives "G_10" for PKPIR and "F_9" for EWP.
    w.open(ewp ? "EWP" : "PKPIR");
    // Rows are numbered 1, 2, 3 in the order given, not by any number the row carries.
    int lp = 0;
    for (const Row& r : rows) {
        // After a failure the result is an Io error in any case, so no more rows are written.
        if (!w.ok()) break;
        const Track& t = r.tax;
        w.open("Wiersz");
        w.text(el(1, 1), std::to_string(++lp));
        // The acquisition date goes under item 3 for an intangible asset and under item 2
        // otherwise.
        w.date(r.intangible ? el(3, 3) : el(2, 2), r.acquired);
        w.date(el(4, 4), r.inUse);
        w.optional(el(5, 5), r.acceptanceDoc);
        w.text(el(6, 6), std::string(1, r.acquisition));
        w.text(el(7, 7), r.name);
        w.optional(el(8, 8), r.kst);
        // Only PKPIR carries the method and items 14, 15 and 17.
        if (!ewp) w.text("G_9", std::string(1, t.method));
        w.money(el(10, 9), t.rate);  // a percentage with 2 decimals
        w.money(el(12, 10), t.initial);
        if (!ewp) {
            w.money("G_14", t.depreciation);
            w.money("G_15", t.accumulated);
            // The change is written only when it differs from a default-constructed Decimal.
            if (t.change != Decimal()) w.money("G_17", t.change);
        }
        // Disposal date, reason and document are written only when the row has a disposal date.
        if (!r.disposed.empty()) {
            w.date(el(18, 12), r.disposed);
            w.text(el(19, 13), std::string(1, r.disposalReason));
            w.text(el(20, 14), r.disposalDoc);
        }
        w.text(el(22, 16), "2");  // no reclassification
        w.close();
    }
    w.close();
}

// JPK_ST_KR: one ST_KR per asset with both tracks.
void writeKr(Writer& w, const Header& h, const Taxpayer& tp, const std::vector<Row>& rows) {
    w.open("Naglowek");
    // The KR header uses its own system code and schema version and names the currency explicitly.
    headerStart(w, h, "JPK_ST_KR (1)", "1-0");
    w.date("RokDataOd", Date::of(h.year, 1, 1));
    w.date("RokDataDo", Date::of(h.year, 12, 31));
    w.text("DomyslnyKodWaluty", "PLN");
    w.text("KodUrzedu", tp.kodUrzedu);
    w.close();

    // The subject is an identifier plus a Polish address. REGON, street and flat number are left
    // out when empty. The three closes end AdresPol, Adres and Podmiot1.
    w.open("Podmiot1");
    w.open("IdentyfikatorPodmiotu");
    w.text("etd:NIP", tp.nip);
    w.text("etd:PelnaNazwa", tp.pelnaNazwa);
    w.optional("etd:REGON", tp.regon);
    w.close();
    w.open("Adres");
    w.open("AdresPol");
    w.text("etd:KodKraju", "PL");
    w.text("etd:Wojewodztwo", tp.wojewodztwo);
    w.text("etd:Powiat", tp.powiat);
    w.text("etd:Gmina", tp.gmina);
    w.optional("etd:Ulica", tp.ulica);
    w.text("etd:NrDomu", tp.nrDomu);
    w.optional("etd:NrLokalu", tp.nrLokalu);
    w.text("etd:Miejscowosc", tp.miejscowosc);
    w.text("etd:KodPocztowy", tp.kodPocztowy);
    w.close();
    w.close();
    w.close();

    // Each asset is one ST_KR directly under the root, carrying both the tax track and the book
    // track.
    for (const Row& r : rows) {
        if (!w.ok()) break;
        const Track& t = r.tax;
        const Track& b = r.book;
        w.open("ST_KR");
        w.text("E_1", r.indeks);
        w.date(r.intangible ? "E_3" : "E_2", r.acquired);
        w.date("E_4", r.inUse);
        // Unlike item 5 in PKPIR, E_5 is written even when the document number is empty.
        w.text("E_5", r.acceptanceDoc);
        w.text("E_6", std::string(1, r.acquisition));
        w.text("E_7", r.name);
        w.optional("E_8", r.kst);
        w.text("E_9_1", std::string(1, t.method));
        w.money("E_10A", t.rate);
        w.money("E_10B", t.annual);
        w.money("E_12", t.initial);
        if (t.change != Decimal()) w.money("E_15", t.change);
        // X and J pass through; any other method letter, for example 'L', becomes "M".
        w.text("E_17", t.method == 'X' ? "X" : t.method == 'J' ? "J" : "M");
        w.money("E_19", t.depreciation);
        w.money("E_20", t.accumulated);
        // From E_21 on, the values come from the book track.
        w.money("E_21", b.initial);
        if (b.change != Decimal()) w.money("E_24", b.change);
        w.money("E_25A", b.rate);
        w.money("E_25B", b.annual);
        w.money("E_26", b.depreciation);
        w.money("E_27", b.accumulated);
        if (!r.disposed.empty()) {
            w.date("E_28", r.disposed);
            w.text("E_29", std::string(1, r.disposalReason));
            w.text("E_30", r.disposalDoc);
        }
        w.text("E_32", "2");
        w.close();
    }
}

// This carries the sink through libxml2's void* context. ctx is declared before the guard in
// writeJpk, so it outlives the writer and the buffer's final write on free.
struct SinkCtx {
    const std::function<bool(std::string_view)>* sink;
};

// Returning -1 makes libxml2 treat the write as failed, which shows up as a negative result that
// Writer::check records.
int sinkWrite(void* ctx, const char* buf, int len) {
    auto* c = static_cast<SinkCtx*>(ctx);
    return (*c->sink)(std::string_view(buf, static_cast<size_t>(len))) ? len : -1;
}
// Nothing to release: the sink belongs to the caller.
int sinkClose(void*) { return 0; }

}  // namespace

// The fields are zero-padded, so month 3 and day 7 become "03" and "07".
std::string isoDate(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.y, d.m, d.d);
    return buf;
}

// Always two decimals, whatever scale the Decimal carries.
std::string amount(Decimal d) { return d.str(2); }

Status writeJpk(const Header& h, const Taxpayer& tp, const std::vector<Row>& rows,
                const std::function<bool(std::string_view)>& sink) {
    // KR without rows is refused before any byte reaches the sink.
    if (h.variant == Variant::Kr && rows.empty())
        return Status::Invalid("JPK_ST_KR wymaga co najmniej jednego środka trwałego w roku " + std::to_string(h.year));
    SinkCtx ctx{&sink};
    // A null encoder means the bytes are written as they are, which is UTF-8 here.
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(sinkWrite, sinkClose, &ctx, nullptr);
    if (!out) return Status::Io("JPK: brak pamięci na bufor zapisu");
    xmlTextWriterPtr xw = xmlNewTextWriter(out);  // owns `out` from here
    if (!xw) {
        // The writer was not created, so the buffer is still ours to close.
        xmlOutputBufferClose(out);
        return Status::Io("JPK: brak pamięci na zapis XML");
    }
    // From here on, every return frees the writer together with its buffer.
    std::unique_ptr<xmlTextWriter, void (*)(xmlTextWriterPtr)> guard(xw, xmlFreeTextWriter);
    Writer w(xw);
    // These return codes go through check too, so a failure here also ends in the Io status.
    w.check(xmlTextWriterSetIndent(xw, 1));
    w.check(xmlTextWriterSetIndentString(xw, X("  ")));
    w.check(xmlTextWriterStartDocument(xw, "1.0", "UTF-8", nullptr));
    w.open("JPK");
    // The default namespace depends on the variant; the etd prefix is declared for the shared
    // definition types.
    w.attr("xmlns", h.variant == Variant::Kr ? kNsKr : kNsSt);
    w.attr("xmlns:etd", kNsEtd);
    if (h.variant == Variant::Kr)
        writeKr(w, h, tp, rows);
    else
        writeSt(w, h, tp, rows);
    w.close();
    w.check(xmlTextWriterEndDocument(xw));
    // The flush pushes the last buffered bytes through sinkWrite while a failure can still be
    // seen. The flush that happens on free reports nothing.
    w.check(xmlTextWriterFlush(xw));
    // Every failure, including a sink that refused, becomes one Io status. The sink may already
    // have received part of the document.
    if (!w.ok()) return Status::Io("JPK: zapis pliku XML nie powiódł się");
    return Status::Ok();
}

}  // namespace st::jpk
