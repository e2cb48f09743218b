/*
 * Holds the seven menu choices in number order and finds them by number or by procedure name.
 * statementInfo indexes the array with number minus one. findProcedure checks each entry's main
 * name, then its follow-up name, and returns the first match.
 */
#include "reports/statements.h"

#include <array>

namespace st {

namespace {

const std::array<StatementInfo, 7> kStatements{{
    {1, "TABELA_AMO", "TABELA AMORTYZACYJNA", false, &TABELA_AMO},
    {2, "NOTA_KS", "NOTA KSIEGOWA", true, &NOTA_KS, &NK_ZBIORCZO, &postingOrderExists, "NK_ZBIORCZO"},
    {3, "STAN_UMORZEN", "STAN UMORZEN", true, &STAN_UMORZEN},
    {4, "HISTORIA_AMO", "HISTORIA AMORTYZACJI", false, &HISTORIA_AMO},
    {5, "WARTOSC_ST", "Wartosc ST", true, &WARTOSC_ST},
    {6, "WARTOSCST2", "Wartosc ST", true, &WARTOSCST2},
    {7, "KSIEGAINWENTARZOWA", "KSIEGA INWENTARZOWA ST", true, &KSIEGAINWENTARZOWA},
}};

}  // namespace

const StatementInfo* statementInfo(int number) {
    // Any number outside 1..7 gives null, including 0.
    if (number < 1 || number > static_cast<int>(kStatements.size())) return nullptr;
    return &kStatements[static_cast<std::size_t>(number - 1)];
}

StatementFn findProcedure(std::string_view name) {
    for (const StatementInfo& s : kStatements) {
        if (s.run && name == s.procedure) return s.run;
        if (s.followUp && s.followUpProcedure && name == s.followUpProcedure) return s.followUp;
    }
    return nullptr;
}

}  // namespace st
