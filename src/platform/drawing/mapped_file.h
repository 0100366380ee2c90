#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace pekemaru::platform {

// A whole file mapped read-only into memory, for as long as the object lives: a font is
// read through it without a system call per table or glyph.
class MappedFile {
  public:
    // nullptr when the file cannot be opened or mapped, or is empty.
    static std::unique_ptr<MappedFile> open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const void* data() const { return data_; }
    std::size_t size() const { return size_; }

  private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}

    void* data_;
    std::size_t size_;
};

}  // namespace pekemaru::platform
