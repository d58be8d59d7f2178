#pragma once

#include <QPushButton>

class QMenu;

namespace kestrova {

// A push button with a drop-down part. With a menu set, a left-button
// release over its rightmost kMenuZoneWidth pixels opens the menu just
// below the button, aligned with its left edge, and does not click; a
// release anywhere else is an ordinary click. The menu's actions carry the
// commands, so a choice goes wherever they are connected.
class CXButtonXP : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int kMenuZoneWidth = 20;

    explicit CXButtonXP(const QString& text, QWidget* parent = nullptr);

    // Not owned; null removes the drop-down part.
    void SetDropDownMenu(QMenu* menu);
    QMenu* DropDownMenu() const { return m_menu; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool InMenuZone(const QPoint& pos) const;

    QMenu* m_menu = nullptr;
};

} // namespace kestrova
