/*
 * Makes the quiet pause a real sleep that never reports a key.
 */
#include "base/ui.h"

#include <chrono>
#include <thread>

namespace st {

bool QuietUi::pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

}  // namespace st
