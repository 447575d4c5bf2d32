// Replaces an existing file that its folder will not let us replace: a folder that takes no new file
// (one the user may not write, an immutable one) can still hold a file the user may write, and no
// temporary file can be made beside it to be renamed over it. That file is then overwritten where it
// is, so that only a failure of the writing itself can damage it: the whole new content is made in
// memory first (a failure or a stop meanwhile leaves the file untouched), its size is reserved on the
// disk (where the file system can, so that a full disk is found before the file is touched), and then
// the file is overwritten, cut to the new size and flushed. The file keeps its inode, and with it its
// owner, group, mode and links; the kernel drops a set-id bit that another user writes through.
#pragma once

#include <cerrno>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/model/ByteSink.h"

namespace quorvanel {

// Whether a temporary file refused for the system's reason `error` means a folder that takes no new
// file, where an existing file may still be overwritten in place.
[[nodiscard]] constexpr bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Overwrites the regular file `name` in `folder` with what `write` makes, as above, with
// `modificationTime` when given. Throws EFCreateError naming `shown` when the file cannot be opened for
// writing (before `write` is called), EWriteError when the bytes cannot all be written or reserved or
// exceed the file size limit, and whatever `write` throws.
void overwriteInPlace(int folder, const std::string& name, std::string_view shown,
                      const std::function<void(ByteSink& file)>& write,
                      const std::optional<timespec>& modificationTime);

}  // namespace quorvanel
