#include "ui/CJobForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>
#include <string_view>
#include <utility>

#include "config/CIniFile.h"
#include "config/JobFolder.h"
#include "config/ParseUnsigned.h"
#include "config/SettingKeys.h"
#include "config/UpdateIniFile.h"
#include "platform/PathExists.h"
#include "platform/UserFolders.h"
#include "ui/MessageBoxes.h"

namespace {

enum class FieldKind { kText, kFolder, kSeconds, kSwitch };

// How the form edits a key; a key of words is a choice among them, a key not named here text.
struct FieldStyle {
    const char* key;
    FieldKind kind;
};

const FieldStyle kFieldStyles[] = {
    {"SourcePath", FieldKind::kFolder},       {"DestinationPath", FieldKind::kFolder},
    {"LogFileDirectory", FieldKind::kFolder}, {"ScanTime", FieldKind::kSeconds},
    {"SettleTime", FieldKind::kSeconds},      {"Watch", FieldKind::kSwitch},
    {"QuietIdle", FieldKind::kSwitch},        {"LogFileEnabled", FieldKind::kSwitch},
};

const FieldStyle& StyleOf(const std::string& key) {
    static const FieldStyle kText{"", FieldKind::kText};
    for (const FieldStyle& style : kFieldStyles)
        if (key == style.key) return style;
    return kText;
}

// Paths are bytes: the file system's own decoding takes them to text and back unchanged.
QString ToText(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string ToBytes(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

std::string JobPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".ini";
}

}  // namespace

CJobForm::CJobForm(std::string folder, QWidget* parent)
    : QDialog(parent), m_strFolder(std::move(folder)) {
    setWindowTitle(tr("New Job - Sorvane"));
    Build(true);
    for (const SettingKey& key : SettingKeys()) SetFieldValue(key.name, key.defaultValue);
}

CJobForm::CJobForm(std::string folder, const std::string& name, QWidget* parent)
    : QDialog(parent), m_strFolder(std::move(folder)), m_strName(name), m_bNew(false) {
    setWindowTitle(tr("Edit Job - Sorvane"));
    Build(false);
    m_pName->setText(ToText(name));
    const CIniFile ini(JobPath(m_strFolder, name));
    for (const SettingKey& key : SettingKeys()) {
        const std::string value = ini.ReadWholeString(key.name, "General");
        SetFieldValue(key.name, value.empty() ? key.defaultValue : value);
    }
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
        form->addRow(QString::fromLatin1(key.name) + ':', row);
        m_fields[key.name] = field;
        if (std::string_view(key.name) == "LogFileEnabled") logOn = qobject_cast<QCheckBox*>(field);
        // The log's keys count only with the log on, as a start reads them.
        if (key.logOnly && logOn) {
            connect(logOn, &QCheckBox::toggled, row, &QWidget::setEnabled);
            row->setEnabled(false);
        }
    }
    m_pRefusal = new QLabel(this);
    m_pRefusal->setTextFormat(Qt::PlainText);
    m_pRefusal->setWordWrap(true);
    m_pRefusal->setStyleSheet(QStringLiteral("color: #b00000"));
    m_pRefusal->hide();
    layout->addWidget(m_pRefusal);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CJobForm::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());
}

QWidget* CJobForm::MakeField(const SettingKey& key) {
    if (!key.words.empty()) {
        auto* choice = new QComboBox(this);
        for (const char* word : key.words) choice->addItem(word);
        return choice;
    }
    switch (StyleOf(key.name).kind) {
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
    m_strName = name;
    accept();
}
