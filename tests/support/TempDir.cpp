#include "tests/support/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace quorvanel::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path())
{ }

#ifdef _WIN32
// The C runtime has no mkdtemp: a random name, made until one is new.
TempDir::TempDir(const std::filesystem::path& parent)
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = parent / ("quorvanel-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}
#else
TempDir::TempDir(const std::filesystem::path& parent)
{
    std::string pattern = (parent / "quorvanel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}
#endif

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests may leave folders without write permission behind; give it back so removal works.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

namespace {

// Every entry below `folder`, entering no symbolic link (not even one that loops or dangles).
void collectTree(const std::filesystem::path& root, const std::filesystem::path& folder,
                 std::vector<std::string>& entries)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path().lexically_relative(root).string());
        if (entry.symlink_status().type() == std::filesystem::file_type::directory)
            collectTree(root, entry.path(), entries);
    }
}

}  // namespace

std::vector<std::string> TempDir::tree() const
{
    std::vector<std::string> entries;
    collectTree(path_, path_, entries);
    std::ranges::sort(entries);
    return entries;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

#ifdef _WIN32
// Windows lists no process's handles to itself; a file that something in this process holds open (the
// conversion shares its files for no deleting) refuses to be opened for deleting alone.
int descriptorsOpenOn(const std::string& path)
{
    const HANDLE probe = ::CreateFileW(std::filesystem::path(path).wstring().c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
    ::CloseHandle(probe);
    return 0;
}
#else
int descriptorsOpenOn(const std::string& path)
{
    const std::filesystem::path file = std::filesystem::weakly_canonical(path);
    int count = 0;
    std::error_code gone;  // the descriptor that lists the folder, closed by the time it is looked at
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
        if (!gone && target == file)
            ++count;
    }
    return count;
}
#endif

}  // namespace quorvanel::test
