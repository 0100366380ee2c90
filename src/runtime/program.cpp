/*
 * Carries one run from opening the console to the exit status. The services are locals of the run,
 * handed to the game by reference, and the game is called inside a try block whose handlers turn a
 * break, an error or lack of memory into a last report. Its normal return and each exception
 * caught there lead to the same end sequence. The error trap decides whether an error is reported,
 * and the report takes number and line from the trap, not from the caught exception.
 */
#include "runtime/program.h"

#include <filesystem>
#include <new>

#include "base/installation.h"
#include "base/run_signals.h"
#include "console/console.h"
#include "files/file_table.h"
#include "files/listing_table.h"
#include "files/random.h"
#include "runtime/error_texts.h"
#include "runtime/reports.h"
#include "runtime/run_control.h"
#include "runtime/startup_failure.h"

namespace pekemaru {

namespace {

// A report is the last thing the program shows: whatever happens meanwhile (the window
// closed, an error while writing) ends it, and the end sequence follows.
template <class F>
void showLastReport(F&& report) {
    // This runs inside the catch handlers of runProgram, where an escaping exception would skip
    // the end sequence.
    try {
        report();
    } catch (const ProgramEnd&) {
    } catch (const BreakSignal&) {
    } catch (const RunError&) {
    }
}

// Every end of the program: the window closes, the events that follow are let through,
// then every file channel is closed (output and append channels get their 0x1A).
void endSequence(platform::Platform& platform, Console& console, FileTable& files,
                 RunControl& run) {
    // A window closed at this point raises ProgramEnd again; it is swallowed because the files
    // still have to be closed.
    try {
        console.pumpEvents();
    } catch (const ProgramEnd&) {
    }
    console.close();
    platform::Event event;
    while (platform.takeEvent(event) && event.kind != platform::EventKind::Close) {
    }
    run.trap().discardErrors();
    try {
        files.closeAll();
    } catch (const RunError&) {
    }
}

}  // namespace

// Falls back to a fixed name when the path has no last component, so that a dialog title is never
// just ".EXE".
std::string programBaseName() {
    const std::filesystem::path& program = installation::programFile();
    if (program.filename().empty()) return "pekemaru";
    return program.filename().string();
}

int runProgram(platform::Platform& platform, const std::function<void(Services&)>& game,
               const ProgramOptions& options) {
    const std::string name = options.programName.empty() ? programBaseName() : options.programName;
    const std::string dialogTitle = name + ".EXE";

    Console console(platform);
    try {
        console.open();
    } catch (const RunError& error) {
        reportStartupFailure(platform, dialogTitle, StartupFailure::Other,
                             name + ": cannot start: the console cannot be prepared (error " +
                                 std::to_string(error.number) + ")");
        // The end sequence is not needed here: the console did not open and no file table exists
        // yet.
        return 0;
    } catch (const std::bad_alloc&) {
        reportStartupFailure(platform, dialogTitle, StartupFailure::OutOfMemory,
                             name + ": cannot start: out of memory");
        return 0;
    }

    FileTable files;
    ListingTable listings;
    Random random;
    RunControl run(console);
    RunNotes droppedNotes;
    // Without a caller's list the notes go to a local one, so code that adds notes need not test
    // for null.
    RunNotes& notes = options.notes != nullptr ? *options.notes : droppedNotes;
    Services services{platform, console, files, listings, random, run, notes};
    const ErrorTextProvider texts = ErrorTextProvider::load(
        options.catalogPath.empty() ? ErrorTextProvider::installedCatalogPath()
                                    : options.catalogPath);
    const ReportContext report{console, texts, dialogTitle};
    // The error that ends the program, told once more where the shell shows it.
    const auto noteStop = [&] {
        // Running out of memory here costs only the note; the report that follows is still tried.
        try {
            const ErrorNumber number = run.trap().errorNumber();
            notes.add(errorNote("the game stopped", files, number, run.trap().errorLine(),
                                texts.text(number)));
        } catch (const std::bad_alloc&) {
        }
    };

    int status = 0;
    try {
        game(services);
    } catch (const ProgramEnd& end) {
        status = end.exitStatus;
    } catch (const BreakSignal&) {
        run.trap().discardErrors();
        showLastReport([&] { reportBreak(report, run.currentLine()); });
    } catch (const RunError& error) {
        // When a guarded region has already sent an error to the report, the trap keeps that
        // error's number and line; the current line counts only for an error no guard decided on.
        // A false result goes straight to the end sequence.
        if (run.trap().beginReport(error, run.currentLine())) {
            noteStop();
            showLastReport(
                [&] { reportError(report, run.trap().errorNumber(), run.trap().errorLine()); });
        }
    } catch (const std::bad_alloc&) {
        // Guarded regions catch only RunError, so lack of memory arrives here untrapped and is
        // given an error number to pass the same decision.
        if (run.trap().beginReport(RunError{errc::outOfMemory}, run.currentLine())) {
            noteStop();
            showLastReport(
                [&] { reportError(report, run.trap().errorNumber(), run.trap().errorLine()); });
        }
    }
    endSequence(platform, console, files, run);
    // endProgram(3) arrives as ProgramEnd and gives 3; a zero status falls back to the one run
    // control holds.
    return status != 0 ? status : run.exitStatus();
}

}  // namespace pekemaru
