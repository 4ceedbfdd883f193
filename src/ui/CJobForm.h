#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QWidget;
struct SettingKey;

// The form of one job: a field for every key of the [General] section, in the table's order,
// the field's kind chosen by the key (a folder picker, seconds, a switch, a choice, else text).
// Save checks what it would write as a start would, shows the refusal in the form and writes
// nothing then; otherwise it writes the file atomically, changing only the keys whose value
// was changed and keeping everything else the file holds. What the file could not keep (its
// group, its owner) is said in a warning box after saving. The labels say what each key does,
// and what a start would warn about shows below the fields as they change. "Start at login"
// writes or removes the job's autostart entry on saving, and a job that runs reloads its file.
class CJobForm : public QDialog {
    Q_OBJECT

public:
    // A new job in folder, named in the form; its file is made, with the folder, on saving.
    explicit CJobForm(std::string folder, QWidget* parent = nullptr);
    // The job's file at path, which may hold keys, comments and sections of its own.
    CJobForm(std::string folder, const std::string& name, QWidget* parent = nullptr);

    // The job's name, as saved.
    std::string GetName() const { return m_strName; }
    // Delete took the job's file away.
    bool IsDeleted() const { return m_bDeleted; }

    // The field of a key (a QLineEdit, QSpinBox, QCheckBox or QComboBox), for tests.
    QWidget* GetField(const std::string& key) const;
    QLineEdit* GetNameField() const { return m_pName; }
    // The refusal of the last Save, empty when there was none.
    QString GetRefusal() const;
    // What a start with the values shown would warn about, a line each; empty when nothing.
    QString GetWarnings() const;

public slots:
    void Save();
    // The job's file to the trash (the link, for a job linked into the folder).
    void Delete();

private:
    void Build(bool isNew);
    // The field for the key, of the kind the key calls for; a folder's comes with its button.
    QWidget* MakeField(const SettingKey& key);
    QWidget* MakeFieldOfKind(const SettingKey& key);
    void ShowWarnings();
    // Writes or removes the job's autostart entry as the box says.
    void SetStartAtLogin(const std::string& path);
    // The value of the key's field in the terms of the file.
    std::string FieldValue(const std::string& key) const;
    void SetFieldValue(const std::string& key, const std::string& value);
    void Refuse(const std::string& refusal);

    std::string m_strFolder;
    std::string m_strName;
    QLineEdit* m_pName = nullptr;
    QLabel* m_pWarnings = nullptr;
    QCheckBox* m_pStartAtLogin = nullptr;
    // The job has its autostart entry.
    bool m_bStartsAtLogin = false;
    bool m_bDeleted = false;
    QLabel* m_pRefusal = nullptr;
    std::map<std::string, QWidget*> m_fields;
    // The values shown when the form opened, so that a key left alone is left as it was.
    std::map<std::string, std::string> m_initialValues;
    bool m_bNew = true;
};
