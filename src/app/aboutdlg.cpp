/*
 * Lays out the program icon beside two lines of text with an OK button below; the constructor does
 * all the work, and OK closes the dialog through accept().
 */
#include "aboutdlg.h"

#include "appicon.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrova {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Kestrova"));

    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(32, 32));
    auto* name = new QLabel(QStringLiteral("Kestrova, v1.3.0"), this);
    auto* credit = new QLabel(QStringLiteral(KESTROVA_CREDIT), this);
    // Plain text stops QLabel from detecting markup, so a credit line containing something like
    // <b> shows those characters as they are.
    for (QLabel* label : {name, credit})
        label->setTextFormat(Qt::PlainText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(credit, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace kestrova
