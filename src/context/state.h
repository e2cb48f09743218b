// The program-wide variables of one run, as one typed object that the
// features receive explicitly.  Names follow the legacy variable names so the
// code can be read side by side with the accountants' documentation.
//
// Character buffers hold exactly the field width (blank-padded), so a form
// can store them back unchanged; numbers are exact decimals; dates are Dates.
#pragma once
#include <array>
#include <string>

#include "base/date.h"
#include "base/decimal.h"

namespace st {

// Buffers of one asset record (`st`), filled by CZYT_ST and cleared by ZER_ST.
struct AssetBuffers {
    std::string M_INDEKS = std::string(8, ' ');
    std::string M_GRUPA = std::string(8, ' ');
    std::string M_DZIAL = std::string(8, ' ');
    Date M_DATA, M_DATA_PZ, M_DATA_OD;
    std::string M_RD_NRD = std::string(12, ' ');
    std::string M_NAZWA = std::string(30, ' ');
    Decimal M_CENA;
    std::string M_METODA = "L";
    Decimal M_AMO = Decimal::fromInt(100);
    Decimal M_PODSTAWA;
    std::string M_METODA_P = " ";
    Decimal M_AMO_P, M_PODSTA_P;
    Decimal M_WART_IN, M_WART_KS, M_WART_UM;
    std::string M_UWAGI1 = std::string(65, ' ');
    std::string M_UWAGI2 = std::string(65, ' ');
    std::string M_UWAGI3 = std::string(65, ' ');
    std::string M_WN_000 = std::string(16, ' ');
    std::string M_MA_000 = std::string(16, ' ');
    std::string M_WN_400 = std::string(16, ' ');
    std::string M_WN_400P = std::string(16, ' ');
    std::string M_WN_5_1 = std::string(16, ' ');
    std::string M_WN_5_2 = std::string(16, ' ');
    std::string M_WN_5_3 = std::string(16, ' ');
    Decimal M_WN_1PP, M_WN_2PP, M_WN_3PP;
};

// Saved copies of the account buffers (reports borrow the buffers).
struct AccountCopies {
    std::string LM_WN_000 = std::string(16, ' ');
    std::string LM_MA_000 = std::string(16, ' ');
    std::string LM_WN_400 = std::string(16, ' ');
    std::string LM_WN_400P = std::string(16, ' ');
    std::string LM_WN_5_1 = std::string(16, ' ');
    std::string LM_WN_5_2 = std::string(16, ' ');
    std::string LM_WN_5_3 = std::string(16, ' ');
};

// Buffers of one year record (`st_ROK` / `st_ROK_p`), CZYT_ROK / ZER_ROK.
struct YearBuffers {
    Decimal M_WI_BO, M_WI_ZW, M_WI_ZW2, M_WI_ZM, M_WI_BZ;
    Date M_WI_ZW_DATA, M_WI_ZW2_DAT, M_WI_ZM_DATA;
    std::string M_WI_ZW_NRD = std::string(12, ' ');
    std::string M_WI_ZW2_NRD = std::string(12, ' ');
    std::string M_WI_ZM_NRD = std::string(12, ' ');
    Decimal M_UM_BO, M_UM_ZW, M_UM_ZM, M_UM_RO, M_UM_BZ;
    Date M_UM_ZW_DATA, M_UM_ZM_DATA;
    std::string M_UM_ZW_NRD = std::string(12, ' ');
    std::string M_UM_ZM_NRD = std::string(12, ' ');
    std::array<Decimal, 12> M_UM{};  // M_UM_01 .. M_UM_12 (index 0 = January)
    std::string M_BLOKADA = " ";     // " ", "BK" or "BP"
};

struct ProgramState {
    // Set before the run proper.
    std::string WWW;                  // command-line argument ("3" forces the upgrade)
    int LX_KALK = 60;                 // calculator's left column
    std::string M_KALK;               // calculator's stored number
    std::string HH;                   // period directory "yy\mm"
    std::string M_SMTP;               // mail server from the company record
    bool INDEKSOWAC = true;           // rebuild index files on opening
    int STACJA = 1;                   // station number
    std::string M_DRUKARKA = "PACKARD   ";
    std::string M_LPT = "    ";

    // Set by the run.
    int SSS = 0;
    std::string ZNAKI =
        "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0123456789-/\\. ";
    std::string L_HH;
    std::string PLIK;                 // "rob\wydruk" + STR2(STACJA) + ".prn"
    std::string AMOR_KP = "K";        // "K" book view, "P" tax view
    std::string TYLKO_AU = " ";
    int M_III = 1;                    // 1 year card, 2 seven-year view, 0 asset card
    bool DAC_KONTA = false;
    std::string M_ROK;                // working year, 4 characters
    int L_COLPOS = 1;
    bool departmentSwitch = false;    // company name contains "KLON"
    bool AMOR_POD = false;
    // Set by a command after which the run must end at once (the total
    // deletion has set the register aside): the browser's key loop stops
    // and the run ends without its closing steps.
    bool endRun = false;

    AssetBuffers asset;
    AccountCopies accountCopies;
    YearBuffers year;
};

}  // namespace st
