// The handler object: IInitializeWithStream takes the stream, IThumbnailProvider makes its
// thumbnail (Microsoft documentation: "Building Thumbnail Handlers"). Apartment-threaded: the shell
// calls it from the thread that made it.
#ifndef FRAMELIFT_THUMBNAIL_THUMBNAIL_PROVIDER_H
#define FRAMELIFT_THUMBNAIL_THUMBNAIL_PROVIDER_H

#include <windows.h>

namespace framelift::thumbnail {

// Makes a new handler and gives its interface `iid` in *object (E_NOINTERFACE for an interface it
// lacks, E_OUTOFMEMORY).
HRESULT CreateThumbnailProvider(REFIID iid, void** object) noexcept;

}  // namespace framelift::thumbnail

#endif  // FRAMELIFT_THUMBNAIL_THUMBNAIL_PROVIDER_H
