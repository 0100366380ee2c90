// A copy of what a test runs or reads as another user (root's tests drop to the user
// nobody, since root ignores file modes). The build tree may lie under a home of mode
// 0700, where that user cannot reach it; the copy is made in a fresh folder of mode 0755
// in the temporary folder and removed with the object.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace pekemaru::testing {

class ReadableCopy {
  public:
    explicit ReadableCopy(const std::string& name)
        : root_(std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        std::filesystem::permissions(root_, std::filesystem::perms(0755));
    }
    ~ReadableCopy() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ReadableCopy(const ReadableCopy&) = delete;
    ReadableCopy& operator=(const ReadableCopy&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Copies the file or folder `from` to `to` under the copy's folder, with its modes, and
    // returns where it went. Folders made on the way are left readable by everyone.
    std::filesystem::path add(const std::filesystem::path& from, const std::filesystem::path& to) {
        const std::filesystem::path target = root_ / to;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy(from, target,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks);
        return target;
    }

    // Why another user still could not reach the copy (a temporary folder inside a folder
    // others cannot enter), or empty.
    std::string unreachable() const {
        for (std::filesystem::path folder = root_.parent_path();; folder = folder.parent_path()) {
            struct stat status {};
            if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
                return "other users cannot enter " + folder.string() + ", the temporary folder";
            if (folder == folder.root_path()) return {};
        }
    }

  private:
    std::filesystem::path root_;
};

}  // namespace pekemaru::testing
