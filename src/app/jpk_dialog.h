// Alt+J in the browser: the JPK export from inside the program.  A small
// form asks for the year, the variant and the purpose, the file is written
// as `st jpk` writes it, and the export's report is shown in the viewer.
#pragma once

namespace st {

struct App;

void JPK_EKSPORT(App& app);

}  // namespace st
