/*
 * Runs the whole program on a headless host, with Esc as its only key, and expects exit code 0.
 */
#include <gtest/gtest.h>

#include "core/program.h"
#include "hosts/headless/headless_host.h"
TEST(Smoke, Builds) {
  rivex::HeadlessHost host;
  rivex::Machine m(host);
  rivex::Program p(m);
  host.Press("\x1b");
  EXPECT_EQ(p.Run(), 0);
}
