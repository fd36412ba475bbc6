// The program: its modules, built and started in their fixed order, and its main loop.
#pragma once

#include "ansi/text_device.h"
#include "core/issue_catalogue.h"
#include "core/issue_menu.h"
#include "effects/farewell_show.h"
#include "effects/palette_fades.h"
#include "effects/title_screens.h"
#include "platform/machine.h"
#include "probe/display_probe.h"
#include "reader/issue_reader.h"
#include "report/fatal_report.h"
#include "writers/colour_writer.h"
#include "writers/direct_writer.h"

namespace rivex {

class Program {
 public:
  explicit Program(Machine& machine);

  // The program entry: runs until the program ends and returns its exit code, after the
  // installed exit steps have run.
  int Run();

  // The modules, in start-up order.
  Machine& machine;
  FatalReport report{machine};
  DirectWriter direct{machine};
  DisplayProbe probe{machine};
  ColourWriter colour{machine, direct};
  RetraceWait retrace{machine};
  AnsiDevice ansi{machine};
  PaletteFades fades{machine};
  TitleScreens titles{ansi};
  Farewell farewell{machine, fades, direct, probe};
  IssueCatalogue catalogue;
  IssueMenuScreen issue_menu{machine, fades,  retrace,  direct,   colour,
                             probe,   titles, farewell, catalogue};
  ArticlePager pager{machine, fades, retrace, direct, colour, probe};
  ArticleMenuScreen article_menu{machine, fades, retrace, direct, colour, probe, titles, pager};
  IssueReader reader{machine, probe, article_menu};

 private:
  void StartModules();
  [[noreturn]] void Main();
};

}  // namespace rivex
