#pragma once

// Every window of the photo station.
#include "Unit1.h"
#include "Unit10.h"
#include "Unit11.h"
#include "Unit12.h"
#include "Unit13.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit5.h"
#include "Unit8.h"
#include "Unit9.h"
#include "muobandaoru.h"

// Creates the windows in their fixed order, the main window first.
void CreateAllForms();
