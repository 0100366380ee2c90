#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "platform/codepage/cp932.h"
#include "runtime/scripted_platform.h"

namespace pekemaru::testing {

// An open console on a scripted platform.
class KeyboardTest : public ::testing::Test {
  protected:
    ScriptedPlatform platform;
    Console console{platform};

    void SetUp() override { console.open(); }

    // Every key polled until the queue is empty.
    std::string pollAll() {
        std::string keys;
        for (std::string key = console.pollKey(); !key.empty(); key = console.pollKey())
            keys += key;
        return keys;
    }
};

inline std::string sjis(std::u8string_view utf8) {
    return platform::cp932(utf8);
}

}  // namespace pekemaru::testing
