// The taxpayer's data for the JPK file: the "JPK" section of the settings
// file, one key per element of the file's schema.  The full name defaults
// to the company record's name.
#pragma once
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {
class TIniFile;
}

namespace st::jpk {

enum class Variant { Kr, Pkpir, Ewp };

struct Taxpayer {
    std::string nip;  // ten digits
    std::string pelnaNazwa, regon, kodUrzedu;
    std::string wojewodztwo, powiat, gmina, ulica, nrDomu, nrLokalu, miejscowosc, kodPocztowy;
    std::string email, telefon;
    std::string imiePierwsze, nazwisko, dataUrodzenia;  // a natural person (PKPIR, EWP)
    bool person() const { return !imiePierwsze.empty() || !nazwisko.empty(); }
};

inline constexpr const char* kSection = "JPK";

// Reads and checks the section for `variant`.  `companyName` (UTF-8) fills an
// empty "PelnaNazwa".  A required item that is missing or malformed is
// Invalid with a message naming the setting to fill; nothing else is checked
// by the caller.
Status readTaxpayer(const TIniFile& ini, Variant variant, std::string_view companyName, Taxpayer* out);

}  // namespace st::jpk
