#pragma once
// A temporary folder for file tests, removed with everything in it.

#include "kernel/tests/kuvtestposix.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kuvtest {

class TempDir {
public:
    TempDir()
    {
#if defined(_WIN32)
        std::string pattern = std::filesystem::temp_directory_path().generic_string() + "kuvtest.XXXXXX";
#else
        const char *base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kuvtest.XXXXXX";
#endif
        if (mkdtemp(&pattern[0]))
            m_path = pattern;
    }
    ~TempDir()
    {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool isValid() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    // A new folder in it named in UTF-8 (on Windows too, whatever the code
    // page); its path, or empty when it could not be made.
    std::string folder(const std::string &utf8Name) const
    {
        const std::string path = file(utf8Name);
        std::error_code ec;
        return std::filesystem::create_directory(std::filesystem::u8path(path), ec) ? path : std::string();
    }

private:
    std::string m_path;
};

} // namespace kuvtest
