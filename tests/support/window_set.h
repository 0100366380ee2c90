#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage/cp932.h"

namespace pekemaru::testing {

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char c = 0;
    while (in.get(c))
        bytes.push_back(c);
    return bytes;
}

// The set WINDOW, named by FILENAME.DAT: six questions whose right choice is always 1.
inline void writeWindowSet(const std::filesystem::path& folder) {
    std::string questions;
    std::string answers;
    std::string choices[5];
    for (int i = 1; i <= 6; ++i) {
        questions += platform::cp932(u8"窓の問題") + std::to_string(i) + "\r\n";
        answers += "1\r\n";
        for (int c = 0; c < 5; ++c)
            choices[c] += std::to_string(c + 1) + ". " + platform::cp932(u8"選択肢") + "\r\n";
    }
    writeBytes(folder / "WINDOW.Q", questions);
    for (int c = 0; c < 5; ++c)
        writeBytes(folder / ("WINDOW.S" + std::to_string(c + 1)), choices[c]);
    writeBytes(folder / "WINDOW.A", answers);
    writeBytes(folder / "WINDOW.NO", "6\r\n");
    writeBytes(folder / "FILENAME.DAT", "WINDOW\r\n\x1a");
}

// The set WINDOW as above, and MADO, the same questions: two sets for the set-name prompt
// to list.
inline void writeTwoWindowSets(const std::filesystem::path& folder) {
    writeWindowSet(folder);
    for (const char* extension : {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"})
        std::filesystem::copy_file(folder / (std::string("WINDOW") + extension),
                                   folder / (std::string("MADO") + extension));
}

}  // namespace pekemaru::testing
