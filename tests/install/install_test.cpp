// What `make install`, `make uninstall` and `make package` give: every file in its place,
// the programs stripped, manual pages without a warning, a help that fits the terminal, the
// completions answering in their shells, and a Debian package that Debian's checks pass and
// that runs where it is unpacked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/shell.h"

namespace rivex {
namespace {

using testing::Have;
using testing::MakeTempDir;
using testing::Quoted;
using testing::RunCommand;

namespace fs = std::filesystem;

// What the shell command printed on both its outputs, then "status=N".
std::string Output(const std::string& command) {
  return RunCommand(command + " 2>&1; echo status=$?");
}

class Scratch {
 public:
  Scratch() { path_ = MakeTempDir("rivex-install"); }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string Contents(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

const std::string kBuild = RIVEX_BINARY_DIR;
const std::string kSource = RIVEX_SOURCE_DIR;

// Every program installed, with every option it takes.
struct Tool {
  std::string name;
  std::vector<std::string> options;
};
const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools = {
      {"rivex", {"-h", "--help", "--version", "--"}},
      {"rivex-vga", {"--scale", "-h", "--help", "--"}},
      {"rivex-check", {"--json", "-h", "--help", "--version", "--"}},
      {"rivex-shot",
       {"--dir", "--keys", "--at-end", "--every-frame", "--after", "--scale", "--aspect", "--png",
        "--text", "--ansi", "--draw", "-h", "--help"}},
  };
  return tools;
}

// The files of an install under the prefix, the programs and manual pages aside.
const char* const kInstalledFiles[] = {
    "share/rivex/examples/ZYRAN.001",
    "share/rivex/examples/ZYRAN_C.003",
    "share/bash-completion/completions/rivex",
    "share/bash-completion/completions/rivex-shot",
    "share/fish/vendor_completions.d/rivex-check.fish",
    "share/applications/org.rivex.vga.desktop",
    "share/metainfo/org.rivex.vga.metainfo.xml",
    "share/icons/hicolor/scalable/apps/org.rivex.vga.svg",
    "share/doc/rivex/copyright",
    "share/doc/rivex/changelog.gz",
};

// Installs the build under `prefix` below `root`, stripped as `make install` does.
void InstallInto(const fs::path& root, const std::string& prefix) {
  ASSERT_TRUE(Output("DESTDIR=" + Quoted(root) + " cmake --install " + Quoted(kBuild) +
                     " --prefix " + prefix + " --strip >/dev/null")
                  .ends_with("status=0\n"));
}

// The installed files of the tests' installs are one at a time: each install rewrites the
// build's install_manifest.txt, which the uninstall test reads.
TEST(Install, PutsEveryFileInItsPlaceStrippedAndNamingThePrefix) {
  Scratch root;
  InstallInto(root.path(), "/opt/rivex");
  const fs::path prefix = root.path() / "opt/rivex";
  for (const char* file : kInstalledFiles) EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  // zsh on Debian looks in site-functions under any prefix but /usr.
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/zsh/site-functions/_rivex"));
  for (const Tool& tool : Tools()) {
    const fs::path program = prefix / "bin" / tool.name;
    ASSERT_TRUE(fs::exists(program)) << tool.name;
    // Stripped: no symbol table, no compiler notes.
    const std::string sections = Output("readelf -S " + Quoted(program));
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << tool.name;
    EXPECT_EQ(sections.find(".comment"), std::string::npos) << tool.name;
    // Each manual page compressed, naming where this prefix keeps the sample magazine.
    const std::string page =
        Output("zcat " + Quoted(prefix / "share/man/man1" / (tool.name + ".1.gz")));
    EXPECT_NE(page.find("/opt/rivex/share/rivex/examples"), std::string::npos) << tool.name;
    EXPECT_EQ(page.find("/usr/share/rivex"), std::string::npos) << tool.name;
  }
  EXPECT_NE(Contents(prefix / "share/applications/org.rivex.vga.desktop")
                .find("\nPath=/opt/rivex/share/rivex/examples\n"),
            std::string::npos);
  EXPECT_EQ(Output(Quoted(prefix / "bin/rivex") + " --version").rfind("Rivex 1.O1\nbuild 0.", 0),
            0u);
}

TEST(Install, UninstallRemovesWhatWasInstalledAndNothingElse) {
  Scratch root, kept;
  InstallInto(root.path(), "/opt/rivex");
  const fs::path manifest = kept.path() / "installed-files.txt";
  fs::copy_file(fs::path(kBuild) / "install_manifest.txt", manifest);
  const fs::path prefix = root.path() / "opt/rivex";
  std::ofstream(prefix / "share/mine.txt") << "not the reader's\n";
  std::ofstream(prefix / "bin/other-program") << "#!/bin/sh\n";
  ASSERT_TRUE(Output("DESTDIR=" + Quoted(root.path()) + " cmake -DMANIFEST=" + Quoted(manifest) +
                     " -P " + Quoted(kSource + "/cmake/uninstall.cmake") + " >/dev/null")
                  .ends_with("status=0\n"));
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
    if (!entry.is_directory()) left.push_back(fs::relative(entry.path(), prefix).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin/other-program", "share/mine.txt"}));
  // The folders of the reader's own go with their files.
  EXPECT_FALSE(fs::exists(prefix / "share/rivex"));
  EXPECT_FALSE(fs::exists(prefix / "share/doc/rivex"));
  EXPECT_TRUE(fs::exists(prefix / "share/man/man1"));
}

// A folder without an issue shows the empty menu as ever; once the terminal is given back,
// the reader says so on standard error, and where the sample magazine is.
TEST(Install, AFolderWithoutIssuesIsSaidAfterTheRunWithWhereTheSampleIs) {
  if (!Have("tmux")) GTEST_SKIP() << "tmux is not installed";
  Scratch root, empty;
  InstallInto(root.path(), "/opt/rivex");
  const fs::path program = root.path() / "opt/rivex/bin/rivex";
  const fs::path sample = root.path() / "opt/rivex/share/rivex/examples";
  struct Case {
    fs::path folder;
    bool said;
  };
  for (const Case& c : {Case{empty.path(), true}, Case{sample, false}}) {
    const fs::path socket = empty.path() / "tmux.sock", err = root.path() / "err",
                   status = root.path() / "status";
    fs::remove(err);
    fs::remove(status);
    const std::string tmux = "tmux -S " + Quoted(socket) + " -f /dev/null ";
    const std::string run = Quoted(program) + " 2>" + Quoted(err) + "; echo $? >" + Quoted(status);
    ASSERT_EQ(Output(tmux + "new-session -d -x 80 -y 25 -c " + Quoted(c.folder) + " " +
                     Quoted("sh -c " + Quoted(run))),
              "status=0\n");
    // Esc until it ends: out of the issue menu, then through the farewell show.
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(status) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      RunCommand(tmux + "send-keys Escape 2>/dev/null");
    }
    RunCommand(tmux + "kill-server 2>/dev/null");
    ASSERT_TRUE(fs::exists(status)) << c.folder;
    EXPECT_EQ(Contents(status), "0\n") << c.folder;
    const std::string said = Contents(err);
    if (c.said) {
      EXPECT_EQ(said,
                "rivex: no issue (ZYRAN.0nn) in the folder read\n"
                "rivex: to read the sample magazine: rivex " +
                    sample.string() + "\n");
    } else {
      EXPECT_EQ(said, "") << c.folder;
    }
  }
}

// Every tool's help fits an 80-column terminal and names every option the tool takes.
TEST(Help, EveryToolsHelpFitsEightyColumnsAndNamesEveryOption) {
  for (const Tool& tool : Tools()) {
    const fs::path program = fs::path(kBuild) / tool.name;
    if (!fs::exists(program)) continue;  // rivex-vga, where SDL2 is missing
    const std::string help = Output(Quoted(program) + " --help");
    ASSERT_TRUE(help.ends_with("status=0\n")) << tool.name << ": " << help;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << tool.name << ": " << line;
    }
    for (const std::string& option : tool.options) {
      // An option stands alone: "--scale" is not found in "--scale-up".
      bool named = false;
      for (std::size_t at = help.find(option); at != std::string::npos && !named;
           at = help.find(option, at + 1)) {
        const char before = at == 0 ? ' ' : help[at - 1];
        const char after = at + option.size() < help.size() ? help[at + option.size()] : ' ';
        named = (before == ' ' || before == '[' || before == '|') &&
                (after == ' ' || after == ']' || after == ',' || after == '\n' || after == '=');
      }
      EXPECT_TRUE(named) << tool.name << " does not name " << option;
    }
  }
}

// Every manual page: no warning from groff, the sections a reader looks for, every option
// of its program, and examples.
TEST(ManualPages, EveryPageHasNoWarningItsSectionsAndEveryOption) {
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  for (const Tool& tool : Tools()) {
    const std::string page = kSource + "/man/" + tool.name + ".1";
    EXPECT_EQ(Output("groff -ww -z -man " + Quoted(page)), "status=0\n") << page;
    const std::string text = Output("groff -man -Tutf8 -P-cbou " + Quoted(page));
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXAMPLES", "EXIT STATUS", "SEE ALSO"}) {
      EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos)
          << tool.name << ": " << section;
    }
    for (const std::string& option : tool.options) {
      EXPECT_NE(text.find(option), std::string::npos) << tool.name << ": " << option;
    }
  }
  const std::string rivex = Output("groff -man -Tutf8 -P-cbou " + Quoted(kSource + "/man/rivex.1"));
  for (const char* words : {"KEYS", "FILES", "ENVIRONMENT", "ZYRAN_C.0nn", "RIVEX_COLOR", "128 + n",
                            "/usr/share/rivex/examples"}) {
    EXPECT_NE(rivex.find(words), std::string::npos) << words;
  }
}

// The completions as their shells give them, in a folder of a subfolder, archives and other
// files.
class Completions : public ::testing::Test {
 protected:
  Completions() {
    fs::create_directory(dir_.path() / "mags");
    for (const char* file : {"old.zip", "NEW.ZIP", "notes.txt", "ZYRAN.001", "zyran_c.001"}) {
      std::ofstream(dir_.path() / file) << "x";
    }
  }
  // What bash completes for the words of `line`, the last one being completed, sorted.
  std::string Bash(const std::string& line) const {
    const std::string script =
        "source /usr/share/bash-completion/bash_completion 2>/dev/null; shopt -s extglob; "
        "source " +
        Quoted(kSource + "/dist/completions/rivex.bash") +
        "; "
        "COMP_WORDS=(" +
        line +
        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "[[ \"" +
        line +
        "\" == *' ' ]] && { COMP_WORDS+=(''); COMP_CWORD=$((COMP_CWORD + 1)); }; "
        "_rivex \"${COMP_WORDS[0]}\"; printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
    return RunCommand("cd " + Quoted(dir_.path()) + " && bash -c " + Quoted(script) + " 2>&1");
  }
  std::string Fish(const std::string& line) const {
    const std::string script = "source " + Quoted(kSource + "/dist/completions/rivex.fish") +
                               "; complete -C" + Quoted(line) + " | cut -f1 | LC_ALL=C sort";
    return RunCommand("cd " + Quoted(dir_.path()) + " && fish -N -c " + Quoted(script) + " 2>&1");
  }
  Scratch dir_;
};

TEST_F(Completions, OfferOptionsFoldersAndTheFilesEachToolReads) {
  struct Case {
    std::string shell, line, offered;
  } cases[] = {
      {"bash", "rivex ", "NEW.ZIP\nmags\nold.zip\n"},
      {"bash", "rivex --", "--\n--help\n--version\n"},
      {"bash", "rivex-vga --s", "--scale\n"},
      {"bash", "rivex-vga --scale ", "1\n2\n3\n4\n"},
      {"bash", "rivex-check ", "ZYRAN.001\nmags\nzyran_c.001\n"},
      {"bash", "rivex-check --j", "--json\n"},
      {"bash", "rivex-shot --dir ", "mags\n"},
      {"bash", "rivex-shot --keys E", "End\nEnter\nEsc\n"},
      {"bash", "rivex-shot --every", "--every-frame\n"},
      {"fish", "rivex ", "NEW.ZIP\nmags/\nold.zip\n"},
      {"fish", "rivex --v", "--version\n"},
      {"fish", "rivex-vga --sc", "--scale\n"},
      {"fish", "rivex-shot --keys P", "PgDn\nPgUp\n"},
  };
  for (const Case& c : cases) {
    if (!Have(c.shell)) {
      std::printf("%s is not installed: its completions are not tried\n", c.shell.c_str());
      continue;
    }
    EXPECT_EQ(c.shell == "bash" ? Bash(c.line) : Fish(c.line), c.offered)
        << c.shell << ": " << c.line;
  }
}

TEST_F(Completions, ZshReadsItsCompletionFile) {
  if (!Have("zsh")) GTEST_SKIP() << "zsh is not installed";
  EXPECT_EQ(Output("zsh -n " + Quoted(kSource + "/dist/completions/_rivex")), "status=0\n");
}

// The build's version is worked out at every build from the commit checked out, and its
// header rewritten only when it changes, so that nothing is rebuilt for the same version.
TEST(BuildVersion, FollowsTheCommitAndIsRewrittenOnlyWhenItChanges) {
  if (!Have("git")) GTEST_SKIP() << "git is not installed";
  Scratch repo;
  const std::string git = "git -C " + Quoted(repo.path()) +
                          " -c user.name=t -c user.email=t@t -c commit.gpgsign=false ";
  const fs::path header = repo.path() / "out/build_version.h";
  const auto write_version = [&] {
    return Output("cmake -DSOURCE_DIR=" + Quoted(repo.path()) + " -DVERSION=1.2.3 -DOUTPUT=" +
                  Quoted(header) + " -P " + Quoted(kSource + "/cmake/build_version.cmake"));
  };
  const auto commit = [&] {
    const std::string said = Output(git + "rev-parse --short HEAD");
    return said.substr(0, said.find('\n'));
  };
  ASSERT_TRUE(
      Output(git + "init -q && " + git + "commit -q --allow-empty -m one").ends_with("status=0\n"));
  ASSERT_EQ(write_version(), "status=0\n");
  EXPECT_EQ(Contents(header), "#define RIVEX_BUILD_VERSION \"1.2.3 (" + commit() + ")\"\n");
  // The same commit: the header is left as it was.
  fs::last_write_time(header, fs::last_write_time(header) - std::chrono::hours(1));
  const auto written = fs::last_write_time(header);
  ASSERT_EQ(write_version(), "status=0\n");
  EXPECT_EQ(fs::last_write_time(header), written);
  // A commit made since: the header says it.
  ASSERT_TRUE(Output(git + "commit -q --allow-empty -m two").ends_with("status=0\n"));
  ASSERT_EQ(write_version(), "status=0\n");
  EXPECT_EQ(Contents(header), "#define RIVEX_BUILD_VERSION \"1.2.3 (" + commit() + ")\"\n");
  EXPECT_NE(fs::last_write_time(header), written);
}

// Builds the package as `make package` does, and checks it as Debian would.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg-shlibdeps")) {
      GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps is not installed";
    }
    ASSERT_TRUE(Output("cd " + Quoted(kBuild) + " && cpack -G DEB -B " + Quoted(out_.path()) +
                       " >/dev/null")
                    .ends_with("status=0\n"));
    for (const auto& entry : fs::directory_iterator(out_.path())) {
      if (entry.path().extension() == ".deb") deb_ = entry.path();
    }
    ASSERT_FALSE(deb_.empty());
    ASSERT_TRUE(
        Output("dpkg -x " + Quoted(deb_) + " " + Quoted(root_.path())).ends_with("status=0\n"));
  }
  std::string Field(const std::string& name) const {
    return Output("dpkg-deb -f " + Quoted(deb_) + " " + name);
  }
  Scratch out_, root_;
  fs::path deb_;
};

TEST_F(Package, RunsWhereItIsUnpackedWithEveryFileInItsPlace) {
  EXPECT_EQ(Field("Package"), "rivex\nstatus=0\n");
  EXPECT_EQ(Field("Section"), "text\nstatus=0\n");
  // The run-time libraries it needs are named.
  const std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
  const fs::path usr = root_.path() / "usr";
  for (const char* file : kInstalledFiles) EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  EXPECT_TRUE(fs::is_regular_file(usr / "share/zsh/vendor-completions/_rivex"));
  for (const Tool& tool : Tools()) {
    EXPECT_TRUE(fs::is_regular_file(usr / "share/man/man1" / (tool.name + ".1.gz"))) << tool.name;
  }
  const std::string version = Output(Quoted(usr / "bin/rivex") + " --version");
  EXPECT_EQ(version.rfind("Rivex 1.O1\nbuild ", 0), 0u) << version;
  EXPECT_TRUE(version.ends_with("status=0\n")) << version;
  // The checker finds nothing in the sample magazine it comes with.
  EXPECT_TRUE(Output(Quoted(usr / "bin/rivex-check") + " " + Quoted(usr / "share/rivex/examples"))
                  .ends_with("status=0\n"));
}

// The maintainer and the version are said once, in the project's metadata, and the control
// file, the changelog and the copyright file agree on them; every licence is named.
TEST_F(Package, NamesOneMaintainerAndVersionAndEveryLicence) {
  const std::string maintainer = Field("Maintainer");
  ASSERT_TRUE(maintainer.ends_with("\nstatus=0\n"));
  const std::string name = maintainer.substr(0, maintainer.find('\n'));
  EXPECT_EQ(name.find("example.org"), std::string::npos) << name;
  const std::string changelog =
      Output("zcat " + Quoted(root_.path() / "usr/share/doc/rivex/changelog.gz"));
  const std::string version = Field("Version");
  EXPECT_EQ(changelog.rfind("rivex (" + version.substr(0, version.find('\n')) + ") ", 0), 0u)
      << changelog;
  EXPECT_NE(changelog.find("\n -- " + name + "  "), std::string::npos) << changelog;
  const std::string copyright = Contents(root_.path() / "usr/share/doc/rivex/copyright");
  EXPECT_NE(copyright.find("Upstream-Contact: " + name + "\n"), std::string::npos);
  for (const char* licence : {"\nLicense: Expat\n", "\nLicense: CC-BY-SA-4.0\n"}) {
    EXPECT_NE(copyright.find(licence), std::string::npos) << licence;
  }
}

// lintian, as pedantic as it goes, finds no error and no warning; the desktop entry and the
// AppStream metadata pass their validators.
TEST_F(Package, PassesLintianAndTheDesktopValidators) {
  if (Have("lintian")) {
    const std::string said = Output("lintian -EvIL +pedantic " + Quoted(deb_));
    EXPECT_TRUE(said.ends_with("status=0\n")) << said;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
  } else {
    std::puts("lintian is not installed: the package is not linted");
  }
  const fs::path share = root_.path() / "usr/share";
  if (Have("desktop-file-validate")) {
    EXPECT_EQ(
        Output("desktop-file-validate " + Quoted(share / "applications/org.rivex.vga.desktop")),
        "status=0\n");
  }
  if (Have("appstreamcli")) {
    const std::string said = Output("appstreamcli validate --pedantic --no-net " +
                                    Quoted(share / "metainfo/org.rivex.vga.metainfo.xml"));
    EXPECT_TRUE(said.ends_with("status=0\n")) << said;
    EXPECT_EQ(said.find("W:"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace rivex
