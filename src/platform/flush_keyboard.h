// FlushKeyboard, which the menus and the pager call before every key read: beside the
// keyboard it empties, so that the viewer core and the issue reader both may use it.
#pragma once

#include "platform/machine.h"

namespace rivex {

// Discards every code waiting in the keyboard buffer, then returns at once; never waits.
// Each read takes one code, so an extended key goes whole, its two codes on two passes.
inline void FlushKeyboard(Machine& m) {
  while (m.keyboard.KeyWaiting()) m.keyboard.ReadKey();
}

}  // namespace rivex
