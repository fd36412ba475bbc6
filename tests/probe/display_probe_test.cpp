/*
 * Checks DisplayProbe on machines configured as different adapters. What the probe reports is
 * compared with the configuration, and the cursor it sets is read back through CurrentFrame.
 */
#include "probe/display_probe.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace rivex {
namespace {

struct Adapter {
  const char* name;
  MachineConfig config;
  AdapterClass adapter_class;
  // Counted from 0 at the top of the character cell, both ends included: a font 14 lines high has
  // its last two lines at 12 and 13.
  int first_line, last_line;  // of the cursor CursorOn shows
};

TEST(DisplayProbe, CursorOnDrawsAnUnderlineForEachAdapter) {
  const Adapter adapters[] = {
      {"vga colour", {}, AdapterClass::kEgaColour, 14, 15},
      {"ega mono", {.mono_display = true, .font_height = 14}, AdapterClass::kEgaMono, 12, 13},
      {"cga", {.ega_bios = false, .equipment_video = 2}, AdapterClass::kColour, 6, 7},
      {"mda", {.ega_bios = false, .equipment_video = 3}, AdapterClass::kMono, 12, 13},
  };
  for (const Adapter& a : adapters) {
    HeadlessHost host;
    Machine m(host, a.config);
    DisplayProbe probe(m);
    EXPECT_EQ(probe.QueryAdapterClass(), a.adapter_class) << a.name;
    EXPECT_EQ(probe.HasEgaBios(), a.config.ega_bios) << a.name;
    probe.CursorOn();
    const Frame f = m.CurrentFrame();
    EXPECT_TRUE(f.cursor_visible) << a.name;
    EXPECT_EQ(f.cursor_start, a.first_line) << a.name;
    EXPECT_EQ(f.cursor_end, a.last_line) << a.name;
  }
}

TEST(DisplayProbe, CursorOffHidesAndDoesNotToggle) {
  HeadlessHost host;
  Machine m(host);
  DisplayProbe probe(m);
  // Setting the mode shows the cursor, so there is something to hide.
  m.console.SetTextMode(3);
  EXPECT_TRUE(m.CurrentFrame().cursor_visible);
  probe.CursorOff();
  // Hiding twice must leave the cursor hidden; flipping its state would bring it back.
  probe.CursorOff();
  EXPECT_FALSE(m.CurrentFrame().cursor_visible);
  EXPECT_TRUE(probe.HasEgaBios());
}

}  // namespace
}  // namespace rivex
