#include "ui/RunQtFrontEnd.h"

#include <QApplication>
#include <QIcon>
#include <string>
#include <vector>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "config/JobFolder.h"
#include "ui/CChooserDlg.h"
#include "ui/CQtFrontEnd.h"

int RunQtFrontEnd(int& argc, char** argv) {
    // The program's name for the window class and the notifications, whatever the binary is
    // called (sorvane-desktop); set before the application object, which takes the class.
    QCoreApplication::setApplicationName(QStringLiteral("sorvane"));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon128.png")));
    return RunWithWindows(CCommandLineInfo::Parse(std::vector<std::string>(argv + 1, argv + argc)));
}

int RunWithWindows(CCommandLineInfo commandLine) {
    if (commandLine.choose) {
        CChooserDlg chooser(GetJobFolder());
        if (chooser.exec() != QDialog::Accepted) return 0;
        // From here on, the start is the one of the chosen file on the command line.
        commandLine.path = chooser.GetChosenPath();
        commandLine.hasPath = true;
    }
    CQtFrontEnd frontEnd;
    return CSorvaneApp(frontEnd).Main(commandLine);
}
