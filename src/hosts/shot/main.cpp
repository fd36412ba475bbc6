// build/rivex-shot: screenshots of the magazine reader, taken on the headless host's
// virtual clock, or of ANSI art drawn as the title art is. Exit status 0 when the file is
// written, 1 when it is not, 2 for a usage error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/messages/message_text.h"
#include "hosts/shot/ansi_art.h"
#include "hosts/shot/numbered_shots.h"
#include "hosts/shot/shot_options.h"
#include "hosts/shot/shot_output.h"
#include "hosts/shot/shot_session.h"
#include "platform/regular_file.h"

namespace {

using namespace rivex;

constexpr int kWritten = 0, kNotWritten = 1, kUsage = 2;

// Messages name the user's files and folders: none of their bytes reaches the terminal raw.
int Fail(const std::string& why) {
  std::fprintf(stderr, "rivex-shot: %s\n", VisibleText(why).c_str());
  return kNotWritten;
}

// A numbered file could not be written while the program ran.
struct FrameNotWritten {
  std::string why;
};

int Draw(const ShotOptions& options, const ShotStyle& style) {
  const FileRead art = ReadRegularFile(*options.draw, kMostArtBytes);
  if (!art.bytes) return Fail(*options.draw + ": " + art.why);
  const FrameCopy screen = DrawAnsiArt(DrawnPartOfArt(*art.bytes));
  std::string error;
  if (!WriteShot(screen.view(), style, options.output, &error)) return Fail(error);
  return kWritten;
}

int Shoot(const ShotOptions& options, const ShotStyle& style) {
  // The output is named from where the tool was started, the program runs in the folder.
  std::string output = std::filesystem::absolute(options.output).string();
  if (chdir(options.dir.c_str()) != 0) {
    return Fail("the folder " + options.dir + ": " + std::strerror(errno));
  }
  ShotRun run;
  run.keys = options.keys;
  run.type_esc_to_end = options.moment == ShotMoment::kAtEnd;
  if (options.after_ms) run.after_us = *options.after_ms * 1000;

  std::optional<NumberedShots> numbered;
  if (options.moment == ShotMoment::kEveryFrame) {
    numbered.emplace(output, style);
    run.on_frame = [&numbered](const Frame& frame) {
      std::string error;
      if (!numbered->Offer(frame, &error)) throw FrameNotWritten{error};
    };
  }
  ShotResult result;
  try {
    result = RunShot(run);
  } catch (const FrameNotWritten& failed) {
    return Fail(failed.why);
  }
  if (!result.ok) return Fail(options.dir + ": " + result.error);

  std::string error;
  if (numbered) {
    if (!numbered->Keep(&error)) return Fail(error);
    std::printf("%s to %s: %s pictures\n",
                VisibleText(NumberedShots::NumberedPath(output, 1)).c_str(),
                VisibleText(NumberedShots::NumberedPath(output, numbered->count())).c_str(),
                Count(static_cast<long long>(numbered->count())).c_str());
    return kWritten;
  }
  if (!WriteShot(result.screen.view(), style, output, &error)) return Fail(error);
  return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ParseShotArguments(args);
  if (std::holds_alternative<HelpWanted>(parsed)) {
    std::fputs(kShotUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kShotHelp, stdout);
    return kWritten;
  }
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "rivex-shot: %s\n%s", VisibleText(usage->message).c_str(), kShotUsage);
    return kUsage;
  }
  const ShotOptions& options = std::get<ShotOptions>(parsed);
  const ShotStyle style{options.format, options.scale, options.aspect};
  try {
    return options.draw ? Draw(options, style) : Shoot(options, style);
  } catch (const std::exception& e) {
    return Fail(e.what());
  } catch (...) {
    return Fail("an unexpected failure");
  }
}
