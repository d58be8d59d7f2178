#pragma once

#include "rpc/hostjob.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kestrova {

// The window's GUI RPC work, one operation at a time: a line that says
// what is going on ("localhost:31416: reading the file...") with a Cancel
// button while an operation runs, and the busy cursor. Once it ends, the
// line keeps the last word (a one-line outcome) until the next operation.
// Nothing waits: the operation's end comes back through its callback.
class CRpcActivity : public QWidget
{
    Q_OBJECT

public:
    explicit CRpcActivity(QWidget* parent = nullptr);
    ~CRpcActivity() override;

    bool IsBusy() const { return m_job != nullptr; }
    // The whole line, as it is now (the label may show it shortened).
    const QString& Line() const { return m_line; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Starts an operation: `start` gets a fresh job to start, `done` its
    // result once it has ended (also when cancelled). `what` heads the
    // progress line. Refused (false) while another one runs.
    bool Run(const QString& what, const HostJobOptions& options, const std::function<void(CHostJob&)>& start,
             std::function<void(const HostResult&)> done);

    // Ends the running operation; its `done` gets a Cancelled result.
    void Cancel();

    // Sets the line when idle.
    void ShowLine(const QString& text);

signals:
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetLine(const QString& text);

    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_line;
    QPointer<CHostJob> m_job;
};

} // namespace kestrova
