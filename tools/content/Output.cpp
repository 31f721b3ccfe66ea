/*
 * Writes named byte blocks or texts as files under a root folder, creating parent folders as
 * needed and keeping running totals of files and bytes.
 */
#include "Content.h"

#include <fstream>
#include <stdexcept>

namespace content {

void OUTPUT::Put(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\') c = '/';
    std::filesystem::path path = root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
    // Reached only when no error was seen; a name put twice counts twice.
    ++files;
    this->bytes += bytes.size();
}

void OUTPUT::PutText(const std::string& name, const std::string& text)
{
    Put(name, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace content
