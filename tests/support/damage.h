#pragma once
// Damage as a failing disk or an interrupted copy leaves it: pages in the middle of a data
// file overwritten with zeros, underneath the program (which must not have it open).

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorin::test {

// The page size the data file was made with, from its header.
inline std::size_t page_size_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[18] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::size_t size = static_cast<std::size_t>(header[16] << 8 | header[17]);
    return size == 1 ? 65536 : size;
}

// Zeros `pages` blocks of 4096 bytes from the start of a page in the middle of the file on
// (with larger pages, the first part of one or more of them); false when the file is too
// small to have a middle that is not its first page.
inline bool zero_middle_pages(const std::string& path, std::size_t pages) {
    constexpr std::size_t block = 4096;
    const std::size_t page = page_size_of(path);
    if (page < 512)
        return false;
    const std::size_t count = std::filesystem::file_size(path) / page;
    const std::size_t from = count / 2 * page;
    if (count < 4 || from + pages * block > (count - 1) * page)
        return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(from));
    const std::vector<char> zeros(pages * block, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    return static_cast<bool>(file);
}

} // namespace halvorin::test
