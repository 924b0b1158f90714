/*
 * Turns a caught exception into an ErrorInfo, tells the user about it, logs it, and answers
 * whether the caller should cancel, retry or carry on. HandleError puts the full text into the
 * shared LastErrorText, and LogError writes whatever that holds at the time, so the text has to be
 * set before logging. StartErrorLog empties the log, and the later entries are appended to it.
 */
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

QString LastErrorText;

namespace {

QString logPath()
{
    return AppFile(QStringLiteral("log.txt"));
}

// The log must never stop the program: a file that cannot be written is passed over.
void appendToLog(const QString& text, QIODevice::OpenMode mode)
{
    // Opened for each entry and closed again as f goes out of scope, so no handle is held between
    // entries.
    QFile f(logPath());
    if (!f.open(mode | QIODevice::WriteOnly))
        return;
    f.write(text.toUtf8());
}

QString nowText()
{
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

QString group(const QString& source, long number, const QString& description)
{
    return QStringLiteral("Module = ") + source + QStringLiteral(" - Error number: ") + QString::number(number)
           + QStringLiteral(" - ") + description;
}

QString engineGroup(const ado::DbErrorItem& e)
{
    // An engine code that is not a number (a SQLSTATE like 42P01) is shown as it is.
    bool numeric = false;
    e.nativeCode.toLong(&numeric);
    // An empty code, or one made only of digits such as 23505, falls through to the plain form,
    // which prints e.number instead.
    if (!e.nativeCode.isEmpty() && !numeric)
        return QStringLiteral("Module = ") + e.source + QStringLiteral(" - Error number: ") + e.nativeCode
               + QStringLiteral(" - ") + e.description;
    return group(e.source, e.number, e.description);
}

} // namespace

ErrorInfo ErrorInfo::fromException(const std::exception& e)
{
    ErrorInfo info;
    // The first matching type wins, so a class derived from another one in this chain has to be
    // tested before it.
    if (const auto* db = dynamic_cast<const ado::DbError*>(&e)) {
        info.number = db->number();
        info.source = db->source();
        info.description = db->description();
        info.engineErrors = db->items();
        info.connectionLost = db->isConnectionLost();
    } else if (const auto* in = dynamic_cast<const ado::InputRefused*>(&e)) {
        // The number stays 0, which HandleError never treats as a number to ignore.
        info.source = in->source();
        info.description = in->description();
        info.inputRefused = true;
    } else if (const auto* pe = dynamic_cast<const ado::PlatformError*>(&e)) {
        info.number = pe->number();
        info.source = pe->source();
        info.description = pe->description();
    } else {
        info.number = -1;
        info.source = QStringLiteral("Tolvenbrook");
        info.description = QString::fromLocal8Bit(e.what());
    }
    return info;
}

ErrorInfo ErrorInfo::fromCurrentException()
{
    try {
        // Rethrowing is how the exception's type is recovered. Outside a catch block
        // current_exception() is null, and rethrowing that is undefined behaviour.
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        return fromException(e);
    } catch (...) {
        ErrorInfo info;
        info.number = -1;
        info.source = QStringLiteral("Tolvenbrook");
        info.description = QStringLiteral("Unknown error");
        return info;
    }
}

void StartErrorLog()
{
    appendToLog(QStringLiteral("Tolvenbrook Version ") + FullVersionText() + QStringLiteral(" - Error Log started at ")
                    + nowText() + QStringLiteral("\r\n"),
                QIODevice::Truncate);
}

void EndErrorLog()
{
    appendToLog(QStringLiteral("Error Log finished at ") + nowText() + QStringLiteral("\r\n"), QIODevice::Append);
}

void LogError(const QString& procName)
{
    appendToLog(QStringLiteral("   ") + LastErrorText + QStringLiteral("\r\n    Located in:") + procName
                    + QStringLiteral("\r\n\r\n"),
                QIODevice::Append);
}

void LogNote(const QString& procName, const QString& text)
{
    appendToLog(QStringLiteral("   ") + text + QStringLiteral("\r\n    Located in:") + procName
                    + QStringLiteral("\r\n\r\n"),
                QIODevice::Append);
}

int HandleError(const QString& procName, long ignoreErrNumber, const ErrorInfo& error)
{
    // A 0 in ignoreErrNumber means that nothing is ignored. An ignored error is neither shown nor
    // logged, and LastErrorText keeps its earlier value.
    if (error.number == ignoreErrNumber && ignoreErrNumber != 0)
        return ErrIgnored;
    // Tested before the engine errors: refused input has none either, and would otherwise get the
    // technical support message instead of its own description.
    if (error.inputRefused) {
        LastErrorText = group(error.source, error.number, error.description);
        dlg::messageBox(error.description, dlg::OkOnly | dlg::Exclamation, error.source);
        LogError(procName);
        return ErrCancel;
    }
    // The user sees only a general message here; the real description goes to the log.
    if (error.engineErrors.isEmpty()) {
        LastErrorText = group(error.source, error.number, error.description);
        dlg::messageBox(QStringLiteral("A number of errors have been detected, please seek technical support."),
                        dlg::OkOnly | dlg::Critical, error.source);
        LogError(procName);
        return ErrCancel;
    }
    LastErrorText.clear();
    for (const ado::DbErrorItem& e : error.engineErrors)
        LastErrorText += engineGroup(e);
    // The list cannot be empty here, because the branch above has returned in that case.
    const ado::DbErrorItem& first = error.engineErrors.first();
    QString detail = first.description;
    // Cuts the bracketed prefixes off the engine's text: "[a][b] Duplicate key" has its first "] "
    // after b, which leaves "Duplicate key". A text without "] " stays whole.
    const int p = detail.indexOf(QLatin1String("] "));
    if (p >= 0)
        detail = detail.mid(p + 2);
    detail = error.shownDetail.isEmpty() ? detail.trimmed() : error.shownDetail;
    const int answer = dlg::messageBox(
        QStringLiteral(
            "Unable to perform requested database operation, you can retry the pending operation or cancel.\n\n")
            + detail,
        dlg::RetryCancel | dlg::Critical, first.source);
    // A retry writes nothing to the log; the entry is made only once the user gives up.
    if (answer != dlg::Retry) {
        LogError(procName);
        return ErrCancel;
    }
    return ErrRetry;
}

int HandleError(const QString& procName, long ignoreErrNumber)
{
    return HandleError(procName, ignoreErrNumber, ErrorInfo::fromCurrentException());
}
