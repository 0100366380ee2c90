#include "sets/table_reader.h"

#include <csv.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/codepage/cp932.h"
#include "sets/text_rules.h"

namespace pekemaru::sets {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The lines of the table's bytes, one after another: CR LF, LF and CR each end one. (No
// byte of a code page 932 character is a CR or an LF, so this holds for both encodings.)
// Lines are found as they are read, never all kept: a table of empty lines is millions.
class Lines {
  public:
    explicit Lines(std::string_view bytes) : rest_(bytes) {}
    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        const std::size_t end = rest_.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            line = rest_;
            rest_ = {};
            return true;
        }
        line = rest_.substr(0, end);
        rest_.remove_prefix(
            end + (rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n' ? 2 : 1));
        return true;
    }

  private:
    std::string_view rest_;
};

// The cells of one line as libcsv gives them.
struct LineParse {
    std::vector<std::string> cells;
    bool rowEnded = false;
};

void takeCell(void* bytes, std::size_t length, void* data) {
    auto* parse = static_cast<LineParse*>(data);
    parse->cells.emplace_back(static_cast<const char*>(bytes), length);
}

void endRow(int, void* data) {
    static_cast<LineParse*>(data)->rowEnded = true;
}

// Cells keep their spaces: a question may start or end with one.
int noSpaces(unsigned char) {
    return 0;
}

enum class LineResult { Ok, OpenQuote, StrayQuote };

LineResult parseLine(std::string_view line, Delimiter delimiter, LineParse& parse) {
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(&parser, delimiter == Delimiter::Tab ? CSV_TAB : CSV_COMMA);
    csv_set_space_func(&parser, noSpaces);
    LineResult result = LineResult::Ok;
    if (csv_parse(&parser, line.data(), line.size(), takeCell, endRow, &parse) != line.size()) {
        result = LineResult::StrayQuote;
    } else if (csv_fini(&parser, takeCell, endRow, &parse) != 0) {
        result = LineResult::OpenQuote;
    }
    csv_free(&parser);
    return result;
}

bool allEmpty(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells) {
        if (!cell.empty()) return false;
    }
    return true;
}

}  // namespace

TableFile readTableFile(const std::string& path) {
    TableFile file;
    // Opened without waiting, so that a pipe or a device named as the table never holds the
    // tool up; only a regular file is read, and that without O_NONBLOCK again.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        file.error = errno;
        return file;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        file.error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        file.notRegular = true;
    }
    if (file.error != 0 || file.notRegular) {
        ::close(descriptor);
        return file;
    }
    constexpr std::size_t chunk = 64 * 1024;
    while (file.bytes.size() <= maxTableBytes) {
        const std::size_t had = file.bytes.size();
        file.bytes.resize(had + chunk);
        const ssize_t got = ::read(descriptor, file.bytes.data() + had, chunk);
        if (got < 0 && errno == EINTR) {
            file.bytes.resize(had);
            continue;
        }
        if (got <= 0) {
            file.bytes.resize(had);
            if (got < 0) file.error = errno;
            break;
        }
        file.bytes.resize(had + static_cast<std::size_t>(got));
    }
    ::close(descriptor);
    if (file.bytes.size() > maxTableBytes) {
        file.tooLarge = true;
        file.bytes.clear();
        file.bytes.shrink_to_fit();
    }
    return file;
}

namespace {

// Whether the bytes read as units of `width` bytes (UTF-16 or UTF-32) break their lines as
// such a table does: whole units, and every line-end byte of them also found as a unit of
// its own (CR as U+000D, LF as U+000A). A table of NUL cells has zero bytes in the same
// places as UTF-16, but its CR LF fall across the units.
bool unitsBreakLines(std::string_view bytes, std::size_t width, bool bigEndian) {
    if (bytes.size() % width != 0) return false;
    bool crUnit = false;
    bool lfUnit = false;
    for (std::size_t at = 0; at < bytes.size(); at += width) {
        std::uint32_t unit = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte =
                static_cast<unsigned char>(bytes[at + (bigEndian ? i : width - 1 - i)]);
            unit = unit << 8 | byte;
        }
        crUnit = crUnit || unit == '\r';
        lfUnit = lfUnit || unit == '\n';
    }
    const bool crByte = bytes.find('\r') != std::string_view::npos;
    const bool lfByte = bytes.find('\n') != std::string_view::npos;
    return crUnit == crByte && lfUnit == lfByte;
}

}  // namespace

std::string wideEncoding(std::string_view bytes) {
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4))) return "UTF-32LE";
    if (bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) return "UTF-32BE";
    if (bytes.starts_with("\xFF\xFE")) return "UTF-16LE";
    if (bytes.starts_with("\xFE\xFF")) return "UTF-16BE";
    if (bytes.size() < 4) return {};
    auto zero = [&](std::size_t i) { return bytes[i] == '\0'; };
    const auto told = [&](const char* name, std::size_t width, bool bigEndian) {
        return unitsBreakLines(bytes, width, bigEndian) ? std::string(name) : std::string();
    };
    if (!zero(0) && zero(1) && zero(2) && zero(3)) return told("UTF-32LE", 4, false);
    if (zero(0) && zero(1) && zero(2) && !zero(3)) return told("UTF-32BE", 4, true);
    if (!zero(0) && zero(1) && !zero(2) && zero(3)) return told("UTF-16LE", 2, false);
    if (zero(0) && !zero(1) && zero(2) && !zero(3)) return told("UTF-16BE", 2, true);
    return {};
}

Delimiter delimiterFor(std::string_view fileName, std::string_view bytes) {
    auto endsWith = [&](std::string_view suffix) {
        if (fileName.size() < suffix.size()) return false;
        const std::string_view end = fileName.substr(fileName.size() - suffix.size());
        for (std::size_t i = 0; i < suffix.size(); ++i) {
            const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] + 32) : end[i];
            if (c != suffix[i]) return false;
        }
        return true;
    };
    if (endsWith(".tsv") || endsWith(".tab")) return Delimiter::Tab;
    if (endsWith(".csv")) return Delimiter::Comma;
    const std::string_view first = bytes.substr(0, bytes.find_first_of("\r\n"));
    return first.find('\t') != std::string_view::npos ? Delimiter::Tab : Delimiter::Comma;
}

Table readTable(std::string_view bytes, Delimiter delimiter, const std::string& tableName,
                Findings& findings) {
    Table table;
    if (bytes.starts_with(byteOrderMark)) {
        bytes.remove_prefix(byteOrderMark.size());
        table.encoding = TableEncoding::Utf8WithMark;
    } else if (!isUtf8(bytes)) {
        table.encoding = TableEncoding::Cp932;
    }
    Lines lines(bytes);
    std::string_view line;
    for (int number = 1; lines.next(line); ++number) {
        std::string text;
        if (table.encoding == TableEncoding::Cp932) {
            if (const auto at = firstInvalidCp932(line)) {
                findings.error("table-encoding", tableName,
                               Message{N_("the bytes %s are neither UTF-8 nor code page 932 "
                                          "(Shift_JIS): save the table as \"CSV UTF-8\""),
                                       {hexBytes(line.substr(*at), 2)}},
                               number);
                continue;
            }
            if (hasNonAscii(line) && isUtf8(line)) {
                findings.error("table-mixed-encoding", tableName,
                               Message{N_("this row is in UTF-8 but others are not: save the whole "
                                          "table in one encoding, best as \"CSV UTF-8\""),
                                       {}},
                               number);
                continue;
            }
            text = platform::cp932ToUtf8(line);
        } else if (!isUtf8(line)) {
            // Only a table with a byte-order mark gets here: the mark says UTF-8.
            findings.error(
                "table-encoding", tableName,
                Message{N_("the table starts with the byte-order mark of UTF-8, but this row "
                           "is not UTF-8: save the table as \"CSV UTF-8\" again"),
                        {}},
                number);
            continue;
        } else {
            text = std::string(line);
        }
        if (text.empty()) continue;
        LineParse parse;
        const LineResult result = parseLine(text, delimiter, parse);
        const int column = static_cast<int>(parse.cells.size()) + 1;
        if (result == LineResult::OpenQuote) {
            // The rows that continue the cell are part of it: skip up to the one whose
            // quote closes it. When none does, every later row would be this cell: the
            // rest of the table cannot be told apart into rows and cells, and is not read.
            bool closed = false;
            int closing = number;
            while (!closed && lines.next(line)) {
                ++closing;
                closed = std::count(line.begin(), line.end(), '"') % 2 != 0;
            }
            if (!closed) {
                findings.error(
                    "unclosed-quote", tableName,
                    Message{N_("the quote that opens this cell is never closed, so the rest "
                               "of the table cannot be split into cells: it was not read; "
                               "close the quote"),
                            {}},
                    number, column);
                break;
            }
            findings.error(
                "line-break-in-cell", tableName,
                Message{N_("the quoted cell does not end on this row: a cell cannot hold a "
                           "line break, since a line of a set cannot; put the text on one "
                           "line"),
                        {}},
                number, column);
            number = closing;
            continue;
        }
        if (result == LineResult::StrayQuote) {
            findings.error("stray-quote", tableName,
                           Message{N_("a quote inside a cell that does not start with one: put the "
                                      "whole cell in quotes and double the quote (\"\")"),
                                   {}},
                           number, column);
            continue;
        }
        // A NUL byte is reported and taken out, so that the rest of the row is still checked.
        for (std::size_t c = 0; c < parse.cells.size(); ++c) {
            if (std::erase(parse.cells[c], '\0') == 0) continue;
            findings.error(
                "nul-in-cell", tableName,
                Message{N_("the cell holds a NUL byte (00), which would end the text there "
                           "for the game: remove it"),
                        {}},
                number, static_cast<int>(c) + 1);
        }
        if (allEmpty(parse.cells)) continue;
        if (table.rows.size() < maxTableRows)
            table.rows.push_back({number, std::move(parse.cells)});
    }
    return table;
}

}  // namespace pekemaru::sets
