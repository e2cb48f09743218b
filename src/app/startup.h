// Start-up, the run and the end of the interactive register.
//
// MAIN_ST sets up the run's environment, reads the company record FIRMA.DBF
// (area 1) and the accounting period, and runs SRODKI_TRWALE, which fixes the
// station number, creates the program-wide variables, opens the book year
// table (area 12, alias rok), the tax year table (area 22, alias rok_p) and
// the asset table (area 11) in that order, runs the browser until F10, shows
// "Koniec ST", closes the tables and makes the day's backup archive.
//
// Both take an App over any screen: the real terminal (cmdRun) or the
// headless one of the tests, and the browser's commands (F8, F9, Alt+K) that
// the features above the browser provide.  Nothing here ends the process; the
// result tells the caller how the run ended.
#pragma once
#include <string>

#include "app/station.h"
#include "browser/browser.h"
#include "store/opening.h"

namespace st {

struct App;

enum class RunEnd {
    Normal,      // F10: end sequence and backup done
    EscAtStart,  // Esc read while the year tables were opened: ended at once
    RegisterSetAside,  // the total deletion ended the run (no closing steps)
};

// Opens the three register tables again in the start-up's order (st_ROK,
// st_ROK_p, st), e.g. after a command closed them; the selected area stays.
bool reopenRegister(App& app);

// SRODKI_TRWALE: the run.  `arg` is the command-line argument ("3" forces
// the layout upgrade of every register table).  `claim` receives the station
// claim held for the run (released by the caller when the process ends).
RunEnd SRODKI_TRWALE(App& app, const std::string& arg, StationClaim& claim, const BrowserCommands& commands = {});

// MAIN_ST: the program entry over a ready App (steps 1-7); the caller clears
// the screen and ends the process afterwards.
RunEnd MAIN_ST(App& app, const std::string& arg, StationClaim& claim, const BrowserCommands& commands = {});

// Step 5 of MAIN_ST: opens the company record FIRMA.DBF in area 1 (shared,
// one attempt) and takes the period `HH` and the mail server `M_SMTP` from
// it (`M_SMTP` empty otherwise).  False when there is no company file or it
// could not be opened.
bool readCompanyRecord(App& app);

// The period directory "yy\mm" from a date (today at start-up).
std::string periodFromDate(const class Date& d);
// The period directory from the company record's BMR ("mm.yy"):
// characters 4-5, a backslash, characters 1-2.
std::string periodFromBmr(const std::string& bmr);

// The opening context of a register table in area `sss` from the run's
// variables (WWW, INDEKSOWAC, AMOR_POD).
OpenContext openContext(App& app, int sss);

// Resets the program-wide variables of the run to their start values (the
// entry buffers of an asset dated today, the year worked on = today's year).
void initRunVariables(App& app);

}  // namespace st
