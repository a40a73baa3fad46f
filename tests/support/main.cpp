#include "platform/gridtools/grid_menu.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch a real keyring, except the password-store tests, registered with
    // MIDRAS_NO_KEYCHAIN=0 to meet the private one that scripts/test starts.
    if (qEnvironmentVariable("MIDRAS_NO_KEYCHAIN") != QLatin1String("0"))
        qputenv("MIDRAS_NO_KEYCHAIN", "1");
    ::testing::InitGoogleTest(&argc, argv);
    gridtools::installGridMenu();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("midras"));
    return RUN_ALL_TESTS();
}
