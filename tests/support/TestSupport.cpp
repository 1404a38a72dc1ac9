#include "TestSupport.h"

#include "vcl/ScriptedUi.h"

namespace testsupport {

void InstallDefaults()
{
    // No test may ever open a real modal box: a responder answers them all.
    static vcl::ScriptedUi *fallback = new vcl::ScriptedUi();
    (void)fallback;
}

QString Fixture(const QString &name)
{
    return QStringLiteral(KS_FIXTURES_DIR) + QLatin1Char('/') + name;
}

} // namespace testsupport
