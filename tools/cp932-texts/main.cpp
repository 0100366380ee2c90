// Turns a list of UTF-8 texts into a C++ header of code page 932 byte strings, so that
// the program's own texts are written readably in the source and stored as the bytes
// the program uses at run time.
//
// Input lines:   name = text      (leading and trailing blanks of the text are kept
//                                   when the text is quoted: name = "  text  ")
//                # comment
// Output:        inline constexpr std::string_view name{"\x82\xd8...", N};  // text

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool toCp932(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = utf8;
    out.assign(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return false;
    out.resize(out.size() - outLeft);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: cp932-texts INPUT OUTPUT NAMESPACE\n";
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::ostringstream header;
    const std::string source = argv[1];
    header << "// Generated from " << source.substr(source.find_last_of('/') + 1)
           << "; do not edit.\n#pragma once\n\n"
           << "#include <string_view>\n\nnamespace " << argv[3] << " {\n\n";
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line)) {
        ++lineNumber;
        const std::string stripped = trim(line);
        if (stripped.empty() || stripped[0] == '#') continue;
        const auto eq = stripped.find('=');
        if (eq == std::string::npos) {
            std::cerr << argv[1] << ":" << lineNumber << ": expected name = text\n";
            return 1;
        }
        const std::string name = trim(stripped.substr(0, eq));
        std::string text = trim(stripped.substr(eq + 1));
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
            text = text.substr(1, text.size() - 2);
        std::string bytes;
        if (!toCp932(text, bytes)) {
            std::cerr << argv[1] << ":" << lineNumber << ": not representable in CP932\n";
            return 1;
        }
        header << "// " << text << "\ninline constexpr std::string_view " << name << "{\"";
        for (unsigned char c : bytes) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            header << hex;
        }
        header << "\", " << bytes.size() << "};\n";
    }
    header << "\n}  // namespace " << argv[3] << "\n";
    std::ofstream output(argv[2]);
    output << header.str();
    return output ? 0 : 1;
}
