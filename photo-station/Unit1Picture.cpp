// The work picture, its zoom and the open-picture button.
#include "Forms.h"

using namespace vcl;

void TForm1::WirePictureEvents() {}
