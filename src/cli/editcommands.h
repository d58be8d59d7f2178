#pragma once

#include "filecommand.h"

namespace kestrova::cli {

class INetwork;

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
// message and nothing is saved. With --apply the client that reads the
// file then re-reads it (AfterWrite). From loading the file to saving it
// the command holds the file's save lock (platform/savelock.h), so that
// two commands at once both keep their edits.
class CEditCommand : public CFileCommand
{
public:
    explicit CEditCommand(CommandContext& context);
    ~CEditCommand() override;
    QList<QCommandLineOption> Options() const override;
    Operands Completes() const override { return Operands::OptionNames; }

protected:
    int Run(const QCommandLineParser& parser) final;

    // Reads what the operands take from stdin, before the file is locked:
    // a person typing a password must not hold up other saves. False after
    // reporting why not.
    virtual bool ReadInput(const QStringList& operands) { Q_UNUSED(operands); return true; }
    // Changes the file's content before the pages load it; none by default.
    virtual void Rewrite(QByteArray& content, const QStringList& operands)
    {
        Q_UNUSED(content);
        Q_UNUSED(operands);
    }
    // Makes the edit of one operand; false after reporting why not.
    virtual bool Edit(COptionSet& options, const QString& operand) = 0;

    // The step after the file is written or found unchanged; `report` is
    // the JSON result so far, and the "saved:" line is out. This one makes
    // the client re-read the file on --apply, changed or not, and prints
    // what it made of it.
    virtual int AfterWrite(const QCommandLineParser& parser, const EditOutcome& outcome, QJsonObject& report);

    bool Reject(const QString& message);

private:
    // Reads --apply and the client options before anything is done; false
    // after saying why not.
    bool PrepareApply(const QCommandLineParser& parser);
    // With --apply and no --host: the local client, which must be the one
    // that reads `path`; false after saying why not.
    bool ChooseClient(const QString& path);

    std::unique_ptr<INetwork> m_apply;   // with --apply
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
    bool ReadInput(const QStringList& operands) override;
    bool Edit(COptionSet& options, const QString& operand) override;

private:
    QStringList m_typed;   // the stdin lines of NAME=- operands, in their order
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
    // A NAME no page edits is the path of elements in the file, as check
    // names them ("options.frobnicate", "options.exclude_gpu[2]"): they are
    // taken out of the file before it is loaded.
    void Rewrite(QByteArray& content, const QStringList& operands) override;
    bool Edit(COptionSet& options, const QString& operand) override;

private:
    QStringList m_removed;   // the paths Rewrite found and took out
};

} // namespace kestrova::cli
