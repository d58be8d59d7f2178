#include "rpcactivity.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace kestrova {

CRpcActivity::CRpcActivity(QWidget* parent) : QWidget(parent)
{
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    // However long the line, the window keeps its size: the label takes
    // the room it is given and shows the line shortened, whole in its tip.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setMinimumWidth(0);
    m_label->installEventFilter(this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(false);
    connect(m_cancel, &QPushButton::clicked, this, &CRpcActivity::Cancel);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_label, 1);
    row->addWidget(m_cancel);
}

CRpcActivity::~CRpcActivity()
{
    if (m_job) {
        // Its callback belongs to a window that is going away.
        delete m_job;
        QApplication::restoreOverrideCursor();
    }
}

bool CRpcActivity::Run(const QString& what, const HostJobOptions& options,
                       const std::function<void(CHostJob&)>& start, std::function<void(const HostResult&)> done)
{
    if (m_job)
        return false;
    auto* job = new CHostJob(options, this);
    m_job = job;
    connect(job, &CHostJob::stepChanged, this, [this, what](const QString& step) { SetLine(what + ": " + step + "..."); });
    connect(job, &CHostJob::finished, this, [this, job, done](const HostResult& result) {
        m_job = nullptr;
        job->deleteLater();
        m_cancel->setVisible(false);
        QApplication::restoreOverrideCursor();
        SetLine(result.outcome == HostOutcome::Cancelled ? QStringLiteral("Cancelled.") : QString());
        emit busyChanged(false);
        done(result);
    });
    SetLine(what + "...");
    m_cancel->setVisible(true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    emit busyChanged(true);
    start(*job);
    return true;
}

void CRpcActivity::Cancel()
{
    if (m_job)
        m_job->Abort();
}

void CRpcActivity::ShowLine(const QString& text)
{
    if (!m_job)
        SetLine(text);
}

void CRpcActivity::SetLine(const QString& text)
{
    m_line = text;
    m_label->setToolTip(text);
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideRight, m_label->width()));
}

bool CRpcActivity::eventFilter(QObject* watched, QEvent* event)
{
    // The label's width changes with the window and with the Cancel button.
    if (watched == m_label && event->type() == QEvent::Resize)
        SetLine(m_line);
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrova
