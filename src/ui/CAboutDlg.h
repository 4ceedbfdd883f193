#pragma once

#include <QDialog>

// The About box: the program's icon, its title with the version, and a copyright notice.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};
