#include "core/FileIcons.h"
#include "core/File_Tools.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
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

// Pictures made once for the application's style: every new window's picture list asks for
// them again, and each costs a look through the icon theme or the style's image files.
struct StylePictures {
    QPointer<QStyle> style;
    QHash<int, QIcon> standard;
    QHash<QString, QIcon> types; // by upper-case type text
    QIcon generic;
};

// The pictures of the application's style; nullptr without one (nothing is kept then).
StylePictures* stylePictures()
{
    QStyle* style = qApp ? QApplication::style() : nullptr;
    if (!style)
        return nullptr;
    static StylePictures pictures;
    if (pictures.style != style) {
        pictures = StylePictures();
        pictures.style = style;
    }
    return &pictures;
}

// The generic picture of a file; the style draws it even when no theme is installed.
QIcon genericFileIcon()
{
    StylePictures* kept = stylePictures();
    if (kept && !kept->generic.isNull())
        return kept->generic;
    QIcon icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (icon.isNull() && kept)
        icon = kept->style->standardIcon(QStyle::SP_FileIcon);
    if (kept)
        kept->generic = icon;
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

QIcon StandardStyleIcon(QStyle::StandardPixmap which)
{
    StylePictures* kept = stylePictures();
    if (!kept)
        return {};
    auto found = kept->standard.constFind(int(which));
    if (found == kept->standard.constEnd())
        found = kept->standard.insert(int(which), kept->style->standardIcon(which));
    return found.value();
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
    const bool program = type == QLatin1String(".EXE");
    if (type == QLatin1String(".URL"))
        type = QStringLiteral(".HTM");
    else if (type.isEmpty())
        type = QStringLiteral(".");
    else if (program)
        type = path; // every program has its own picture
    const QString key = QLatin1Char('!') + type;
    if (imageList.contains(key))
        return type;
    if (program) {
        imageList.insert(key, GetFileTypeIcon(type, 16));
        return type;
    }
    // A type's picture comes from its name alone (never from a file of that name in the
    // working folder), and is worked out once.
    StylePictures* kept = stylePictures();
    if (kept) {
        if (const auto found = kept->types.constFind(type); found != kept->types.constEnd()) {
            imageList.insert(key, found.value());
            return type;
        }
    }
    QIcon icon = themeIcon(mimeForExtension(type));
    if (icon.isNull())
        icon = genericFileIcon();
    if (kept)
        kept->types.insert(type, icon);
    imageList.insert(key, icon);
    return type;
}
