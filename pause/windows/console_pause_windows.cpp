// SPDX-License-Identifier: MIT
#include "pause/console_pause.h"

#include <cstdlib>

namespace console_pause {

void waitForKey() {
  // What the command prints and how it waits belong to the command processor;
  // its result says nothing the demonstration could act on.
  static_cast<void>(std::system("pause"));
}

}  // namespace console_pause
