#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_error.h"
#include "console/console.h"
#include "runtime/error_texts.h"

namespace pekemaru {

// What the reports need besides the console.
struct ReportContext {
    Console& console;
    const ErrorTextProvider& texts;
    std::string dialogTitle;  // the program's base name and ".EXE"
};

// The error line of error `number` raised on `line`: CR LF, the source name, a blank,
// "[line行]:エラー[number]".
std::string errorLineText(std::uint16_t line, ErrorNumber number);

// The break line and prompt for a break on `line`.
std::string breakText(std::uint16_t line);

// The error report: the error line, the catalogue's text, the prompt and a wait for a key
// on the console; a dialog when the console no longer exists.
void reportError(const ReportContext& context, ErrorNumber number, std::uint16_t line);

// The break report: the break line and prompt, then a wait for a key.
void reportBreak(const ReportContext& context, std::uint16_t line);

// Shows `text` and waits for a key or a double-click (the key queue is emptied first and
// after); a message box when the console no longer exists. Throws ProgramEnd when the
// window is closed meanwhile.
void waitAnyKey(const ReportContext& context, std::string_view text);

}  // namespace pekemaru
