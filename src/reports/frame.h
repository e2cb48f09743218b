// What every statement shares: the number formatter, the month-end date, the
// group names, and the report frame around each statement's own lines.
//
// The frame, in output order (each statement writes its own title and body
// between the pieces):
//   1. printer set-up: with a printer name beginning "PACKARD" the PCL string
//      (portrait, PC-8, fixed pitch, 20 cpi, 10 point, typeface 4101, letter
//      quality) written without a line break; for any other printer ESC "3"
//      and a space (line spacing 32), then on a new line ESC "!" and byte 5
//      (elite, condensed);
//   2. letterhead: the file "STFOLDER.TXT" when it exists (a line of 77
//      blanks, "DATA " and the print date, then the file's content as it
//      stands); else, when "ST.TXT" and "FIRMA.DBF" exist, the company's name
//      and address from its first record padded to 77, "DATA " and the date,
//      then its second and third name lines when the table has them and they
//      are filled; else the maker's letterhead of five 17-character lines,
//      the first followed by 50 or 60 blanks (statements say which), "DATA "
//      and the date;
//   3. the statement's title lines;
//   4. selection lines "INDEKS: AB*", "GRUPA : ...", "DZIAL : ..." for the
//      selections in force;
//   5. the filter block, in a register that keeps account numbers per asset
//      and only when some account filter is set;
//   6. "ZESTAWIENIE ZBIORCZE" in a group-summary run;
//   7. heading, body and totals of the statement;
//   8. the end marker "PROGRAM SRODKI TRWAL", BS, "/E  ", 175, " ST.BAT ",
//      174 (the printer overstrikes L with / and prints the DOS guillemets),
//      a line holding only a form feed, and one empty line.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/date.h"
#include "base/decimal.h"
#include "reports/params.h"

namespace st {

struct App;
struct ProgramState;
class PrintSink;
class Table;

namespace reports {

// T: a number in a display picture ("@Z 9999999.99", "999999999.99", ...),
// through the one picture formatter of the program.  Pictures are parsed once
// and kept.
std::string T(Decimal value, std::string_view picture);
// STR(n, width): the number right-aligned in `width`; stars when it does not fit.
std::string STR(long n, int width);
// The text padded with blanks or cut to `width`.
std::string fit(std::string_view text, std::size_t width);
std::string rtrim(std::string_view text);
bool isBlank(std::string_view text);

// A rate in 6 characters as the tables print it: a whole rate as two blanks,
// 3 digits and "%" ("   20%"), another in picture "99.99" and "%" (" 2.50%").
std::string rateOfTable(Decimal rate);
// A rate in 6 characters as the note and the accumulated-depreciation
// statement print it: picture "999.99" when its second decimal is not 0
// ("  2.55"), else "999.9" and "%" ("  2.5%").
std::string rateOfNote(Decimal rate);

// KK_MIES_FK: "dd.mm.yyyy" of the last day of the month named in a date text
// (characters 4-5 the month, "13" read as "12"; characters 7-10 the year, or,
// in a text with a backslash, characters 1-2 after "19" when they begin with
// "9" and after "20" otherwise).
std::string KK_MIES_FK(std::string_view dateText);
// The last day of month `m` of year `y`.
Date monthEnd(int y, int m);
// The last day of the statement's month (KK_MIES_FK of "15." + MM + "." + ROK).
Date statementMonthEnd(const ReportParams& p);
int yearOf(const ReportParams& p);
int monthOf(const ReportParams& p);

// NAZWA_GR: the group's name from the group dictionary (area 19, opened
// shared when it is not open yet), padded or cut to `width`; blanks when the
// group or the dictionary is not there.  The selected area is kept.
std::string NAZWA_GR(App& app, std::string_view group, int width);

// Runs `read` on the first record of the company table FIRMA.DBF: the one
// open in area 1, or the file opened shared for the moment.  False when there
// is none to read.
bool readCompany(App& app, const std::function<void(const Table& firma)>& read);

// Frame steps 1 and 2: printer set-up and letterhead; `blanks` is 50 or 60.
void frameHead(App& app, const ReportParams& p, PrintSink& out, int blanks);
// Frame step 4.
void selectionLines(const ReportParams& p, PrintSink& out);
// Frame step 5 (FILTR_DRUK): nothing unless `st` has WN_000 and a filter is set.
void FILTR_DRUK(App& app, PrintSink& out);
// Frame step 6: "ZESTAWIENIE ZBIORCZE" in a group-summary run.
void summaryLine(const ReportParams& p, PrintSink& out);
// Frame steps 4 to 6 together.
void selectionAndFilter(App& app, const ReportParams& p, PrintSink& out);
// Frame step 8: the end-marker line, then the form-feed line and an empty
// line (the accounting note writes its export lines between the two).
void endMarker(PrintSink& out);
void endMarkerLine(PrintSink& out);
void formFeed(PrintSink& out);

// The columns the accounting note and the accumulated-depreciation statement
// share.  An asset line: number, group, index, acceptance date, name and rate
// between bars, then each amount and " |".  Group and total lines: a 70-
// character head, then the sums separated by a blank, and two blanks.
std::string noteAssetLine(long lp, const Table& st, Decimal rate, std::initializer_list<Decimal> amounts,
                          std::string_view picture);
std::string noteGroupLine(App& app, const std::string& group, std::initializer_list<Decimal> sums,
                          std::string_view picture);
std::string noteTotalLine(std::initializer_list<Decimal> sums, std::string_view picture);

// The seven account-filter variables: their copies taken (LM_... from M_...)
// and the variables set back from the copies.
void takeFilterCopies(ProgramState& s);
void restoreFilterFromCopies(ProgramState& s);

// FILTR_WAR: the account-filter test of the current record of `st`, against
// the copies LM_... of the filter.  True when `st` has no WN_000 or no copy
// is filled.
bool FILTR_WAR(const ProgramState& s, const Table& st);

}  // namespace reports
}  // namespace st
