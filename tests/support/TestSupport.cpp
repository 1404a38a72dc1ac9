#include "TestSupport.h"

namespace testsupport {

void InstallDefaults() {}

QString Fixture(const QString &name)
{
    return QStringLiteral(KS_FIXTURES_DIR) + QLatin1Char('/') + name;
}

} // namespace testsupport
