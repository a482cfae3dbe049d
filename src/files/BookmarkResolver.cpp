/*
 * Keeps one shared pointer for the process, which is read and replaced only through atomic
 * operations.
 */
#include "files/BookmarkResolver.h"

#include <atomic>

namespace mvs
{
namespace
{
std::shared_ptr<const BookmarkResolver>& resolverSlot()
{
    // Built on the first call, so static initialisers elsewhere find it ready.
    static std::shared_ptr<const BookmarkResolver> slot;
    return slot;
}
} // namespace

std::shared_ptr<const BookmarkResolver> getBookmarkResolver()
{
    return std::atomic_load(&resolverSlot());
}

void setBookmarkResolver(std::unique_ptr<BookmarkResolver> resolver)
{
    std::shared_ptr<const BookmarkResolver> next(std::move(resolver));
    std::atomic_store(&resolverSlot(), std::move(next));
}
} // namespace mvs
