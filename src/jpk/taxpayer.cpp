/*
 * Reads and checks the taxpayer for the JPK header from one section of the settings file. Each
 * value is collapsed to single blanks before it is checked. The NIP is checked first, then the
 * office code, REGON, e-mail, phone and name length. The variant then decides what else is
 * required: full name and address for KR, name, surname and birth date when person() holds, and
 * otherwise the full name. The first problem is returned as Invalid naming the key, and *out is
 * written only on success.
 */
#include "jpk/taxpayer.h"

#include <cctype>

#include "base/date.h"
#include "jpk/nip.h"
#include "util/config.h"
#include "util/ini.h"

namespace st::jpk {

namespace {

// Message tail naming the key, its section and the settings file.
std::string where(std::string_view key) {
    return std::string(key) + " w sekcji [" + kSection + "] pliku " + Config::kFileName;
}

Status missing(std::string_view key) { return Status::Invalid("Brak danych JPK: uzupełnij ustawienie " + where(key)); }
Status wrong(std::string_view key, std::string_view why) {
    return Status::Invalid("Błędne ustawienie " + where(key) + ": " + std::string(why));
}

// True only for exactly n ASCII digits.
bool digits(std::string_view s, size_t n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Blanks in a row become one, none at the ends (the file's texts are tokens).
std::string collapse(std::string_view s) {
    std::string r;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!r.empty() && r.back() != ' ') r += ' ';
        } else {
            r += c;
        }
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

}  // namespace

Status readTaxpayer(const TIniFile& ini, Variant variant, std::string_view companyName, Taxpayer* out) {
    Taxpayer t;
    auto get = [&](const char* key) { return collapse(ini.ReadString(kSection, key)); };
    const std::string nip = get("NIP");
    if (nip.empty()) return missing("NIP");
    // The stored NIP is the bare ten digits; validity is checked on the text as written.
    t.nip = nipDigits(nip);
    if (!nipValid(nip)) return wrong("NIP", "numer NIP ma złą cyfrę kontrolną lub postać");
    t.pelnaNazwa = get("PelnaNazwa");
    // The company name from FIRMA fills in only when PelnaNazwa is not set.
    if (t.pelnaNazwa.empty()) t.pelnaNazwa = collapse(companyName);
    t.regon = get("REGON");
    t.kodUrzedu = get("KodUrzedu");
    t.wojewodztwo = get("Wojewodztwo");
    t.powiat = get("Powiat");
    t.gmina = get("Gmina");
    t.ulica = get("Ulica");
    t.nrDomu = get("NrDomu");
    t.nrLokalu = get("NrLokalu");
    t.miejscowosc = get("Miejscowosc");
    t.kodPocztowy = get("KodPocztowy");
    t.email = get("Email");
    t.telefon = get("Telefon");
    t.imiePierwsze = get("ImiePierwsze");
    t.nazwisko = get("Nazwisko");
    t.dataUrodzenia = get("DataUrodzenia");

    if (t.kodUrzedu.empty()) return missing("KodUrzedu");
    if (!digits(t.kodUrzedu, 4)) return wrong("KodUrzedu", "kod urzędu skarbowego to 4 cyfry");
    if (!t.regon.empty() && !digits(t.regon, 9) && !digits(t.regon, 14))
        return wrong("REGON", "REGON to 9 albo 14 cyfr");
    // Only the presence of '@' and a length of 3 to 255 are checked.
    if (!t.email.empty() && (t.email.find('@') == std::string::npos || t.email.size() < 3 || t.email.size() > 255))
        return wrong("Email", "adres poczty musi zawierać @");
    if (t.telefon.size() > 16) return wrong("Telefon", "najwyżej 16 znaków");
    if (t.pelnaNazwa.size() > 240) return wrong("PelnaNazwa", "najwyżej 240 znaków");

    // For KR the person fields are cleared after the address checks, so they never reach the
    // header.
    if (variant == Variant::Kr) {
        // Full books: an entity with its address.
        if (t.pelnaNazwa.empty()) return missing("PelnaNazwa");
        for (auto [key, value] : {std::pair<const char*, const std::string*>{"Wojewodztwo", &t.wojewodztwo},
                                  {"Powiat", &t.powiat},
                                  {"Gmina", &t.gmina},
                                  {"NrDomu", &t.nrDomu},
                                  {"Miejscowosc", &t.miejscowosc},
                                  {"KodPocztowy", &t.kodPocztowy}}) {
            if (value->empty()) return missing(key);
        }
        const std::string& k = t.kodPocztowy;
        // Exactly "00-000": two digits, a hyphen, three digits.
        if (!(k.size() == 6 && digits(k.substr(0, 2), 2) && k[2] == '-' && digits(k.substr(3), 3)))
            return wrong("KodPocztowy", "kod pocztowy w postaci 00-000");
        t.imiePierwsze.clear();
        t.nazwisko.clear();
        t.dataUrodzenia.clear();
    } else if (t.person()) {
        if (t.imiePierwsze.empty()) return missing("ImiePierwsze");
        if (t.nazwisko.empty()) return missing("Nazwisko");
        if (t.dataUrodzenia.empty()) return missing("DataUrodzenia");
        // Only the RRRR-MM-DD layout is converted for fromDtos, so 1980-05-17 becomes 19800517.
        // Any other layout passes an empty string, giving an empty date and the error below.
        const Date d = Date::fromDtos(t.dataUrodzenia.size() == 10 && t.dataUrodzenia[4] == '-' &&
                                              t.dataUrodzenia[7] == '-'
                                          ? t.dataUrodzenia.substr(0, 4) + t.dataUrodzenia.substr(5, 2) +
                                                t.dataUrodzenia.substr(8, 2)
                                          : std::string());
        if (d.empty()) return wrong("DataUrodzenia", "data w postaci RRRR-MM-DD");
    } else if (t.pelnaNazwa.empty()) {
        return missing("PelnaNazwa");
    }
    *out = std::move(t);
    return Status::Ok();
}

}  // namespace st::jpk
