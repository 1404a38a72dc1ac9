// The crop box, the photo formats and the crop.
#include "Forms.h"

using namespace vcl;

void TForm1::WireCropEvents() {}
