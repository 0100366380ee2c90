/*
 * A googletest fixture that makes a uniquely named directory current before each test body, then
 * goes back and deletes the whole tree. The static helpers handle whole files as raw bytes and
 * resolve relative names against that directory, so they belong after SetUp.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace pekemaru::testing {

// Runs each test in a fresh empty working directory, removed afterwards, because the
// game's file names are relative to the working directory.
class InTemporaryDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "pekemaru-files-XXXXXX");
        // mkdtemp replaces the X's in place, so `pattern` has to be a writable string and holds
        // the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        // Leave first, so that the process is not standing in the directory it removes.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    static std::string readFile(const std::string& name) {
        std::string bytes;
        std::FILE* file = std::fopen(name.c_str(), "rb");
        // The marker keeps a missing file distinct from an empty one, which gives "".
        if (!file) return "(missing)";
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, got);
        std::fclose(file);
        return bytes;
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

  private:
    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

}  // namespace pekemaru::testing
