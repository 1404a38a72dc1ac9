// A win32 source that includes a vcl header: win32 lies below vcl, so this must not compile.
#include "vcl/Controls.h"
