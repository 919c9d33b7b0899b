// The media header compiles on its own as C++.
#include "framelift_media.h"

const char* FrameliftMediaHeaderCheckVersion() { return FrameliftVersion(); }
