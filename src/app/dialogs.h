#pragma once

#include "document/pagecontrols.h"

#include <QString>

class QDialog;
class QWidget;

namespace kestrova {

// Every modal dialog the window shows goes through this interface, so that
// the commands can be driven without a person to answer them.
class IDialogs
{
public:
    virtual ~IDialogs() = default;

    // A message box with an OK button and the icon of its kind.
    virtual void Message(QWidget* owner, const QString& text, const QString& caption, MessageKind kind) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;
    // The full path of an existing file chosen by the user, or an empty text.
    virtual QString OpenFile(QWidget* owner, const QString& filter) = 0;
    // The full path chosen to save to, after the user agreed to replace an
    // existing file, or an empty text. The dialog starts at `initialPath`.
    virtual QString SaveFile(QWidget* owner, const QString& initialPath, const QString& filter) = 0;
    // Runs a dialog of the program's own (the About box) modally.
    virtual void Run(QDialog& dialog) = 0;
};

// The real dialogs of the platform.
class CQtDialogs : public IDialogs
{
public:
    void Message(QWidget* owner, const QString& text, const QString& caption, MessageKind kind) override;
    bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override;
    QString OpenFile(QWidget* owner, const QString& filter) override;
    QString SaveFile(QWidget* owner, const QString& initialPath, const QString& filter) override;
    void Run(QDialog& dialog) override;
};

} // namespace kestrova
