#include "app/windows.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never touch a real keyring.
    qputenv("MIDRAS_NO_KEYCHAIN", "1");
    ::testing::InitGoogleTest(&argc, argv);
    app::registerWindows();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("midras"));
    return RUN_ALL_TESTS();
}
