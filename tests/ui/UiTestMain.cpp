#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Widgets need one application object for the whole test program. The window remembers its
// place in the user's configuration folder: a fresh one, so that no run sees another's.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
