/*
 * Installs an exit step in the machine's DOS layer and, when that step gets a non-zero code,
 * resets the display and writes a page of text that ends in two diagnostic values.
 */
#include "report/fatal_report.h"

#include <string>

namespace rivex {

void FatalReport::Init() {
  // The step captures this, so the FatalReport must stay alive until the program's exit steps have
  // run.
  m_.dos.InstallExitStep([this](int exit_code) { FatalExitReport(exit_code); });
}

void FatalReport::FatalExitReport(int exit_code) {
  if (exit_code == 0) return;
  // The mode set brings back the whole-screen window, NormalAttr and the default palette,
  // so the report is readable whatever state the failure left the display in.
  Console& console = m_.console;
  console.SetTextMode(3);
  console.ClearWindow();
  // Set for the heading alone; the body is written after the change to 7.
  console.SetForeground(140);
  console.WindowGoto(1, 1);
  console.WriteLine("Oh shit.");
  console.WindowGoto(1, 6);
  console.SetForeground(7);
  // EC is narrowed to a signed 16-bit value, so an exit code of 40000 would print as -25536.
  const std::string lines[] = {
      "Something fucked up.",
      "",
      "Maybe you've got a shitty computer, maybe I'm just a",
      "bad coder.  Please send email to:",
      "",
      "            Quelder on a few select local BBSs",
      "Or, if you can't find me, send mail to any ZYRAN member with",
      "specific instructions to pass along the information to Quelder",
      "",
      "If you're REALLY shit out of luck, you can email me at:",
      "            " + std::string(kContactAddress),
      "",
      "Please include this information in your email:",
      "EC: " + std::to_string(static_cast<std::int16_t>(exit_code)),
      "MA: " + std::to_string(static_cast<std::int32_t>(m_.dos.FreeMemoryAtExit())),
      "Please also include information on your hardware, including processor",
      "type and Mhz, display adapter brand/type/memory, total RAM, etc.  ",
      "",
      "Have a nice day. :>",
  };
  for (const std::string& line : lines) console.WriteLine(line);
}

}  // namespace rivex
