// Closing the window asks the close handler first: the window closes only
// when it answers yes (or when there is none), and a later yes closes it.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

using namespace tarvo;

TEST(WindowClose, TheHandlerDecidesWhetherTheWindowCloses) {
  struct Case {
    const char* what;
    bool hasHandler, answer, closes;
  };
  for (const Case c : {Case{"no handler", false, false, true}, Case{"handler says yes", true, true, true},
                       Case{"handler says no", true, false, false}}) {
    SCOPED_TRACE(c.what);
    Window window;
    int asked = 0;
    if (c.hasHandler)
      window.setCloseRequestHandler([&] {
        ++asked;
        return c.answer;
      });
    window.requestClose();
    EXPECT_EQ(window.closing(), c.closes);
    EXPECT_EQ(asked, c.hasHandler ? 1 : 0);
  }
  Window window;
  bool answer = false;
  window.setCloseRequestHandler([&] { return answer; });
  window.requestClose();
  EXPECT_FALSE(window.closing());
  answer = true;  // the user chose to close after all
  window.requestClose();
  EXPECT_TRUE(window.closing());
}
