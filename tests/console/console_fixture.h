#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/run_error.h"
#include "console/console.h"
#include "recording_platform.h"
#include "support/raised.h"

namespace pekemaru::testing {

// An open console on a recording platform, with the opening's drawing forgotten.
class ConsoleTest : public ::testing::Test {
  protected:
    RecordingPlatform platform;
    Console console{platform};

    void SetUp() override {
        console.open();
        platform.forget();
    }

    void at(int column, int row) { console.locate(column, row, std::nullopt); }

    // The bytes of a row without its trailing spaces.
    std::string row(int r) const {
        std::string bytes;
        for (const TextCell& cell : console.text()[static_cast<std::size_t>(r)]) {
            bytes.push_back(static_cast<char>(cell.byte));
        }
        return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
    }

    void expectCursor(int column, int row) const {
        EXPECT_EQ(console.cursor().column, column);
        EXPECT_EQ(console.cursor().row, row);
    }
};

}  // namespace pekemaru::testing
