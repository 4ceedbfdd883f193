#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "config/JobFolder.h"

class QPushButton;
class QTreeWidget;

// The first window of a start from the desktop's menu: the user's jobs, each with its name,
// "source → destination" and whether and as which process it runs, and Start (Show for a job
// that runs), New..., Edit..., Open... and Cancel. Start accepts the dialog with the chosen job's
// file, Open... with any configuration file the user picks; New... and Edit... open the job's
// form and list the jobs afresh after a save.
class CChooserDlg : public QDialog {
    Q_OBJECT

public:
    // The jobs of folder; without a folder (no home) only Cancel does anything.
    explicit CChooserDlg(std::string folder, QWidget* parent = nullptr);

    // The configuration file of the job Start was pressed for.
    std::string GetChosenPath() const { return m_strChosenPath; }

    QTreeWidget* GetList() const { return m_pList; }

public slots:
    void Start();
    void NewJob();
    void EditJob();
    // Any configuration file, wherever it is, started as a job of the folder would be.
    void OpenFile();

private:
    // Lists the jobs afresh and selects the named one, else the first.
    void Reload(const std::string& selectName);
    void UpdateButtons();
    // The selected job; nullptr when none is.
    const JobEntry* Selected() const;

    std::string m_strFolder;
    std::vector<JobEntry> m_jobs;
    // Of m_jobs, by index: a process of this user runs the job.
    std::vector<bool> m_running;
    std::string m_strChosenPath;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pNew = nullptr;
    QPushButton* m_pEdit = nullptr;
    QPushButton* m_pOpen = nullptr;
};
