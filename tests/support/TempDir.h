// A fresh folder for one test, removed with everything in it when the test ends; and small file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quorvanel::test {

class TempDir {
public:
    TempDir();
    // In `parent` instead of the system's temporary folder.
    explicit TempDir(const std::filesystem::path& parent);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // The path of a file in the folder, as text.
    [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The names of the entries in the folder, sorted.
    [[nodiscard]] std::vector<std::string> entries() const;
    // Every entry below the folder, at any depth, as a path relative to it, sorted; links are not
    // followed. For "nothing added, nothing removed".
    [[nodiscard]] std::vector<std::string> tree() const;

private:
    std::filesystem::path path_;
};

// Gives the owner back every permission on a file or folder when a test ends, so that TempDir can
// remove what is inside.
class PermissionsRestorer {
public:
    explicit PermissionsRestorer(std::filesystem::path path) : path_(std::move(path)) { }
    PermissionsRestorer(const PermissionsRestorer&) = delete;
    PermissionsRestorer& operator=(const PermissionsRestorer&) = delete;
    ~PermissionsRestorer()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }

private:
    std::filesystem::path path_;
};

[[nodiscard]] std::vector<std::uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

// How many of this process's descriptors are open on the file at `path` (read from /proc/self/fd); on
// Windows 1 when the file is held open so that it cannot be deleted, else 0.
[[nodiscard]] int descriptorsOpenOn(const std::string& path);

}  // namespace quorvanel::test
