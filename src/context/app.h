// The context of one interactive run: everything a form, the browser or a
// command needs to reach the program-wide variables, the work areas, the
// person in front of the screen and the data directory.  One App is built by
// the start-up (startup.cpp) and handed by reference to every feature.
//
// The members are references and plain pointers owned by the start-up; an App
// never owns anything.  Tests build their own App over a headless terminal.
#pragma once
#include <string>

namespace st {

struct ProgramState;
class WorkAreas;
class Ui;
class Screen;    // screen/screen.h: the 80 x 25 cell buffer and its drawing
class Keyboard;  // screen/keyboard.h: the key queue with its hot keys

struct App {
    ProgramState& state;
    WorkAreas& areas;
    Ui& ui;
    Screen* screen = nullptr;      // null only in batch commands and engine tests
    Keyboard* keyboard = nullptr;  // null only in batch commands and engine tests
    std::string dataDir;           // absolute path of the data (working) directory
};

}  // namespace st
