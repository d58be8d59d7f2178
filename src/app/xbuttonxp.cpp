#include "xbuttonxp.h"

#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kestrova {

CXButtonXP::CXButtonXP(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

void CXButtonXP::SetDropDownMenu(QMenu* menu)
{
    m_menu = menu;
    update();
}

bool CXButtonXP::InMenuZone(const QPoint& pos) const
{
    return rect().contains(pos) && pos.x() >= width() - kMenuZoneWidth;
}

void CXButtonXP::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_menu && event->button() == Qt::LeftButton && isDown() && InMenuZone(event->position().toPoint())) {
        // Leave the pressed state without a click, then drop the menu.
        setDown(false);
        event->accept();
        m_menu->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void CXButtonXP::paintEvent(QPaintEvent* event)
{
    if (!m_menu) {
        QPushButton::paintEvent(event);
        return;
    }
    // The style draws a menu button's arrow at its right end, in its own look.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::HasMenu;
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace kestrova
