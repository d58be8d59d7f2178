#include "nativepath.h"

namespace kestrova {

QString NativePath(const QString& path, PathStyle style)
{
    if (style != PathStyle::Windows)
        return path;
    QString native = path;
    native.replace(u'/', u'\\');
    return native;
}

QString FolderOf(const QString& path, PathStyle style)
{
    qsizetype last = path.lastIndexOf(u'/');
    if (style == PathStyle::Windows)
        last = qMax(last, path.lastIndexOf(u'\\'));
    if (last < 0)
        return QString();
    const QString folder = path.left(last);
    // A root keeps its separator: "/" and "C:\", not "" and "C:" (which on
    // Windows means the current folder of drive C).
    if (folder.isEmpty() || (style == PathStyle::Windows && folder.size() == 2 && folder.at(1) == u':'))
        return path.left(last + 1);
    return folder;
}

} // namespace kestrova
