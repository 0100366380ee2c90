/*
 * Builds the error and break messages and shows them on the console, or in a message box once the
 * console is closed. reportError() writes its lines first and leaves the prompt to waitAnyKey(),
 * while reportBreak() hands over break line and prompt as one text. Run errors during writing are
 * swallowed so that the wait for a key still takes place, but ProgramEnd passes through to the
 * caller.
 */
#include "runtime/reports.h"

#include <initializer_list>

#include "runtime/run_control.h"
#include "runtime/texts.h"

namespace pekemaru {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// Fills the %s, %u and %d of `format` in order with `values`, already written as text.
std::string fill(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const bool placeholder =
            format[i] == '%' && i + 1 < format.size() &&
            std::string_view("sud").find(format[i + 1]) != std::string_view::npos;
        // A placeholder with no value left is copied as it stands: "%s-%u" with the single value
        // "A" gives "A-%u". Inserted values are not scanned again, so a % inside one is harmless.
        if (placeholder && value != values.end()) {
            out.append(*value++);
            ++i;
        } else {
            out.push_back(format[i]);
        }
    }
    return out;
}

std::string prompt() {
    return std::string(lineEnd).append(runtime_texts::pressAnyKey);
}

// A text for a dialog: the reports' leading line end belongs to the console only.
std::string_view forDialog(std::string_view text) {
    // Only the view moves, so the caller's text must outlive the result.
    while (text.starts_with(lineEnd))
        text.remove_prefix(lineEnd.size());
    return text;
}

// Errors raised while a report is written are discarded.
void writeQuietly(Console& console, std::string_view text) {
    try {
        console.writeText(text);
    } catch (const RunError&) {
    }
}

}  // namespace

std::string errorLineText(std::uint16_t line, ErrorNumber number) {
    return std::string(lineEnd).append(
        fill(runtime_texts::errorLineFormat,
             {sourceName, std::to_string(line), std::to_string(static_cast<int>(number))}));
}

std::string breakText(std::uint16_t line) {
    const std::string interrupted = std::string(lineEnd).append(runtime_texts::interrupted);
    return fill(runtime_texts::breakLineFormat,
                {interrupted, sourceName, std::to_string(line), prompt()});
}

void reportError(const ReportContext& context, ErrorNumber number, std::uint16_t line) {
    const std::string errorLine = errorLineText(line, number);
    const std::string_view explanation = context.texts.text(number);
    Console& console = context.console;
    if (!console.isOpen()) {
        // The dialog joins the two parts with a bare "\n" and carries no key prompt, unlike the
        // console path below.
        std::string message(forDialog(errorLine));
        if (!explanation.empty()) message.append("\n").append(explanation);
        console.platform().showMessage(context.dialogTitle, message);
        return;
    }
    writeQuietly(console, errorLine);
    if (!explanation.empty()) {
        writeQuietly(console, lineEnd);
        writeQuietly(console, explanation);
    }
    waitAnyKey(context, prompt());
}

void reportBreak(const ReportContext& context, std::uint16_t line) {
    waitAnyKey(context, breakText(line));
}

void waitAnyKey(const ReportContext& context, std::string_view text) {
    Console& console = context.console;
    if (!console.isOpen()) {
        console.platform().showMessage(context.dialogTitle, forDialog(text));
        return;
    }
    writeQuietly(console, text);
    // Keys typed before the prompt was shown do not answer it.
    console.clearKeys();
    // The caret is forced on for the prompt, so its earlier state is kept to be put back after the
    // wait.
    const bool caretWasOn = console.caretOn();
    try {
        console.setCaret(true);
    } catch (const RunError&) {
    }
    // If this throws ProgramEnd, the caret is not restored and the closing line end is not
    // written.
    console.waitForKeyOrClick();
    try {
        console.setCaret(caretWasOn);
    } catch (const RunError&) {
    }
    // Drops what was typed during the wait, so it is not taken as input later.
    console.clearKeys();
    writeQuietly(console, lineEnd);
}

}  // namespace pekemaru
