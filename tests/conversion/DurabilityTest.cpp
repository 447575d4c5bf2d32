// What makes a replaced destination survive a power cut: the new file's data synced before the rename,
// the folder synced after it; and no sync at all for a new destination, which had nothing to lose.
// The system calls are observed by this test binary's own fdatasync, fsync and renameat, which run in
// place of the C library's for the conversion library too, and pass every call on.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "conversion/Conversion.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/ConversionRun.h"
#include "tests/support/TempDir.h"

namespace {

struct SyncEvent {
    std::string call;
    ino_t inode = 0;  // of the descriptor synced; 0 for a rename

    bool operator==(const SyncEvent&) const = default;
    friend void PrintTo(const SyncEvent& e, std::ostream* out) { *out << e.call << " " << e.inode; }
};

bool recording = false;
std::vector<SyncEvent> events;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void recordSync(const char* call, int fd)
{
    struct stat status { };
    if (recording && ::fstat(fd, &status) == 0)
        events.push_back({call, status.st_ino});
}

}  // namespace

extern "C" int fdatasync(int fd)
{
    recordSync("fdatasync", fd);
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

extern "C" int fsync(int fd)
{
    recordSync("fsync", fd);
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (recording)
        events.push_back({"renameat", 0});
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromFolder, from, toFolder, to);
}

namespace quorvanel {
namespace {

ino_t inodeOf(const std::string& path)
{
    struct stat status { };
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

std::vector<SyncEvent> convertRecording(const std::string& source, const std::string& destination)
{
    events.clear();
    recording = true;
    TPicture holder;
    test::convertAtQuality(holder, source, destination, 60);
    recording = false;
    return events;
}

TEST(Durability, ReplacedDestinationIsSyncedBeforeAndAfterTheRename)
{
    test::TempDir folder;
    const std::string source = folder.file("casa.bmp");
    test::writePlainBmp24(source, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0x40));
    const std::string destination = folder.file("casa.jpg");
    test::writeFileBytes(destination, std::vector<std::uint8_t>{'o', 'l', 'd'});

    const auto calls = convertRecording(source, destination);
    EXPECT_EQ(calls,
              (std::vector<SyncEvent>{
                  {"fdatasync", inodeOf(destination)}, {"renameat", 0}, {"fsync", inodeOf(folder.path().string())}}));
    EXPECT_EQ(test::readFileBytes(destination), test::cjpegBytes(source, 60));
}

TEST(Durability, NewDestinationIsNotSynced)
{
    test::TempDir folder;
    const std::string source = folder.file("casa.bmp");
    test::writePlainBmp24(source, 8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0x40));

    for (const SyncEvent& event : convertRecording(source, folder.file("casa.jpg")))
        EXPECT_EQ(event.call, "renameat");
}

}  // namespace
}  // namespace quorvanel
