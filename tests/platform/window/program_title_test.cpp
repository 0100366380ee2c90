#include <gtest/gtest.h>

#include "platform/open_platform.h"

namespace pekemaru::platform {
namespace {

TEST(ProgramTitle, IsTheBaseNameCutAtItsFirstDot) {
    struct Case {
        const char* argv0;
        const char* title;
    };
    for (const Case c :
         {Case{"/usr/games/pekemaru", "pekemaru"}, Case{"./PEKEWIN6.EXE", "PEKEWIN6"},
          Case{"quiz.v6.bin", "quiz"}, Case{"pekemaru", "pekemaru"}}) {
        SCOPED_TRACE(c.argv0);
        EXPECT_EQ(programTitle(c.argv0), c.title);
    }
    // Without a usable name, the program's file as the system reports it.
    EXPECT_EQ(programTitle(nullptr), "window_unit_test");
    EXPECT_EQ(programTitle("/opt/"), "window_unit_test");
}

}  // namespace
}  // namespace pekemaru::platform
