#include "ui/CAboutDlg.h"

// Placeholder until the box is laid out.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) { setWindowTitle("About Sorvane"); }

CAboutDlg::~CAboutDlg() = default;
