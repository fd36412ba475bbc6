#include "core/program.h"

namespace rivex {

Program::Program(Machine& m) : machine(m) {}

void Program::StartModules() {
  machine.console.Init();  // NormalAttr and ConsoleAttr from the screen, the whole screen
  report.Init();           // from here on every failure reaches the report
  direct.Init();
  probe.Init();
  colour.Init();  // WriteAttr from ConsoleAttr, which the console has just set
  retrace.Init();
  ansi.AnsiInit();  // AnsiOut is open before any title art is written to it
  // The logo picture data is constant and needs no start-up work.
}

void Program::Main() {
  machine.keyboard.SetBreakChecking(false);
  fades.SavePalette();
  probe.CursorOff();
  fades.FadeOut();
  machine.console.ClearWindow();
  machine.console.SetTextMode(3);
  probe.CursorOff();  // the mode set showed it again
  BuildIssueCatalogue(machine, catalogue);
  machine.console.SetWindow(1, 1, 80, 25);
  for (;;) {
    const std::int16_t number = issue_menu.IssueMenu();
    reader.ShowIssue(number);
  }
}

int Program::Run() {
  int exit_code = 0;
  try {
    StartModules();
    Main();
  } catch (const ProgramExit& end) {
    exit_code = end.code;
  }
  machine.dos.RunExitSteps(exit_code);
  return exit_code;
}

}  // namespace rivex
