#pragma once

#include <iconv.h>

#include <streambuf>
#include <string>

// The tool's texts are UTF-8; a terminal in another character set gets them converted.
namespace pekemaru::set_tool {

// The character set of the locale (LC_CTYPE) when output must be converted to it; empty when
// it is UTF-8, and under the C locale, whose ASCII could not show the Japanese messages.
std::string outputCodeset();

// Passes UTF-8 text on to `target` converted to `codeset`, a line at a time. Characters the
// set cannot hold become "?"; bytes that are not UTF-8 (a file name) are passed unchanged.
class CharsetOutputBuffer : public std::streambuf {
  public:
    CharsetOutputBuffer(std::streambuf* target, const std::string& codeset);
    ~CharsetOutputBuffer() override;
    CharsetOutputBuffer(const CharsetOutputBuffer&) = delete;
    CharsetOutputBuffer& operator=(const CharsetOutputBuffer&) = delete;

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    void convertPending();

    std::streambuf* target_;
    iconv_t converter_;
    std::string pending_;
};

}  // namespace pekemaru::set_tool
