// What the parts of the port layer (commport*.cpp) share among themselves.
#pragma once

#include <cerrno>

namespace comm::detail {

// Leaves `code` in errno and reports failure.
inline bool Fail(int code)
{
    errno = code;
    return false;
}

}  // namespace comm::detail
