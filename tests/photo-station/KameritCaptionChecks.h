// Caption checks shared by the offscreen and the desktop tests of the photo station's windows.
#pragma once

#include "Forms.h"

#include "vcl/ComCtrls.h"

#include <QStringList>

#include <vector>

namespace testsupport {

// The controls their window cuts off, but for the two the design makes wider than their window
// (the about text and the batch-rename note).
inline QStringList CutOff(vcl::TForm *form)
{
    QStringList cut;
    for (const QString &c : vcl::CutOffControls(form)) {
        const QString control = c.section(QLatin1Char(' '), 0, 0);
        if (!(form == Form3 && control == QLatin1String("Memo1")) && !(form == Form9 && control == QLatin1String("label3")))
            cut << c;
    }
    return cut;
}

// The captions cut off on a window, each page of its page controls shown in turn.
inline QStringList ClippedOnEveryPage(vcl::TForm *form)
{
    std::vector<vcl::TPageControl *> pageControls;
    vcl::ForEachControl(form, [&](vcl::TControl *c) {
        if (auto *pages = dynamic_cast<vcl::TPageControl *>(c))
            pageControls.push_back(pages);
    });
    QStringList clipped = vcl::ClippedCaptions(form);
    for (vcl::TPageControl *pages : pageControls) {
        const int active = pages->ActivePageIndex();
        for (int i = 0; i < pages->PageCount(); ++i) {
            pages->SetActivePageIndex(i);
            for (const QString &c : vcl::ClippedCaptions(pages->Pages(i)))
                if (!clipped.contains(c))
                    clipped << c;
        }
        pages->SetActivePageIndex(active);
    }
    return clipped;
}

} // namespace testsupport
