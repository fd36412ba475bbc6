// What `make install` and `make package` give: the programs and the manual page in their
// places, a manual page without a warning, and a Debian package that runs where it is
// unpacked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

const std::string kBuild = RIVEX_BINARY_DIR;
const std::string kManPage = std::string(RIVEX_SOURCE_DIR) + "/man/rivex.1";

TEST(Install, PutsTheProgramAndTheManualPageUnderThePrefixBelowDestdir) {
  Scratch root;
  EXPECT_TRUE(Output("DESTDIR=" + Quoted(root.path()) + " cmake --install " + Quoted(kBuild) +
                     " --prefix /opt/rivex >/dev/null")
                  .ends_with("status=0\n"));
  const fs::path program = root.path() / "opt/rivex/bin/rivex";
  EXPECT_TRUE(fs::exists(root.path() / "opt/rivex/share/man/man1/rivex.1"));
  for (const char* other : {"rivex-shot", "rivex-check"}) {
    EXPECT_TRUE(fs::exists(root.path() / "opt/rivex/bin" / other)) << other;
  }
  ASSERT_TRUE(fs::exists(program));
  EXPECT_EQ(Output(Quoted(program) + " --version").rfind("Rivex 1.O1\nbuild ", 0), 0u);
}

TEST(Install, TheManualPageHasNoWarningAndEverySection) {
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  EXPECT_EQ(Output("groff -ww -z -man " + Quoted(kManPage)), "status=0\n");
  const std::string text = Output("groff -man -Tutf8 -P-cbou " + Quoted(kManPage));
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES",
                              "ENVIRONMENT", "EXIT STATUS"}) {
    EXPECT_NE(text.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
  for (const char* words : {"ZYRAN_C.0nn", "RIVEX_COLOR", "--version", "128 + n"}) {
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
}

TEST(Package, ADebianPackageThatRunsWhereItIsUnpacked) {
  if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg-shlibdeps")) {
    GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps is not installed";
  }
  Scratch out, root;
  ASSERT_TRUE(
      Output("cd " + Quoted(kBuild) + " && cpack -G DEB -B " + Quoted(out.path()) + " >/dev/null")
          .ends_with("status=0\n"));
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(out.path())) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty());
  EXPECT_EQ(Output("dpkg-deb -f " + Quoted(deb) + " Package"), "rivex\nstatus=0\n");
  // The run-time libraries it needs are named.
  const std::string depends = Output("dpkg-deb -f " + Quoted(deb) + " Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
  ASSERT_TRUE(Output("dpkg -x " + Quoted(deb) + " " + Quoted(root.path())).ends_with("status=0\n"));
  EXPECT_TRUE(fs::exists(root.path() / "usr/share/man/man1/rivex.1"));
  const std::string version = Output(Quoted(root.path() / "usr/bin/rivex") + " --version");
  EXPECT_EQ(version.rfind("Rivex 1.O1\nbuild ", 0), 0u) << version;
  EXPECT_TRUE(version.ends_with("status=0\n")) << version;
}

}  // namespace
}  // namespace rivex
