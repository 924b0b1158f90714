#pragma once
// One way of reporting a failure: a message for the user and an entry in log.txt.
#include "platform/ado/DbError.h"

#include <QList>
#include <QString>
#include <exception>

// The failure being handled.
struct ErrorInfo {
    long number = 0;
    QString source;
    QString description;
    QList<ado::DbErrorItem> engineErrors; // not empty: reported by the database engine
    bool inputRefused = false;            // bad input refused before any statement: no Retry
    bool connectionLost = false;          // the connection to the server was lost, not the statement refused
    // Shown after the question in place of the engine's own text, which still goes to the log.
    QString shownDetail;

    // The exception being handled (call inside a catch block).
    static ErrorInfo fromCurrentException();
    static ErrorInfo fromException(const std::exception& e);
};

// Raised by the program's own code where a procedure fails outside the engine.
using AppError = ado::PlatformError;

extern QString LastErrorText;

// Answer codes of HandleError.
enum HandleErrorResult { ErrCancel = 2, ErrRetry = 4, ErrIgnored = 5 };

void StartErrorLog();
void EndErrorLog();
void LogError(const QString& procName);
// Logs a note that is no failure (a row passed over) on behalf of procName; shows nothing.
void LogNote(const QString& procName, const QString& text);
// Shows and logs the error on behalf of procName; returns 2, 4 or 5.
int HandleError(const QString& procName, long ignoreErrNumber, const ErrorInfo& error);
// The same for the exception being handled (call inside a catch block).
int HandleError(const QString& procName, long ignoreErrNumber = 0);
