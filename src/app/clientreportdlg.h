#pragma once

#include "clientreport.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace kestrova {

// What a client made of a file: the summary line, the problem lines, the
// options that wait for a restart of the client, and every message of
// the re-read one click away ("Show all messages").
class CClientReportDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CClientReportDlg(const ClientReport& report, QWidget* parent = nullptr);

    QPushButton* ShowAllButton() const { return m_showAll; }
    QPlainTextEdit* AllMessages() const { return m_all; }

private:
    QPushButton* m_showAll = nullptr;
    QPlainTextEdit* m_all = nullptr;
};

} // namespace kestrova
