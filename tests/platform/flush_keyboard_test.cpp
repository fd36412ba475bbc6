/*
 * Checks that FlushKeyboard empties the machine's key queue and never waits for more, which the
 * headless host's clock would show.
 */
#include "platform/flush_keyboard.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"

namespace rivex {
namespace {

TEST(FlushKeyboard, DiscardsEveryWaitingCodeAndExtendedKeysWhole) {
  HeadlessHost host;
  Machine m(host);
  // A 0 announces an extended key whose second code follows, so these five codes are three keys.
  for (const int code : {0, 72, int{'a'}, 0, 81})
    m.keyboard.PushKey(static_cast<std::uint8_t>(code));
  FlushKeyboard(m);
  EXPECT_FALSE(m.keyboard.KeyWaiting());
}

TEST(FlushKeyboard, ReturnsAtOnceWhenNothingWaits) {
  HeadlessHost host;
  Machine m(host);
  host.Press("x");  // would come only to a read that waits
  EXPECT_NO_THROW(FlushKeyboard(m));
  EXPECT_EQ(host.NowUs(), 0);
  EXPECT_EQ(m.keyboard.ReadKey(), 'x');
}

}  // namespace
}  // namespace rivex
