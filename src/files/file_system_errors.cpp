/*
 * Maps an errno value to the error number the file code raises, with ENOENT the one value whose
 * result depends on `creating`.
 */
#include "files/file_system_errors.h"

#include <cerrno>

namespace pekemaru {

ErrorNumber fileSystemError(int error, bool creating) {
    switch (error) {
        case ENOENT:
            // replaceFile also passes true for its rename: the source was opened and flushed just
            // before, so ENOENT points to the target's path.
            return creating ? errc::badFileName : errc::fileNotFound;
        case EEXIST:
            return errc::fileExists;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return errc::badFileName;  // the path does not lead anywhere
        case EMFILE:
        case ENFILE:
            return errc::tooManyFiles;
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:  // a conflicting lock: the sharing is refused
        case EISDIR:
            return errc::accessDenied;
        case ENOMEM:
            return errc::outOfMemory;
        case EROFS:
            return errc::writeProtected;
        case ENOSPC:
        case EDQUOT:
            return errc::directoryFull;
        case EIO:
        case ENXIO:
        case ENODEV:
            return errc::deviceFailure;
        default:
            // An errno without a case of its own still gives an error number.
            return errc::systemFailure;
    }
}

}  // namespace pekemaru
