// The set rules' messages filled in from their arguments, as a caller words them.
#include "sets/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pekemaru::sets {
namespace {

struct FormCase {
    const char* form;
    std::vector<std::string> arguments;
    std::string expected;
};

TEST(FormatMessage, FillsPrintfConversionsFromTexts) {
    const std::vector<FormCase> cases = {
        {"the row has %d columns", {"3"}, "the row has 3 columns"},
        {"%1$s: row %2$d, column %3$d", {"t.csv", "4", "7"}, "t.csv: row 4, column 7"},
        // A translation may reorder the arguments and use one twice.
        {"%2$d 行目 (%1$s) %2$d", {"t.csv", "4"}, "4 行目 (t.csv) 4"},
        {"\"%1$s\" (U+%2$04X)", {"😀", "128512"}, "\"😀\" (U+1F600)"},
        {"0x%02X", {"7"}, "0x07"},
        {"asks from %1$g of %2$d", {"2.5", "3"}, "asks from 2.5 of 3"},
        {"100%% sure, %s", {"yes"}, "100% sure, yes"},
        // Too few arguments leave empty texts, never a read beyond them.
        {"%1$s and %2$s", {"one"}, "one and "},
        {"a lone % at the end %", {}, "a lone % at the end %"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(formatMessage(c.form, c.arguments), c.expected) << c.form;
    }
}

TEST(WordMessage, TranslatesTheMessageAndAMessageInsideIt) {
    const Message message{"the answer must be one digit: %s",
                          {Argument::message("\"%s\" is not one of 1 to 5", {"x"})}};
    EXPECT_EQ(word(message, [](const char* id) { return id; }),
              "the answer must be one digit: \"x\" is not one of 1 to 5");
    const auto japanese = [](const char* id) -> const char* {
        if (std::string(id) == "the answer must be one digit: %s") return "正解は一桁: %s";
        return "「%s」は 1～5 ではありません";
    };
    EXPECT_EQ(word(message, japanese), "正解は一桁: 「x」は 1～5 ではありません");
}

}  // namespace
}  // namespace pekemaru::sets
