// The roster hand-over: the import worker's rows written into the roster grid.
#include "Forms.h"

using namespace vcl;
