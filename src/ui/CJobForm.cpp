#include "ui/CJobForm.h"

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "app/Autostart.h"
#include "app/CCommandLineInfo.h"
#include "config/CIniFile.h"
#include "config/CSettings.h"
#include "config/JobFolder.h"
#include "config/ParseUnsigned.h"
#include "config/SettingKeys.h"
#include "config/UpdateIniFile.h"
#include "platform/CSingleInstance.h"
#include "platform/MessageBox.h"
#include "platform/PathExists.h"
#include "platform/SysCalls.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"
#include "ui/MessageBoxes.h"

namespace {

// Lines under the fields in the colour given, hidden until there is something to say; plain text,
// since they quote the user's values.
QLabel* NoticeLabel(QWidget* parent, const QString& colour) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: ") + colour);
    label->hide();
    return label;
}

enum class FieldKind { kText, kFolder, kSeconds, kSwitch };

// How the form shows a key: its field (a key of words is a choice among them), and a label that
// says what it does; the key's name is in the label's tooltip. A key not named here is text
// under its own name.
struct FieldStyle {
    const char* key;
    FieldKind kind;
    const char* label;
    // A new job's value where the key's default is not what a new job wants: a scan a minute
    // rather than one after the other.
    const char* newJobValue = nullptr;
};

const FieldStyle kFieldStyles[] = {
    {"SourcePath", FieldKind::kFolder, "Source folder"},
    {"DestinationPath", FieldKind::kFolder, "Destination folder"},
    {"WildCard", FieldKind::kText, "Files to move"},
    {"ScanTime", FieldKind::kSeconds, "Scan every", "60"},
    {"SettleTime", FieldKind::kSeconds, "Move once unchanged for"},
    {"Watch", FieldKind::kSwitch, "Move files as they arrive"},
    {"Exclude", FieldKind::kText, "Never move"},
    {"Recursive", FieldKind::kSwitch, "Move files of subfolders too"},
    {"DestinationSubfolder", FieldKind::kText, "Destination subfolder"},
    {"OnConflict", FieldKind::kText, "When the destination has the name"},
    {"QuietIdle", FieldKind::kSwitch, "Quiet when nothing moves"},
    {"Notify", FieldKind::kText, "Notify"},
    {"LogFileEnabled", FieldKind::kSwitch, "Keep a log file"},
    {"LogFileName", FieldKind::kText, "Log file name"},
    {"LogFileDirectory", FieldKind::kFolder, "Log file folder"},
};

FieldStyle StyleOf(const SettingKey& key) {
    for (const FieldStyle& style : kFieldStyles)
        if (std::string_view(key.name) == style.key) return style;
    return {key.name, FieldKind::kText, key.name};
}

// The key the label stands for, and what the program takes when the file leaves it out.
QString KeyTip(const SettingKey& key) {
    const QString name = QString::fromLatin1(key.name);
    return *key.defaultValue
               ? QCoreApplication::translate("CJobForm", "%1 in the file; default %2")
                     .arg(name, QString::fromLatin1(key.defaultValue))
               : QCoreApplication::translate("CJobForm", "%1 in the file; no default").arg(name);
}

// Paths are bytes: the file system's own decoding takes them to text and back unchanged.
QString ToText(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// Whether this user may make files in the folder; a folder that is not there yet is not judged.
// false with the system's reason.
bool CanWriteFolder(const std::string& path, std::string& why) {
    if (Sys().faccessat(AT_FDCWD, path.c_str(), F_OK, AT_EACCESS) != 0 ||
        Sys().faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return true;
    why = std::strerror(errno);
    return false;
}

std::string JobPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".ini";
}

}  // namespace

CJobForm::CJobForm(std::string folder, QWidget* parent)
    : QDialog(parent), m_strFolder(std::move(folder)) {
    setWindowTitle(tr("New Job - Sorvane"));
    Build(true);
    for (const SettingKey& key : SettingKeys()) {
        const char* newJobValue = StyleOf(key).newJobValue;
        SetFieldValue(key.name, newJobValue ? newJobValue : key.defaultValue);
    }
    ShowWarnings();
}

CJobForm::CJobForm(std::string folder, const std::string& name, QWidget* parent)
    : QDialog(parent), m_strFolder(std::move(folder)), m_strName(name), m_bNew(false) {
    setWindowTitle(tr("Edit Job - Sorvane"));
    Build(false);
    m_pName->setText(ToText(name));
    m_bStartsAtLogin = PathExists(GetAutostartEntryPath(JobPath(m_strFolder, name)));
    m_pStartAtLogin->setChecked(m_bStartsAtLogin);
    const CIniFile ini(JobPath(m_strFolder, name));
    for (const SettingKey& key : SettingKeys()) {
        const std::string value = ini.ReadWholeString(key.name, "General");
        SetFieldValue(key.name, value.empty() ? key.defaultValue : value);
    }
    ShowWarnings();
}

void CJobForm::Build(bool isNew) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_pName = new QLineEdit(this);
    m_pName->setReadOnly(!isNew);
    form->addRow(tr("Job &name:"), m_pName);
    QCheckBox* logOn = nullptr;
    for (const SettingKey& key : SettingKeys()) {
        QWidget* field = MakeField(key);
        // A folder's row is its path and the button that picks one.
        QWidget* row = field->parentWidget() == this ? field : field->parentWidget();
        auto* label = new QLabel(tr(StyleOf(key).label) + ':', this);
        label->setToolTip(KeyTip(key));
        label->setBuddy(field);
        form->addRow(label, row);
        m_fields[key.name] = field;
        if (std::string_view(key.name) == "LogFileEnabled") logOn = qobject_cast<QCheckBox*>(field);
        // The log's keys count only with the log on, as a start reads them.
        if (key.logOnly && logOn) {
            connect(logOn, &QCheckBox::toggled, row, &QWidget::setEnabled);
            row->setEnabled(false);
        }
    }
    m_pStartAtLogin = new QCheckBox(tr("Start at &login"), this);
    m_pStartAtLogin->setToolTip(tr("An autostart entry starts the job when you log in"));
    form->addRow(QString(), m_pStartAtLogin);
    m_pWarnings = NoticeLabel(this, QStringLiteral("#8a5a00"));
    layout->addWidget(m_pWarnings);
    m_pRefusal = NoticeLabel(this, QStringLiteral("#b00000"));
    layout->addWidget(m_pRefusal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    if (!isNew)
        connect(buttons->addButton(tr("&Delete"), QDialogButtonBox::DestructiveRole),
                &QPushButton::clicked, this, &CJobForm::Delete);
    connect(buttons, &QDialogButtonBox::accepted, this, &CJobForm::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());
}

QWidget* CJobForm::MakeField(const SettingKey& key) {
    QWidget* field = MakeFieldOfKind(key);
    if (auto* text = qobject_cast<QLineEdit*>(field))
        connect(text, &QLineEdit::textChanged, this, &CJobForm::ShowWarnings);
    if (auto* seconds = qobject_cast<QSpinBox*>(field))
        connect(seconds, &QSpinBox::valueChanged, this, &CJobForm::ShowWarnings);
    if (auto* check = qobject_cast<QCheckBox*>(field))
        connect(check, &QCheckBox::toggled, this, &CJobForm::ShowWarnings);
    if (auto* choice = qobject_cast<QComboBox*>(field))
        connect(choice, &QComboBox::currentTextChanged, this, &CJobForm::ShowWarnings);
    return field;
}

QWidget* CJobForm::MakeFieldOfKind(const SettingKey& key) {
    if (!key.words.empty()) {
        auto* choice = new QComboBox(this);
        for (const char* word : key.words) choice->addItem(word);
        return choice;
    }
    switch (StyleOf(key).kind) {
        case FieldKind::kFolder: {
            auto* row = new QWidget(this);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto* path = new QLineEdit(row);
            auto* browse = new QPushButton(tr("Browse..."), row);
            rowLayout->addWidget(path);
            rowLayout->addWidget(browse);
            connect(browse, &QPushButton::clicked, this, [this, path] {
                const QString chosen =
                    QFileDialog::getExistingDirectory(this, tr("Choose a Folder"), path->text());
                if (!chosen.isEmpty()) path->setText(chosen);
            });
            return path;
        }
        case FieldKind::kSeconds: {
            auto* seconds = new QSpinBox(this);
            seconds->setRange(0, 86400);
            seconds->setSuffix(tr(" s"));
            return seconds;
        }
        case FieldKind::kSwitch:
            return new QCheckBox(this);
        case FieldKind::kText:
            break;
    }
    return new QLineEdit(this);
}

QWidget* CJobForm::GetField(const std::string& key) const {
    const auto found = m_fields.find(key);
    return found == m_fields.end() ? nullptr : found->second;
}

QString CJobForm::GetRefusal() const {
    return m_pRefusal->isHidden() ? QString() : m_pRefusal->text();
}

std::string CJobForm::FieldValue(const std::string& key) const {
    QWidget* field = GetField(key);
    if (auto* text = qobject_cast<QLineEdit*>(field)) return ToBytes(text->text());
    if (auto* seconds = qobject_cast<QSpinBox*>(field)) return std::to_string(seconds->value());
    if (auto* check = qobject_cast<QCheckBox*>(field)) return check->isChecked() ? "1" : "0";
    if (auto* choice = qobject_cast<QComboBox*>(field)) return choice->currentText().toStdString();
    return {};
}

void CJobForm::SetFieldValue(const std::string& key, const std::string& value) {
    QWidget* field = GetField(key);
    std::uint32_t number = 0;
    ParseUnsigned(value, number);
    if (auto* text = qobject_cast<QLineEdit*>(field)) text->setText(ToText(value));
    if (auto* seconds = qobject_cast<QSpinBox*>(field)) seconds->setValue(int(number));
    if (auto* check = qobject_cast<QCheckBox*>(field)) check->setChecked(number != 0);
    // A value the program would refuse stays in the list, so that saving shows why.
    if (auto* choice = qobject_cast<QComboBox*>(field)) {
        const QString text = QString::fromStdString(value).toLower();
        if (choice->findText(text) < 0) choice->addItem(text);
        choice->setCurrentText(text);
    }
    m_initialValues[key] = FieldValue(key);
}

QString CJobForm::GetWarnings() const {
    return m_pWarnings->isHidden() ? QString() : m_pWarnings->text();
}

// What a start with these values would warn about, as the values change: the settings' own
// warnings, once the values would start at all, and a destination the user cannot write to.
void CJobForm::ShowWarnings() {
    // The fields are made one after the other: none is read before all are there.
    if (m_fields.size() < SettingKeys().size()) return;
    CSettings settings;
    std::string refusal;
    QStringList lines;
    if (settings.ReadValues([this](const SettingKey& key) { return FieldValue(key.name); },
                            refusal))
        for (const std::string& warning : settings.GetWarnings()) lines << ToText(warning);
    const std::string destination = FieldValue("DestinationPath");
    if (std::string why; !destination.empty() && !CanWriteFolder(destination, why))
        lines << ToText("You cannot write to the destination folder \"" + destination +
                        "\": " + why);
    m_pWarnings->setText(lines.join('\n'));
    m_pWarnings->setVisible(!lines.isEmpty());
}

// As --install-autostart and --remove-autostart do it, their messages in a box over the form.
void CJobForm::SetStartAtLogin(const std::string& path) {
    const MessageBoxHandler previous = SetMessageBoxHandler(
        [this](const std::string& text) { ShowWarningBox(this, ToText(text)); });
    const bool on = m_pStartAtLogin->isChecked();
    const CCommandLineInfo commandLine =
        CCommandLineInfo::Parse({on ? "--install-autostart" : "--remove-autostart", path});
    if ((on ? InstallAutostart(commandLine) : RemoveAutostart(commandLine)) == 0)
        m_bStartsAtLogin = on;
    SetMessageBoxHandler(previous);
}

// To the trash, where the desktop can bring it back; where it cannot go there, only after a Yes.
void CJobForm::Delete() {
    const std::string path = JobPath(m_strFolder, m_strName);
    std::string reason;
    if (!MoveToTrash(path, reason)) {
        const QString question = ToText(reason + ".\nRemove \"" + path + "\" for good?");
        if (!AskYesNo(this, question)) return;
        if (Sys().unlinkat(AT_FDCWD, path.c_str(), 0) != 0)
            return Refuse("Unable to remove \"" + path + "\": " + std::strerror(errno));
    }
    m_bDeleted = true;
    accept();
}

void CJobForm::Refuse(const std::string& refusal) {
    m_pRefusal->setText(ToText(refusal));
    m_pRefusal->show();
}

void CJobForm::Save() {
    m_pRefusal->clear();
    m_pRefusal->hide();
    const std::string name = ToBytes(m_pName->text());
    std::string refusal;
    if (m_bNew && !IsValidJobName(name, refusal)) return Refuse(refusal);
    const std::string path = JobPath(m_strFolder, name);
    if (m_bNew && PathExists(path)) return Refuse("A job named \"" + name + "\" exists already");
    if (m_bNew && !MakeFolders(m_strFolder))
        return Refuse("Unable to make the folder \"" + m_strFolder + "\"");

    // A new file gets every key, so that it shows all there is to set; an existing one only
    // the keys changed.
    IniValues values;
    for (const SettingKey& key : SettingKeys()) {
        const std::string value = FieldValue(key.name);
        if (m_bNew || value != m_initialValues[key.name]) values.emplace_back(key.name, value);
    }
    std::string notice;
    if (!UpdateIniFile(path, values, refusal, notice)) return Refuse(refusal);
    if (!notice.empty()) ShowWarningBox(this, ToText(notice));
    if (m_pStartAtLogin->isChecked() != m_bStartsAtLogin) SetStartAtLogin(path);
    // A job that runs takes the saved settings up at once, as after SIGHUP.
    RunningInstance running;
    if (!m_bNew) AskRunningInstance(path, InstanceRequest::kReload, running);
    m_strName = name;
    accept();
}
