#include "hosts/shot/shot_session.h"

#include "core/program.h"
#include "hosts/headless/headless_host.h"
#include "hosts/messages/message_text.h"
#include "platform/machine.h"

namespace rivex {

namespace {

// Esc leads from the pager to the article menu, to the issue menu and out; a program
// still running after this many has stopped answering it.
constexpr int kMostEscapes = 16;

enum class Stop { kSettled, kDeadline, kNoIssue, kEscapesUsedUp };
struct Stopped {
  Stop why;
};

// Types the script at the program's key reads and stops the run where the options say.
class ShotHost : public HeadlessHost {
 public:
  explicit ShotHost(const ShotRun& run) : run_(run) {
    if (run.keys.empty() && run.after_us) deadline_us_ = *run.after_us;
  }

  void Wait(std::int64_t until_us, bool wake_on_key, KeySink& keys) override {
    if (until_us == kForever) {
      TypeNextKey(keys);
      return;
    }
    if (deadline_us_ && until_us > *deadline_us_) throw Stopped{Stop::kDeadline};
    HeadlessHost::Wait(until_us, wake_on_key, keys);
  }

  std::function<bool()> has_issues;  // asked at the first key the program waits for
  std::size_t typed = 0;             // keys of the script typed so far

 private:
  void TypeNextKey(KeySink& keys) {
    if (!asked_) {
      asked_ = true;
      if (has_issues && !has_issues()) throw Stopped{Stop::kNoIssue};
    }
    std::string_view codes;
    if (typed < run_.keys.size()) {
      codes = run_.keys[typed++].codes;
      if (typed == run_.keys.size() && run_.after_us) deadline_us_ = NowUs() + *run_.after_us;
    } else if (run_.type_esc_to_end) {
      if (++escapes_ > kMostEscapes) throw Stopped{Stop::kEscapesUsedUp};
      codes = kEsc;
    } else {
      throw Stopped{Stop::kSettled};
    }
    for (const char c : codes) keys.PushKey(static_cast<std::uint8_t>(c));
  }

  const ShotRun& run_;
  std::optional<std::int64_t> deadline_us_;
  bool asked_ = false;
  int escapes_ = 0;
};

// A script may be thousands of keys long; the message names the first few of those left.
constexpr std::size_t kKeysNamed = 10;

std::string KeyList(const std::vector<ScriptKey>& keys, std::size_t from) {
  std::vector<std::string> names;
  for (std::size_t i = from; i < keys.size(); ++i) names.push_back(keys[i].name);
  return CutList(names, kKeysNamed);
}

std::string EndedEarly(const std::vector<ScriptKey>& keys, std::size_t typed, int code) {
  std::string when = typed == 0 ? "before the first key"
                                : "at key " + Count(static_cast<long long>(typed)) + " of " +
                                      Count(static_cast<long long>(keys.size())) + " (" +
                                      VisibleText(keys[typed - 1].name) + ")";
  std::string how = code == 0 ? "with the farewell show"
                              : "with exit code " + std::to_string(code) + " and its error report";
  return "the program ended " + when + ", " + how + "; " + KeyList(keys, typed) +
         " could not be typed";
}

}  // namespace

ShotResult RunShot(const ShotRun& run) {
  ShotHost host(run);
  Machine machine(host);
  Program program(machine);
  host.has_issues = [&program] { return program.catalogue.EntryCount > 0; };
  host.on_present = run.on_frame;

  ShotResult result;
  try {
    const int code = program.Run();
    if (host.typed < run.keys.size()) {
      result.error = EndedEarly(run.keys, host.typed, code);
    } else {
      result.ok = true;
      result.screen.Hold(machine.CurrentFrame());
    }
  } catch (const Stopped& stopped) {
    switch (stopped.why) {
      case Stop::kSettled:
      case Stop::kDeadline:
        result.ok = true;
        result.screen = host.last ? *host.last : FrameCopy(machine.CurrentFrame());
        break;
      case Stop::kNoIssue:
        result.error = "the folder holds no issue (no file named ZYRAN.0nn)";
        break;
      case Stop::kEscapesUsedUp:
        result.error =
            "the program did not end after " + std::to_string(kMostEscapes) + " presses of Esc";
        break;
    }
  }
  if (result.ok && run.on_frame) run.on_frame(result.screen.view());
  return result;
}

}  // namespace rivex
