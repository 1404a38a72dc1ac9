// Every window of the photo station, and their creation.
#pragma once

#include "MainWindow.h"
#include "PhotoCheckWindow.h"
#include "ColourWindow.h"
#include "NamingWindow.h"
#include "CustomSizeWindow.h"
#include "ConfirmWindow.h"
#include "AboutWindow.h"
#include "MissingPhotoList.h"
#include "ImportProgressWindow.h"
#include "BatchCropWindow.h"
#include "BatchRenameWindow.h"
#include "ImportForm.h"

// Creates the windows in their fixed order, the main window first.
void CreateAllForms();
