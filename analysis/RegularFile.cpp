/*
 * Asks the system for a path's status and accepts it only when the call succeeds and the type is a
 * regular file; an empty path is refused beforehand.
 */
#include "analysis/RegularFile.h"

#if JUCE_WINDOWS
 #include <sys/stat.h>
 #include <sys/types.h>
#else
 #include <sys/stat.h>
#endif

namespace TyvDSP
{
bool isRegularFile (const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    if (path.isEmpty())
        return false;
#if JUCE_WINDOWS
    struct _stat64 info {};
    return _wstat64 (path.toWideCharPointer(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}
} // namespace TyvDSP
