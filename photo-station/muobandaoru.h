#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class Texcelopen : public vcl::TForm {
public:
    explicit Texcelopen(vcl::TComponent *owner);
    vcl::TButton *Button2;
};

extern Texcelopen *excelopen;
