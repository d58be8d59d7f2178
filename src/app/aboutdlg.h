#pragma once

#include <QDialog>

namespace kestrova {

// The About box: the program's icon, name and version, the credit line
// (a setting of the build) and OK.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace kestrova
