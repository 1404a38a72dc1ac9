// Size and resolution of the primary screen, which tests may replace.
#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace vcl {

namespace {
// A negative value means "not overridden". SetScreenOverride writes all three at once.
int g_width = -1;
int g_height = -1;
int g_dpi = -1;

QScreen *Primary()
{
    // Before a QGuiApplication exists there is no screen to ask, so the readers fall back to 0 for
    // size or 96 for dpi.
    return qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
}
} // namespace

int ScreenWidth()
{
    if (g_width >= 0)
        return g_width;
    QScreen *s = Primary();
    return s ? s->geometry().width() : 0;
}

int ScreenHeight()
{
    if (g_height >= 0)
        return g_height;
    QScreen *s = Primary();
    return s ? s->geometry().height() : 0;
}

int ScreenDpi()
{
    // For dpi, 0 also counts as "not overridden": only a positive value replaces the reading.
    if (g_dpi > 0)
        return g_dpi;
    QScreen *s = Primary();
    const int dpi = s ? qRound(s->logicalDotsPerInch()) : 96;
    // A screen that reports a non-positive resolution also gives 96, so this result is always
    // positive.
    return dpi > 0 ? dpi : 96;
}

void SetScreenOverride(int width, int height, int dpi)
{
    g_width = width;
    g_height = height;
    g_dpi = dpi;
}

} // namespace vcl
