/*
 * Maps an errno value to the phrase shown to the user: full-disk and write-permission errors get
 * fixed texts, every other nonzero code gets strerror's text, or "erro <n>" if strerror returns
 * null.
 */
#include "files/FileWriteResult.h"

#include <cerrno>
#include <cstring>

namespace mvs
{
juce::String describeWriteError(int errorCode)
{
    switch (errorCode)
    {
        case 0:
            return {};
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT: // a quota is a full disk for this user
#endif
            return juce::String::fromUTF8("sem espaço em disco");
        case EROFS:
        case EACCES:
        case EPERM:
            return juce::String::fromUTF8("pasta sem permissão de escrita");
        default:
            break;
    }
    const char* text = std::strerror(errorCode);
    return text != nullptr ? juce::String::fromUTF8(text) : "erro " + juce::String(errorCode);
}
} // namespace mvs
