// The deletion menu of the browser (F8, KASUJ_MENU): liquidation and its
// undo, the deletion of one asset with its year records (KASUJ_ST), and the
// total deletion of the register.  The work is done by the engine routines
// (ST_LIKWIDACJA, deleteAsset, setRegisterAside); this module asks and tells.
//
//   row  8-16, col 11-69   single frame, the area cleared first
//   row  9   " 1. Likwidacja srodka trwalego (kartoteka nie znika)     "
//   row 10   " 2. Przywrocenie zlikwidowanego srodka trwalego          "
//   row 11   a single line from column 12 to 68
//   row 12   " 3. Skasowanie kartoteki       (kartoteka znika)         "
//   row 13   " 4. Skasowanie całości (wszystkich kartotek, zerowanie)  "
//   row 15   the program's own line
//
// The highlight starts on entry 1; Esc leaves without action.  Afterwards
// the screen, the selected table, its order and record and the colours are
// what they were, except that after a deletion `st` stands on the asset that
// followed the deleted one, and after the total deletion the run ends
// (ProgramState::endRun).
#pragma once
#include <functional>

namespace st {

struct App;

// Opens the three register tables again (st_ROK, st_ROK_p, st) as the
// start-up does; used when the total deletion was refused after the tables
// had been closed for it.
using RegisterReopener = std::function<bool()>;

// The browser passes its grid as well; the menu needs none of it: the grid
// follows the asset table's record when the key loop resumes.
void KASUJ_MENU(App& app, const RegisterReopener& reopen);

// The entries on their own (the menu calls them; tests drive them).
void likwidujST(App& app);    // entry 1
void przywrocST(App& app);    // entry 2
bool KASUJ_ST(App& app);      // entry 3; true when the asset was deleted
void kasujWszystko(App& app, const RegisterReopener& reopen);  // entry 4

}  // namespace st
