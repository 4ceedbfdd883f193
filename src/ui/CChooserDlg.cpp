/*
 * Lets the user pick a job or another configuration file, and leaves the choice in m_strChosenPath
 * for the caller to read once the dialog is accepted. Reload fills m_jobs, m_running and the list
 * in the same order, so a row number finds the job and its running mark. Selected depends on that
 * order, and the buttons follow it through UpdateButtons. The marks are as fresh as the last
 * Reload, which runs at the start and after a job form is accepted.
 */
#include "ui/CChooserDlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "app/Escaped.h"
#include "platform/CSingleInstance.h"
#include "ui/CJobForm.h"

namespace {

// Names and paths may hold any byte: shown escaped, no line break or control reaches the list.
QString Shown(const std::string& bytes) {
    // For display only: the bytes as they were stay in m_jobs, and a job is found by its row, not
    // by the text of its cells.
    return QString::fromUtf8(Escaped(bytes));
}

}  // namespace

CChooserDlg::CChooserDlg(std::string folder, QWidget* parent)
    : QDialog(parent), m_strFolder(std::move(folder)) {
    setWindowTitle(tr("Choose a Job - Sorvane"));
    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(m_strFolder.empty()
                                 ? tr("Neither XDG_CONFIG_HOME nor HOME names a folder for jobs.")
                                 : tr("Jobs in %1:").arg(Shown(m_strFolder)),
                             this);
    where->setTextFormat(Qt::PlainText);
    layout->addWidget(where);
    m_pList = new QTreeWidget(this);
    m_pList->setColumnCount(3);
    m_pList->setHeaderLabels({tr("Name"), tr("Source \u2192 Destination"), tr("Running")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    // The folders take the room the name and the running mark leave.
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_pList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_pList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(m_pList);

    auto* buttons = new QDialogButtonBox(this);
    m_pStart = buttons->addButton(tr("&Start"), QDialogButtonBox::AcceptRole);
    m_pNew = buttons->addButton(tr("&New..."), QDialogButtonBox::ActionRole);
    m_pEdit = buttons->addButton(tr("&Edit..."), QDialogButtonBox::ActionRole);
    m_pOpen = buttons->addButton(tr("&Open..."), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_pStart->setDefault(true);
    // A new job needs a folder to be saved in. Start and Edit depend on the selection instead, and
    // UpdateButtons sets them.
    m_pNew->setEnabled(!m_strFolder.empty());
    // Start is connected by its click rather than through the box's accepted signal, because it
    // has to store the path before it accepts the dialog.
    connect(m_pStart, &QPushButton::clicked, this, &CChooserDlg::Start);
    connect(m_pNew, &QPushButton::clicked, this, &CChooserDlg::NewJob);
    connect(m_pEdit, &QPushButton::clicked, this, &CChooserDlg::EditJob);
    connect(m_pOpen, &QPushButton::clicked, this, &CChooserDlg::OpenFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CChooserDlg::UpdateButtons);
    layout->addWidget(buttons);
    resize(560, 320);
    // Comes last, since it fills the list and sets the buttons made above. The empty name selects
    // the first job.
    Reload({});
}

void CChooserDlg::Reload(const std::string& selectName) {
    m_jobs = m_strFolder.empty() ? std::vector<JobEntry>() : ListJobs(m_strFolder);
    // Sized before the list changes: clearing it or selecting in it can call UpdateButtons, which
    // looks up m_running by job.
    m_running.assign(m_jobs.size(), false);
    m_pList->clear();
    for (std::size_t i = 0; i < m_jobs.size(); ++i) {
        const JobEntry& job = m_jobs[i];
        RunningInstance running;
        // Set before the row can be selected below, so that the button's text comes from this
        // answer and not from the initial false.
        m_running[i] = AskRunningInstance(job.path, InstanceRequest::kQuery, running);
        const QString state =
            m_running[i] ? tr("Running (process %1)").arg(running.pid) : QString();
        auto* item = new QTreeWidgetItem(
            m_pList,
            {Shown(job.name),
             Shown(job.sourcePath) + QStringLiteral(" \u2192 ") + Shown(job.destinationPath),
             state});
        if (job.name == selectName) m_pList->setCurrentItem(item);
    }
    // Reached without a current row when no name was asked for or the job has gone. An empty list
    // stays without a selection.
    if (!m_pList->currentItem() && m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
    // Needed for a list that was empty and still is, where no change of selection calls it.
    UpdateButtons();
}

// A job that runs is shown rather than started: its start asks the running one for its window.
void CChooserDlg::UpdateButtons() {
    const JobEntry* job = Selected();
    // Selected points into m_jobs, so the distance from its start is the row: the third job gives
    // 2 and reads m_running[2].
    m_pStart->setText(job && m_running[std::size_t(job - m_jobs.data())] ? tr("S&how")
                                                                         : tr("&Start"));
    m_pStart->setEnabled(Selected() != nullptr);
    m_pEdit->setEnabled(Selected() != nullptr);
}

const JobEntry* CChooserDlg::Selected() const {
    QTreeWidgetItem* item = m_pList->currentItem();
    // The current row can be deselected, so being current is not enough. The check against m_jobs
    // below covers the moment in Reload when m_jobs is already new and the list still old.
    const int row = item && item->isSelected() ? m_pList->indexOfTopLevelItem(item) : -1;
    return row >= 0 && std::size_t(row) < m_jobs.size() ? &m_jobs[std::size_t(row)] : nullptr;
}

void CChooserDlg::Start() {
    const JobEntry* job = Selected();
    if (!job) return;
    m_strChosenPath = job->path;
    accept();
}

void CChooserDlg::NewJob() {
    CJobForm form(m_strFolder, this);
    // The form runs inside this call, with the chooser waiting beneath it. Cancelling leaves the
    // list as it was.
    if (form.exec() == QDialog::Accepted) Reload(form.GetName());
}

void CChooserDlg::OpenFile() {
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Open a Configuration File"),
                                     QFile::decodeName(QByteArray::fromStdString(m_strFolder)),
                                     tr("Configuration files (*.ini);;All files (*)"));
    // Empty when the user cancels, which leads back to the chooser.
    if (chosen.isEmpty()) return;
    m_strChosenPath = QFile::encodeName(chosen).toStdString();
    accept();
}

void CChooserDlg::EditJob() {
    const JobEntry* job = Selected();
    if (!job) return;
    CJobForm form(m_strFolder, job->name, this);
    // Deleting the job in the form accepts it too, so the list is also made afresh then. Reload
    // replaces m_jobs, after which job must not be used.
    if (form.exec() == QDialog::Accepted) Reload(form.GetName());
}
