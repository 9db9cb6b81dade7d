#pragma once
// Damage as a failing disk or an interrupted copy leaves it: pages in the middle of a data
// file overwritten with zeros, underneath the program (which must not have it open).

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorin::test {

// Zeros `pages` pages of 4096 bytes from the middle of the file on; false when the file is
// too small to have a middle that is not its first page.
inline bool zero_middle_pages(const std::string& path, std::size_t pages) {
    constexpr std::size_t page = 4096;
    const std::size_t count = std::filesystem::file_size(path) / page;
    if (count < 2 * pages + 2)
        return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(count / 2 * page));
    const std::vector<char> zeros(pages * page, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    return static_cast<bool>(file);
}

} // namespace halvorin::test
