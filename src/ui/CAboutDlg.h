#pragma once

#include <QDialog>

// The About box: the program's icon, its title with the version, and a copyright notice. OK,
// the default button with the focus, Escape and the caption's close button end it. Sizes and
// places come from its template in dialog units, converted with the box's font.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};
