#pragma once

#include "filecommand.h"

namespace kestrova::cli {

// What an edit command did to its file.
struct EditOutcome
{
    QString path;
    bool changed = false;   // false: the file already had this content and was not written
};

// A command that changes options and saves the file: loads it into the
// pages (a file that does not exist yet starts from the defaults), makes
// each operand's edit in the pages' controls, saves as the window's Save
// does, and leaves a file whose content would not change untouched. A
// value the pages refuse, here or on save, is reported with the page's
// message and nothing is saved.
class CEditCommand : public CFileCommand
{
public:
    using CFileCommand::CFileCommand;
    Operands Completes() const override { return Operands::OptionNames; }

protected:
    int Run(const QCommandLineParser& parser) final;

    // Makes the edit of one operand; false after reporting why not.
    virtual bool Edit(COptionSet& options, const QString& operand) = 0;

    // The step after the file is written or found unchanged; `report` is
    // the JSON result so far. Telling the client to re-read the file
    // belongs here.
    virtual int AfterWrite(const QCommandLineParser& parser, const EditOutcome& outcome, QJsonObject& report);

    bool Reject(const QString& message);
};

// kestrova-cli set NAME=VALUE...
class CSetCommand : public CEditCommand
{
public:
    using CEditCommand::CEditCommand;
    QString Name() const override { return QStringLiteral("set"); }
    QString Description() const override;
    QString Details() const override;
    QString Synopsis() const override { return QStringLiteral("NAME=VALUE..."); }
    Operands Completes() const override { return Operands::OptionAssignments; }

protected:
    bool Edit(COptionSet& options, const QString& operand) override;
};

// kestrova-cli unset NAME...
class CUnsetCommand : public CEditCommand
{
public:
    using CEditCommand::CEditCommand;
    QString Name() const override { return QStringLiteral("unset"); }
    QString Description() const override;
    QString Details() const override;
    QString Synopsis() const override { return QStringLiteral("NAME..."); }

protected:
    bool Edit(COptionSet& options, const QString& operand) override;
};

} // namespace kestrova::cli
