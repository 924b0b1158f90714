#include "core/FileIcons.h"
#include "core/File_Tools.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QStyle>

namespace {

int pixelSize(qint32 size)
{
    return size == 16 ? 16 : 32;
}

// A theme icon only counts when the theme can actually draw it.
QIcon themeIcon(const QMimeType& mime)
{
    if (!mime.isValid() || mime.isDefault())
        return {};
    for (const QString& name : {mime.iconName(), mime.genericIconName()}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

// The generic picture of a file; the style draws it even when no theme is installed. Made
// once for the application's style: every new window's picture list asks for it again.
QIcon genericFileIcon()
{
    QStyle* style = qApp ? QApplication::style() : nullptr;
    static QPointer<QStyle> madeFor;
    static QIcon made;
    if (style && madeFor == style)
        return made;
    QIcon icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (icon.isNull() && style)
        icon = style->standardIcon(QStyle::SP_FileIcon);
    if (style) {
        madeFor = style;
        made = icon;
    }
    return icon;
}

QMimeType mimeForExtension(const QString& extension)
{
    if (extension.isEmpty() || extension == QLatin1String("."))
        return {};
    const QString probe = extension.startsWith(QLatin1Char('.')) ? QStringLiteral("x") + extension : extension;
    return QMimeDatabase().mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
}

} // namespace

QIcon ExtractFileIcon(const QString& fileName, qint32 size)
{
    Q_UNUSED(size);
    if (!FileExists(fileName))
        return {};
    const QFileInfo info(fileName);
    QIcon icon = themeIcon(QMimeDatabase().mimeTypeForFile(info));
    if (icon.isNull() && info.isExecutable() && QIcon::hasThemeIcon(QStringLiteral("application-x-executable")))
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return icon;
}

QPixmap IconToPicture(const QIcon& icon, qint32 size)
{
    if (icon.isNull())
        return {};
    const int px = pixelSize(size);
    return icon.pixmap(px, px);
}

QIcon GetFileTypeIcon(const QString& target, qint32 size, bool* registered)
{
    QIcon icon;
    if (FileExists(target)) {
        icon = ExtractFileIcon(target, size);
        if (icon.isNull() && qApp)
            icon = QFileIconProvider().icon(QFileInfo(target));
    } else {
        icon = themeIcon(mimeForExtension(target));
    }
    if (registered)
        *registered = !icon.isNull();
    return icon.isNull() ? genericFileIcon() : icon;
}

QString GetFileTypeKey(const QString& extension)
{
    const QMimeType mime = mimeForExtension(extension);
    if (!mime.isValid() || mime.isDefault())
        return extension;
    return mime.name();
}

QString GetDocumentImageKey(const QString& path, ImageList& imageList)
{
    return GetDocumentImageKey(path, FolderExists(path), imageList);
}

QString GetDocumentImageKey(const QString& path, bool isFolder, ImageList& imageList)
{
    if (isFolder)
        return QStringLiteral("folder");
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QString type = dot < 0 ? QString() : path.mid(dot).toUpper();
    if (type == QLatin1String(".URL"))
        type = QStringLiteral(".HTM");
    else if (type.isEmpty())
        type = QStringLiteral(".");
    else if (type == QLatin1String(".EXE"))
        type = path; // every program has its own picture
    const QString key = QLatin1Char('!') + type;
    if (!imageList.contains(key))
        imageList.insert(key, GetFileTypeIcon(type, 16));
    return type;
}
