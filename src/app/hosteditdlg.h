#pragma once

// Adding or changing one host of the apply dialog: its name and port, and
// where its password comes from.

#include "applyhosts.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kestrova {

class IDialogs;

class CHostEditDlg : public QDialog
{
    Q_OBJECT

public:
    struct Setup
    {
        std::optional<ApplyHost> existing;   // the host being changed; none: a new one
        bool typedKnown = false;             // existing is Typed and its password was typed already
        bool canRemember = false;            // the secret store can be used
        QStringList takenKeys;               // the other hosts (SecretKey), which this one must not repeat
    };

    CHostEditDlg(IDialogs& dialogs, Setup setup, QWidget* parent = nullptr);
    ~CHostEditDlg() override;

    struct Parts
    {
        QLineEdit* host = nullptr;
        QSpinBox* port = nullptr;
        QComboBox* source = nullptr;   // the items in PasswordSource order
        QLineEdit* password = nullptr;
        QLineEdit* file = nullptr;
        QPushButton* browse = nullptr;
        QDialogButtonBox* buttons = nullptr;
    };
    const Parts& Widgets() const { return m_parts; }

    // Once accepted: the host, and the password typed (empty: keep the one
    // typed or remembered before).
    const ApplyHost& Host() const { return m_host; }
    const QString& Password() const { return m_password; }

    void accept() override;

private:
    void ShowSource();
    void Browse();
    // The reason the fields are refused, or an empty text.
    QString Check();

    IDialogs& m_dialogs;
    Setup m_setup;
    Parts m_parts;
    ApplyHost m_host;
    QString m_password;
};

} // namespace kestrova
