#include "clientreportdlg.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kestrova {

namespace {

QLabel* TextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Client messages and option names are shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPlainTextEdit* Lines(const QStringList& lines, QWidget* parent)
{
    auto* view = new QPlainTextEdit(lines.join('\n'), parent);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    return view;
}

} // namespace

CClientReportDlg::CClientReportDlg(const ClientReport& report, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(report.caption);
    auto* column = new QVBoxLayout(this);

    QLabel* headline = TextLabel(report.headline, this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    column->addWidget(headline);

    if (!report.problems.isEmpty()) {
        column->addWidget(TextLabel(report.problems.size() == 1 ? QStringLiteral("The problem the client reported:")
                                                                : QStringLiteral("The problems the client reported:"),
                                    this));
        QPlainTextEdit* problems = Lines(report.problems, this);
        // Each problem whole, however long: lines wrap at the box's width.
        problems->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        problems->setObjectName(QStringLiteral("problems"));
        problems->setMaximumHeight(problems->fontMetrics().lineSpacing() * 8);
        column->addWidget(problems);
    }
    if (!report.notWritten.isEmpty()) {
        column->addWidget(TextLabel(QStringLiteral("Not written, refused by the pages:"), this));
        QPlainTextEdit* refused = Lines(report.notWritten, this);
        refused->setMaximumHeight(refused->fontMetrics().lineSpacing() * 6);
        column->addWidget(refused);
    }
    if (const QString restart = RestartSentence(report.restartOptions); !restart.isEmpty())
        column->addWidget(TextLabel(restart, this));

    m_showAll = new QPushButton(QStringLiteral("Show all &messages"), this);
    m_showAll->setCheckable(true);
    m_showAll->setAutoDefault(false);
    m_all = Lines(report.messages.isEmpty() ? QStringList{QStringLiteral("(no messages)")} : report.messages, this);
    m_all->setVisible(false);
    m_all->setMinimumWidth(m_all->fontMetrics().averageCharWidth() * 80);
    connect(m_showAll, &QPushButton::toggled, this, [this](bool on) {
        m_all->setVisible(on);
        m_showAll->setText(on ? QStringLiteral("Hide all &messages") : QStringLiteral("Show all &messages"));
        adjustSize();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->addButton(m_showAll, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(m_all, 1);
    column->addWidget(buttons);
}

} // namespace kestrova
